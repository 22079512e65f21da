// Values that differ between the scene and the file, both ways: kinds, paints, effects, colours
// and the small enums of layout and text.

import type { Colour, Effect, NodeType, Paint, Transform } from "../../render/scene";

type Rec = Record<string, unknown>;

const SAME_TYPES = new Set(["RECTANGLE", "ROUNDED_RECTANGLE", "ELLIPSE", "TEXT", "LINE", "STAR", "VECTOR", "BOOLEAN_OPERATION", "SECTION", "INSTANCE", "CONNECTOR", "SHAPE_WITH_TEXT"]);

/** The scene kind of a file kind; DOCUMENT, CANVAS and VARIABLE records are handled before this. */
export function sceneTypeOf(fileType: string, rec: Rec): NodeType {
  if (fileType === "FRAME") return rec.resizeToFit === true && (rec.stackMode === undefined || rec.stackMode === "NONE") ? "GROUP" : "FRAME";
  if (fileType === "SYMBOL" || fileType === "COMPONENT") return "COMPONENT";
  if (fileType === "REGULAR_POLYGON") return "POLYGON";
  if (fileType === "TEXT_PATH") return "TEXT";
  if (fileType === "CANVAS") return "CANVAS";
  return SAME_TYPES.has(fileType) ? (fileType as NodeType) : "RECTANGLE";
}

export function fileTypeOf(type: NodeType): string {
  if (type === "FRAME" || type === "GROUP" || type === "COMPONENT_SET") return "FRAME";
  if (type === "COMPONENT") return "SYMBOL";
  if (type === "POLYGON") return "REGULAR_POLYGON";
  if (type === "CANVAS") return "CANVAS";
  return SAME_TYPES.has(type) ? type : "RECTANGLE";
}

export const num = (v: unknown, fallback: number): number => (typeof v === "number" && Number.isFinite(v) ? v : fallback);
export const str = (v: unknown, fallback: string): string => (typeof v === "string" ? v : fallback);
export const rec = (v: unknown): Rec | null => (v && typeof v === "object" && !Array.isArray(v) && !(v instanceof Uint8Array) ? (v as Rec) : null);
export const list = (v: unknown): unknown[] => (Array.isArray(v) ? v : []);

export function colourOf(v: unknown, fallback: Colour = { r: 0, g: 0, b: 0, a: 1 }): Colour {
  const c = rec(v);
  if (!c) return { ...fallback };
  return { r: num(c.r, fallback.r), g: num(c.g, fallback.g), b: num(c.b, fallback.b), a: num(c.a, fallback.a) };
}

export function transformOf(v: unknown): Transform {
  const m = rec(v) ?? {};
  return { m00: num(m.m00, 1), m01: num(m.m01, 0), m02: num(m.m02, 0), m10: num(m.m10, 0), m11: num(m.m11, 1), m12: num(m.m12, 0) };
}

export const hex = (bytes: Uint8Array): string => Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");

export function hexBytes(text: string): Uint8Array {
  const clean = /^[0-9a-f]*$/i.test(text) && text.length % 2 === 0 ? text : "";
  const out = new Uint8Array(clean.length / 2);
  for (let i = 0; i < out.length; i++) out[i] = parseInt(clean.slice(i * 2, i * 2 + 2), 16);
  return out;
}

const SCALE_TO_SCENE: Record<string, Paint["imageScaleMode"]> = { FILL: "FILL", FIT: "FIT", TILE: "TILE", STRETCH: "CROP" };
const SCALE_TO_FILE: Record<string, string> = { FILL: "FILL", FIT: "FIT", TILE: "TILE", CROP: "STRETCH" };
const PAINT_TYPES = new Set(["SOLID", "GRADIENT_LINEAR", "GRADIENT_RADIAL", "GRADIENT_ANGULAR", "GRADIENT_DIAMOND", "IMAGE"]);

export function paintFromFile(v: unknown): Paint | null {
  const p = rec(v);
  if (!p || !PAINT_TYPES.has(String(p.type))) return null;
  const paint: Paint = {
    type: p.type as Paint["type"],
    color: colourOf(p.color),
    opacity: num(p.opacity, 1),
    visible: p.visible !== false,
  };
  if (typeof p.blendMode === "string" && p.blendMode !== "NORMAL") paint.blendMode = p.blendMode;
  if (paint.type.startsWith("GRADIENT")) {
    paint.gradientStops = list(p.stops).map((s) => ({ color: colourOf(rec(s)?.color), position: num(rec(s)?.position, 0) }));
    paint.gradientTransform = transformOf(p.transform);
  }
  if (paint.type === "IMAGE") {
    const hash = rec(p.image)?.hash;
    if (hash instanceof Uint8Array) paint.imageHash = hex(hash);
    paint.imageScaleMode = SCALE_TO_SCENE[String(p.imageScaleMode)] ?? "FILL";
    if (p.transform) paint.imageTransform = transformOf(p.transform);
  }
  return paint;
}

