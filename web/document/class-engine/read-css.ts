// Reading the CSS declarations a class produces into style slots.
import { resolveVars, splitTopLevel } from "../theme/css-values";
import { evaluate, formatNumber, type Lookup } from "./quantity";
import { CORNERS, SIDES, type SlotValue } from "./slots";

export interface Decl {
  property: string;
  value: string;
}

type Set = (slot: string, value: SlotValue) => void;

const raw = (text: string): SlotValue => ({ raw: text });

function keyword(list: string[], map: Record<string, string> = {}) {
  return (v: string): SlotValue => {
    if (map[v] !== undefined) return map[v];
    return list.includes(v) ? v : raw(v);
  };
}

const ALIGN_MAP = { "flex-start": "start", "flex-end": "end" };

const loneVar = (v: string): string | undefined => {
  const m = /^var\(\s*(--[\w-]+)\s*\)$/.exec(v);
  return m && m[1] !== "--spacing" ? m[1] : undefined;
};

export function makeReaders(lookup: Lookup) {
  const length = (mode: "length" | "radius" | "font") => (v: string): SlotValue => {
    const token = loneVar(v);
    if (token) return { token };
    if (v === "auto") return mode === "font" ? raw(v) : "auto";
    if (v === "fit-content") return mode === "font" ? raw(v) : "fit";
    const q = evaluate(v, lookup);
    if (!q) return raw(v);
    if (q.unit === "px" || (q.unit === "" && q.value === 0)) {
      if (q.value === Infinity) return "full";
      return Number.isFinite(q.value) ? q.value : raw(v);
    }
    if (q.unit === "%") {
      if (q.value === 100 && mode === "length") return "full";
      return `${formatNumber(q.value)}%`;
    }
    return raw(v);
  };
  const px = (v: string): SlotValue => {
    const q = evaluate(v, lookup);
    if (q && (q.unit === "px" || (q.unit === "" && q.value === 0)) && Number.isFinite(q.value)) return q.value;
    return raw(v);
  };
  const unitless = (v: string): SlotValue => {
    const q = evaluate(v, lookup);
    return q && q.unit === "" && Number.isFinite(q.value) ? q.value : raw(v);
  };
  const fraction = (v: string): SlotValue => {
    const q = evaluate(v, lookup);
    if (q && q.unit === "" && Number.isFinite(q.value)) return q.value;
    if (q && q.unit === "%") return Number(formatNumber(q.value / 100));
    return raw(v);
  };
  const colour = (v: string): SlotValue => {
    const token = loneVar(v);
    if (token) return { token };
    if (!v.includes("(") && v.trim().split(/\s+/).length > 1) return raw(v);
    return v;
  };
  const settings = (v: string): SlotValue => (v === "normal" ? raw(v) : v.replace(/"/g, "'"));
  const text = (v: string): SlotValue => v;

  const readers: Record<string, (v: string, set: Set) => void> = {};
  const one = (prop: string, slot: string, parse: (v: string) => SlotValue) => {
    readers[prop] = (v, set) => set(slot, parse(v));
  };
  /** A shorthand of one to four values over `slots`, in CSS order. */
  const shorthand = (prop: string, slots: string[], parse: (v: string) => SlotValue) => {
    readers[prop] = (v, set) => {
      const parts = splitTopLevel(v.trim(), " ").filter(Boolean);
      if (parts.length === 0 || parts.length > slots.length) {
        for (const s of slots) set(s, raw(v));
        return;
      }
      let values: string[];
      if (slots.length === 4) {
        const [a, b = a, c = a, d = b] = parts;
        values = [a, b, c, d];
      } else {
        const [a, b = a] = parts;
        values = [a, b];
      }
      slots.forEach((s, i) => set(s, parse(values[i])));
    };
  };
  const many = (prop: string, slots: string[], parse: (v: string) => SlotValue) => {
    readers[prop] = (v, set) => {
      const value = parse(v);
      for (const s of slots) set(s, value);
    };
  };
  const sideFamily = (group: string, prefix: string, suffix: string, parse: (v: string) => SlotValue) => {
    const s = (side: string) => `${group}.${side}`;
    shorthand(`${prefix}${suffix}`, SIDES.map(s), parse);
    many(`${prefix}-inline${suffix}`, [s("left"), s("right")], parse);
    many(`${prefix}-block${suffix}`, [s("top"), s("bottom")], parse);
    one(`${prefix}-inline-start${suffix}`, s("left"), parse);
    one(`${prefix}-inline-end${suffix}`, s("right"), parse);
    one(`${prefix}-block-start${suffix}`, s("top"), parse);
    one(`${prefix}-block-end${suffix}`, s("bottom"), parse);
    for (const side of SIDES) one(`${prefix}-${side}${suffix}`, s(side), parse);
  };

  const len = length("length");
  sideFamily("padding", "padding", "", len);
  sideFamily("margin", "margin", "", len);
  sideFamily("borderWidth", "border", "-width", px);
  shorthand("inset", SIDES.map((x) => `inset.${x}`), len);
  many("inset-inline", ["inset.left", "inset.right"], len);
  many("inset-block", ["inset.top", "inset.bottom"], len);
  one("inset-inline-start", "inset.left", len);
  one("inset-inline-end", "inset.right", len);
  one("inset-block-start", "inset.top", len);
  one("inset-block-end", "inset.bottom", len);
  for (const side of SIDES) one(side, `inset.${side}`, len);

  const rad = length("radius");
  shorthand("border-radius", CORNERS.map((c) => `radius.${c}`), rad);
  one("border-top-left-radius", "radius.topLeft", rad);
  one("border-top-right-radius", "radius.topRight", rad);
  one("border-bottom-right-radius", "radius.bottomRight", rad);
  one("border-bottom-left-radius", "radius.bottomLeft", rad);
  one("border-start-start-radius", "radius.topLeft", rad);
  one("border-start-end-radius", "radius.topRight", rad);
  one("border-end-end-radius", "radius.bottomRight", rad);
  one("border-end-start-radius", "radius.bottomLeft", rad);

  shorthand("gap", ["gap.row", "gap.column"], len);
  one("row-gap", "gap.row", len);
  one("column-gap", "gap.column", len);
  for (const [prop, slot] of [
    ["width", "width"], ["height", "height"], ["min-width", "minWidth"], ["max-width", "maxWidth"],
    ["min-height", "minHeight"], ["max-height", "maxHeight"],
  ]) one(prop, slot, len);

  const overflow = keyword(["visible", "hidden", "auto", "scroll", "clip"]);
  shorthand("overflow", ["overflow.x", "overflow.y"], overflow);
  one("overflow-x", "overflow.x", overflow);
  one("overflow-y", "overflow.y", overflow);

  one("display", "display", keyword(["block", "flex", "grid", "inline", "inline-flex", "none"]));
  one("position", "position", keyword(["static", "relative", "absolute", "fixed", "sticky"]));
  one("flex-direction", "flexDirection", keyword(["row", "column", "row-reverse", "column-reverse"]));
  one("flex-wrap", "flexWrap", keyword(["nowrap", "wrap"]));
  one("justify-content", "justifyContent", keyword(["start", "center", "end"], {
    ...ALIGN_MAP, "space-between": "between", "space-around": "around", "space-evenly": "evenly",
  }));
  one("align-items", "alignItems", keyword(["start", "center", "end", "stretch", "baseline"], ALIGN_MAP));
  one("align-self", "alignSelf", keyword(["auto", "start", "center", "end", "stretch"], ALIGN_MAP));
  one("border-style", "borderStyle", keyword(["solid", "dashed", "dotted", "none"]));
  one("outline-style", "outline.style", keyword(["solid", "dashed"]));
  one("object-fit", "objectFit", keyword(["cover", "contain", "fill", "none", "scale-down"]));
  one("font-style", "fontStyle", keyword(["normal", "italic"]));
  one("text-align", "textAlign", keyword(["left", "center", "right", "justify"]));
  one("text-transform", "textTransform", keyword(["none", "uppercase", "lowercase", "capitalize"]));
  one("text-decoration-line", "textDecoration", keyword(["none", "underline", "line-through"]));
  one("white-space", "whiteSpace", keyword(["normal", "nowrap", "pre", "pre-wrap"]));
  one("--tw-numeric-figure", "numericFigure", keyword(["lining-nums", "oldstyle-nums"]));
  one("--tw-numeric-spacing", "numericSpacing", keyword(["proportional-nums", "tabular-nums"]));
  one("--tw-numeric-fraction", "numericFraction", keyword(["diagonal-fractions", "stacked-fractions"]));
  one("--tw-slashed-zero", "slashedZero", keyword(["slashed-zero"]));
  one("-webkit-font-smoothing", "fontSmoothing", keyword(["antialiased"], { auto: "subpixel-antialiased" }));

  one("outline-width", "outline.width", px);
  one("outline-offset", "outline.offset", px);
  one("background-color", "background", colour);
  one("color", "colour", colour);
  one("border-color", "borderColour", colour);
  one("outline-color", "outline.colour", colour);
  one("background-image", "backgroundImage", (v) => (v.includes("var(--tw-") ? raw(v) : v));
  one("opacity", "opacity", fraction);
  shorthand("scale", ["scale.x", "scale.y"], fraction);
  one("--tw-scale-x", "scale.x", fraction);
  one("--tw-scale-y", "scale.y", fraction);
  one("flex-grow", "flexGrow", unitless);
  one("z-index", "zIndex", unitless);
  one("-webkit-line-clamp", "lineClamp", unitless);
  one("flex", "flexGrow", (v) => {
    const first = v.trim().split(/\s+/)[0] ?? "";
    if (first === "auto") return 1;
    if (first === "none" || first === "initial") return 0;
    return unitless(first);
  });
  one("rotate", "rotate", (v) => {
    const q = evaluate(v, lookup);
    return q && (q.unit === "deg" || (q.unit === "" && q.value === 0)) && Number.isFinite(q.value) ? q.value : raw(v);
  });
  one("font-weight", "fontWeight", (v) => (v === "normal" ? 400 : v === "bold" ? 700 : unitless(v)));
  one("font-size", "fontSize", length("font"));
  one("font-family", "fontFamily", (v) => {
    const token = loneVar(v);
    return token ? { token } : v;
  });
  const STRETCH: Record<string, number> = {
    "ultra-condensed": 50, "extra-condensed": 62.5, condensed: 75, "semi-condensed": 87.5, normal: 100,
    "semi-expanded": 112.5, expanded: 125, "extra-expanded": 150, "ultra-expanded": 200,
  };
  one("font-stretch", "fontStretch", (v) => {
    if (STRETCH[v] !== undefined) return STRETCH[v];
    const q = evaluate(v, lookup);
    return q && q.unit === "%" ? q.value : raw(v);
  });
  one("font-variation-settings", "fontVariationSettings", settings);
  one("font-feature-settings", "fontFeatureSettings", settings);
  one("line-height", "lineHeight", (v) => {
    const token = loneVar(v);
    if (token) return { token };
    const q = evaluate(v, lookup);
    if (!q || !Number.isFinite(q.value)) return raw(v);
    if (q.unit === "") return `${formatNumber(q.value * 100)}%`;
    if (q.unit === "px") return q.value;
    if (q.unit === "%") return `${formatNumber(q.value)}%`;
    return raw(v);
  });
  one("letter-spacing", "letterSpacing", (v) => {
    const token = loneVar(v);
    if (token) return { token };
    const q = evaluate(v, lookup);
    if (!q || !Number.isFinite(q.value)) return raw(v);
    if (q.unit === "em") return `${formatNumber(q.value * 100)}%`;
    if (q.unit === "px" || (q.unit === "" && q.value === 0)) return q.value;
    return raw(v);
  });
  one("--tw-shadow", "shadows", (v) => readShadows(v, lookup));
  const blur = (v: string): SlotValue => {
    const t = v.trim();
    if (t === "") return 0;
    const m = /^blur\((.*)\)$/.exec(t);
    if (m) {
      const q = evaluate(m[1], lookup);
      if (q && (q.unit === "px" || (q.unit === "" && q.value === 0)) && Number.isFinite(q.value)) return q.value;
    }
    return raw(v);
  };
  one("--tw-blur", "blur", blur);
  one("--tw-backdrop-blur", "backdropBlur", blur);
  one("aspect-ratio", "aspectRatio", (v) => {
    const t = resolveVars(v, lookup).trim();
    if (t === "auto") return "auto";
    const m = /^([\d.]+)\s*(?:\/\s*([\d.]+))?$/.exec(t);
    if (!m) return raw(v);
    const a = Number(m[1]);
    const b = m[2] === undefined ? 1 : Number(m[2]);
    if (!Number.isFinite(a) || !Number.isFinite(b) || b === 0) return raw(v);
    return `${formatNumber(a)} / ${formatNumber(b)}`;
  });
  one("mix-blend-mode", "blend", text);
  return readers;
}

export function collapseShadow(s: string): string {
  return s.trim().replace(/\s+/g, " ");
}

export function readShadows(v: string, lookup: Lookup): SlotValue {
  const resolved = resolveVars(v, (name) => (name === "--tw-shadow-color" ? undefined : lookup(name))).trim();
  if (resolved === "0 0 #0000" || resolved === "none") return [];
  if (resolved.includes("var(")) return { raw: v };
  return splitTopLevel(resolved, ",").map(collapseShadow).filter(Boolean);
}

/** Reads declarations into slots, later declarations overwriting earlier ones. */
export function readSlots(decls: Decl[], readers: ReturnType<typeof makeReaders>): Map<string, SlotValue> {
  const slots = new Map<string, SlotValue>();
  const clamp = decls.filter((d) => d.property === "-webkit-line-clamp");
  const use = clamp.length ? clamp : decls;
  const set: Set = (slot, value) => slots.set(slot, value);
  for (const d of use) {
    const value = (d.value ?? "").trim();
    if (value.startsWith("var(--tw-")) continue;
    readers[d.property]?.(value, set);
  }
  return slots;
}
