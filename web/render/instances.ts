// Components and their instances in the render scene: an instance holds a copy of its component's
// subtree, and every difference from the component is kept as an override, so a changed component
// flows into its instances without losing what was changed in each copy.

import { emptySource, type SceneCore, type SceneNode } from "./scene-types";

const TEXT_FIELDS = [
  "text", "fontSize", "fontFamily", "fontWeight", "italic", "textAlignHorizontal", "textAlignVertical", "textDirection", "textLanguage", "leadingTrim",
  "lineHeight", "letterSpacing", "textAutoResize", "textCase", "textDecoration", "textDecorationStyle", "textDecorationThickness", "textDecorationFills",
  "textDecorationSkipInk", "textUnderlineOffset", "maxLines", "textTruncation", "styleRuns", "fontVariations", "fontFeatures",
];

/** What an instance itself takes from its component. */
export const SYNCED_FIELDS: ReadonlySet<string> = new Set([
  "width", "height", "minWidth", "maxWidth", "minHeight", "maxHeight", "fills", "strokes", "effects", "opacity", "blendMode",
  "cornerRadius", "topLeftRadius", "topRightRadius", "bottomRightRadius", "bottomLeftRadius", "independentCorners", "cornerSmoothing",
  "layoutMode", "layoutDirection", "layoutWrap", "primaryAxisAlign", "counterAxisAlign", "counterAxisAlignContent", "primaryAxisSizing", "counterAxisSizing",
  "itemSpacing", "counterAxisSpacing", "paddingTop", "paddingRight", "paddingBottom", "paddingLeft",
  "gridTemplateColumns", "gridTemplateRows", "gridColumnGap", "gridRowGap", "gridPosition",
  "clipsContent", "strokeCap", "strokeJoin", "dashPattern", "strokeMiterLimit", "independentStrokeWeights",
  "borderTopWeight", "borderRightWeight", "borderBottomWeight", "borderLeftWeight", "strokesIncludedInLayout", "boundVariables", "variableModes",
]);

/** What a node inside an instance takes from the node it was copied from. */
export const DESCENDANT_SYNCED_FIELDS: ReadonlySet<string> = new Set([
  ...SYNCED_FIELDS, "name", "x", "y", "rotation", "flipX", "flipY", "visible", "horizontalConstraint", "verticalConstraint",
  "layoutPositioning", "layoutGrow", "layoutAlignSelf", ...TEXT_FIELDS, "isMask", "maskType", "arcData", "pointCount", "starInnerRadius",
  "vectorNetwork", "fillGeometry", "strokeGeometry", "handleMirroring",
]);

/** Deep equality of field values; byte arrays compare element by element. */
export function deepEqual(a: unknown, b: unknown): boolean {
  if (Object.is(a, b)) return true;
  if (a instanceof Uint8Array || b instanceof Uint8Array) {
    if (!(a instanceof Uint8Array && b instanceof Uint8Array) || a.length !== b.length) return false;
    return a.every((v, i) => v === b[i]);
  }
  if (typeof a !== "object" || typeof b !== "object" || a === null || b === null) return false;
  if (Array.isArray(a) !== Array.isArray(b)) return false;
  const ka = Object.keys(a as object).filter((k) => (a as Record<string, unknown>)[k] !== undefined);
  const kb = Object.keys(b as object).filter((k) => (b as Record<string, unknown>)[k] !== undefined);
  if (ka.length !== kb.length) return false;
  return ka.every((k) => deepEqual((a as Record<string, unknown>)[k], (b as Record<string, unknown>)[k]));
}

const field = (node: SceneNode, key: string) => (node as unknown as Record<string, unknown>)[key];

function parentOf(scene: SceneCore, node: SceneNode): SceneNode | undefined {
  return node.parentId === null ? undefined : scene.nodes.get(node.parentId);
}

