// What the .fig reader carries while it builds a scene: the scene, the file's blobs, the scene id
// of every GUID, and the instances waiting for their components.

import type { SceneGraph } from "../../render/scene";

export interface PendingInstance {
  id: string;
  symbol: string;
  overrides: unknown[];
}

export interface BuildContext {
  scene: SceneGraph;
  blobs: Uint8Array[];
  /** GUID text → scene id. */
  ids: Map<string, string>;
}
