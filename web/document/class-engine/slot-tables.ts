// The tables the class engine works from: slots and groups by number, how a group's slots compose into one class, and how a written key expands into slots.

import type { LengthRules } from "./emit";
import { CORNERS, groupOf, SIDES, slotsOfGroup, STANDALONE } from "./slots";

export const STATES = new Set(["hover", "focus", "active", "disabled"]);
export const THEME_DEFAULT = 4;

/** The selector text of a class, escaped as CSS.escape does. */
export function escapeClass(cls: string): string {
  let out = "";
  for (let i = 0; i < cls.length; i++) {
    const ch = cls[i];
    const code = cls.charCodeAt(i);
    if (code === 0) out += "\uFFFD";
    else if ((code >= 1 && code <= 31) || code === 127 || (i === 0 && code >= 48 && code <= 57) ||
      (i === 1 && code >= 48 && code <= 57 && cls.charCodeAt(0) === 45)) out += `\\${code.toString(16)} `;
    else if (i === 0 && ch === "-" && cls.length === 1) out += "\\-";
    else if (code >= 128 || ch === "-" || ch === "_" || /[0-9A-Za-z]/.test(ch)) out += ch;
    else out += `\\${ch}`;
  }
  return out;
}

export function tokenNamespaces(slot: string): string[] {
  const g = groupOf(slot);
  if (slot === "background" || slot === "colour" || slot === "borderColour" || slot === "outline.colour") return ["--color"];
  if (["width", "height", "minWidth", "maxWidth", "minHeight", "maxHeight"].includes(slot)) return ["--container", "--spacing"];
  if (["inset", "padding", "margin", "borderWidth", "gap"].includes(g)) return ["--spacing"];
  const map: Record<string, string[]> = {
    radius: ["--radius"], fontSize: ["--text"], fontFamily: ["--font"], fontWeight: ["--font-weight"],
    lineHeight: ["--leading"], letterSpacing: ["--tracking"], shadows: ["--shadow"], blur: ["--blur"],
    backdropBlur: ["--blur"], aspectRatio: ["--aspect"],
  };
  return map[g] ?? [];
}

/** Slots whose classes have no CSS property of their own to check against. */
export const UNCHECKED = new Set([
  "shadows", "blur", "backdropBlur", "numericFigure", "numericSpacing", "numericFraction", "slashedZero",
  "fontSmoothing", "lineClamp", "scale.x", "scale.y",
]);

export const SIDE_ROOTS: Record<string, { all: string; x: string; y: string; top: string; right: string; bottom: string; left: string }> = {
  padding: { all: "p", x: "px", y: "py", top: "pt", right: "pr", bottom: "pb", left: "pl" },
  margin: { all: "m", x: "mx", y: "my", top: "mt", right: "mr", bottom: "mb", left: "ml" },
  inset: { all: "inset", x: "inset-x", y: "inset-y", top: "top", right: "right", bottom: "bottom", left: "left" },
  borderWidth: { all: "border", x: "border-x", y: "border-y", top: "border-t", right: "border-r", bottom: "border-b", left: "border-l" },
};

export const SIDE_RULES: Record<string, LengthRules> = {
  padding: { negative: false, fractions: false, keywords: [], namespaces: ["--spacing"] },
  margin: { negative: true, fractions: false, keywords: ["auto"], namespaces: ["--spacing"] },
  inset: { negative: true, fractions: true, keywords: ["auto", "full"], namespaces: ["--spacing"] },
};
export const SIZE_RULES: LengthRules = { negative: false, fractions: true, keywords: ["auto", "full", "fit"], namespaces: ["--container", "--spacing"] };
export const GAP_RULES: LengthRules = { negative: false, fractions: false, keywords: [], namespaces: ["--spacing"] };

export type FormItem = { cls: string | undefined; slots: string[] };

/** Slot names by part, made once so lookups hash them once. */
const partSlots = (group: string, parts: readonly string[]) => ({ parts, slots: parts.map((p) => `${group}.${p}`) });
const PART_SLOTS = new Map([
  ["inset", partSlots("inset", SIDES)], ["padding", partSlots("padding", SIDES)], ["margin", partSlots("margin", SIDES)],
  ["borderWidth", partSlots("borderWidth", SIDES)], ["radius", partSlots("radius", CORNERS)],
]);

// Every slot numbered once at start, each composed group's slots together and in part order, so a list's classes
// merge into arrays by number and properties come out in one fixed order (objects of one shape stay fast).
const SLOT_IDS = new Map<string, number>();
export const SLOT_NAMES: string[] = [];
/** The group number of each slot. */
export const SLOT_GROUP: number[] = [];
const GROUP_IDS = new Map<string, number>();
export const GROUP_NAMES: string[] = [];
/** The slot numbers of each group, in part order. */
export const GROUP_SLOTS: number[][] = [];

