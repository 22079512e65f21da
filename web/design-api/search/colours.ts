// Colours in the design search: hex values, their distance, and the colour family of a value or class.

import { COLOUR_FAMILIES } from "./words";

export function parseHex(text: string): [number, number, number] | null {
  const m = /^#([0-9a-f]{3}|[0-9a-f]{6}|[0-9a-f]{8})$/i.exec(text.trim());
  if (!m) return null;
  let h = m[1];
  if (h.length === 3) h = h.split("").map((c) => c + c).join("");
  return [parseInt(h.slice(0, 2), 16) / 255, parseInt(h.slice(2, 4), 16) / 255, parseInt(h.slice(4, 6), 16) / 255];
}

/** Euclidean distance in RGB, each channel 0 to 1. */
export function colourDistance(a: [number, number, number], b: [number, number, number]): number {
  return Math.hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

/** The family of a colour by its hue, saturation and lightness. */
export function familyOfHex(text: string): string | null {
  const rgb = parseHex(text);
  if (!rgb) return null;
  const [r, g, b] = rgb;
  const max = Math.max(r, g, b);
  const min = Math.min(r, g, b);
  const l = (max + min) / 2;
  const d = max - min;
  if (d < 0.08) return l < 0.12 ? "black" : l > 0.94 ? "white" : "gray";
  let h = max === r ? ((g - b) / d) % 6 : max === g ? (b - r) / d + 2 : (r - g) / d + 4;
  h = (h * 60 + 360) % 360;
  const bands: Array<[number, string]> = [[15, "red"], [40, "orange"], [65, "yellow"], [150, "green"], [180, "teal"], [200, "cyan"], [235, "blue"], [255, "indigo"], [275, "violet"], [300, "purple"], [335, "pink"], [360, "red"]];
  return bands.find(([limit]) => h < limit)![1];
}

const FAMILY_CLASS = new RegExp(`^(?:bg|text|border|fill|stroke|from|via|to|ring|outline|decoration|divide|accent|caret|shadow)-(${COLOUR_FAMILIES.join("|")})(?:-\\d{2,3})?(?:/\\d+)?$`);
const HEX_CLASS = /^(?:bg|text|border|fill|stroke|from|via|to|ring|outline)-\[(#[0-9a-fA-F]{3,8})\]$/;
const TOKEN_CLASS = /^(?:bg|text|border|fill|stroke|from|via|to|ring|outline)-([a-z][\w-]*)$/;

/** The colour families and hex fills a list of classes names, token colours resolved by `tokenColour`. */
export function coloursOfClasses(classes: readonly string[], tokenColour: (name: string) => string | undefined): { families: string[]; hexes: string[] } {
  const families = new Set<string>();
  const hexes = new Set<string>();
  for (const raw of classes) {
    const c = raw.slice(raw.lastIndexOf(":") + 1).replace(/^!/, "");
    const fam = FAMILY_CLASS.exec(c);
    if (fam) {
      families.add(fam[1]);
      continue;
    }
    const hex = HEX_CLASS.exec(c)?.[1] ?? (TOKEN_CLASS.exec(c) ? tokenColour(TOKEN_CLASS.exec(c)![1]) : undefined);
    if (hex && parseHex(hex)) {
      hexes.add(hex.toLowerCase());
      const f = familyOfHex(hex);
      if (f) families.add(f);
    }
  }
  return { families: [...families], hexes: [...hexes] };
}