/** The instances around a node, nearest first: the node itself when it is one, then its instance ancestors. */
function instanceChain(scene: SceneCore, node: SceneNode, withSelf = true): SceneNode[] {
  const chain: SceneNode[] = [];
  const seen = new Set<string>();
  for (let n: SceneNode | undefined = withSelf ? node : parentOf(scene, node); n && !seen.has(n.id); n = parentOf(scene, n)) {
    seen.add(n.id);
    if (n.type === "INSTANCE") chain.push(n);
  }
  return chain;
}

function setOverride(instance: SceneNode, key: string, value: unknown, sourceValue: unknown): void {
  const overrides = { ...instance.overrides };
  if (deepEqual(value, sourceValue)) delete overrides[key];
  else overrides[key] = structuredClone(value);
  instance.overrides = overrides;
}

/** Records the patch's synced fields as overrides in every instance around the node. */
export function trackOverrides(scene: SceneCore, node: SceneNode, patch: Partial<SceneNode>): void {
  if ("overrides" in patch) return;
  const chain = instanceChain(scene, node);
  if (chain.length === 0) return;
  if ("componentId" in patch && node.type === "INSTANCE") {
    for (const outer of chain) {
      if (outer === node) continue;
      const first = (outer.overrides[`${node.id}:sourceComponentId`] as string | undefined) ?? node.componentId;
      const overrides = { ...outer.overrides };
      if (patch.componentId === null || patch.componentId === first) {
        delete overrides[`${node.id}:componentId`];
        delete overrides[`${node.id}:sourceComponentId`];
      } else {
        overrides[`${node.id}:componentId`] = patch.componentId;
        overrides[`${node.id}:sourceComponentId`] = first;
      }
      outer.overrides = overrides;
    }
  }
  const source = node.componentId ? scene.nodes.get(node.componentId) : undefined;
  if (!source) return;
  for (const [key, value] of Object.entries(patch)) {
    if (key === "componentId") continue;
    for (const instance of chain) {
      const own = instance === node;
      if (!(own ? SYNCED_FIELDS : DESCENDANT_SYNCED_FIELDS).has(key)) continue;
      setOverride(instance, own ? key : `${node.id}:${key}`, value, field(source, key));
    }
  }
}

/** Follows `componentId` until a component; a cycle or a missing link gives null. */
export function getMainComponent(scene: SceneCore, id: string): SceneNode | null {
  const seen = new Set<string>([id]);
  let at = scene.nodes.get(id)?.componentId ?? null;
  while (at !== null && !seen.has(at)) {
    seen.add(at);
    const n = scene.nodes.get(at);
    if (!n) return null;
    if (n.type === "COMPONENT") return n;
    at = n.componentId;
  }
  return null;
}

function copyOf(source: SceneNode, mode: "deep" | "fig-import"): Partial<SceneNode> {
  const { id: _id, parentId: _parent, childIds: _children, source: _source, ...rest } = source;
  const fields = mode === "deep" ? structuredClone(rest) : { ...rest };
  return { ...fields, componentId: source.id, source: emptySource() };
}

function populateChild(scene: SceneCore, targetId: string, child: SceneNode, mode: "deep" | "fig-import", seen: Set<string>): void {
  if (seen.has(child.id)) return;
  const made = scene.createNode(child.type, targetId, copyOf(child, mode));
  if (!made) return;
  const inner = new Set(seen).add(child.id);
  for (const grandchild of scene.getChildren(child.id)) populateChild(scene, made.id, grandchild, mode, inner);
}

/** Copies the source's children under the target, each pointing at the node it was copied from. */
export function populateInstanceChildren(scene: SceneCore, instanceId: string, componentId: string, mode: "deep" | "fig-import" = "deep"): void {
  if (!scene.nodes.has(instanceId) || !scene.nodes.has(componentId) || instanceId === componentId) return;
  for (const child of scene.getChildren(componentId)) populateChild(scene, instanceId, child, mode, new Set([componentId, instanceId]));
}

