// The capture tree: what a laid-out page reads as, one node per visible element, in page coordinates.

export interface Rect {
  x: number;
  y: number;
  width: number;
  height: number;
}

export type Background =
  | { kind: "image"; url: string; size: string; position: string; repeat: string; natural?: { width: number; height: number } }
  | { kind: "gradient"; css: string };

export interface Shadow {
  x: number;
  y: number;
  blur: number;
  spread: number;
  color: string;
  inset: boolean;
}

/** Four values in the order top, right, bottom, left. */
export type Four<T> = [T, T, T, T];

export interface BoxStyle {
  backgroundColor: string;
  backgrounds: Background[];
  border: null | { widths: Four<number>; colors: Four<string>; styles: Four<string> };
  /** Top-left, top-right, bottom-right, bottom-left, in px. */
  radii: Four<number>;
  shadows: Shadow[];
  opacity: number;
  clip: boolean;
  blendMode: string;
  blur: number;
  padding: Four<number>;
}

export interface TextStyle {
  fontFamilies: string[];
  fontSize: number;
  fontWeight: number;
  italic: boolean;
  lineHeight: number | null;
  letterSpacing: number;
  color: string;
  decoration: "line-through" | "underline" | "none";
  decorationColor: string;
  decorationStyle: string;
  decorationThickness: number | null;
  underlineOffset: number | null;
  transform: "uppercase" | "lowercase" | "capitalize" | "none";
  fontFeatureSettings: string;
  fontVariantNumeric: string;
  fontVariantLigatures: string;
  fontVariantCaps: string;
  fontVariantAlternates: string;
  fontVariationSettings: string;
  opticalSizing: string;
  textShadow: string;
  wordSpacing: number;
  textBackground?: { backgroundColor: string; backgrounds: Background[] };
  placeholder?: boolean;
}

export interface TextRun {
  /** "\n" for a forced line break. */
  text: string;
  style: TextStyle;
  /** Offsets in the run's text where the engine wrapped to a new line. */
  breaks?: number[];
}

export interface InlineBox {
  rect: Rect;
  style: BoxStyle;
  name: string;
}

export interface TextBlock {
  runs: TextRun[];
  align: "left" | "center" | "right" | "justify";
  whiteSpace: string;
  lineHeight: number;
  lineCount: number;
  rect: Rect;
  glyphRect?: Rect;
  ellipsis: boolean;
  direction: "ltr" | "rtl";
  inlineBoxes: InlineBox[];
  antialiased?: boolean;
}

export interface Stacking {
  layer: number;
  z: number;
  context: boolean;
}

export interface CaptureImage {
  url: string;
  objectFit: string;
  naturalWidth: number;
  naturalHeight: number;
}

export type CaptureKind = "box" | "text" | "image" | "svg" | "raster";

export interface CaptureNode {
  kind: CaptureKind;
  tag: string;
  name: string;
  rect: Rect;
  style: BoxStyle;
  children: CaptureNode[];
  stacking?: Stacking;
  rasterId?: number;
  text?: TextBlock;
  image?: CaptureImage;
  svg?: string;
  dataUrl?: string;
}

export interface FontFace {
  family: string;
  weight: [number, number];
  italic: boolean;
  sources: Array<{ url: string; format: string }>;
  variations?: string;
}

export interface LoadedFont {
  family: string;
  weight: string;
  style: string;
}

export interface Capture {
  url: string;
  title: string;
  width: number;
  height: number;
  backgroundColor: string;
  root: CaptureNode;
  antialiased?: boolean;
  fontFaces: FontFace[];
  loadedFonts: LoadedFont[];
  nodeCount: number;
  /** Set when a limit cut the capture short, in words the import report can show. */
  limits?: string[];
}

export interface CapturedFontFace {
  family: string;
  weight: [number, number];
  italic: boolean;
  url: string;
  format: string;
}

export const MAX_NODES = 40000;
export const MAX_NAME = 32;
/** Runs longer than this are not measured character by character: the cost grows with the text. */
export const MAX_MEASURED_RUN = 20000;

export function emptyStyle(): BoxStyle {
  return {
    backgroundColor: "rgba(0, 0, 0, 0)",
    backgrounds: [],
    border: null,
    radii: [0, 0, 0, 0],
    shadows: [],
    opacity: 1,
    clip: false,
    blendMode: "normal",
    blur: 0,
    padding: [0, 0, 0, 0],
  };
}

/** "transparent", fully transparent rgba, any colour function whose last component is 0, or empty. */
export function isTransparent(colour: string | undefined | null): boolean {
  if (!colour) return true;
  const c = colour.trim().toLowerCase();
  if (c === "" || c === "transparent" || c === "rgba(0, 0, 0, 0)") return true;
  const m = /^rgba\((.*)\)$/.exec(c) ?? /^[a-z-]+\((.*\/.*)\)$/.exec(c);
  if (!m) return false;
  const parts = m[1].split(/[\s,/]+/).filter(Boolean);
  const last = parts.at(-1) ?? "";
  return parseFloat(last) === 0;
}

export function showsBox(style: BoxStyle): boolean {
  return !isTransparent(style.backgroundColor) || style.backgrounds.length > 0 || style.border !== null || style.shadows.length > 0 || style.blur > 0;
}
