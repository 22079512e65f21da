// Reading a computed style once per property: every read of a live computed style asks the engine
// to serialise the value afresh, and the walk asks for the same ones several times per element.

import type { Four } from "./types";

/** The computed style properties the capture reads, each through a getter of its own below. */
export const READ = [
  "backdropFilter", "backgroundClip", "backgroundColor", "backgroundImage", "backgroundPosition", "backgroundRepeat", "backgroundSize",
  "borderBottomColor", "borderLeftColor", "borderRightColor", "borderTopColor", "boxShadow", "clipPath", "color", "contain",
  "content", "cssFloat", "direction", "display", "filter", "fontFamily", "fontFeatureSettings", "fontOpticalSizing", "fontSize",
  "fontStyle", "fontVariantAlternates", "fontVariantCaps", "fontVariantLigatures", "fontVariantNumeric", "fontVariationSettings",
  "fontWeight", "isolation", "letterSpacing", "lineHeight", "listStyleType", "marginLeft", "marginRight", "maskImage",
  "mixBlendMode", "objectFit", "opacity", "overflowX", "overflowY", "perspective", "position", "textAlign", "textDecoration",
  "textDecorationColor", "textDecorationLine", "textDecorationStyle", "textDecorationThickness", "textOverflow", "textShadow",
  "textTransform", "textUnderlineOffset", "transform", "visibility", "webkitBackgroundClip", "webkitTextFillColor", "whiteSpace",
  "willChange", "wordSpacing", "zIndex",
] as const;

/** Longhands of four sides or corners, read through their shorthand, which the engine serialises in one go. */
type FourSides =
  | "paddingTop" | "paddingRight" | "paddingBottom" | "paddingLeft"
  | "borderTopStyle" | "borderRightStyle" | "borderBottomStyle" | "borderLeftStyle"
  | "borderTopWidth" | "borderRightWidth" | "borderBottomWidth" | "borderLeftWidth"
  | "borderTopLeftRadius" | "borderTopRightRadius" | "borderBottomRightRadius" | "borderBottomLeftRadius";

/** What the capture reads of a computed style. */
export type Computed = Pick<CSSStyleDeclaration, (typeof READ)[number] | FourSides | "getPropertyValue">;

function fourOf(values: string[]): Four<string> | null {
  if (values.length < 1 || values.length > 4) return null;
  const [top, right = top, bottom = top, left = right] = values;
  return [top, right, bottom, left];
}

/**
 * The four longhand values a computed shorthand stands for, top, right, bottom and left (the corners
 * clockwise from the top left); null when it is empty or not plain values (functions such as calc()
 * hold blanks of their own). A corner with two radii reads "across down".
 */
export function longhandsOf(shorthand: string | undefined, corners: boolean): Four<string> | null {
  if (!shorthand) return null;
  return remembered(corners ? CORNERS : SIDES, shorthand, (text) => splitLonghands(text, corners));
}

/** How many answers a table of `remembered` keeps before it starts again. */
const REMEMBERED = 4096;

/** The answer for a value, worked out once: pages repeat a handful of values. Answers are shared, so never changed. */
export function remembered<T>(known: Map<string, T>, key: string, work: (key: string) => T): T {
  let value = known.get(key);
  if (value === undefined) {
    if (known.size >= REMEMBERED) known.clear();
    known.set(key, (value = work(key)));
  }
  return value;
}

const SIDES = new Map<string, Four<string> | null>();
const CORNERS = new Map<string, Four<string> | null>();

function splitLonghands(shorthand: string, corners: boolean): Four<string> | null {
  if (shorthand.includes("(")) return null;
  const words = (text: string) => text.trim().split(/\s+/);
  if (!corners) return fourOf(words(shorthand));
  const [across, down, more] = shorthand.split("/");
  if (more !== undefined) return null;
  const h = fourOf(words(across));
  const v = down === undefined ? h : fourOf(words(down));
  if (!h || !v) return null;
  return h.map((x, i) => (x === v[i] ? x : `${x} ${v[i]}`)) as Four<string>;
}

/**
 * A computed style that asks the engine for each property once, only for a page that does not change
 * while it is read. Each property is read by its own name where it is asked for: a read through a
 * name held in a variable costs the engines a slow lookup on the style object every time.
 */
export class StyleOnce implements Computed {
  private readonly v: { [name in (typeof READ)[number]]?: string } = {};
  private paddings?: Four<string>;
  private borderStyles?: Four<string>;
  private borderWidths?: Four<string>;
  private radii?: Four<string>;
  private readonly named = new Map<string, string>();

  constructor(private readonly cs: CSSStyleDeclaration) {}

  getPropertyValue(name: string): string {
    let value = this.named.get(name);
    if (value === undefined) this.named.set(name, (value = this.cs.getPropertyValue(name)));
    return value;
  }

