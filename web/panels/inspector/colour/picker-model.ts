// The colour picker's arithmetic: hue, saturation and brightness with alpha, the five formats it
// writes, what its text field shows and accepts, and the recent colours it remembers.

import { converter, formatHex, formatHex8, formatHsl, formatRgb, parse, type Hsv } from "culori";

export type ColourFormat = "hex" | "rgb" | "hsl" | "oklch" | "p3";
export const COLOUR_FORMATS: { value: ColourFormat; label: string }[] = [
  { value: "hex", label: "Hex" },
  { value: "rgb", label: "RGB" },
  { value: "hsl", label: "HSL" },
  { value: "oklch", label: "OKLCH" },
  { value: "p3", label: "P3" },
];

export interface Hsva {
  /** 0–360. */
  h: number;
  s: number;
  v: number;
  a: number;
}

const toHsv = converter("hsv");
const toOklch = converter("oklch");
const toP3 = converter("p3");

const round = (n: number, places: number) => {
  const f = 10 ** places;
  const r = Math.round((Number.isFinite(n) ? n : 0) * f) / f;
  return Object.is(r, -0) ? 0 : r;
};

/** The format a colour is written in. */
export function detectFormat(value: string): ColourFormat {
  const t = value.trim().toLowerCase();
  if (t.startsWith("oklch(")) return "oklch";
  if (t.startsWith("color(display-p3")) return "p3";
  if (t.startsWith("rgb")) return "rgb";
  if (t.startsWith("hsl")) return "hsl";
  return "hex";
}

/** The colour as hue, saturation, brightness and alpha; null when it cannot be read. */
export function hsvaOf(value: string): Hsva | null {
  const parsed = parse(value);
  if (!parsed) return null;
  const hsv = toHsv(parsed);
  return { h: hsv.h ?? 0, s: hsv.s ?? 0, v: hsv.v ?? 0, a: hsv.alpha ?? 1 };
}

function hsvColour(c: Hsva): Hsv {
  return { mode: "hsv", h: c.h, s: c.s, v: c.v, alpha: c.a };
}

/** The colour written in a format: OKLCH and P3 in their own notation, every other format as hex. */
export function emitColour(c: Hsva, format: ColourFormat): string {
  const colour = hsvColour(c);
  const alpha = c.a < 1 ? ` / ${round(c.a, 2)}` : "";
  if (format === "oklch") {
    const o = toOklch(colour);
    return `oklch(${round(o.l, 4)} ${round(o.c, 4)} ${round(o.h ?? 0, 2)}${alpha})`;
  }
  if (format === "p3") {
    const p = toP3(colour);
    return `color(display-p3 ${round(p.r, 4)} ${round(p.g, 4)} ${round(p.b, 4)}${alpha})`;
  }
  return c.a < 1 ? formatHex8(colour) : formatHex(colour);
}

/** What the "Colour value" field shows for a colour in a format. */
export function displayInFormat(value: string, format: ColourFormat): string {
  const parsed = parse(value);
  if (!parsed) return value;
  switch (format) {
    case "hex":
      return ((parsed.alpha ?? 1) < 1 ? formatHex8(parsed) : formatHex(parsed)).slice(1).toUpperCase();
    case "rgb":
      return formatRgb(parsed);
    case "hsl":
      return formatHsl(parsed);
    default: {
      if (detectFormat(value) === format) return value;
      const c = hsvaOf(value);
      return c ? emitColour(c, format) : value;
    }
  }
}

/**
 * A colour typed into the picker: 3, 4, 6 or 8 hex digits without "#", or any CSS colour. An
 * OKLCH, P3, RGB or HSL colour switches to its own format; hex and named colours keep the chosen
 * one. Null when the text is no colour.
 */
export function readTypedColour(text: string, chosen: ColourFormat): { value: string; format: ColourFormat } | null {
  const t = text.trim();
  const digits = /^([0-9a-f]{3,4}|[0-9a-f]{6}|[0-9a-f]{8})$/i.test(t) ? `#${t}` : t;
  const c = hsvaOf(digits);
  if (!c) return null;
  const own = detectFormat(digits);
  const format = own === "hex" ? chosen : own;
  return { value: emitColour(c, format), format };
}

export const RECENT_KEY = "plovik:recent-colours";
export const RECENT_LIMIT = 16;

function storage(): Storage | null {
  try {
    return typeof localStorage === "undefined" ? null : localStorage;
  } catch {
    return null;
  }
}

/** The recent colours, newest first; an unreadable list counts as empty. */
export function recentColours(): string[] {
  const text = storage()?.getItem(RECENT_KEY);
  if (!text) return [];
  try {
    const list: unknown = JSON.parse(text);
    return Array.isArray(list) ? list.filter((c): c is string => typeof c === "string").slice(0, RECENT_LIMIT) : [];
  } catch {
    return [];
  }
}

/** Puts a colour first (the same colour in other letter case goes), keeping at most 16. */
export function addRecentColour(colour: string): string[] {
  const next = [colour, ...recentColours().filter((c) => c.toLowerCase() !== colour.toLowerCase())].slice(0, RECENT_LIMIT);
  try {
    storage()?.setItem(RECENT_KEY, JSON.stringify(next));
  } catch {
    // A full or refused storage only loses the list, never the colour just written.
  }
  return next;
}