function syncedCopy(component: SceneNode, fields: ReadonlySet<string>): Partial<SceneNode> {
  const out: Record<string, unknown> = {};
  for (const key of fields) out[key] = structuredClone(field(component, key));
  return out as Partial<SceneNode>;
}

export function createInstance(scene: SceneCore, componentId: string, parentId: string, fields: Partial<SceneNode> = {}): SceneNode | null {
  const component = scene.nodes.get(componentId);
  if (!component || component.type !== "COMPONENT") return null;
  const instance = scene.createNode("INSTANCE", parentId, { ...syncedCopy(component, SYNCED_FIELDS), name: component.name, ...fields, componentId });
  if (!instance) return null;
  populateInstanceChildren(scene, instance.id, componentId, "deep");
  reconcileInstanceOverrides(scene, instance.id);
  return instance;
}

/** Records, for the instance and every node inside it, each synced field against its source in each enclosing instance. */
export function reconcileInstanceOverrides(scene: SceneCore, id: string): void {
  const top = scene.nodes.get(id);
  if (!top) return;
  const seen = new Set<string>();
  const walk = (node: SceneNode) => {
    if (seen.has(node.id)) return;
    seen.add(node.id);
    const source = node.componentId ? scene.nodes.get(node.componentId) : undefined;
    if (source) {
      for (const instance of instanceChain(scene, node)) {
        const own = instance === node;
        for (const key of own ? SYNCED_FIELDS : DESCENDANT_SYNCED_FIELDS) setOverride(instance, own ? key : `${node.id}:${key}`, field(node, key), field(source, key));
      }
    }
    for (const child of scene.getChildren(node.id)) walk(child);
  };
  walk(top);
}

function differing(target: SceneNode, source: SceneNode, fields: ReadonlySet<string>, overridden: (key: string) => boolean): Partial<SceneNode> {
  const patch: Record<string, unknown> = {};
  for (const key of fields) {
    if (overridden(key) || deepEqual(field(target, key), field(source, key))) continue;
    patch[key] = structuredClone(field(source, key));
  }
  return patch as Partial<SceneNode>;
}

function matchChildren(scene: SceneCore, instance: SceneNode, target: SceneNode, source: SceneNode, seen: Set<string>): void {
  if (seen.has(target.id)) return;
  seen.add(target.id);
  const sourceOf = (child: SceneNode) => (instance.overrides[`${child.id}:sourceComponentId`] as string | undefined) ?? child.componentId;
  for (const child of scene.getChildren(target.id)) {
    const from = sourceOf(child);
    if (from !== null && !scene.nodes.has(from)) scene.deleteNode(child.id);
  }
  const copied = new Set(scene.getChildren(target.id).map(sourceOf));
  for (const child of scene.getChildren(source.id)) if (!copied.has(child.id)) populateChild(scene, target.id, child, "deep", new Set([source.id, target.id]));
  for (const child of scene.getChildren(target.id)) {
    const from = sourceOf(child);
    const original = from ? scene.nodes.get(from) : undefined;
    if (!original || `${child.id}:componentId` in instance.overrides) continue;
    const patch = differing(child, original, DESCENDANT_SYNCED_FIELDS, (key) => `${child.id}:${key}` in instance.overrides);
    if (Object.keys(patch).length > 0) scene.updateNode(child.id, patch);
    matchChildren(scene, instance, child, original, seen);
  }
  const order = new Map(source.childIds.map((id, i) => [id, i]));
  const rank = (child: SceneNode) => {
    const from = sourceOf(child);
    return from !== null && order.has(from) ? order.get(from)! : -1;
  };
  const sorted = [...scene.getChildren(target.id)].sort((a, b) => rank(a) - rank(b));
  sorted.forEach((child, i) => {
    if (target.childIds[i] !== child.id) scene.reorderChild(child.id, target.id, i);
  });
}

