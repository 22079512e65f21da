// Find: the layers that match a selector, with plain layer names as a fallback.

import type { DesignDocument, InstanceNode, ElementNode, Node } from "../../document/model";
import { hasChildren } from "../../document/model";
import { propValueIds } from "../../document/walk";
import { codeFrame, HelperError } from "../execute/errors";
import { describeNode, look, resolveTarget, type RunState } from "../execute/state";
import { parseSelector, SelectorError, type AttrTest, type Combinator, type Complex, type Compound } from "./selector";

type Layer = ElementNode | InstanceNode;
const isLayer = (n: Node | undefined): n is Layer => !!n && (n.kind === "element" || n.kind === "instance");

/** Reads layers of one document: parents, children and text, each worked out once. */
class Layers {
  private kids = new Map<string, Layer[]>();
  constructor(readonly doc: DesignDocument) {}

  children(node: Node): Layer[] {
    let out = this.kids.get(node.id);
    if (out) return out;
    out = [];
    const walk = (n: Node) => {
      const ids = [...(n.kind === "instance" ? propValueIds(n) : []), ...(hasChildren(n) ? n.childIds : [])];
      for (const id of ids) {
        const child = this.doc.nodes.get(id);
        if (!child) continue;
        if (isLayer(child)) out!.push(child);
        else walk(child);
      }
    };
    walk(node);
    this.kids.set(node.id, out);
    return out;
  }

  parent(node: Node): Layer | null {
    let at = node.parentId ? this.doc.nodes.get(node.parentId) : undefined;
    for (let i = 0; at && i < 10_000; i++) {
      if (isLayer(at)) return at;
      at = at.parentId ? this.doc.nodes.get(at.parentId) : undefined;
    }
    return null;
  }

  /** The layers under a layer, in document order, slot contents included. */
  descendants(node: Node, out: Layer[] = []): Layer[] {
    for (const c of this.children(node)) {
      out.push(c);
      this.descendants(c, out);
    }
    return out;
  }

  earlierSiblings(layer: Layer): Layer[] {
    const parent = this.parent(layer);
    if (!parent) return [];
    const all = this.children(parent);
    return all.slice(0, all.indexOf(layer));
  }

  text(node: Node): string {
    const parts: string[] = [];
    const walk = (n: Node) => {
      if (n.kind === "text") parts.push(n.value);
      if (n.kind === "instance") for (const p of n.props) if (p.value.kind === "literal" && typeof p.value.value === "string" && p.name !== "className") parts.push(p.value.value);
      const ids = [...(n.kind === "instance" ? propValueIds(n) : []), ...(hasChildren(n) ? n.childIds : [])];
      for (const id of ids) {
        const c = this.doc.nodes.get(id);
        if (c) walk(c);
      }
    };
    walk(node);
    return parts.join(" ").replace(/\s+/g, " ").trim();
  }
}

export function layerClasses(layer: Layer): string[] {
  if (layer.kind === "element") return layer.className.classes;
  const prop = layer.props.find((p) => p.name === "className");
  return prop && prop.value.kind === "literal" && typeof prop.value.value === "string" ? prop.value.value.split(/\s+/).filter(Boolean) : [];
}

function attrValue(layer: Layer, name: string): string | null {
  if (name === "class" || name === "className") {
    if (layer.kind === "instance" && !layer.props.some((p) => p.name === "className")) return null;
    return layerClasses(layer).join(" ");
  }
  if (layer.kind === "element") {
    const a = layer.attrs.find((x) => x.name === name);
    if (!a) return null;
    if (a.value.kind === "literal") return String(a.value.value);
    if (a.value.kind === "prop") return `{${a.value.prop}}`;
    return a.value.entries.map(([k, v]) => `${k}: ${String(v)}`).join("; ");
  }
  const p = layer.props.find((x) => x.name === name);
  if (!p) return null;
  if (p.value.kind === "literal") return String(p.value.value);
  if (p.value.kind === "prop") return `{${p.value.prop}}`;
  return "";
}

function attrMatches(layer: Layer, test: AttrTest): boolean {
  let value = attrValue(layer, test.name);
  if (value === null) return false;
  if (!test.op) return true;
  let want = test.value ?? "";
  if (test.insensitive) {
    value = value.toLowerCase();
    want = want.toLowerCase();
  }
  switch (test.op) {
    case "=":
      return value === want;
    case "~=":
      return value.split(/\s+/).includes(want);
    case "^=":
      return want !== "" && value.startsWith(want);
    case "$=":
      return want !== "" && value.endsWith(want);
    case "*=":
      return want !== "" && value.includes(want);
    case "|=":
      return value === want || value.startsWith(`${want}-`);
  }
}

function matchCompound(layers: Layers, c: Compound, layer: Layer): boolean {
  if (c.type && c.type !== "*") {
    if (layer.kind === "instance" ? layer.of !== c.type : layer.tag !== c.type && layer.tag !== c.type.toLowerCase()) return false;
  }
  if (c.ids.some((id) => id !== layer.id)) return false;
  if (c.classes.length) {
    const own = new Set(layerClasses(layer));
    if (c.classes.some((cls) => !own.has(cls))) return false;
  }
  if (c.attrs.some((a) => !attrMatches(layer, a))) return false;
  if (c.not.some((list) => list.some((cx) => matchComplex(layers, cx, layer)))) return false;
  for (const items of c.has) {
    const found = items.some(({ anchor, complex }) => {
      const parent = layers.parent(layer);
      const pool = anchor === " " || anchor === ">" ? layers.descendants(layer) : parent ? layers.children(parent) : [];
      const left = (first: Layer) => related(layers, anchor, layer, first);
      return pool.some((candidate) => matchComplex(layers, complex, candidate, left));
    });
    if (!found) return false;
  }
  if (c.contains.length) {
    const text = layers.text(layer).toLowerCase();
    if (c.contains.some((t) => !text.includes(t.toLowerCase()))) return false;
  }
  return true;
}