  get backdropFilter(): string {
    return (this.v.backdropFilter ??= this.cs.backdropFilter);
  }
  get backgroundClip(): string {
    return (this.v.backgroundClip ??= this.cs.backgroundClip);
  }
  get backgroundColor(): string {
    return (this.v.backgroundColor ??= this.cs.backgroundColor);
  }
  get backgroundImage(): string {
    return (this.v.backgroundImage ??= this.cs.backgroundImage);
  }
  get backgroundPosition(): string {
    return (this.v.backgroundPosition ??= this.cs.backgroundPosition);
  }
  get backgroundRepeat(): string {
    return (this.v.backgroundRepeat ??= this.cs.backgroundRepeat);
  }
  get backgroundSize(): string {
    return (this.v.backgroundSize ??= this.cs.backgroundSize);
  }
  get borderBottomColor(): string {
    return (this.v.borderBottomColor ??= this.cs.borderBottomColor);
  }
  get borderLeftColor(): string {
    return (this.v.borderLeftColor ??= this.cs.borderLeftColor);
  }
  get borderRightColor(): string {
    return (this.v.borderRightColor ??= this.cs.borderRightColor);
  }
  get borderTopColor(): string {
    return (this.v.borderTopColor ??= this.cs.borderTopColor);
  }
  get boxShadow(): string {
    return (this.v.boxShadow ??= this.cs.boxShadow);
  }
  get clipPath(): string {
    return (this.v.clipPath ??= this.cs.clipPath);
  }
  get color(): string {
    return (this.v.color ??= this.cs.color);
  }
  get contain(): string {
    return (this.v.contain ??= this.cs.contain);
  }
  get content(): string {
    return (this.v.content ??= this.cs.content);
  }
  get cssFloat(): string {
    return (this.v.cssFloat ??= this.cs.cssFloat);
  }
  get direction(): string {
    return (this.v.direction ??= this.cs.direction);
  }
  get display(): string {
    return (this.v.display ??= this.cs.display);
  }
  get filter(): string {
    return (this.v.filter ??= this.cs.filter);
  }
  get fontFamily(): string {
    return (this.v.fontFamily ??= this.cs.fontFamily);
  }
  get fontFeatureSettings(): string {
    return (this.v.fontFeatureSettings ??= this.cs.fontFeatureSettings);
  }
  get fontOpticalSizing(): string {
    return (this.v.fontOpticalSizing ??= this.cs.fontOpticalSizing);
  }
  get fontSize(): string {
    return (this.v.fontSize ??= this.cs.fontSize);
  }
  get fontStyle(): string {
    return (this.v.fontStyle ??= this.cs.fontStyle);
  }
  get fontVariantAlternates(): string {
    return (this.v.fontVariantAlternates ??= this.cs.fontVariantAlternates);
  }
  get fontVariantCaps(): string {
    return (this.v.fontVariantCaps ??= this.cs.fontVariantCaps);
  }
  get fontVariantLigatures(): string {
    return (this.v.fontVariantLigatures ??= this.cs.fontVariantLigatures);
  }
  get fontVariantNumeric(): string {
    return (this.v.fontVariantNumeric ??= this.cs.fontVariantNumeric);
  }
  get fontVariationSettings(): string {
    return (this.v.fontVariationSettings ??= this.cs.fontVariationSettings);
  }
  get fontWeight(): string {
    return (this.v.fontWeight ??= this.cs.fontWeight);
  }
  get isolation(): string {
    return (this.v.isolation ??= this.cs.isolation);
  }
  get letterSpacing(): string {
    return (this.v.letterSpacing ??= this.cs.letterSpacing);
  }
  get lineHeight(): string {
    return (this.v.lineHeight ??= this.cs.lineHeight);
  }
  get listStyleType(): string {
    return (this.v.listStyleType ??= this.cs.listStyleType);
  }
  get marginLeft(): string {
    return (this.v.marginLeft ??= this.cs.marginLeft);
  }
  get marginRight(): string {
    return (this.v.marginRight ??= this.cs.marginRight);
  }
  get maskImage(): string {
    return (this.v.maskImage ??= this.cs.maskImage);
  }
  get mixBlendMode(): string {
    return (this.v.mixBlendMode ??= this.cs.mixBlendMode);
  }
  get objectFit(): string {
    return (this.v.objectFit ??= this.cs.objectFit);
  }
  get opacity(): string {
    return (this.v.opacity ??= this.cs.opacity);
  }
  get overflowX(): string {
    return (this.v.overflowX ??= this.cs.overflowX);
  }
  get overflowY(): string {
    return (this.v.overflowY ??= this.cs.overflowY);
  }
  get perspective(): string {
    return (this.v.perspective ??= this.cs.perspective);
  }
  get position(): string {
    return (this.v.position ??= this.cs.position);
  }
  get textAlign(): string {
    return (this.v.textAlign ??= this.cs.textAlign);
  }
  get textDecoration(): string {
    return (this.v.textDecoration ??= this.cs.textDecoration);
  }
  get textDecorationColor(): string {
    return (this.v.textDecorationColor ??= this.cs.textDecorationColor);
  }
  get textDecorationLine(): string {
    return (this.v.textDecorationLine ??= this.cs.textDecorationLine);
  }
  get textDecorationStyle(): string {
    return (this.v.textDecorationStyle ??= this.cs.textDecorationStyle);
  }
  get textDecorationThickness(): string {
    return (this.v.textDecorationThickness ??= this.cs.textDecorationThickness);
  }
  get textOverflow(): string {
    return (this.v.textOverflow ??= this.cs.textOverflow);
  }
  get textShadow(): string {
    return (this.v.textShadow ??= this.cs.textShadow);
  }
  get textTransform(): string {
    return (this.v.textTransform ??= this.cs.textTransform);
  }
  get textUnderlineOffset(): string {
    return (this.v.textUnderlineOffset ??= this.cs.textUnderlineOffset);
  }
  get transform(): string {
    return (this.v.transform ??= this.cs.transform);
  }
  get visibility(): string {
    return (this.v.visibility ??= this.cs.visibility);
  }
  get webkitBackgroundClip(): string {
    return (this.v.webkitBackgroundClip ??= this.cs.webkitBackgroundClip);
  }
  get webkitTextFillColor(): string {
    return (this.v.webkitTextFillColor ??= this.cs.webkitTextFillColor);
  }
  get whiteSpace(): string {
    return (this.v.whiteSpace ??= this.cs.whiteSpace);
  }
  get willChange(): string {
    return (this.v.willChange ??= this.cs.willChange);
  }
  get wordSpacing(): string {
    return (this.v.wordSpacing ??= this.cs.wordSpacing);
  }
  get zIndex(): string {
    return (this.v.zIndex ??= this.cs.zIndex);
  }
  get paddingTop(): string {
    return (this.paddings ??= this.paddingsOf())[0];
  }
  get paddingRight(): string {
    return (this.paddings ??= this.paddingsOf())[1];
  }
  get paddingBottom(): string {
    return (this.paddings ??= this.paddingsOf())[2];
  }
  get paddingLeft(): string {
    return (this.paddings ??= this.paddingsOf())[3];
  }
  get borderTopStyle(): string {
    return (this.borderStyles ??= this.borderStylesOf())[0];
  }
  get borderRightStyle(): string {
    return (this.borderStyles ??= this.borderStylesOf())[1];
  }
  get borderBottomStyle(): string {
    return (this.borderStyles ??= this.borderStylesOf())[2];
  }
  get borderLeftStyle(): string {
    return (this.borderStyles ??= this.borderStylesOf())[3];
  }
  get borderTopWidth(): string {
    return (this.borderWidths ??= this.borderWidthsOf())[0];
  }
  get borderRightWidth(): string {
    return (this.borderWidths ??= this.borderWidthsOf())[1];
  }
  get borderBottomWidth(): string {
    return (this.borderWidths ??= this.borderWidthsOf())[2];
  }
  get borderLeftWidth(): string {
    return (this.borderWidths ??= this.borderWidthsOf())[3];
  }
  get borderTopLeftRadius(): string {
    return (this.radii ??= this.radiiOf())[0];
  }
  get borderTopRightRadius(): string {
    return (this.radii ??= this.radiiOf())[1];
  }
  get borderBottomRightRadius(): string {
    return (this.radii ??= this.radiiOf())[2];
  }
  get borderBottomLeftRadius(): string {
    return (this.radii ??= this.radiiOf())[3];
  }
  private paddingsOf(): Four<string> {
    const cs = this.cs;
    return longhandsOf(cs.padding, false) ?? [cs.paddingTop, cs.paddingRight, cs.paddingBottom, cs.paddingLeft];
  }
  private borderStylesOf(): Four<string> {
    const cs = this.cs;
    return longhandsOf(cs.borderStyle, false) ?? [cs.borderTopStyle, cs.borderRightStyle, cs.borderBottomStyle, cs.borderLeftStyle];
  }
  private borderWidthsOf(): Four<string> {
    const cs = this.cs;
    return longhandsOf(cs.borderWidth, false) ?? [cs.borderTopWidth, cs.borderRightWidth, cs.borderBottomWidth, cs.borderLeftWidth];
  }
  private radiiOf(): Four<string> {
    const cs = this.cs;
    return longhandsOf(cs.borderRadius, true) ?? [cs.borderTopLeftRadius, cs.borderTopRightRadius, cs.borderBottomRightRadius, cs.borderBottomLeftRadius];
  }
}