function syncOne(scene: SceneCore, instance: SceneNode): void {
  const source = instance.componentId ? scene.nodes.get(instance.componentId) : undefined;
  if (!source) return;
  scene.withoutOverrideTracking(() => {
    const patch = differing(instance, source, SYNCED_FIELDS, (key) => key in instance.overrides);
    if (Object.keys(patch).length > 0) scene.updateNode(instance.id, patch);
    matchChildren(scene, instance, instance, source, new Set());
  });
}

/** Brings every instance of the component in step with it, keeping what each overrides. */
export function syncInstances(scene: SceneCore, componentId: string): void {
  for (const id of [...(scene.instanceIndex.get(componentId) ?? [])]) {
    const instance = scene.nodes.get(id);
    if (instance) syncOne(scene, instance);
  }
}

export function swapInstanceComponent(scene: SceneCore, instanceId: string, componentId: string): void {
  const instance = scene.nodes.get(instanceId);
  const component = scene.nodes.get(componentId);
  if (!instance || instance.type !== "INSTANCE" || !component || component.type !== "COMPONENT" || instance.componentId === componentId) return;
  const old = instance.componentId ? scene.nodes.get(instance.componentId) : undefined;
  scene.updateNode(instanceId, { componentId });
  scene.withoutOverrideTracking(() => {
    const patch: Record<string, unknown> = { ...differing(instance, component, SYNCED_FIELDS, (key) => key in instance.overrides) };
    if (!instance.name || (old && instance.name === old.name)) patch.name = component.name;
    for (const child of [...instance.childIds]) scene.deleteNode(child);
    patch.overrides = Object.fromEntries(Object.entries(instance.overrides).filter(([key]) => !key.includes(":")));
    scene.updateNode(instanceId, patch as Partial<SceneNode>);
    populateInstanceChildren(scene, instanceId, componentId, "deep");
  });
}

/** Keeps only the swaps of nested instances, then takes everything else from the source again. */
export function resetInstanceOverrides(scene: SceneCore, id: string): void {
  const instance = scene.nodes.get(id);
  if (!instance || instance.type !== "INSTANCE") return;
  instance.overrides = Object.fromEntries(Object.entries(instance.overrides).filter(([key]) => /:(componentId|sourceComponentId)$/.test(key)));
  syncOne(scene, instance);
}

/** The instance becomes a frame; nested instances point at their main component again or become frames too. */
export function detachInstance(scene: SceneCore, id: string): void {
  const instance = scene.nodes.get(id);
  if (!instance || instance.type !== "INSTANCE") return;
  scene.withoutOverrideTracking(() => {
    const nested: SceneNode[] = [];
    const seen = new Set<string>([id]);
    const walk = (node: SceneNode) => {
      for (const child of scene.getChildren(node.id)) {
        if (seen.has(child.id)) continue;
        seen.add(child.id);
        if (child.type === "INSTANCE") nested.push(child);
        else {
          if (child.componentId !== null) scene.updateNode(child.id, { componentId: null });
          walk(child);
        }
      }
    };
    walk(instance);
    scene.updateNode(id, { type: "FRAME", componentId: null, overrides: {} });
    for (const inner of nested) {
      const main = getMainComponent(scene, inner.id);
      if (main) {
        scene.updateNode(inner.id, { componentId: main.id });
        reconcileInstanceOverrides(scene, inner.id);
      } else {
        detachInstance(scene, inner.id);
      }
    }
  });
}

/** After an import: instances whose component is missing and that hold no children become frames; their ids. */
export function repairInstances(scene: SceneCore, rootIds: readonly string[]): string[] {
  const repaired: string[] = [];
  const seen = new Set<string>();
  const walk = (id: string) => {
    const node = scene.nodes.get(id);
    if (!node || seen.has(id)) return;
    seen.add(id);
    if (node.type === "INSTANCE" && node.childIds.length === 0 && !getMainComponent(scene, id)) {
      detachInstance(scene, id);
      repaired.push(id);
    }
    for (const child of [...node.childIds]) walk(child);
  };
  for (const id of rootIds) walk(id);
  return repaired;
}
