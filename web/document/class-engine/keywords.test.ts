// Every keyword reading against Tailwind's own CSS: each class Tailwind has for the property, read and written back.
import postcss, { type ChildNode, type Root } from "postcss";
import { beforeAll, describe, expect, it } from "vitest";
import { createClassEngine, tailwindNames, type ClassEngine } from "./index";
import { escapeClass } from "./slot-tables";
import { loadTailwind, type DesignSystem } from "./tailwind";

/** The keyword readings: CSS property → the property it is read into and the values it reads. */
const READINGS: Record<string, { prop: string; values: string[]; oneAxis?: boolean }> = {
  display: { prop: "display", values: ["block", "flex", "grid", "inline", "inline-flex", "none"] },
  position: { prop: "position", values: ["static", "relative", "absolute", "fixed", "sticky"] },
  "flex-direction": { prop: "flexDirection", values: ["row", "column", "row-reverse", "column-reverse"] },
  "flex-wrap": { prop: "flexWrap", values: ["nowrap", "wrap"] },
  "justify-content": { prop: "justifyContent", values: ["start", "center", "end", "flex-start", "flex-end", "space-between", "space-around", "space-evenly"] },
  "align-items": { prop: "alignItems", values: ["start", "center", "end", "stretch", "baseline", "flex-start", "flex-end"] },
  "align-self": { prop: "alignSelf", values: ["auto", "start", "center", "end", "stretch", "flex-start", "flex-end"] },
  overflow: { prop: "overflow", values: ["visible", "hidden", "auto", "scroll", "clip"] },
  // One axis alone has no property of its own: `overflow` stands for both axes holding the same value.
  "overflow-x": { prop: "overflow", values: ["visible", "hidden", "auto", "scroll", "clip"], oneAxis: true },
  "overflow-y": { prop: "overflow", values: ["visible", "hidden", "auto", "scroll", "clip"], oneAxis: true },
  "border-style": { prop: "borderStyle", values: ["solid", "dashed", "dotted", "none"] },
  "outline-style": { prop: "outline", values: ["solid", "dashed"] },
  "object-fit": { prop: "objectFit", values: ["cover", "contain", "fill", "none", "scale-down"] },
  "font-style": { prop: "fontStyle", values: ["normal", "italic"] },
  "text-align": { prop: "textAlign", values: ["left", "center", "right", "justify"] },
  "text-transform": { prop: "textTransform", values: ["none", "uppercase", "lowercase", "capitalize"] },
  "text-decoration-line": { prop: "textDecoration", values: ["none", "underline", "line-through"] },
  "white-space": { prop: "whiteSpace", values: ["normal", "nowrap", "pre", "pre-wrap"] },
  "--tw-numeric-figure": { prop: "numericFigure", values: ["lining-nums", "oldstyle-nums"] },
  "--tw-numeric-spacing": { prop: "numericSpacing", values: ["proportional-nums", "tabular-nums"] },
  "--tw-numeric-fraction": { prop: "numericFraction", values: ["diagonal-fractions", "stacked-fractions"] },
  "--tw-slashed-zero": { prop: "slashedZero", values: ["slashed-zero"] },
  "-webkit-font-smoothing": { prop: "fontSmoothing", values: ["antialiased", "auto"] },
};
const VARIANTS = ["base", "hover", "focus"] as const;
const OVERFLOW = new Set(["overflow", "overflow-x", "overflow-y"]);
/** Properties Tailwind sets beside a reading's own, which the reading stands for. */
const COMPANIONS: Record<string, string[]> = {
  "--tw-numeric-figure": ["font-variant-numeric"], "--tw-numeric-spacing": ["font-variant-numeric"],
  "--tw-numeric-fraction": ["font-variant-numeric"], "--tw-slashed-zero": ["font-variant-numeric"],
  "-webkit-font-smoothing": ["-moz-osx-font-smoothing"],
};

type Decl = { property: string; value: string };

/** The declarations directly inside a class's own rule, as Tailwind generates it. */
function ownDeclarations(design: DesignSystem, cls: string): Decl[] {
  const selector = `.${escapeClass(cls)}`;
  const out: Decl[] = [];
  for (const node of design.candidatesToAst([cls])[0] ?? []) {
    if (node.kind === "rule" && node.selector === selector) {
      for (const d of node.nodes) if (d.kind === "declaration") out.push({ property: d.property, value: d.value ?? "" });
    }
  }
  return out;
}

/**
 * Tailwind's classes for each keyword reading: those whose own rule sets that property and, besides Tailwind's own
 * variables, nothing else (so `truncate` counts for none of them). The value is the one the class sets.
 */
