// Design variables of a render scene: collections and modes, resolving through aliases and the
// modes chosen on nodes, and binding variables to node fields.

import type { Colour, SceneCore, SceneNode, Variable, VariableCollection, VariableType, VariableValue } from "./scene-types";

let counter = 0;

const DEFAULT_VALUE: Record<VariableType, () => VariableValue> = {
  COLOR: () => ({ r: 0, g: 0, b: 0, a: 1 }),
  FLOAT: () => 0,
  BOOLEAN: () => false,
  STRING: () => "",
};

const FLOAT_FIELDS = new Set([
  "opacity", "width", "height", "cornerRadius", "fontSize", "letterSpacing", "lineHeight", "itemSpacing", "strokeWeight",
  "paddingTop", "paddingRight", "paddingBottom", "paddingLeft", "counterAxisSpacing",
  "topLeftRadius", "topRightRadius", "bottomRightRadius", "bottomLeftRadius", "rotation", "x", "y",
  "minWidth", "maxWidth", "minHeight", "maxHeight", "borderTopWeight", "borderRightWeight", "borderBottomWeight", "borderLeftWeight",
  "gridRowGap", "gridColumnGap",
]);

const quoted = (s: string) => `"${s}"`;

export function addVariable(scene: SceneCore, variable: Variable): void {
  scene.variables.set(variable.id, variable);
  const collection = scene.variableCollections.get(variable.collectionId);
  if (collection && !collection.variableIds.includes(variable.id)) collection.variableIds.push(variable.id);
}

export function addCollection(scene: SceneCore, collection: VariableCollection): void {
  scene.variableCollections.set(collection.id, collection);
}

export function createCollection(scene: SceneCore, name: string): VariableCollection {
  const n = ++counter;
  const collection: VariableCollection = { id: `VariableCollectionId:${n}`, name, modes: [{ modeId: `${n}:0`, name: "Mode 1" }], defaultModeId: `${n}:0`, variableIds: [] };
  scene.variableCollections.set(collection.id, collection);
  return collection;
}

export function createVariable(scene: SceneCore, name: string, type: VariableType, collectionId: string, value?: VariableValue): Variable {
  const collection = scene.variableCollections.get(collectionId);
  if (!collection) throw new Error(`Collection ${quoted(collectionId)} not found`);
  const valuesByMode: Variable["valuesByMode"] = {};
  for (const mode of collection.modes) valuesByMode[mode.modeId] = structuredClone(value ?? DEFAULT_VALUE[type]());
  const variable: Variable = { id: `VariableID:${++counter}`, name, type, collectionId, valuesByMode, description: "", hiddenFromPublishing: false };
  addVariable(scene, variable);
  return variable;
}

/** Removes the variable from its collection and unbinds it everywhere; each node it leaves reports an update. */
export function removeVariable(scene: SceneCore, id: string): void {
  const variable = scene.variables.get(id);
  if (!variable) return;
  scene.variables.delete(id);
  const collection = scene.variableCollections.get(variable.collectionId);
  if (collection) collection.variableIds = collection.variableIds.filter((v) => v !== id);
  for (const node of [...scene.nodes.values()]) {
    const kept = Object.fromEntries(Object.entries(node.boundVariables).filter(([, v]) => v !== id));
    if (Object.keys(kept).length !== Object.keys(node.boundVariables).length) scene.updateNode(node.id, { boundVariables: kept });
  }
}

export function removeCollection(scene: SceneCore, id: string): void {
  const collection = scene.variableCollections.get(id);
  if (!collection) return;
  for (const v of [...scene.variables.values()]) if (v.collectionId === id) removeVariable(scene, v.id);
  scene.variableCollections.delete(id);
  scene.activeMode.delete(id);
}

export function getActiveModeId(scene: SceneCore, collectionId: string): string | undefined {
  return scene.activeMode.get(collectionId) ?? scene.variableCollections.get(collectionId)?.defaultModeId;
}

/** The first mode chosen for the collection on the node or its ancestors, else the active mode, else the default. */
export function getNodeVariableModeId(scene: SceneCore, nodeId: string, collectionId: string): string | undefined {
  const seen = new Set<string>();
  for (let n = scene.nodes.get(nodeId); n && !seen.has(n.id); n = n.parentId ? scene.nodes.get(n.parentId) : undefined) {
    seen.add(n.id);
    const mode = n.variableModes[collectionId];
    if (mode !== undefined) return mode;
  }
  return getActiveModeId(scene, collectionId);
}

export function setActiveMode(scene: SceneCore, collectionId: string, modeId: string): void {
  const collection = scene.variableCollections.get(collectionId);
  if (collection?.modes.some((m) => m.modeId === modeId)) scene.activeMode.set(collectionId, modeId);
}

function firstValue(v: Variable): Variable["valuesByMode"][string] | undefined {
  const values = Object.values(v.valuesByMode);
  return values.length > 0 ? values[0] : undefined;
}

export function addMode(scene: SceneCore, collectionId: string, modeId: string, name: string, copyFromModeId?: string): void {
  const collection = scene.variableCollections.get(collectionId);
  if (!collection || collection.modes.some((m) => m.modeId === modeId)) return;
  collection.modes.push({ modeId, name });
  for (const v of scene.variables.values()) {
    if (v.collectionId !== collectionId) continue;
    const from = (copyFromModeId !== undefined ? v.valuesByMode[copyFromModeId] : undefined) ?? v.valuesByMode[collection.defaultModeId] ?? firstValue(v);
    if (from !== undefined) v.valuesByMode[modeId] = structuredClone(from);
  }
}