function groupId(name: string): number {
  let id = GROUP_IDS.get(name);
  if (id === undefined) {
    id = GROUP_NAMES.length;
    GROUP_IDS.set(name, id);
    GROUP_NAMES.push(name);
    GROUP_SLOTS.push([]);
  }
  return id;
}

export function slotId(name: string): number {
  let id = SLOT_IDS.get(name);
  if (id === undefined) {
    id = SLOT_NAMES.length;
    SLOT_IDS.set(name, id);
    SLOT_NAMES.push(name);
    const g = groupId(groupOf(name));
    SLOT_GROUP.push(g);
    GROUP_SLOTS[g].push(id);
  }
  return id;
}

/** How a group's slots become properties: composed into one record or value, or each slot under its own name. */
const Compose = { Sides: 0, BorderWidth: 1, Radius: 2, Gap: 3, Overflow: 4, Scale: 5, Outline: 6, Alone: 7, Never: 8 } as const;
type Compose = (typeof Compose)[keyof typeof Compose];
const COMPOSE: Compose[] = [];
for (const [group, how] of [
  ["inset", Compose.Sides], ["padding", Compose.Sides], ["margin", Compose.Sides], ["borderWidth", Compose.BorderWidth],
  ["radius", Compose.Radius], ["gap", Compose.Gap], ["overflow", Compose.Overflow], ["scale", Compose.Scale],
  ["outline", Compose.Outline], ["size", Compose.Alone],
] as const) {
  for (const slot of slotsOfGroup(group)) slotId(slot);
  COMPOSE[groupId(group)] = how;
}
for (const slot of STANDALONE) COMPOSE[SLOT_GROUP[slotId(slot)]] = Compose.Alone;
/** The composition of a group met only later: a dotted name the engine does not compose, else the slot alone. */
const composeOf = (g: number): Compose => COMPOSE[g] ?? (GROUP_SLOTS[g].some((id) => SLOT_NAMES[id].includes(".")) ? Compose.Never : Compose.Alone);

export const SIDE_GROUP_NAMES = ["inset", "padding", "margin", "borderWidth"];
export const SIDE_GROUP_IDS = SIDE_GROUP_NAMES.map((g) => SIDES.map((p) => slotId(`${g}.${p}`)));
export const BORDER_WIDTH = 3;
export const CORNER_IDS = CORNERS.map((c) => slotId(`radius.${c}`));
export const [GAP_ROW, GAP_COLUMN, OVERFLOW_X, OVERFLOW_Y, SCALE_X, SCALE_Y, OUTLINE_WIDTH, OUTLINE_OFFSET, OUTLINE_COLOUR, OUTLINE_STYLE] = [
  "gap.row", "gap.column", "overflow.x", "overflow.y", "scale.x", "scale.y", "outline.width", "outline.offset", "outline.colour", "outline.style",
].map(slotId);
/** Whether a slot stands under its own name in the properties (sizes and stand-alone slots). */
const ALONE: boolean[] = SLOT_NAMES.map((_, id) => composeOf(SLOT_GROUP[id]) === Compose.Alone);
export const BACKGROUND_IMAGE = slotId("backgroundImage");
export const ALONE_IDS = SLOT_NAMES.map((_, id) => id).filter((id) => ALONE[id]);

export const OUTLINE_PARTS = ["width", "offset", "colour", "style"] as const;
/**
 * How `write` takes each property, found by one look-up: the slots it sets, and for a record the part each slot
 * is; a value that is not a record sets every slot.
 */
export interface KeyPlan {
  ids: number[];
  parts?: readonly string[];
  /** The groups of its slots, each once. */
  groups?: number[];
  /** Its number among all plans. */
  index?: number;
}
export const KEY_PLANS = new Map<string, KeyPlan>([
  ["size", { ids: [slotId("width"), slotId("height")] }],
  ["rowGap", { ids: [GAP_ROW] }],
  ["columnGap", { ids: [GAP_COLUMN] }],
  ...(["gap", "overflow", "scale"] as const).map((g): [string, KeyPlan] => [g, { ids: slotsOfGroup(g).map(slotId) }]),
  ["outline", { ids: OUTLINE_PARTS.map((p) => slotId(`outline.${p}`)), parts: OUTLINE_PARTS }],
  ...[...PART_SLOTS].map(([g, { parts, slots }]): [string, KeyPlan] => [g, { ids: slots.map(slotId), parts }]),
  ...SLOT_NAMES.filter((_name, id) => ALONE[id]).map((name): [string, KeyPlan] => [name, { ids: [slotId(name)] }]),
]);
let planIndex = 0;
for (const plan of KEY_PLANS.values()) (plan.groups = [...new Set(plan.ids.map((id) => SLOT_GROUP[id]))]), (plan.index = planIndex++);
export const BACKGROUND_PLAN = KEY_PLANS.get("backgroundImage");

/** A class record with what reading and writing ask of it, worked out once per class. */
