// A render scene as plain data that crosses to and from a worker, and back into a scene.

import { SceneGraph, type SceneNode } from "../../render/scene";
import type { LibraryRecord } from "../../render/scene";

export interface SceneData {
  rootId: string;
  root: SceneNode;
  /** Every other node in pre-order, parents before children. */
  nodes: SceneNode[];
  images: Array<[string, Uint8Array]>;
  figKiwiVersion: number | null;
  figSchemaDeflated: Uint8Array | null;
  documentColorSpace: "display-p3" | "srgb";
  enabledLibraries: LibraryRecord[];
}

export function sceneToData(scene: SceneGraph): SceneData {
  return {
    rootId: scene.rootId,
    root: scene.getNode(scene.rootId)!,
    nodes: scene.flattenTree().map(({ node }) => node),
    images: [...scene.images],
    figKiwiVersion: scene.figKiwiVersion,
    figSchemaDeflated: scene.figSchemaDeflated,
    documentColorSpace: scene.documentColorSpace,
    enabledLibraries: [...scene.enabledLibraries.values()],
  };
}

/** The scene again; ids that meet the new scene's own root are given fresh ones, references following. */
export function sceneFromData(data: SceneData): SceneGraph {
  const scene = new SceneGraph();
  for (const page of scene.getPages(true)) scene.deleteNode(page.id);
  const ids = new Map<string, string>([[data.rootId, scene.rootId]]);
  for (const n of data.nodes) ids.set(n.id, n.id === scene.rootId ? `${n.id}~` : n.id);
  const root = scene.getNode(scene.rootId)!;
  root.pluginData = data.root.pluginData;
  root.source = data.root.source;
  for (const n of data.nodes) {
    const { id, parentId, childIds: _c, componentId, ...fields } = n;
    scene.createNodeWithId(ids.get(id)!, n.type, parentId === null ? scene.rootId : ids.get(parentId) ?? scene.rootId, {
      ...fields, componentId: componentId === null ? null : ids.get(componentId) ?? componentId,
    });
  }
  for (const [hash, bytes] of data.images) scene.images.set(hash, bytes);
  scene.figKiwiVersion = data.figKiwiVersion;
  scene.figSchemaDeflated = data.figSchemaDeflated;
  scene.documentColorSpace = data.documentColorSpace;
  for (const l of data.enabledLibraries) scene.enabledLibraries.set(l.libraryId, l);
  return scene;
}
