// The records of a .fig file beyond a node's drawing: variable sets and variables, variable
// bindings and chosen modes, component properties, variant specs, keys and shared-style ids.

import type { SceneGraph, SceneNode } from "../../render/scene";
import type { ComponentPropertyDefinition, Variable, VariableCollection } from "../../render/scene-types";
import type { KiwiRecord } from "./kiwi";
import { positionKey } from "./mapping";
import { VARIABLE_FIELDS } from "./read-variables";

type Guid = { sessionID: number; localID: number };

export interface GuidSource {
  /** The GUID written for a thing known by key: its own id when that is a free GUID text, else a fresh one. */
  guidFor(key: string, ownId: string | null | undefined, session: number): Guid;
  nodeGuid(node: SceneNode): Guid;
}

const FIELD_OF_SCENE = Object.fromEntries(Object.entries(VARIABLE_FIELDS).map(([file, scene]) => [scene, file]));
const GUID_TEXT = /^\d+:\d+$/;
const guidText = (g: Guid) => `${g.sessionID}:${g.localID}`;

export function variableGuid(w: GuidSource, id: string): Guid {
  return w.guidFor(`variable\u0000${id}`, id, 0);
}

function collectionGuid(w: GuidSource, id: string): Guid {
  return w.guidFor(`collection\u0000${id}`, id, 0);
}

function modeGuid(w: GuidSource, collection: string, mode: string): Guid {
  return w.guidFor(`mode\u0000${collection}\u0000${mode}`, mode, 0);
}

/** A variable reference: by GUID to a variable of the scene, else by its library key. */
function variableRef(scene: SceneGraph, w: GuidSource, id: string): KiwiRecord {
  if (scene.variables.has(id)) return { guid: variableGuid(w, id) };
  const at = id.lastIndexOf("@");
  return { assetRef: at > 0 ? { key: id.slice(0, at), version: id.slice(at + 1) } : { key: id } };
}

function variableData(scene: SceneGraph, w: GuidSource, variable: Variable, raw: Variable["valuesByMode"][string]): KiwiRecord {
  const resolvedDataType = variable.type;
  if (raw !== null && typeof raw === "object" && "aliasId" in raw) return { value: { alias: variableRef(scene, w, raw.aliasId) }, dataType: "ALIAS", resolvedDataType };
  if (raw !== null && typeof raw === "object") return { value: { colorValue: { ...raw } }, dataType: "COLOR", resolvedDataType };
  if (typeof raw === "boolean") return { value: { boolValue: raw }, dataType: "BOOLEAN", resolvedDataType };
  if (typeof raw === "string") return { value: { textValue: raw }, dataType: "STRING", resolvedDataType };
  return { value: { floatValue: raw }, dataType: "FLOAT", resolvedDataType };
}

/** Each collection's set record followed by its variables' records, under the internal canvas. */
export function variableRecords(scene: SceneGraph, w: GuidSource, canvas: Guid, firstIndex: number): KiwiRecord[] {
  const out: KiwiRecord[] = [];
  let index = firstIndex;
  const collections: VariableCollection[] = [...scene.variableCollections.values()];
  for (const c of collections) {
    const guid = collectionGuid(w, c.id);
    const modes = [...c.modes].sort((a, b) => Number(b.modeId === c.defaultModeId) - Number(a.modeId === c.defaultModeId));
    out.push({
      guid, parentIndex: { guid: canvas, position: positionKey(index++) }, type: "VARIABLE_SET", name: c.name, phase: "CREATED",
      strokeAlign: "CENTER", strokeJoin: "BEVEL",
      variableSetModes: modes.map((m, i) => ({ id: modeGuid(w, c.id, m.modeId), name: m.name, sortPosition: positionKey(i) })),
    });
    for (const v of scene.variables.values()) {
      if (v.collectionId !== c.id) continue;
      const entries = Object.entries(v.valuesByMode).map(([mode, raw]) => ({ modeID: modeGuid(w, c.id, mode), variableData: variableData(scene, w, v, raw) }));
      const vGuid = variableGuid(w, v.id);
      out.push({
        guid: vGuid, parentIndex: { guid: canvas, position: positionKey(index++) }, type: "VARIABLE", name: v.name, phase: "CREATED",
        variableSetID: { guid }, variableResolvedType: v.type, variableDataValues: { entries }, variableScopes: ["ALL_SCOPES"],
        key: guidText(vGuid), version: "1",
      });
    }
  }
  return out;
}

/** Bindings as the file's consumption map and paint bindings; the extension entry keeps every binding by GUID text. */
export function bindingFields(scene: SceneGraph, w: GuidSource, node: SceneNode, out: KiwiRecord): Record<string, string> {
  const byGuid: Record<string, string> = {};
  const entries: KiwiRecord[] = [];
  for (const [field, id] of Object.entries(node.boundVariables)) {
    const ref = variableRef(scene, w, id);
    const refGuid = ref.guid as Guid | undefined;
    byGuid[field] = refGuid ? guidText(refGuid) : id;
    const type = scene.variables.get(id)?.type ?? "FLOAT";
    const data = { value: { alias: ref }, dataType: "ALIAS", resolvedDataType: type };
    const fileField = FIELD_OF_SCENE[field];
    if (fileField) entries.push({ variableData: data, variableField: fileField });
    const paint = /^(fills|strokes)\/(\d+)\/color$/.exec(field);
    const list = paint ? (out[paint[1] === "fills" ? "fillPaints" : "strokePaints"] as KiwiRecord[] | undefined) : undefined;
    const target = list?.[Number(paint![2])];
    if (target) target.colorVariableBinding = data;
  }
  if (entries.length) out.variableConsumptionMap = { entries };
  const modes = Object.entries(node.variableModes).filter(([c]) => scene.variableCollections.has(c));
  if (modes.length) out.variableModeBySetMap = { entries: modes.map(([c, m]) => ({ variableSetID: { guid: collectionGuid(w, c) }, variableModeID: modeGuid(w, c, m) })) };
  return byGuid;
}

