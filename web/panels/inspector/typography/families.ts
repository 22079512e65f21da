// The families the font picker offers and what is known of each: the installed families from the
// host, the weights and axes of a family, and whether the canvas can render a family at all.

import type { HeadFont, VariationAxis } from "../../../document/model";
import { hostPresent, invokeHost } from "../../../shell/bridge";
import { HOST_COMMANDS } from "../../../shell/host-commands";
import { createLogger } from "../../../shell/log";

export const log = createLogger("Typography");

export interface FontAxis {
  tag: string;
  min: number;
  max: number;
  default: number;
}

/** An installed family as the host lists it: one style name per font. */
export interface InstalledFamily {
  family: string;
  styles: string[];
  variable: boolean;
  axes: FontAxis[];
}

let installed: Promise<InstalledFamily[]> | null = null;

/** The installed families, asked of the host once per page; empty in a browser and after a failure. */
export function installedFamilies(): Promise<InstalledFamily[]> {
  installed ??= hostPresent
    ? invokeHost<InstalledFamily[]>(HOST_COMMANDS.listSystemFonts).then(
        (list) => (Array.isArray(list) ? list : []),
        (error) => {
          log.warn("Could not list the installed fonts:", error);
          return [];
        },
      )
    : Promise.resolve([]);
  return installed;
}

export const WEIGHT_NAMES: ReadonlyMap<number, string> = new Map([
  [100, "Thin"], [200, "Extra light"], [300, "Light"], [400, "Regular"], [500, "Medium"], [600, "Semibold"],
  [700, "Bold"], [800, "Extra bold"], [900, "Black"], [950, "Extra black"], [1000, "Ultra black"],
]);

export const STANDARD_WEIGHTS = [100, 200, 300, 400, 500, 600, 700, 800, 900] as const;

export function weightName(weight: number): string {
  return WEIGHT_NAMES.get(weight) ?? String(weight);
}

const squash = (text: string) => text.toLowerCase().replace(/[\s-]/g, "");
const WEIGHT_BY_NAME = new Map<string, number>([
  ...[...WEIGHT_NAMES].map(([weight, name]) => [squash(name), weight] as [string, number]),
  ["normal", 400], ["book", 400], ["", 400], ["heavy", 900], ["ultralight", 200], ["demibold", 600],
]);

/** The weight a style name stands for ("Bold Italic" → 700); an unknown name is 400. */
export function weightOfStyle(style: string): number {
  return WEIGHT_BY_NAME.get(squash(style.replace(/ italic/i, ""))) ?? 400;
}

const AXIS_NAMES: Record<string, string> = {
  wght: "Weight", wdth: "Width", slnt: "Slant", ital: "Italic", opsz: "Optical size", GRAD: "Grade",
  XTRA: "Counter width", XOPQ: "Thick stroke", YOPQ: "Thin stroke", YTUC: "Uppercase height",
  YTLC: "Lowercase height", YTAS: "Ascender height", YTDE: "Descender depth", YTFI: "Figure height",
  CASL: "Casual", CRSV: "Cursive", MONO: "Monospace", SOFT: "Softness", WONK: "Wonky", FILL: "Fill", ROND: "Roundness",
};

export function axisName(tag: string): string {
  return AXIS_NAMES[tag] ?? tag;
}

const AXIS_ORDER = ["wght", "wdth", "slnt", "opsz"];

/** The axes that get a slider row: all but `ital`, the four registered ones first, then by tag. */
export function sliderAxes(axes: readonly FontAxis[]): FontAxis[] {
  const rank = (tag: string) => (AXIS_ORDER.includes(tag) ? AXIS_ORDER.indexOf(tag) : AXIS_ORDER.length);
  return axes
    .filter((axis) => axis.tag !== "ital")
    .sort((a, b) => rank(a.tag) - rank(b.tag) || (a.tag < b.tag ? -1 : a.tag > b.tag ? 1 : 0));
}

export interface FamilyInfo {
  weights: number[];
  italic: boolean;
  axes: FontAxis[];
}

const same = (a: string, b: string) => a.toLowerCase() === b.toLowerCase();

/** Weights, italic and axes of a family from the design's head fonts, else the installed list, else every standard weight. */
export function familyInfo(family: string, sources: { head: readonly HeadFont[]; installed: readonly InstalledFamily[] }): FamilyInfo {
  const head = sources.head.find((font) => same(font.family, family));
  if (head && head.weights.length > 0) {
    return { weights: [...head.weights], italic: head.italic, axes: (head.axes ?? []).map(axisOfHead) };
  }
  const local = sources.installed.find((entry) => same(entry.family, family));
  if (local) {
    const weights = [...new Set(local.styles.map(weightOfStyle))].sort((a, b) => a - b);
    return { weights, italic: local.styles.some((style) => /italic/i.test(style)), axes: local.axes };
  }
  return { weights: [...STANDARD_WEIGHTS], italic: true, axes: [] };
}

// A head font's axis has no default of its own; the slider rests at the low end until a value is set.
const axisOfHead = ({ tag, min, max }: VariationAxis): FontAxis => ({ tag, min, max, default: min });

/** The first family of a CSS font-family list, unquoted. */
export function firstFamily(stack: string): string {
  const first = stack.split(",")[0]?.trim() ?? "";
  return first.replace(/^(["'])(.*)\1$/, "$2").trim();
}

export const GENERIC_FAMILIES = new Set([
  "serif", "sans-serif", "monospace", "cursive", "fantasy", "system-ui", "ui-serif", "ui-sans-serif",
  "ui-monospace", "ui-rounded", "math", "emoji", "fangsong", "inherit", "initial", "unset",
]);

const PROBE = "mmmmmmmmmmlli1WQ@#";
const FALLBACKS = ["monospace", "serif", "sans-serif"] as const;
const renderable = new Map<string, boolean>();

type Measure = (font: string) => number | undefined;

function canvasMeasure(): Measure {
  let context: CanvasRenderingContext2D | null | undefined;
  return (font) => {
    if (context === undefined) {
      try {
        context = typeof document === "undefined" ? null : document.createElement("canvas").getContext("2d");
      } catch {
        context = null;
      }
    }
    if (!context) return undefined;
    context.font = font;
    return context.measureText(PROBE).width;
  };
}

let measure: Measure = canvasMeasure();

/** Whether the canvas draws the family: its text width differs from a fallback's alone for one of three fallbacks. */
export function isRenderable(family: string): boolean {
  const key = family.toLowerCase();
  const known = renderable.get(key);
  if (known !== undefined) return known;
  const quoted = `"${family.replace(/["\\]/g, "\\$&")}"`;
  const result = FALLBACKS.some((fallback) => {
    const alone = measure(`72px ${fallback}`);
    const withFamily = measure(`72px ${quoted}, ${fallback}`);
    return alone !== undefined && withFamily !== undefined && alone !== withFamily;
  });
  renderable.set(key, result);
  return result;
}

/** For tests: measure with `next` and forget what was measured. */
export function setMeasureForTesting(next: Measure | null): void {
  measure = next ?? canvasMeasure();
  renderable.clear();
}

/** What decides availability besides rendering: the design's own families and the installed ones. */
export interface AvailabilityContext {
  designFamilies: readonly string[];
  installed: readonly InstalledFamily[];
}

export function isAvailable(family: string, context: AvailabilityContext): boolean {
  const name = family.trim();
  if (name === "" || GENERIC_FAMILIES.has(name.toLowerCase()) || name.startsWith("var(")) return true;
  if (context.designFamilies.some((f) => same(f, name))) return true;
  if (context.installed.some((f) => same(f.family, name))) return true;
  return isRenderable(name);
}
