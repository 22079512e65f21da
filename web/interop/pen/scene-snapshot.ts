// A read scene as plain data for comparing two readings: every node record with its key order, the
// images, variables, modes, comparisons and instance index, with ids the scene made numbered in order.

import type { SceneGraph } from "../../render/scene";

const MADE_ID = /VariableCollectionId:\d+|VariableID:\d+|\b\d+:\d+\b/g;

export function sceneSnapshot(scene: SceneGraph): unknown {
  const nodes = [...scene.nodes.values()];
  const text = JSON.stringify(
    {
      order: [...scene.nodes.keys()],
      tree: scene.flattenTree(scene.rootId).map(({ node, depth }) => [depth, node.id]),
      keys: [...new Set(nodes.map((n) => Object.keys(n).join(",")))],
      nodes,
      images: [...scene.images],
      variables: [...scene.variables.values()],
      collections: [...scene.variableCollections.values()],
      activeMode: [...scene.activeMode],
      comparisons: [...scene.comparisons],
      instances: [...scene.instanceIndex].map(([id, set]) => [id, [...set]]),
    },
    (_, v: unknown) => (v === undefined ? "<undefined>" : v instanceof Uint8Array ? { bytes: [...v] } : v),
  );
  const names = new Map<string, string>();
  return JSON.parse(text.replace(MADE_ID, (id) => {
    if (!names.has(id)) names.set(id, `#${names.size + 1}`);
    return names.get(id)!;
  }));
}
