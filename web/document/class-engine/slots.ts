// Style slots: the unit the class engine reads and writes, and their values.

export type SlotValue = number | string | string[] | { token: string } | { raw: string };

export type Sides<T = SlotValue> = { top?: T; right?: T; bottom?: T; left?: T };
export type Corners<T = SlotValue> = { topLeft?: T; topRight?: T; bottomRight?: T; bottomLeft?: T };
export type Outline = { width: number; offset: number; colour?: string | { token: string }; style?: "solid" | "dashed" };

/** Style properties: slot values composed per group. */
export interface StyleProps {
  display?: SlotValue;
  position?: SlotValue;
  inset?: Sides;
  padding?: Sides;
  margin?: Sides;
  borderWidth?: Sides<number>;
  flexDirection?: SlotValue;
  flexWrap?: SlotValue;
  justifyContent?: SlotValue;
  alignItems?: SlotValue;
  alignSelf?: SlotValue;
  flexGrow?: SlotValue;
  gap?: SlotValue;
  rowGap?: SlotValue;
  columnGap?: SlotValue;
  width?: SlotValue;
  height?: SlotValue;
  minWidth?: SlotValue;
  maxWidth?: SlotValue;
  minHeight?: SlotValue;
  maxHeight?: SlotValue;
  overflow?: SlotValue;
  radius?: Corners;
  borderColour?: SlotValue;
  borderStyle?: SlotValue;
  outline?: Outline;
  background?: SlotValue;
  backgroundImage?: SlotValue;
  opacity?: SlotValue;
  blend?: SlotValue;
  shadows?: SlotValue;
  blur?: SlotValue;
  backdropBlur?: SlotValue;
  rotate?: SlotValue;
  scale?: SlotValue;
  zIndex?: SlotValue;
  aspectRatio?: SlotValue;
  objectFit?: SlotValue;
  colour?: SlotValue;
  fontFamily?: SlotValue;
  fontSize?: SlotValue;
  fontWeight?: SlotValue;
  fontStyle?: SlotValue;
  fontStretch?: SlotValue;
  fontVariationSettings?: SlotValue;
  fontFeatureSettings?: SlotValue;
  numericFigure?: SlotValue;
  numericSpacing?: SlotValue;
  numericFraction?: SlotValue;
  slashedZero?: SlotValue;
  lineHeight?: SlotValue;
  letterSpacing?: SlotValue;
  textAlign?: SlotValue;
  textTransform?: SlotValue;
  textDecoration?: SlotValue;
  whiteSpace?: SlotValue;
  fontSmoothing?: SlotValue;
  lineClamp?: SlotValue;
}

/** What `write` takes: the properties, plus `size` for width and height together. */
export type WriteProps = Partial<Record<keyof StyleProps | "size", unknown>>;

export const SIDES = ["top", "right", "bottom", "left"] as const;
export const CORNERS = ["topLeft", "topRight", "bottomRight", "bottomLeft"] as const;

export const GROUP_PARTS: Record<string, readonly string[]> = {
  inset: SIDES,
  padding: SIDES,
  margin: SIDES,
  borderWidth: SIDES,
  radius: CORNERS,
  gap: ["row", "column"],
  overflow: ["x", "y"],
  scale: ["x", "y"],
  outline: ["width", "offset", "colour", "style"],
};

export const STANDALONE = [
  "display", "position", "flexDirection", "flexWrap", "justifyContent", "alignItems", "alignSelf", "flexGrow",
  "minWidth", "maxWidth", "minHeight", "maxHeight", "borderColour", "borderStyle", "background", "backgroundImage",
  "opacity", "blend", "shadows", "blur", "backdropBlur", "rotate", "zIndex", "aspectRatio", "objectFit", "colour",
  "fontFamily", "fontSize", "fontWeight", "fontStyle", "fontStretch", "fontVariationSettings", "fontFeatureSettings",
  "numericFigure", "numericSpacing", "numericFraction", "slashedZero", "lineHeight", "letterSpacing", "textAlign",
  "textTransform", "textDecoration", "whiteSpace", "fontSmoothing", "lineClamp",
] as const;

export function groupOf(slot: string): string {
  const dot = slot.indexOf(".");
  if (dot >= 0) return slot.slice(0, dot);
  if (slot === "width" || slot === "height") return "size";
  return slot;
}

const GROUP_SLOTS = new Map<string, readonly string[]>([["size", ["width", "height"]]]);
for (const [group, parts] of Object.entries(GROUP_PARTS)) GROUP_SLOTS.set(group, parts.map((p) => `${group}.${p}`));

/** The slots of a group, in part order; the list is shared, so callers keep it as it is. */
export function slotsOfGroup(group: string): readonly string[] {
  return GROUP_SLOTS.get(group) ?? [group];
}

export function isRaw(v: SlotValue | undefined): v is { raw: string } {
  return typeof v === "object" && v !== null && !Array.isArray(v) && "raw" in v;
}

export function isToken(v: unknown): v is { token: string } {
  return typeof v === "object" && v !== null && !Array.isArray(v) && typeof (v as { token?: unknown }).token === "string";
}

/** Value equality: numbers within 1e-6, lists element-wise, tokens by name, raw values by text. */
export function sameValue(a: SlotValue | undefined, b: SlotValue | undefined): boolean {
  if (a === b) return true;
  if (a === undefined || b === undefined) return false;
  if (typeof a === "number" && typeof b === "number") return Math.abs(a - b) <= 1e-6 || (a === b);
  if (Array.isArray(a) || Array.isArray(b)) {
    return Array.isArray(a) && Array.isArray(b) && a.length === b.length && a.every((x, i) => x === b[i]);
  }
  if (isToken(a) || isToken(b)) return isToken(a) && isToken(b) && a.token === b.token;
  const text = (v: SlotValue) => (isRaw(v) ? v.raw : typeof v === "string" ? v : undefined);
  const ta = text(a);
  const tb = text(b);
  return ta !== undefined && ta === tb;
}
