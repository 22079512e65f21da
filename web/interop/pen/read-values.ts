// Reading the value forms of a .pen file: variables into one collection, fills, strokes, effects,
// sizes and paddings, with "$name" references resolved against the file's variables.

import type { Colour, Effect, Paint, SceneGraph, Stroke, Transform, Variable, VariableType, VariableValue } from "../../render/scene";
import { addMode, createCollection, createVariable, renameMode } from "../../render/scene-variables";
import { dataUrlBytes, imageContentHash, parseColourText } from "./values";

export type Json = Record<string, unknown>;

export const isObject = (v: unknown): v is Json => typeof v === "object" && v !== null && !Array.isArray(v);
export const num = (v: unknown, fallback: number): number => (typeof v === "number" && Number.isFinite(v) ? v : fallback);
export const list = (v: unknown): unknown[] => (v === undefined || v === null ? [] : Array.isArray(v) ? v : [v]);

/** A name → value table without a prototype, so that a name like "constructor" in a file names nothing. */
export const table = <T>(entries: Record<string, T>): Readonly<Record<string, T | undefined>> =>
  Object.freeze(Object.assign(Object.create(null) as Record<string, T>, entries));

export interface Reading {
  scene: SceneGraph;
  /** Variable name (without "--") → variable. */
  variables: Map<string, Variable>;
  collectionId: string | null;
  images: Map<string, string>;
}

const BLACK: Colour = { r: 0, g: 0, b: 0, a: 1 };
const TYPES = table<VariableType>({ color: "COLOR", number: "FLOAT", string: "STRING", boolean: "BOOLEAN" });

export function variableOf(r: Reading, ref: unknown): Variable | undefined {
  if (typeof ref !== "string" || !ref.startsWith("$")) return undefined;
  const name = ref.slice(1);
  return r.variables.get(name.replace(/^--/, "")) ?? r.variables.get(name);
}

function typedValue(type: VariableType, raw: unknown): VariableValue | undefined {
  if (type === "COLOR") return typeof raw === "string" ? (parseColourText(raw) ?? undefined) : undefined;
  if (type === "FLOAT") return typeof raw === "number" && Number.isFinite(raw) ? raw : typeof raw === "string" && raw.trim() !== "" && Number.isFinite(Number(raw)) ? Number(raw) : undefined;
  if (type === "STRING") return typeof raw === "string" ? raw : undefined;
  return typeof raw === "boolean" ? raw : undefined;
}

/** One collection "Variables" with the modes of the first `themes` axis (else "Default"), and each variable's values. */
export function readVariables(r: Reading, file: Json): void {
  const defs = isObject(file.variables) ? file.variables : {};
  const names = Object.keys(defs);
  if (names.length === 0) return;
  const themes = isObject(file.themes) ? file.themes : {};
  const axis = Object.keys(themes)[0];
  const modeNames = (axis !== undefined ? list(themes[axis]) : []).filter((m): m is string => typeof m === "string" && m !== "");
  const collection = createCollection(r.scene, "Variables");
  r.collectionId = collection.id;
  renameMode(r.scene, collection.id, collection.defaultModeId, modeNames[0] ?? "Default");
  modeNames.slice(1).forEach((name, i) => addMode(r.scene, collection.id, `${collection.id}:${i + 1}`, name));
  for (const name of names) {
    const def = defs[name];
    if (!isObject(def)) continue;
    const type = TYPES[String(def.type)];
    if (!type) continue;
    const variable = createVariable(r.scene, name, type, collection.id);
    const entries = Array.isArray(def.value) ? def.value : [{ value: def.value }];
    let first: VariableValue | undefined;
    const byMode = new Map<string, VariableValue>();
    for (const entry of entries) {
      if (!isObject(entry)) continue;
      const value = typedValue(type, entry.value);
      if (value === undefined) continue;
      const theme = isObject(entry.theme) ? entry.theme : null;
      const modeName = theme ? Object.values(theme).find((v): v is string => typeof v === "string") : undefined;
      if (modeName === undefined) {
        if (first === undefined) first = value;
        continue;
      }
      const mode = collection.modes.find((m) => m.name.toLowerCase() === modeName.toLowerCase());
      if (mode) byMode.set(mode.modeId, value);
    }
    for (const mode of collection.modes) {
      const value = byMode.get(mode.modeId) ?? (mode.modeId === collection.defaultModeId ? first : undefined) ?? first;
      if (value !== undefined) variable.valuesByMode[mode.modeId] = value;
    }
    r.variables.set(name.replace(/^--/, ""), variable);
    if (name.startsWith("--")) r.variables.set(name, variable);
  }
}

