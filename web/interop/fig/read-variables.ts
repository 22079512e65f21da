// Variable sets and variables of a .fig message as the scene's collections and variables, and the
// bindings and chosen modes of a node record.

import type { SceneGraph } from "../../render/scene";
import type { Variable, VariableType, VariableValue } from "../../render/scene-types";
import { guidText, type KiwiRecord } from "./kiwi";
import { colourOf, list, num, rec, str } from "./mapping";

/** Alias chains longer than this are cut, like cycles. */
const MAX_ALIAS_DEPTH = 10;

/** The file's node fields a variable can be bound to, as the scene's fields. */
export const VARIABLE_FIELDS: Record<string, string> = {
  CORNER_RADIUS: "cornerRadius", STROKE_WEIGHT: "strokeWeight", STACK_SPACING: "itemSpacing",
  STACK_PADDING_LEFT: "paddingLeft", STACK_PADDING_TOP: "paddingTop", STACK_PADDING_RIGHT: "paddingRight", STACK_PADDING_BOTTOM: "paddingBottom",
  VISIBLE: "visible", TEXT_DATA: "text", WIDTH: "width", HEIGHT: "height",
  RECTANGLE_TOP_LEFT_CORNER_RADIUS: "topLeftRadius", RECTANGLE_TOP_RIGHT_CORNER_RADIUS: "topRightRadius",
  RECTANGLE_BOTTOM_LEFT_CORNER_RADIUS: "bottomLeftRadius", RECTANGLE_BOTTOM_RIGHT_CORNER_RADIUS: "bottomRightRadius",
  MIN_WIDTH: "minWidth", MAX_WIDTH: "maxWidth", MIN_HEIGHT: "minHeight", MAX_HEIGHT: "maxHeight",
  STACK_COUNTER_SPACING: "counterAxisSpacing", OPACITY: "opacity", FONT_SIZE: "fontSize", LETTER_SPACING: "letterSpacing",
  LINE_HEIGHT: "lineHeight", FONT_FAMILY: "fontFamily",
};

const DEFAULTS: Record<VariableType, () => VariableValue> = {
  COLOR: () => ({ r: 0, g: 0, b: 0, a: 1 }), FLOAT: () => 0, BOOLEAN: () => false, STRING: () => "",
};

/** A library reference: its key, then an at sign and the version when there is one. */
function assetText(v: unknown): string | null {
  const ref = rec(v);
  if (!ref || typeof ref.key !== "string" || ref.key === "") return null;
  return typeof ref.version === "string" && ref.version !== "" ? `${ref.key}@${ref.version}` : ref.key;
}

export interface VariableIndex {
  /** The variable id a {guid, assetRef} reference names, or null. */
  variableOf(ref: unknown): string | null;
  collectionOf(ref: unknown): string | null;
}

function referenceResolver(ids: Set<string>, byAsset: Map<string, string>): (ref: unknown) => string | null {
  return (ref) => {
    const r = rec(ref);
    if (!r) return null;
    const g = guidText(r.guid);
    if (g && ids.has(g)) return g;
    const asset = assetText(r.assetRef);
    if (asset) return byAsset.get(asset) ?? byAsset.get(asset.split("@")[0]) ?? asset;
    return g;
  };
}

function typeOf(v: unknown): VariableType {
  return v === "COLOR" || v === "BOOLEAN" || v === "STRING" ? v : "FLOAT";
}

/** Reads every variable set and variable into the scene. */
export function readVariables(scene: SceneGraph, records: Iterable<KiwiRecord>): VariableIndex {
  const sets: KiwiRecord[] = [], variables: KiwiRecord[] = [];
  for (const r of records) {
    if (r.type === "VARIABLE_SET") sets.push(r);
    else if (r.type === "VARIABLE") variables.push(r);
  }
  const setIds = new Set<string>(), setByAsset = new Map<string, string>();
  for (const s of sets) {
    const id = guidText(s.guid)!;
    setIds.add(id);
    const key = assetText({ key: s.key, version: s.version });
    if (key) setByAsset.set(key, id);
    if (typeof s.key === "string" && s.key) setByAsset.set(s.key, id);
    const modes = list(s.variableSetModes).map(rec).filter((m) => m !== null)
      .sort((a, b) => (str(a.sortPosition, "") < str(b.sortPosition, "") ? -1 : str(a.sortPosition, "") > str(b.sortPosition, "") ? 1 : 0))
      .map((m, i) => ({ modeId: guidText(m.id) ?? str(m.id, `mode-${i}`), name: str(m.name, "") || `Mode ${i + 1}` }));
    if (modes.length === 0) modes.push({ modeId: "default", name: "Default" });
    scene.addCollection({ id, name: str(s.name, "") || "Variables", modes, defaultModeId: modes[0].modeId, variableIds: [] });
  }
  const collectionOf = referenceResolver(setIds, setByAsset);
  const varIds = new Set(variables.map((v) => guidText(v.guid)!));
  const varByAsset = new Map<string, string>();
  for (const v of variables) {
    const key = assetText({ key: v.key, version: v.version });
    if (key) varByAsset.set(key, guidText(v.guid)!);
    if (typeof v.key === "string" && v.key) varByAsset.set(v.key, guidText(v.guid)!);
  }
  const variableOf = referenceResolver(varIds, varByAsset);
  for (const v of variables) {
    const id = guidText(v.guid)!;
    const type = typeOf(v.variableResolvedType);
    const entries = list(rec(v.variableDataValues)?.entries).map(rec).filter((e) => e !== null);
    let collectionId = collectionOf(v.variableSetID);
    if (!collectionId || !scene.variableCollections.has(collectionId)) {
      // A variable whose set is not in the file keeps its values in a collection of its own.
      collectionId = `${id}/collection`;
      const modes = [...new Set(entries.map((e) => guidText(e.modeID) ?? str(e.modeID, "default")))].map((modeId, i) => ({ modeId, name: `Mode ${i + 1}` }));
      if (modes.length === 0) modes.push({ modeId: "default", name: "Default" });
      scene.addCollection({ id: collectionId, name: "Variables", modes, defaultModeId: modes[0].modeId, variableIds: [] });
    }
    const collection = scene.variableCollections.get(collectionId)!;
    const valuesByMode: Variable["valuesByMode"] = {};
    for (const e of entries) {
      const modeId = guidText(e.modeID) ?? str(e.modeID, collection.defaultModeId);
      const value = valueOf(rec(e.variableData), type, variableOf);
      if (value !== undefined) valuesByMode[modeId] = value;
    }
    if (Object.keys(valuesByMode).length === 0) valuesByMode[collection.defaultModeId] = DEFAULTS[type]();
    scene.addVariable({ id, name: str(v.name, "") || "Variable", type, collectionId, valuesByMode, description: "", hiddenFromPublishing: false });
  }
  cutBrokenAliases(scene, variables.map((v) => guidText(v.guid)!));
  return { variableOf, collectionOf };
}

