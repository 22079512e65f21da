// The frames of a design as exports see them, and the frames a selection belongs to.

import type { DesignDocument } from "../../document/model";
import { frameRoutes } from "../share";
import type { ExportFrame } from "./tables";

/** Every canvas item of every page in page and item order, with its page name, component name and route. */
export function listFrames(doc: DesignDocument): ExportFrame[] {
  const routes = frameRoutes(doc);
  return doc.pages.flatMap((page, index) =>
    page.items.map((item) => ({ item, page: page.name || `Page ${index + 1}`, name: item.component, route: routes.get(item.id)! })),
  );
}

/** The first frame of that component name, else the first ignoring case. */
export function findFrame(doc: DesignDocument, name: string): ExportFrame | undefined {
  const frames = listFrames(doc);
  return frames.find((f) => f.name === name) ?? frames.find((f) => f.name.toLowerCase() === name.toLowerCase());
}

export const listExportFrames = listFrames;
export const findExportFrame = findFrame;

/** The ids from a layer up to the top of its component. */
function selfAndAncestors(doc: DesignDocument, id: string): Set<string> {
  const chain = new Set<string>();
  for (let at: string | null = id; at !== null && !chain.has(at); ) {
    chain.add(at);
    at = doc.nodes.get(at)?.parentId ?? null;
  }
  return chain;
}

/** The frames the selected ids belong to, in frame order without repeats; every frame when none. */
export function framesOfSelection(doc: DesignDocument, ids: readonly string[]): ExportFrame[] {
  const frames = listFrames(doc);
  const found = new Set<ExportFrame>();
  for (const id of ids) {
    const own = frames.find((f) => f.item.id === id);
    if (own) {
      found.add(own);
      continue;
    }
    const chain = selfAndAncestors(doc, id);
    const holder = frames.find((f) => {
      const root = doc.components.get(f.item.component)?.rootId;
      return root != null && chain.has(root);
    });
    if (holder) found.add(holder);
  }
  return found.size ? frames.filter((f) => found.has(f)) : frames;
}
