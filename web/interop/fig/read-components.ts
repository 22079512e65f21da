// Component properties, variant values, keys and shared-style ids of .fig node records, set on
// the scene's nodes once every node exists (their GUID values name other nodes).

import type { SceneGraph } from "../../render/scene";
import type { ComponentPropertyDefinition, ComponentPropertyReference, SceneNode } from "../../render/scene-types";
import { guidText, type KiwiRecord } from "./kiwi";
import { list, rec, str } from "./mapping";

type DefType = ComponentPropertyDefinition["type"];

const DEF_TYPES: Record<string, DefType> = { VARIANT: "VARIANT", TEXT: "TEXT", BOOL: "BOOLEAN", BOOLEAN: "BOOLEAN", INSTANCE_SWAP: "INSTANCE_SWAP" };
const REF_FIELDS: Record<string, ComponentPropertyReference["field"]> = { VISIBLE: "VISIBLE", TEXT_DATA: "TEXT", OVERRIDDEN_SYMBOL_ID: "INSTANCE_SWAP" };
const STYLE_FIELDS = [
  ["styleIdForFill", "fillStyleId"], ["styleIdForStrokeFill", "strokeStyleId"], ["styleIdForText", "textStyleId"],
  ["styleIdForEffect", "effectStyleId"], ["styleIdForGrid", "gridStyleId"],
] as const;

/** Every property definition of the file by its id, for references and assignments made elsewhere. */
export function definitionsOf(records: Iterable<KiwiRecord>): Map<string, { name: string; type: DefType }> {
  const out = new Map<string, { name: string; type: DefType }>();
  for (const r of records) {
    for (const d of list(r.componentPropDefs)) {
      const def = rec(d);
      const id = guidText(def?.id);
      const type = DEF_TYPES[str(def?.type, "")];
      if (def && id && type && !out.has(id)) out.set(id, { name: str(def.name, ""), type });
    }
  }
  return out;
}

/** The kind of scene value a property value record holds. */
function valueOf(v: unknown, type: DefType, nodeId: (guid: string) => string): string | boolean | undefined {
  const value = rec(v);
  if (!value) return undefined;
  if (type === "BOOLEAN") return typeof value.boolValue === "boolean" ? value.boolValue : undefined;
  if (type === "INSTANCE_SWAP") {
    const g = guidText(value.guidValue);
    return g ? nodeId(g) : undefined;
  }
  return typeof value.textValue === "string" ? value.textValue : undefined;
}

/** Variant values parsed from a name made of comma-separated property=value pairs. */
export function variantValuesOfName(name: string): Record<string, string> {
  const out: Record<string, string> = {};
  for (const pair of name.split(",")) {
    const at = pair.indexOf("=");
    if (at <= 0) continue;
    const key = pair.slice(0, at).trim();
    if (key) out[key] = pair.slice(at + 1).trim();
  }
  return out;
}

/** The component fields of a node from its record. */
export function componentFieldsOf(
  r: KiwiRecord, node: SceneNode, scene: SceneGraph, defs: Map<string, { name: string; type: DefType }>, nodeId: (guid: string) => string,
): Partial<SceneNode> {
  const patch: Partial<SceneNode> = {};
  const definitions: ComponentPropertyDefinition[] = [];
  for (const d of list(r.componentPropDefs)) {
    const def = rec(d);
    const type = DEF_TYPES[str(def?.type, "")];
    if (!def || !type) continue;
    const out: ComponentPropertyDefinition = { name: str(def.name, ""), type, defaultValue: valueOf(def.initialValue, type, nodeId) ?? (type === "BOOLEAN" ? false : "") };
    const id = guidText(def.id);
    if (id) out.id = id;
    if (type === "VARIANT") out.variantOptions = list(def.variantOptions).filter((o): o is string => typeof o === "string");
    if (type === "INSTANCE_SWAP") {
      const keys = list(rec(def.preferredValues)?.instanceSwapValues).map((p) => rec(p)?.key).filter((k): k is string => typeof k === "string");
      if (keys.length) out.preferredValues = keys;
    }
    definitions.push(out);
  }
  if (definitions.length) patch.componentPropertyDefinitions = definitions;
  const references: ComponentPropertyReference[] = [];
  for (const x of list(r.componentPropRefs)) {
    const ref = rec(x);
    const def = defs.get(guidText(ref?.defID) ?? "");
    const field = REF_FIELDS[str(ref?.componentPropNodeField, "")];
    if (!ref || ref.isDeleted === true || !def || !field) continue;
    references.push({ node: node.id, field, property: def.name });
  }
  if (references.length) patch.componentPropertyReferences = references;
  const assignments: Record<string, unknown> = {};
  for (const x of list(r.componentPropAssignments)) {
    const a = rec(x);
    const def = defs.get(guidText(a?.defID) ?? "");
    const value = def ? valueOf(a?.value, def.type, nodeId) : undefined;
    if (def && value !== undefined) assignments[def.name] = value;
  }
  if (Object.keys(assignments).length) patch.componentPropertyAssignments = assignments;
  const specs: Array<{ property: string; value: string }> = [];
  for (const x of list(r.variantPropSpecs)) {
    const spec = rec(x);
    const def = defs.get(guidText(spec?.propDefId) ?? "");
    if (def && typeof spec?.value === "string") specs.push({ property: def.name, value: spec.value });
  }
  if (specs.length) patch.variantPropSpecs = specs;
  const parent = node.parentId ? scene.getNode(node.parentId) : undefined;
  if (node.type === "COMPONENT" && parent?.type === "COMPONENT_SET") {
    // Specs name the set's properties; a pair in the name that no spec covers still counts.
    patch.componentPropertyValues = { ...variantValuesOfName(node.name), ...Object.fromEntries(specs.map((s) => [s.property, s.value])) };
  }
  if (typeof r.componentKey === "string" && r.componentKey) patch.componentKey = r.componentKey;
  const publish = guidText(r.publishID) ?? (typeof r.publishID === "string" ? r.publishID : null);
  if (publish) patch.publishId = publish;
  const overrideKey = guidText(r.overrideKey);
  if (overrideKey) patch.overrideKey = overrideKey;
  const links = list(r.symbolLinks).map(rec).filter((l) => l !== null && typeof l.uri === "string")
    .map((l) => ({ uri: l!.uri, displayName: str(l!.displayName, ""), displayText: str(l!.displayText, "") }));
  if (links.length) patch.symbolLinks = links;
  for (const [file, field] of STYLE_FIELDS) {
    const ref = rec(r[file]);
    const g = guidText(ref?.guid);
    const asset = rec(ref?.assetRef);
    const id = g ? nodeId(g) : typeof asset?.key === "string" && asset.key ? asset.key : null;
    if (id) patch[field] = id;
  }
  if (typeof r.styleType === "string" && r.styleType !== "NONE") patch.sharedStyleType = r.styleType;
  return patch;
}

/** Whether a frame record holds variants: variant properties of its own, or components with variant specs. */
export function holdsVariants(r: KiwiRecord, children: KiwiRecord[]): boolean {
  if (list(r.componentPropDefs).some((d) => rec(d)?.type === "VARIANT")) return true;
  return children.some((c) => (c.type === "SYMBOL" || c.type === "COMPONENT") && list(c.variantPropSpecs).length > 0);
}
