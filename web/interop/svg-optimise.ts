// Makes SVG written from a design smaller without changing what it draws: empty groups and unused
// definitions go, attributes that only repeat their default go, and long numbers are rounded.

import type { SvgElement, SvgNode } from "./svg-tree";

const MAX_PASSES = 10;
const DIGITS = 3;

/** Removed when "1" unless the element's style also sets it. */
const ALWAYS_DEFAULT: Record<string, string> = { opacity: "1", "stop-opacity": "1", "flood-opacity": "1" };
/** Removed when at their default unless an ancestor sets them, the element has an id or is a symbol, or its style sets them. */
const INHERITED_DEFAULT: Record<string, string> = {
  "fill-opacity": "1", "fill-rule": "nonzero", "clip-rule": "nonzero", "stroke-opacity": "1", "stroke-width": "1", "stroke-linecap": "butt",
  "stroke-linejoin": "miter", "stroke-miterlimit": "4", "stroke-dasharray": "none", "stroke-dashoffset": "0", visibility: "visible",
};
const ROUNDED = new Set([
  "x", "y", "x1", "y1", "x2", "y2", "cx", "cy", "r", "rx", "ry", "fx", "fy", "fr", "dx", "dy", "points", "width", "height",
  "transform", "gradientTransform", "patternTransform", "offset", "opacity", "fill-opacity", "stroke-opacity", "stop-opacity", "flood-opacity",
  "stroke-width", "stroke-dasharray", "stroke-dashoffset", "stroke-miterlimit", "font-size",
]);

const NUMBER = /[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?/g;
const URL_REF = /url\(\s*['"]?#([^'")\s]+)['"]?\s*\)/g;

function roundNumber(text: string): string {
  const n = Number(text);
  if (!Number.isFinite(n)) return text;
  const rounded = Number(n.toFixed(DIGITS));
  return Object.is(rounded, -0) || rounded === 0 ? "0" : String(rounded);
}

/** The numbers of a value rounded to three decimals (all of them, or only those with more decimals), never running together. */
export function roundNumbers(value: string, all: boolean): string {
  let out = "";
  let last = 0;
  for (const m of value.matchAll(NUMBER)) {
    const decimals = /\.(\d+)/.exec(m[0].replace(/[eE].*$/, ""))?.[1].length ?? 0;
    const keep = /[eE]/.test(m[0]) || (!all && decimals <= DIGITS);
    let next = keep ? m[0] : roundNumber(m[0]);
    const between = value.slice(last, m.index);
    out += between;
    if (between === "" && /[\d.]$/.test(out) && /^[\d.]/.test(next)) next = ` ${next}`;
    out += next;
    last = m.index! + m[0].length;
  }
  return out + value.slice(last);
}

function styleProperties(e: SvgElement): Set<string> {
  const style = e.attrs.find(([n]) => n === "style")?.[1] ?? "";
  return new Set(style.split(";").map((d) => d.split(":")[0].trim().toLowerCase()).filter(Boolean));
}

function referencedIds(root: SvgElement): Set<string> {
  const ids = new Set<string>();
  const visit = (e: SvgElement) => {
    for (const [name, value] of e.attrs) {
      for (const m of value.matchAll(URL_REF)) ids.add(m[1]);
      if ((name === "href" || name === "xlink:href") && value.startsWith("#")) ids.add(value.slice(1));
    }
    e.children.forEach((c) => typeof c !== "string" && visit(c));
  };
  visit(root);
  return ids;
}

const idOf = (e: SvgElement) => e.attrs.find(([n]) => n === "id")?.[1];

/** One pass of taking out empty groups and definitions nothing uses; whether anything went. */
function pruneOnce(root: SvgElement): boolean {
  const used = referencedIds(root);
  let changed = false;
  const referenced = (e: SvgElement) => {
    const id = idOf(e);
    return id !== undefined && used.has(id);
  };
  const visit = (e: SvgElement) => {
    const kept: SvgNode[] = [];
    for (const child of e.children) {
      if (typeof child === "string") {
        kept.push(child);
        continue;
      }
      const empty = (child.tag === "g" || child.tag === "defs") && child.children.length === 0;
      const unusedDefinition = e.tag === "defs" && !referenced(child);
      if ((empty && !referenced(child)) || unusedDefinition) {
        changed = true;
        continue;
      }
      visit(child);
      kept.push(child);
    }
    e.children = kept;
  };
  visit(root);
  return changed;
}

function simplify(e: SvgElement, setAbove: ReadonlySet<string>): void {
  const style = styleProperties(e);
  const keepsInherited = idOf(e) !== undefined || e.tag === "symbol";
  e.attrs = e.attrs
    .filter(([name, value]) => {
      const v = value.trim();
      if (ALWAYS_DEFAULT[name] !== undefined && Number(v) === 1 && v !== "") return style.has(name);
      if (INHERITED_DEFAULT[name] !== undefined && (v === INHERITED_DEFAULT[name] || (/^[\d.]+$/.test(v) && Number(v) === Number(INHERITED_DEFAULT[name]))))
        return setAbove.has(name) || keepsInherited || style.has(name);
      return true;
    })
    .map(([name, value]) => [name, name === "d" ? roundNumbers(value, true) : ROUNDED.has(name) ? roundNumbers(value, false) : value]);
  const below = new Set(setAbove);
  for (const [name] of e.attrs) if (INHERITED_DEFAULT[name] !== undefined) below.add(name);
  for (const c of e.children) if (typeof c !== "string") simplify(c, below);
}

/** The tree made smaller in place and given back. */
export function optimiseSvg(root: SvgElement): SvgElement {
  for (let pass = 0; pass < MAX_PASSES && pruneOnce(root); pass++);
  simplify(root, new Set());
  return root;
}