function keywordClasses(design: DesignSystem, names: string[]): Map<string, { cls: string; value: string }[]> {
  const found = new Map<string, { cls: string; value: string }[]>(Object.keys(READINGS).map((p) => [p, []]));
  for (const cls of names) {
    if (/[\d[/(]/.test(cls)) continue;
    const decls = ownDeclarations(design, cls);
    const set = decls.filter((d) => !d.property.startsWith("--tw-") || READINGS[d.property]);
    const props = new Set(set.map((d) => d.property));
    const reading = [...props].find((p) => READINGS[p]);
    if (!reading) continue;
    const family = [...props].every((p) => p === reading || COMPANIONS[reading]?.includes(p) || (OVERFLOW.has(p) && OVERFLOW.has(reading)));
    if (!family) continue;
    found.get(reading)!.push({ cls, value: set.find((d) => d.property === reading)!.value });
  }
  return found;
}

/**
 * The CSS declarations a list of classes comes to under each variant, from one build of Tailwind's compiler: per
 * place inside the class's rule (nested selectors and at-rules, so a hover or a media query is its own place), each
 * property's last value in the style sheet's order.
 */
async function compiledDeclarations(lists: string[][]): Promise<(list: string[]) => Record<string, string>> {
  const { compiler } = await loadTailwind("");
  const classes = [...new Set(lists.flat())];
  const bySelector = new Map(classes.map((c) => [`.${escapeClass(c)}`, c]));
  const sheet = postcss.parse(compiler.build(classes));
  const byClass = new Map<string, { at: number; place: string; property: string; value: string }[]>();
  let at = 0;
  /** The class a rule's selector is for and what follows it (a state such as ":hover"), when it is one of the classes. */
  const ownerOf = (selector: string): [string, string] | undefined => {
    for (let i = 1; i <= selector.length; i++) {
      if (i < selector.length && !(selector[i] === ":" && selector[i - 1] !== "\\")) continue;
      const cls = bySelector.get(selector.slice(0, i));
      if (cls) return [cls, selector.slice(i)];
    }
    return undefined;
  };
  const walk = (node: Root | ChildNode, cls: string | undefined, place: string) => {
    if (node.type === "decl") {
      if (cls) byClass.get(cls)!.push({ at: at++, place, property: node.prop, value: node.value });
      return;
    }
    if (!("nodes" in node) || !node.nodes) return;
    let here = place;
    let owner = cls;
    if (node.type === "rule") {
      const found = owner ? undefined : ownerOf(node.selector);
      if (found) {
        owner = found[0];
        here = `${place} ${found[1]}`;
        if (!byClass.has(owner)) byClass.set(owner, []);
      } else here = `${place} ${node.selector}`;
    } else if (node.type === "atrule" && node.name !== "layer") here = `${place} @${node.name} ${node.params}`;
    for (const child of node.nodes) walk(child, owner, here);
  };
  walk(sheet, undefined, "");
  return (list) => {
    const decls = list.flatMap((c) => byClass.get(c) ?? []).sort((a, b) => a.at - b.at);
    const out: Record<string, string> = {};
    for (const d of decls) out[`${d.place.trim() || "base"} | ${d.property}`] = d.value;
    return out;
  };
}

let engine: ClassEngine;
let found: Map<string, { cls: string; value: string }[]>;
beforeAll(async () => {
  engine = await createClassEngine("");
  const { design } = await loadTailwind("");
  found = keywordClasses(design, (await tailwindNames("")).classes);
}, 60_000);

describe("keyword readings against Tailwind's CSS", () => {
  it("finds Tailwind's classes for every reading, inside and outside its list", () => {
    for (const [property, classes] of found) expect(classes.length, property).toBeGreaterThan(0);
    const outside = [...found.values()].flat().filter(({ cls }) => ["outline-none", "inline-block", "border-double", "justify-stretch"].includes(cls));
    expect(outside.map((c) => c.cls).sort()).toEqual(["border-double", "inline-block", "justify-stretch", "outline-none"]);
  });

  it.each(Object.keys(READINGS))("%s: each class means the same CSS when read and written back", async (property) => {
    const reading = READINGS[property];
    const cases: { name: string; original: string[]; written: string[] }[] = [];
    const problems: string[] = [];
    for (const { cls: bare, value } of found.get(property)!) {
      const inList = reading.values.includes(value) && !reading.oneAxis;
      for (const variant of VARIANTS) {
        const cls = variant === "base" ? bare : `${variant}:${bare}`;
        const options = { variant };
        const r = engine.read([cls]);
        const props = (variant === "base" ? r.props : r.byVariant[variant]) ?? {};
        const withVariant = (c: string) => (variant === "base" ? c : `${variant}:${c}`);
        if (inList) {
          // Written from the properties alone: the engine builds the list itself.
          cases.push({ name: `${cls} from its properties`, original: [cls], written: engine.write([], props, options) });
        } else {
          // A value the engine cannot read is raw (and one axis is no property): never in the properties, but
          // its class still owns the slot.
          if ((props as Record<string, unknown>)[reading.prop] !== undefined) problems.push(`${cls} reads as ${JSON.stringify(props)}`);
          if (!r.provenance[reading.prop]?.includes(cls)) problems.push(`${cls} is not owned by ${reading.prop}`);
        }
        // A real write next to it: another outline part, or another property, set by the inspector's path.
        const outline = reading.prop === "outline";
        const edit = outline ? { outline: { ...(props.outline ?? { width: 0, offset: 0 }), width: 2 } } : { padding: 4 };
        cases.push({
          name: `${cls} with ${JSON.stringify(edit)}`,
          original: [cls, withVariant(outline ? "outline-2" : "p-1")],
          written: engine.write([cls], { ...props, ...edit }, options),
        });
      }
    }
    const declarations = await compiledDeclarations(cases.flatMap((c) => [c.original, c.written]));
    for (const c of cases) {
      const want = declarations(c.original);
      const got = declarations(c.written);
      if (JSON.stringify(want) !== JSON.stringify(Object.fromEntries(Object.keys(want).map((k) => [k, got[k]]))) ||
        Object.keys(got).length !== Object.keys(want).length) {
        problems.push(`${c.name}: ${JSON.stringify(c.original)} gives ${JSON.stringify(want)}, written ${JSON.stringify(c.written)} gives ${JSON.stringify(got)}`);
      }
    }
    expect(problems).toEqual([]);
  }, 30_000);
});