/** Removes a mode; a collection keeps its last mode, and losing the default makes the first remaining one the default. */
export function removeMode(scene: SceneCore, collectionId: string, modeId: string): void {
  const collection = scene.variableCollections.get(collectionId);
  if (!collection || collection.modes.length <= 1 || !collection.modes.some((m) => m.modeId === modeId)) return;
  collection.modes = collection.modes.filter((m) => m.modeId !== modeId);
  if (collection.defaultModeId === modeId) collection.defaultModeId = collection.modes[0].modeId;
  if (scene.activeMode.get(collectionId) === modeId) scene.activeMode.delete(collectionId);
  for (const v of scene.variables.values()) if (v.collectionId === collectionId) delete v.valuesByMode[modeId];
}

export function renameMode(scene: SceneCore, collectionId: string, modeId: string, name: string): void {
  const mode = scene.variableCollections.get(collectionId)?.modes.find((m) => m.modeId === modeId);
  if (mode) mode.name = name;
}

export function setDefaultMode(scene: SceneCore, collectionId: string, modeId: string): void {
  const collection = scene.variableCollections.get(collectionId);
  if (collection?.modes.some((m) => m.modeId === modeId)) collection.defaultModeId = modeId;
}

/** The value in the mode (else the default mode, else the first); aliases are followed in the same mode, a cycle gives nothing. */
export function resolveVariable(scene: SceneCore, id: string, modeId?: string, seen = new Set<string>()): VariableValue | undefined {
  const v = scene.variables.get(id);
  if (!v || seen.has(id)) return undefined;
  seen.add(id);
  const collection = scene.variableCollections.get(v.collectionId);
  const mode = modeId ?? (collection ? getActiveModeId(scene, collection.id) : undefined);
  const raw = (mode !== undefined ? v.valuesByMode[mode] : undefined) ?? (collection ? v.valuesByMode[collection.defaultModeId] : undefined) ?? firstValue(v);
  if (raw !== null && typeof raw === "object" && "aliasId" in raw) return resolveVariable(scene, raw.aliasId, mode, seen);
  return raw;
}

export function resolveForNode(scene: SceneCore, nodeId: string, variableId: string): VariableValue | undefined {
  const v = scene.variables.get(variableId);
  if (!v) return undefined;
  return resolveVariable(scene, variableId, getNodeVariableModeId(scene, nodeId, v.collectionId));
}

export function asColour(value: VariableValue | undefined): Colour | undefined {
  return value !== null && typeof value === "object" && "r" in value ? value : undefined;
}

export function asNumber(value: VariableValue | undefined): number | undefined {
  return typeof value === "number" ? value : undefined;
}

function expectType(variable: Variable, wanted: VariableType, kind: string, field: string): void {
  if (variable.type !== wanted) throw new Error(`Cannot bind ${variable.type} variable to ${kind} field ${quoted(field)}`);
}

/** Binds a variable to a field path of the node; throws with nothing changed when the pair does not fit. */
export function bindVariable(scene: SceneCore, nodeId: string, field: string, variableId: string): void {
  const node = scene.nodes.get(nodeId);
  if (!node) return;
  const variable = scene.variables.get(variableId);
  if (!variable) throw new Error(`Variable ${quoted(variableId)} not found`);
  const bound = { ...node.boundVariables };
  const paint = /^(fills|strokes)\/(\d+)\/color$/.exec(field);
  if (paint) {
    expectType(variable, "COLOR", "color", field);
    const list = paint[1] as "fills" | "strokes";
    const index = Number(paint[2]);
    if (index >= node[list].length) throw new Error(`Index ${index} out of range for ${list} (length ${node[list].length})`);
    delete bound[list];
  } else if (FLOAT_FIELDS.has(field)) {
    expectType(variable, "FLOAT", "scalar", field);
  } else if (field === "fontFamily") {
    expectType(variable, "STRING", "string", field);
  } else if (field === "visible") {
    expectType(variable, "BOOLEAN", "boolean", field);
  } else {
    throw new Error(`Unknown binding field ${quoted(field)}`);
  }
  bound[field] = variableId;
  scene.withoutOverrideTracking(() => scene.updateNode(nodeId, { boundVariables: bound }));
  markBindingOverride(scene, node);
}

export function unbindVariable(scene: SceneCore, nodeId: string, field: string): void {
  const node = scene.nodes.get(nodeId);
  if (!node || !(field in node.boundVariables)) return;
  const bound = { ...node.boundVariables };
  delete bound[field];
  scene.withoutOverrideTracking(() => scene.updateNode(nodeId, { boundVariables: bound }));
  markBindingOverride(scene, node);
}

/** A binding change is an override: of the instance itself, or of the node in its nearest enclosing instance. */
function markBindingOverride(scene: SceneCore, node: SceneNode): void {
  if (node.type === "INSTANCE") {
    node.overrides = { ...node.overrides, boundVariables: true };
    return;
  }
  const seen = new Set<string>([node.id]);
  for (let p = node.parentId ? scene.nodes.get(node.parentId) : undefined; p && !seen.has(p.id); p = p.parentId ? scene.nodes.get(p.parentId) : undefined) {
    seen.add(p.id);
    if (p.type === "INSTANCE") {
      p.overrides = { ...p.overrides, [`${node.id}:boundVariables`]: true };
      return;
    }
  }
}
