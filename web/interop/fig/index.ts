// The .fig reader and writer as the rest of the page uses them.

import type { SceneGraph } from "../../render/scene";
import { parseFigArchive, underLimits } from "./archive";
import type { PageManifestEntry } from "./kiwi";
import { buildScene, type FigReadOptions } from "./read";

export { parseFigArchive, type FigArchive } from "./archive";
export { exportFigFile, encodeFigMessage, plovikFigCodec, type FigWriteOptions } from "./write";
export { KiwiCodec, type PageManifestEntry } from "./kiwi";
export { FIG_LIMITS, FigTooLargeError } from "./limits";

export interface FigSceneOptions extends FigReadOptions {
  /** The file's name in sentences: "{name} is larger than Plovik opens." */
  name?: string;
  onPages?: (pages: PageManifestEntry[]) => void;
}

/** The render scene of .fig bytes, or a rejection with the reader's sentence. */
export function figToScene(bytes: Uint8Array, options: FigSceneOptions = {}): SceneGraph {
  const name = options.name ?? "This .fig file";
  const archive = parseFigArchive(bytes, options.onPages, name);
  return underLimits(name, () => buildScene(archive, options));
}