/** A number, or a variable reference read as its number. */
export function numberOf(r: Reading, v: unknown): number | undefined {
  if (typeof v === "number" && Number.isFinite(v)) return v;
  const variable = variableOf(r, v);
  if (variable && variable.type === "FLOAT") {
    const value = Object.values(variable.valuesByMode)[0];
    if (typeof value === "number") return value;
  }
  return undefined;
}

export function colourOf(r: Reading, v: unknown): { colour: Colour; variable?: Variable } | null {
  const variable = variableOf(r, v);
  if (variable) {
    const value = Object.values(variable.valuesByMode)[0];
    return { colour: value && typeof value === "object" && "r" in value ? (value as Colour) : { ...BLACK }, variable };
  }
  if (typeof v !== "string") return null;
  const colour = parseColourText(v);
  return colour ? { colour } : null;
}

const matrixOf = (v: unknown): Transform | undefined => {
  if (!Array.isArray(v) || v.length !== 6 || !v.every((n) => typeof n === "number" && Number.isFinite(n))) return undefined;
  const [m00, m01, m02, m10, m11, m12] = v as number[];
  return { m00, m01, m02, m10, m11, m12 };
};

const GRADIENTS = table<Paint["type"]>({ linear: "GRADIENT_LINEAR", radial: "GRADIENT_RADIAL", angular: "GRADIENT_ANGULAR", diamond: "GRADIENT_DIAMOND" });
const SCALE_MODES = table<NonNullable<Paint["imageScaleMode"]>>({ fill: "FILL", fit: "FIT", crop: "CROP", tile: "TILE" });

/** An image's hash in the scene: one named in the file's `images`, or a data URL stored under its content hash. */
function imageHashOf(r: Reading, key: unknown, src: unknown): string | null {
  const url = typeof key === "string" ? r.images.get(key) : undefined;
  const bytes = dataUrlBytes(url ?? src);
  if (!bytes) return null;
  const hash = imageContentHash(bytes);
  r.scene.images.set(hash, bytes);
  return hash;
}

/** A paint and, for a "$name" colour, its variable. */
export function paintOf(r: Reading, v: unknown): { paint: Paint; variable?: Variable } | null {
  if (typeof v === "string") {
    const c = colourOf(r, v);
    return c ? { paint: { type: "SOLID", color: c.colour, opacity: 1, visible: true }, variable: c.variable } : null;
  }
  if (!isObject(v)) return null;
  const visible = v.enabled !== false;
  if (v.type === "solid") {
    const c = colourOf(r, v.color);
    return c ? { paint: { type: "SOLID", color: c.colour, opacity: num(v.opacity, 1), visible }, variable: c.variable } : null;
  }
  if (v.type === "gradient") {
    const stops = list(v.colors).filter(isObject).map((s) => ({ color: colourOf(r, s.color)?.colour ?? { ...BLACK }, position: num(s.position, 0) }));
    const paint: Paint = { type: GRADIENTS[String(v.gradientType)] ?? "GRADIENT_LINEAR", color: { ...BLACK }, opacity: num(v.opacity, 1), visible, gradientStops: stops };
    const transform = matrixOf(v.transform);
    if (transform) paint.gradientTransform = transform;
    return { paint };
  }
  if (v.type === "image") {
    const hash = imageHashOf(r, v.image, v.src);
    if (!hash) return null;
    const paint: Paint = { type: "IMAGE", color: { ...BLACK }, opacity: num(v.opacity, 1), visible, imageHash: hash, imageScaleMode: SCALE_MODES[String(v.scaleMode)] ?? "FILL" };
    const transform = matrixOf(v.transform);
    if (transform) paint.imageTransform = transform;
    return { paint };
  }
  return null;
}