function valueOf(data: KiwiRecord | null, type: VariableType, variableOf: (ref: unknown) => string | null): Variable["valuesByMode"][string] | undefined {
  const value = rec(data?.value);
  if (!data || !value) return undefined;
  const kind = typeof data.dataType === "string" ? data.dataType : value.alias !== undefined ? "ALIAS" : type;
  if (kind === "ALIAS") {
    const target = variableOf(value.alias);
    return target ? { aliasId: target } : undefined;
  }
  if (kind === "COLOR") return colourOf(value.colorValue);
  if (kind === "BOOLEAN") return value.boolValue === true;
  if (kind === "STRING") return str(value.textValue, "");
  return num(value.floatValue, 0);
}

/** An alias that comes back to where it started, or runs past the longest chain, gives its type's default instead. */
function cutBrokenAliases(scene: SceneGraph, ids: string[]): void {
  const broken: Array<[Variable, string]> = [];
  for (const id of ids) {
    const variable = scene.variables.get(id)!;
    for (const [mode, raw] of Object.entries(variable.valuesByMode)) {
      if (raw === null || typeof raw !== "object" || !("aliasId" in raw)) continue;
      const seen = new Set([id]);
      let at: string | null = raw.aliasId;
      let cut = true;
      for (let depth = 0; depth < MAX_ALIAS_DEPTH && at !== null; depth++) {
        if (seen.has(at)) break;
        seen.add(at);
        const target = scene.variables.get(at);
        const next = target ? (target.valuesByMode[mode] ?? Object.values(target.valuesByMode)[0]) : undefined;
        if (!target || next === undefined || typeof next !== "object" || next === null || !("aliasId" in next)) {
          cut = false;
          break;
        }
        at = next.aliasId;
      }
      if (cut) broken.push([variable, mode]);
    }
  }
  // Every chain is judged before any is cut, so each member of a cycle is cut.
  for (const [variable, mode] of broken) {
    console.warn(`Ignored the alias of variable "${variable.name}": its chain does not end within ${MAX_ALIAS_DEPTH} steps`);
    variable.valuesByMode[mode] = DEFAULTS[variable.type]();
  }
}

/** The variable bindings of a node record: its consumption map, then its paints' colour bindings. */
export function bindingsOf(r: KiwiRecord, index: VariableIndex): Record<string, string> {
  const out: Record<string, string> = {};
  for (const e of list(rec(r.variableConsumptionMap)?.entries)) {
    const entry = rec(e);
    const field = VARIABLE_FIELDS[str(entry?.variableField, "")];
    const target = index.variableOf(rec(rec(entry?.variableData)?.value)?.alias);
    if (field && target) out[field] = target;
  }
  const paints = (key: "fillPaints" | "strokePaints", path: string, keep: (p: KiwiRecord) => boolean) => {
    let i = 0;
    for (const p of list(r[key])) {
      const paint = rec(p);
      if (!paint || !keep(paint)) continue;
      const binding = rec(paint.colorVariableBinding);
      const target = index.variableOf(rec(binding?.value)?.alias);
      if (target) out[`${path}/${i}/color`] = target;
      i++;
    }
  };
  const PAINTS = new Set(["SOLID", "GRADIENT_LINEAR", "GRADIENT_RADIAL", "GRADIENT_ANGULAR", "GRADIENT_DIAMOND", "IMAGE"]);
  paints("fillPaints", "fills", (p) => PAINTS.has(String(p.type)));
  paints("strokePaints", "strokes", (p) => p.type === "SOLID");
  return out;
}

/** The modes a node chooses per collection. */
export function modesOf(r: KiwiRecord, index: VariableIndex): Record<string, string> {
  const out: Record<string, string> = {};
  for (const e of list(rec(r.variableModeBySetMap)?.entries)) {
    const entry = rec(e);
    const collection = index.collectionOf(entry?.variableSetID);
    const mode = guidText(entry?.variableModeID) ?? (typeof entry?.variableModeID === "string" ? entry.variableModeID : null);
    if (collection && mode) out[collection] = mode;
  }
  return out;
}
