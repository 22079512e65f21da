// The filters of the design search: the scope, fields, phrases, classes, colours, font words and
// sizes (measured boxes first, set sizes else).

import type { DesignDocument } from "../../document/model";
import { hasChildren } from "../../document/model";
import { ExpectedError } from "../../shell/errors";
import { colourDistance, parseHex } from "./colours";
import { fontMatches } from "./font-words";
import type { ParsedQuery, SizeFilter } from "./query";
import type { SearchDoc } from "./search-doc";
import { DESIGN_KINDS, tokenize, type SearchKind } from "./words";

const DESIGN = new Set<SearchKind>(DESIGN_KINDS);

/** A box in CSS pixels. */
export interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** The keys of the documents under a scope: a page, screen, component or layer and everything in it. */
export function scopeFilter(doc: DesignDocument | undefined, scope: string): (d: SearchDoc) => boolean {
  const fail = () => new ExpectedError(`The scope "${scope}" is not a page, screen, component or layer of the open design.`);
  if (!doc) throw fail();
  const under = (rootId: string | null, into: Set<string>) => {
    const stack = rootId ? [rootId] : [];
    while (stack.length) {
      const n = doc.nodes.get(stack.pop()!);
      if (!n) continue;
      into.add(n.id);
      if (hasChildren(n)) stack.push(...n.childIds);
    }
  };
  const ids = new Set<string>();
  const components = new Set<string>();
  const node = doc.nodes.get(scope);
  const page = doc.pages.find((p) => p.id === scope || p.name.toLowerCase() === scope.toLowerCase());
  const item = doc.pages.flatMap((p) => p.items).find((i) => i.id === scope);
  const component = doc.components.get(scope) ?? [...doc.components.values()].find((c) => c.name.toLowerCase() === scope.toLowerCase());
  if (node) under(node.id, ids);
  else if (item) (ids.add(item.id), components.add(item.component));
  else if (page) {
    ids.add(page.id);
    for (const i of page.items) (ids.add(i.id), components.add(i.component));
  } else if (component) components.add(component.name);
  else throw fail();
  for (const c of components) for (const n of doc.nodes.values()) if (n.component === c) ids.add(n.id);
  return (d) => ids.has(d.id) || (d.kind === "component" && components.has(d.id));
}

/** What the filters need beside the query: the scope, and a hit's size (measured, else as set). */
export interface FilterContext {
  scoped: ((d: SearchDoc) => boolean) | null;
  sizeOf(d: SearchDoc): { width: number; height: number } | null;
}

function sizeOk(d: SearchDoc, sizes: SizeFilter[], ctx: FilterContext): boolean {
  const size = ctx.sizeOf(d);
  if (!size) return false;
  const w = size.width;
  const h = size.height;
  const test = (v: number, f: SizeFilter) => (f.op === ">" ? v > f.value : f.op === "<" ? v < f.value : f.op === ">=" ? v >= f.value : f.op === "<=" ? v <= f.value : Math.abs(v - f.value) <= 1);
  return sizes.every((f) => (f.side === "width" ? test(w, f) : f.side === "height" ? test(h, f) : f.side === "both" ? test(w, f) && test(h, f) : test(w, f) || test(h, f)));
}

export function bestHexDistance(d: SearchDoc, hexes: string[]): number {
  let best = Infinity;
  for (const want of hexes) {
    const a = parseHex(want)!;
    for (const have of d.design?.hexes ?? []) {
      const b = parseHex(have);
      if (b) best = Math.min(best, colourDistance(a, b));
    }
  }
  return best;
}

const baseClass = (c: string) => c.slice(c.lastIndexOf(":") + 1).replace(/^!/, "");

const filtersOf = (q: ParsedQuery) => q.names.length + q.texts.length + q.phrases.length + q.classes.length + q.of.length + q.families.length + q.hexes.length + q.sizes.length + q.fontWords.length > 0 || q.systemFont !== null;

export function passes(d: SearchDoc, q: ParsedQuery, ctx: FilterContext): boolean {
  if (ctx.scoped && !ctx.scoped(d)) return false;
  if (!filtersOf(q)) return true;
  if (d.kind === "font") {
    // A system font named in the query keeps only that font; font words keep the fonts they describe.
    if (q.systemFont && d.id !== q.systemFont.family) return false;
    if (q.fontWords.length && !(d.font && fontMatches(d.font, q.fontWords))) return false;
  }
  const title = d.title.toLowerCase();
  for (const name of q.names) {
    const lower = name.toLowerCase();
    if (!title.includes(lower) && !tokenize(name).every((t) => tokenize(d.title).includes(t))) return false;
  }
  const text = (d.design?.text ?? "").toLowerCase();
  for (const t of q.texts) if (!text.includes(t.toLowerCase())) return false;
  for (const p of q.phrases) {
    const hay = DESIGN.has(d.kind) ? `${text} ${title}` : `${title} ${d.body} ${d.code}`.toLowerCase();
    if (!hay.includes(p.toLowerCase())) return false;
  }
  if (q.classes.length) {
    const classes = new Set((d.design?.classes ?? []).map(baseClass));
    for (const c of q.classes) {
      if (c.startsWith("--")) {
        if (!(d.kind === "layer" && [...classes].some((k) => k.endsWith(`-${c.replace(/^--[a-z]+-/, "")}`)))) return false;
      } else if (!classes.has(baseClass(c))) return false;
    }
  }
  for (const o of q.of) if (d.kind !== "instance" || d.design?.of?.toLowerCase() !== o.toLowerCase()) return false;
  if (q.families.length && !(d.design?.families ?? []).some((f) => q.families.includes(f))) return false;
  if (q.hexes.length && !(bestHexDistance(d, q.hexes) <= 0.16)) return false;
  if (q.sizes.length && !sizeOk(d, q.sizes, ctx)) return false;
  return true;
}

/** What a size query measures: every screen, and every layer and instance of a component that is on a screen. */
export function sizedLayers(doc: DesignDocument): Array<{ id: string }> {
  const out: Array<{ id: string }> = [];
  const shown = new Set<string>();
  for (const page of doc.pages) for (const item of page.items) (out.push({ id: item.id }), shown.add(item.component));
  for (const n of doc.nodes.values()) if ((n.kind === "element" || n.kind === "instance") && shown.has(n.component)) out.push({ id: n.id });
  return out;
}

export const SIZES_NEED_BOUNDS = "Sizes are known for screens with a set width and height; layers need a renderer to have a size.";

/** A hit's measured box: its own, or for a component its root's. */
export function measuredBox(d: SearchDoc, doc: DesignDocument | undefined, bounds: ReadonlyMap<string, Box> | undefined): Box | undefined {
  if (!bounds || !DESIGN.has(d.kind)) return undefined;
  if (d.kind === "component") {
    const root = doc?.components.get(d.id)?.rootId;
    return root ? bounds.get(root) : undefined;
  }
  return bounds.get(d.id);
}