export function paintToFile(paint: Paint): Rec | null {
  if (!PAINT_TYPES.has(paint.type)) return null;
  const out: Rec = { type: paint.type, color: { ...paint.color }, opacity: paint.opacity, visible: paint.visible, blendMode: paint.blendMode ?? "NORMAL" };
  if (paint.type.startsWith("GRADIENT")) {
    out.stops = (paint.gradientStops ?? []).map((s) => ({ color: { ...s.color }, position: s.position }));
    out.transform = { ...(paint.gradientTransform ?? { m00: 1, m01: 0, m02: 0, m10: 0, m11: 1, m12: 0 }) };
  }
  if (paint.type === "IMAGE") {
    if (paint.imageHash) out.image = { hash: hexBytes(paint.imageHash) };
    out.imageScaleMode = SCALE_TO_FILE[paint.imageScaleMode ?? "FILL"] ?? "FILL";
    if (paint.imageTransform) out.transform = { ...paint.imageTransform };
  }
  return out;
}

const EFFECT_TYPES = new Set(["DROP_SHADOW", "INNER_SHADOW", "FOREGROUND_BLUR", "BACKGROUND_BLUR", "LAYER_BLUR"]);

export function effectFromFile(v: unknown): Effect | null {
  const e = rec(v);
  if (!e || !EFFECT_TYPES.has(String(e.type))) return null;
  const offset = rec(e.offset);
  const effect: Effect = {
    type: e.type === "FOREGROUND_BLUR" ? "LAYER_BLUR" : (e.type as Effect["type"]),
    color: colourOf(e.color, { r: 0, g: 0, b: 0, a: 0.25 }),
    offset: { x: num(offset?.x, 0), y: num(offset?.y, 0) },
    radius: num(e.radius, 0),
    spread: num(e.spread, 0),
    visible: e.visible !== false,
  };
  if (typeof e.blendMode === "string" && e.blendMode !== "NORMAL") effect.blendMode = e.blendMode;
  if (e.showShadowBehindNode === true) effect.showShadowBehindNode = true;
  return effect;
}

export function effectToFile(effect: Effect): Rec {
  const out: Rec = {
    type: effect.type === "LAYER_BLUR" ? "FOREGROUND_BLUR" : effect.type,
    color: { ...effect.color }, offset: { ...effect.offset }, radius: effect.radius, spread: effect.spread,
    visible: effect.visible, blendMode: effect.blendMode ?? "NORMAL",
  };
  if (effect.showShadowBehindNode) out.showShadowBehindNode = true;
  return out;
}

export const sizingFromFile = (v: unknown) => (v === "RESIZE_TO_FIT" || v === "RESIZE_TO_FIT_WITH_IMPLICIT_SIZE" ? "HUG" : v === "FILL" ? "FILL" : "FIXED");
export const primaryFromFile = (v: unknown) => (v === "CENTER" || v === "MAX" ? v : v === "SPACE_BETWEEN" || v === "SPACE_EVENLY" ? "SPACE_BETWEEN" : "MIN");
export const counterFromFile = (v: unknown) => (v === "CENTER" || v === "MAX" || v === "STRETCH" || v === "BASELINE" ? v : "MIN");
export const selfFromFile = (v: unknown) => (v === "MIN" || v === "CENTER" || v === "MAX" || v === "STRETCH" || v === "BASELINE" ? v : "AUTO");
export const constraintFromFile = (v: unknown) => (v === "CENTER" || v === "MAX" || v === "STRETCH" || v === "SCALE" ? v : "MIN");
export const booleanFromFile = (v: unknown) => (v === "EXCLUDE" || v === "XOR" ? "EXCLUDE" : v === "SUBTRACT" || v === "INTERSECT" ? v : "UNION");
export const booleanToFile = (v: string) => (v === "EXCLUDE" ? "XOR" : v);

/** Weight and italic from a style name such as "Semi Bold Italic". */
export function fontStyleOf(style: string): { weight: number; italic: boolean } {
  const s = style.toLowerCase().replace(/[\s_-]+/g, "");
  const italic = s.includes("italic") || s.includes("oblique");
  const table: Array<[string, number]> = [
    ["extralight", 200], ["ultralight", 200], ["semibold", 600], ["demibold", 600], ["extrabold", 800], ["ultrabold", 800],
    ["thin", 100], ["hairline", 100], ["light", 300], ["medium", 500], ["bold", 700], ["black", 900], ["heavy", 900],
  ];
  for (const [name, weight] of table) if (s.includes(name)) return { weight, italic };
  return { weight: 400, italic };
}

const WEIGHT_NAMES: Record<number, string> = { 100: "Thin", 200: "Extra Light", 300: "Light", 400: "Regular", 500: "Medium", 600: "Semi Bold", 700: "Bold", 800: "Extra Bold", 900: "Black" };

export function fontStyleName(weight: number, italic: boolean): string {
  const w = Math.min(900, Math.max(100, Math.round(weight / 100) * 100));
  const name = WEIGHT_NAMES[w];
  if (!italic) return name;
  return w === 400 ? "Italic" : `${name} Italic`;
}

/** The n-th position key: n div 94 tildes, then the character 33 + n mod 94. */
export function positionKey(n: number): string {
  return "~".repeat(Math.floor(n / 94)) + String.fromCharCode(33 + (n % 94));
}