/** Paints with their bindings under the key ("fills[0]" …). */
export function paintsOf(r: Reading, v: unknown, key: string): { paints: Paint[]; bindings: Record<string, string> } {
  const paints: Paint[] = [];
  const bindings: Record<string, string> = {};
  for (const item of list(v)) {
    const read = paintOf(r, item);
    if (!read) continue;
    if (read.variable) bindings[`${key}[${paints.length}]`] = read.variable.id;
    paints.push(read.paint);
  }
  return { paints, bindings };
}

export interface ReadStrokes {
  strokes: Stroke[];
  bindings: Record<string, string>;
  sides: { top: number; right: number; bottom: number; left: number } | null;
  cap?: string;
  join?: string;
  dash?: number[];
}

/** Strokes without a fill are dropped; independent sides give the largest as the weight. */
export function strokesOf(r: Reading, v: unknown): ReadStrokes {
  const out: ReadStrokes = { strokes: [], bindings: {}, sides: null };
  for (const s of list(v)) {
    if (!isObject(s)) continue;
    const paint = paintOf(r, list(s.fill)[0]);
    if (!paint) continue;
    let weight = 1;
    if (isObject(s.thickness)) {
      const t = s.thickness;
      out.sides = { top: num(t.top, 0), right: num(t.right, 0), bottom: num(t.bottom, 0), left: num(t.left, 0) };
      weight = Math.max(out.sides.top, out.sides.right, out.sides.bottom, out.sides.left);
    } else weight = numberOf(r, s.thickness) ?? 1;
    const align = s.align === "inside" ? "INSIDE" : s.align === "outside" ? "OUTSIDE" : "CENTER";
    const stroke: Stroke = { color: paint.paint.color, weight, opacity: paint.paint.opacity, visible: s.enabled !== false && paint.paint.visible, align };
    if (s.join === "round" || s.join === "bevel") stroke.join = out.join = String(s.join).toUpperCase();
    if (s.cap === "round" || s.cap === "square") stroke.cap = out.cap = String(s.cap).toUpperCase();
    if (Array.isArray(s.dashPattern)) stroke.dashPattern = out.dash = s.dashPattern.filter((n): n is number => typeof n === "number" && Number.isFinite(n));
    if (paint.variable) out.bindings[`strokes[${out.strokes.length}]`] = paint.variable.id;
    out.strokes.push(stroke);
  }
  return out;
}

export function effectsOf(r: Reading, v: unknown): Effect[] {
  const out: Effect[] = [];
  for (const e of list(v)) {
    if (!isObject(e)) continue;
    const visible = e.enabled !== false;
    const base = { color: { ...BLACK, a: 0 }, offset: { x: 0, y: 0 }, spread: 0, visible };
    if (e.type === "blur") out.push({ ...base, type: "LAYER_BLUR", radius: num(e.radius, 0) });
    else if (e.type === "background_blur") out.push({ ...base, type: "BACKGROUND_BLUR", radius: num(e.radius, 0) });
    else if (e.type === "shadow") {
      const offset = isObject(e.offset) ? { x: num(e.offset.x, 0), y: num(e.offset.y, 0) } : { x: 0, y: 0 };
      const effect: Effect = {
        type: e.shadowType === "inner" ? "INNER_SHADOW" : "DROP_SHADOW",
        color: colourOf(r, e.color)?.colour ?? { r: 0, g: 0, b: 0, a: 0.25 },
        offset, radius: num(e.blur, 0), spread: num(e.spread, 0), visible,
      };
      if (e.showShadowBehindNode === false) effect.showShadowBehindNode = false;
      out.push(effect);
    }
  }
  return out;
}

/** One to four values like CSS, as top, right, bottom, left. */
export function paddingOf(r: Reading, v: unknown): [number, number, number, number] {
  const values = list(v).map((p) => numberOf(r, p) ?? 0);
  if (values.length === 0) return [0, 0, 0, 0];
  const [t, rr = t, b = t, l = rr] = values;
  return [t, rr, b, l];
}
