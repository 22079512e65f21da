// The parts of opentype.js 2 this page uses.
declare module "opentype.js" {
  export interface PathCommand {
    type: "M" | "L" | "Q" | "C" | "Z";
    x?: number;
    y?: number;
    x1?: number;
    y1?: number;
    x2?: number;
    y2?: number;
  }
  export interface Path {
    commands: PathCommand[];
  }
  export interface Glyph {
    index: number;
    unicode?: number;
    advanceWidth?: number;
    getPath(x: number, y: number, fontSize: number, options?: RenderOptions, font?: Font): Path;
  }
  export interface RenderOptions {
    kerning?: boolean;
    /** Latin features by tag, on or off. */
    features?: Record<string, boolean>;
    variation?: Record<string, number>;
    letterSpacing?: number;
  }
  export interface FvarAxis {
    tag: string;
    minValue: number;
    defaultValue: number;
    maxValue: number;
    name?: Record<string, string>;
    flags?: number;
  }
  export interface Font {
    unitsPerEm: number;
    ascender: number;
    descender: number;
    names: Record<string, Record<string, string> | undefined>;
    tables: {
      os2?: { sTypoLineGap?: number; sTypoAscender?: number; sTypoDescender?: number };
      hhea?: { lineGap?: number };
      fvar?: { axes: FvarAxis[]; instances: Array<{ name: Record<string, string>; coordinates: Record<string, number> }> };
      gsub?: { features: Array<{ tag: string }> };
      gpos?: { features: Array<{ tag: string }> };
      [name: string]: unknown;
    };
    hasChar(c: string): boolean;
    charToGlyph(c: string): Glyph;
    stringToGlyphs(s: string, options?: RenderOptions): Glyph[];
    forEachGlyph(text: string, x: number, y: number, fontSize: number, options: RenderOptions, callback: (glyph: Glyph, x: number, y: number, fontSize: number) => void): number;
    getAdvanceWidth(text: string, fontSize: number, options?: RenderOptions): number;
    getKerningValue(left: Glyph, right: Glyph): number;
  }
  export function parse(buffer: ArrayBuffer, options?: Record<string, unknown>): Font;
}
