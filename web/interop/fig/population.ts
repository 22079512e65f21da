// Instances of a .fig file filled from their components: nested instances first, then each
// instance's symbol overrides (the fields they set stay protected), then copies follow their
// sources again where a later override changed what they were copied from.

import type { SceneGraph, SceneNode } from "../../render/scene";
import { deepEqual } from "../../render/instances";
import { guidText } from "./kiwi";
import { list, paintFromFile, rec } from "./mapping";
import type { BuildContext, PendingInstance } from "./build-context";

/** Node id → the fields an override set on it, which later passes leave alone. */
type Protected = Map<string, Set<string>>;

/** How many rounds copies follow their sources (a copy of a copy settles one round after its source). */
export const FOLLOW_ROUNDS = 10;

/** Fills every instance from its component, nested instances first, then applies its overrides. */
export function populateAll(scene: SceneGraph, pending: PendingInstance[], ctx: BuildContext): void {
  const byId = new Map(pending.map((p) => [p.id, p]));
  const state = new Map<string, "busy" | "done">();
  const protect: Protected = new Map();
  const populate = (id: string) => {
    if (state.has(id)) return;
    state.set(id, "busy");
    const node = scene.getNode(id);
    const component = node?.componentId ? scene.getNode(node.componentId) : undefined;
    if (node && component && node.childIds.length === 0) {
      for (const { node: inner } of scene.flattenTree(component.id)) if (byId.has(inner.id)) populate(inner.id);
      if (!scene.isDescendant(id, component.id)) {
        scene.preserveSourceMetadataDuring(() => scene.withoutOverrideTracking(() => scene.populateInstanceChildren(id, component.id, "fig-import")));
      }
      applyOverrides(scene, id, byId.get(id)!.overrides, ctx, protect);
    }
    state.set(id, "done");
  };
  for (const p of pending) populate(p.id);
  followSources(scene, protect);
}

/** Under a node, in pre-order, the first node whose component chain (20 steps at most) reaches each id. */
function copiesUnder(scene: SceneGraph, under: string): Map<string, SceneNode> {
  const first = new Map<string, SceneNode>();
  for (const { node } of scene.flattenTree(under)) {
    let at: string | null = node.componentId;
    for (let step = 0; at !== null && step < 20; step++) {
      if (!first.has(at)) first.set(at, node);
      at = scene.getNode(at)?.componentId ?? null;
    }
  }
  return first;
}

function applyOverrides(scene: SceneGraph, instanceId: string, overrides: unknown[], ctx: BuildContext, protect: Protected): void {
  // Overrides change fields, never the tree or its components, so each subtree is indexed once.
  const indexed = new Map<string, Map<string, SceneNode>>();
  const findCopy = (under: string, target: string): SceneNode | undefined => {
    let copies = indexed.get(under);
    if (!copies) indexed.set(under, (copies = copiesUnder(scene, under)));
    return copies.get(target);
  };
  for (const o of overrides) {
    const r = rec(o);
    const path = list(rec(r?.guidPath)?.guids).map(guidText);
    if (!r || path.length === 0 || path.some((g) => g === null)) continue;
    let at: SceneNode | undefined = scene.getNode(instanceId);
    for (const g of path) at = at ? findCopy(at.id, ctx.ids.get(g!) ?? g!) : undefined;
    if (!at) continue;
    const patch: Partial<SceneNode> = {};
    const text = rec(r.textData)?.characters;
    if (typeof text === "string") patch.text = text;
    if (typeof r.visible === "boolean") patch.visible = r.visible;
    if (Array.isArray(r.fillPaints)) patch.fills = r.fillPaints.map(paintFromFile).filter((p) => p !== null);
    if (typeof r.name === "string") patch.name = r.name;
    if (typeof r.opacity === "number") patch.opacity = r.opacity;
    if (Object.keys(patch).length === 0) continue;
    scene.preserveSourceMetadataDuring(() => scene.updateNode(at!.id, patch));
    const fields = protect.get(at.id) ?? new Set<string>();
    for (const key of Object.keys(patch)) fields.add(key);
    protect.set(at.id, fields);
  }
}

/** The node a copy was made from: its `componentId` when that names a node other than a component. */
function sourceOf(scene: SceneGraph, node: SceneNode): SceneNode | undefined {
  if (node.componentId === null) return undefined;
  const source = scene.getNode(node.componentId);
  return source && source.type !== "COMPONENT" && source.type !== "COMPONENT_SET" ? source : undefined;
}

/**
 * Copies take again what their sources hold now, unless an override protects it: texts and fills,
 * hidden sources hide their copies, and the positions of children follow their sources. Each
 * field is settled in rounds, at most `FOLLOW_ROUNDS`, since a source may itself be a copy.
 */
export function followSources(scene: SceneGraph, protect: Protected): void {
  const copies: Array<{ copy: SceneNode; source: SceneNode }> = [];
  for (const node of scene.nodes.values()) {
    const source = sourceOf(scene, node);
    if (source) copies.push({ copy: node, source });
  }
  if (copies.length === 0) return;
  const free = (id: string, key: string) => !protect.get(id)?.has(key);
  const settle = (step: (copy: SceneNode, source: SceneNode) => Partial<SceneNode> | null) => {
    for (let round = 0; round < FOLLOW_ROUNDS; round++) {
      let changed = false;
      for (const { copy, source } of copies) {
        const patch = step(copy, source);
        if (!patch) continue;
        scene.preserveSourceMetadataDuring(() => scene.withoutOverrideTracking(() => scene.updateNode(copy.id, patch)));
        changed = true;
      }
      if (!changed) return;
    }
  };
  settle((copy, source) => {
    const patch: Partial<SceneNode> = {};
    if (copy.type === "TEXT" && source.type === "TEXT" && free(copy.id, "text") && copy.text !== source.text) patch.text = source.text;
    if (free(copy.id, "fills") && !deepEqual(copy.fills, source.fills)) patch.fills = structuredClone(source.fills);
    return Object.keys(patch).length > 0 ? patch : null;
  });
  settle((copy, source) => (!source.visible && copy.visible && free(copy.id, "visible") ? { visible: false } : null));
  settle((copy, source) => {
    const parent = copy.parentId ? scene.getNode(copy.parentId) : undefined;
    if (!parent || parent.type === "CANVAS" || (copy.x === source.x && copy.y === source.y)) return null;
    return free(copy.id, "x") && free(copy.id, "y") ? { x: source.x, y: source.y } : null;
  });
}
