// The texts of the vector layer sections.
import type { Side } from "./paint";

const sideName = (side: Side) => (side === "fill" ? "Fill" : "Stroke");

export const VECTOR_TEXTS = {
  positionAndSize: "Position and size",
  position: "Position",
  size: "Size",
  x: "X",
  y: "Y",
  width: "Width",
  height: "Height",
  rotation: "Rotation",
  text: "Text",
  fontFamily: "Font family",
  fontSize: "Font size",
  fontSizeShort: "S",
  fontSizePlaceholder: "16",
  fontWeight: "Font weight",
  regular: "Regular",
  textAnchor: "Text anchor",
  anchors: [{ value: "start", label: "Start" }, { value: "middle", label: "Middle" }, { value: "end", label: "End" }],
  start: "Start",
  side: sideName,
  kind: (side: Side) => `${sideName(side)} kind`,
  kinds: [
    { value: "solid", label: "Solid" },
    { value: "current", label: "Current colour" },
    { value: "linear", label: "Linear gradient" },
    { value: "radial", label: "Radial gradient" },
  ],
  none: "None",
  other: "Other",
  gradient: (side: Side) => `${sideName(side)} gradient`,
  stops: (count: number) => `${count} stops`,
  fillRule: "Fill rule",
  rule: "Rule",
  rules: [{ value: "nonzero", label: "Non-zero" }, { value: "evenodd", label: "Even-odd" }],
  strokeWidthAndDashes: "Stroke width and dashes",
  strokeWidth: "Stroke width",
  strokeWidthShort: "W",
  dashes: "Dashes",
  dashesPlaceholder: "Dashes: 4 2",
  capAndJoin: "Line cap and join",
  lineCap: "Line cap",
  cap: "Cap",
  caps: [{ value: "butt", label: "Butt" }, { value: "round", label: "Round" }, { value: "square", label: "Square" }],
  lineJoin: "Line join",
  join: "Join",
  joins: [{ value: "miter", label: "Miter" }, { value: "round", label: "Round" }, { value: "bevel", label: "Bevel" }],
  miterAndOffset: "Miter limit and dash offset",
  miterLimit: "Miter limit",
  miterShort: "M",
  dashOffset: "Dash offset",
  dashOffsetShort: "O",
  appearance: "Appearance",
  opacity: "Opacity",
} as const;

/** The history labels; a field's change is "Change " and its label in lower case. */
export const VECTOR_LABELS = {
  change: (fieldLabel: string) => `Change ${fieldLabel.toLowerCase()}`,
  x: "Change x",
  y: "Change y",
  width: "Change width",
  height: "Change height",
  rotate: "Rotate",
  editText: "Edit text",
  side: (side: Side) => (side === "fill" ? "Change fill" : "Change stroke"),
  gradient: "Change gradient",
} as const;

export const textMergeKey = (id: string) => `text:${id}`;