/** The nearest node, from this one up, whose definitions hold the property. */
function ownerOf(scene: SceneGraph, from: SceneNode | undefined, name: string): SceneNode | undefined {
  for (let n = from, steps = 0; n && steps < 256; n = n.parentId ? scene.getNode(n.parentId) : undefined, steps++) {
    if (n.componentPropertyDefinitions.some((d) => d.name === name)) return n;
  }
  return undefined;
}

function defGuid(w: GuidSource, owner: SceneNode, def: ComponentPropertyDefinition): Guid {
  return w.guidFor(`property\u0000${owner.id}\u0000${def.name}`, def.id, 1);
}

function propValue(scene: SceneGraph, w: GuidSource, type: ComponentPropertyDefinition["type"], value: unknown): KiwiRecord {
  if (type === "BOOLEAN") return { boolValue: value === true };
  if (type === "INSTANCE_SWAP") {
    const target = typeof value === "string" ? scene.getNode(value) : undefined;
    return target ? { guidValue: w.nodeGuid(target) } : {};
  }
  return { textValue: String(value ?? "") };
}

/** Component keys, publish ids, links, property definitions, references, assignments, variant specs and style ids. */
export function componentFields(scene: SceneGraph, w: GuidSource, node: SceneNode, out: KiwiRecord): void {
  if (node.componentKey) out.componentKey = node.componentKey;
  const publish = node.publishId && GUID_TEXT.test(node.publishId) ? node.publishId.split(":").map(Number) : null;
  if (publish) out.publishID = { sessionID: publish[0], localID: publish[1] };
  if (node.symbolLinks.length) out.symbolLinks = node.symbolLinks;
  if (node.componentPropertyDefinitions.length) {
    out.componentPropDefs = node.componentPropertyDefinitions.map((d) => {
      const def: KiwiRecord = { id: defGuid(w, node, d), name: d.name, type: d.type === "BOOLEAN" ? "BOOL" : d.type, initialValue: propValue(scene, w, d.type, d.defaultValue) };
      if (d.type === "VARIANT") def.variantOptions = [...(d.variantOptions ?? [])];
      if (d.type === "INSTANCE_SWAP" && d.preferredValues?.length) def.preferredValues = { instanceSwapValues: d.preferredValues.map((key) => ({ key })) };
      return def;
    });
  }
  const refs = node.componentPropertyReferences.flatMap((r) => {
    const owner = ownerOf(scene, node, r.property);
    const def = owner?.componentPropertyDefinitions.find((d) => d.name === r.property);
    if (!owner || !def) return [];
    return [{ defID: defGuid(w, owner, def), componentPropNodeField: r.field === "TEXT" ? "TEXT_DATA" : r.field === "INSTANCE_SWAP" ? "OVERRIDDEN_SYMBOL_ID" : "VISIBLE" }];
  });
  if (refs.length) out.componentPropRefs = refs;
  const main = node.type === "INSTANCE" ? scene.getMainComponent(node.id) : null;
  const assignments = Object.entries(node.componentPropertyAssignments).flatMap(([name, value]) => {
    const owner = ownerOf(scene, main ?? undefined, name);
    const def = owner?.componentPropertyDefinitions.find((d) => d.name === name);
    return owner && def ? [{ defID: defGuid(w, owner, def), value: propValue(scene, w, def.type, value) }] : [];
  });
  if (assignments.length) out.componentPropAssignments = assignments;
  const set = node.parentId ? scene.getNode(node.parentId) : undefined;
  if (node.type === "COMPONENT" && set?.type === "COMPONENT_SET") {
    const specs = Object.entries(node.componentPropertyValues).flatMap(([name, value]) => {
      const def = set.componentPropertyDefinitions.find((d) => d.name === name && d.type === "VARIANT");
      return def ? [{ propDefId: defGuid(w, set, def), value: String(value) }] : [];
    });
    if (specs.length) out.variantPropSpecs = specs;
  }
  const styles = [["fillStyleId", "styleIdForFill"], ["strokeStyleId", "styleIdForStrokeFill"], ["textStyleId", "styleIdForText"], ["effectStyleId", "styleIdForEffect"], ["gridStyleId", "styleIdForGrid"]] as const;
  for (const [field, file] of styles) {
    const id = node[field];
    if (!id) continue;
    const style = scene.getNode(id);
    out[file] = style ? { guid: w.nodeGuid(style) } : { assetRef: { key: id } };
  }
  if (node.sharedStyleType) out.styleType = node.sharedStyleType;
}