/** Whether `anchor` stands to `layer` as the combinator says. */
function related(layers: Layers, combinator: Combinator, anchor: Layer, layer: Layer): boolean {
  switch (combinator) {
    case " ": {
      for (let p = layers.parent(layer); p; p = layers.parent(p)) if (p.id === anchor.id) return true;
      return false;
    }
    case ">":
      return layers.parent(layer)?.id === anchor.id;
    case "+":
      return layers.earlierSiblings(layer).at(-1)?.id === anchor.id;
    case "~":
      return layers.earlierSiblings(layer).some((s) => s.id === anchor.id);
  }
}

function matchComplex(layers: Layers, cx: Complex, layer: Layer, leftmost?: (layer: Layer) => boolean, i = cx.length - 1): boolean {
  if (!matchCompound(layers, cx[i].compound, layer)) return false;
  if (i === 0) return leftmost ? leftmost(layer) : true;
  const combinator = cx[i].combinator ?? " ";
  const candidates: Layer[] = [];
  if (combinator === " ") for (let p = layers.parent(layer); p; p = layers.parent(p)) candidates.push(p);
  else if (combinator === ">") {
    const p = layers.parent(layer);
    if (p) candidates.push(p);
  } else if (combinator === "+") {
    const s = layers.earlierSiblings(layer).at(-1);
    if (s) candidates.push(s);
  } else candidates.push(...layers.earlierSiblings(layer).reverse());
  return candidates.some((c) => matchComplex(layers, cx, c, leftmost, i - 1));
}

function layerPath(layers: Layers, layer: Layer): string {
  const steps: string[] = [];
  for (let at: Layer | null = layer; at && steps.length < 500; at = layers.parent(at)) {
    if (at.kind === "instance") steps.unshift(at.of);
    else {
      const name = at.attrs.find((a) => a.name === "data-name" && a.value.kind === "literal");
      steps.unshift(name && name.value.kind === "literal" ? String(name.value.value) : at.tag);
    }
  }
  return [layer.component, ...steps].join(" > ");
}

const PLAIN = /^[\p{L}\p{N} _'-]+$/u;
const cutSelector = (s: string) => (s.length > 30 ? `${s.slice(0, 30)}…` : s);

export function find(state: RunState, a: unknown, b: unknown = undefined): Array<{ id: string; kind: string; name: string; path: string }> {
  const [scope, selector] = b === undefined ? [undefined, a] : [a, b];
  if (typeof selector !== "string") throw new HelperError('Find takes a selector string: Find("h1"), or Find(page, "button.bg-accent")');
  if (!selector.trim()) throw new HelperError('Find needs a selector, such as "button" or ".bg-accent"');
  const doc = state.doc;
  const layers = new Layers(doc);
  const rootOf = (name: string) => {
    const id = doc.components.get(name)?.rootId;
    const node = id ? doc.nodes.get(id) : undefined;
    return isLayer(node) ? node : null;
  };
  let candidates: Layer[];
  let where = "";
  if (scope === undefined) {
    const roots = [...doc.components.keys()].map(rootOf).filter((r): r is Layer => r !== null);
    candidates = roots.flatMap((r) => [r, ...layers.descendants(r)]);
  } else {
    const r = resolveTarget(state, "Find", scope);
    if (r.kind === "node") {
      candidates = layers.descendants(r.node);
      where = describeNode(doc, r.node);
    } else {
      const names = r.kind === "page" ? [...new Set(r.page.items.map((i) => i.component))] : [r.kind === "screen" ? r.item.component : r.component.name];
      candidates = names.map(rootOf).filter((x): x is Layer => x !== null).flatMap((root) => [root, ...layers.descendants(root)]);
      where = r.kind === "page" ? `page “${r.page.name}”` : names[0];
    }
  }
  look(state, `matches for “${cutSelector(selector)}”${where ? ` in ${where}` : ""}`);
  const answer = (list: Layer[]) => list.map((l) => ({ id: l.id, kind: l.kind, name: describeNode(doc, l), path: layerPath(layers, l) }));
  const plain = PLAIN.test(selector);
  const byName = () => {
    const wanted = selector.trim();
    const nameOf = (l: Layer) => (l.kind === "element" ? l.attrs.find((x) => x.name === "data-name" && x.value.kind === "literal") : undefined);
    const named = (l: Layer) => {
      const attr = nameOf(l);
      return attr && attr.value.kind === "literal" ? String(attr.value.value) : null;
    };
    const exact = candidates.filter((l) => named(l) === wanted);
    return answer(exact.length ? exact : candidates.filter((l) => named(l)?.toLowerCase() === wanted.toLowerCase()));
  };
  let parsed: Complex[];
  try {
    parsed = parseSelector(selector);
  } catch (error) {
    if (!(error instanceof SelectorError)) throw error;
    if (plain) return byName();
    throw new HelperError(`Find: ${error.message} at column ${error.column} of the selector\n${codeFrame(selector, 1, error.column)}`);
  }
  const seen = new Set<string>();
  const found: Layer[] = [];
  for (const layer of candidates) {
    if (seen.has(layer.id)) continue;
    if (parsed.some((cx) => matchComplex(layers, cx, layer))) {
      seen.add(layer.id);
      found.push(layer);
    }
  }
  if (found.length === 0 && plain) return byName();
  return answer(found);
}
