// Content hashes and similarity features of layers, used to pair the layers of two
// versions of a design that describe them under different ids.

import type { AttrValue, DesignDocument, InstancePropValue, Node, NodeId } from "../model";
import { conditionText } from "../conditions";
import { childIdsOf } from "../walk";

const SEP = "\u0001";

/** The 53-bit cyrb53 hash of a string. */
export function cyrb53(text: string, seed = 0): number {
  let h1 = 0xdeadbeef ^ seed;
  let h2 = 0x41c6ce57 ^ seed;
  for (let i = 0; i < text.length; i++) {
    const ch = text.charCodeAt(i);
    h1 = Math.imul(h1 ^ ch, 2654435761);
    h2 = Math.imul(h2 ^ ch, 1597334677);
  }
  h1 = Math.imul(h1 ^ (h1 >>> 16), 2246822507);
  h1 ^= Math.imul(h2 ^ (h2 >>> 13), 3266489909);
  h2 = Math.imul(h2 ^ (h2 >>> 16), 2246822507);
  h2 ^= Math.imul(h1 ^ (h1 >>> 13), 3266489909);
  return 4294967296 * (2097151 & h2) + (h1 >>> 0);
}

export const whenText = (node: Node): string => (node.kind === "if" ? conditionText(node.when, (v) => JSON.stringify(v)) : "");

function literalText(v: string | number | boolean): string {
  return `${typeof v}:${String(v)}`;
}

export function attrValueText(v: AttrValue): string {
  switch (v.kind) {
    case "literal":
      return literalText(v.value);
    case "prop":
      return `prop:${v.prop}`;
    case "style":
      return `style:${v.entries.map(([k, x]) => `${k}=${String(x)}`).join(";")}`;
  }
}

export function classPartTexts(node: Node): string[] {
  if (node.kind !== "element") return [];
  return node.className.parts.map((p) =>
    p.kind === "prop" ? `p:${p.prop}` : p.kind === "toggle" ? `t:${p.prop}:${p.on}:${p.off}` : `v:${p.map}:${p.prop}`,
  );
}

/** Self and tree hashes of one document, with instance component names translated by `canon`. */
export class Hasher {
  private readonly self = new Map<NodeId, number>();
  private readonly tree = new Map<NodeId, number>();
  private readonly busy = new Set<NodeId>();
  private readonly features = new Map<NodeId, Features>();

  constructor(
    readonly doc: DesignDocument,
    readonly canon: (name: string) => string = (n) => n,
  ) {}

  private valueText(v: InstancePropValue): string {
    if (v.kind === "node") return `node:${this.treeHash(v.id)}`;
    if (v.kind === "literal") return literalText(v.value);
    return `prop:${v.prop}`;
  }

  selfHash(id: NodeId): number {
    const known = this.self.get(id);
    if (known !== undefined) return known;
    const node = this.doc.nodes.get(id);
    if (!node || this.busy.has(id)) return 0;
    this.busy.add(id);
    let fields: string[];
    switch (node.kind) {
      case "element":
        fields = [
          "e",
          node.tag,
          [...node.className.classes].sort().join(" "),
          classPartTexts(node).join(" "),
          ...node.attrs.map((a) => `${a.name}=${attrValueText(a.value)}`).sort(),
        ];
        break;
      case "instance":
        fields = ["i", this.canon(node.of), ...node.props.map((p) => `${p.name}=${this.valueText(p.value)}`).sort()];
        break;
      case "text":
        fields = ["t", node.value];
        break;
      case "ref":
        fields = ["r", node.prop];
        break;
      case "if":
        fields = ["f", whenText(node)];
        break;
      case "fragment":
        fields = ["g"];
        break;
      case "comment":
        fields = ["c", node.text];
        break;
    }
    this.busy.delete(id);
    const h = cyrb53(fields.join(SEP));
    this.self.set(id, h);
    return h;
  }

  treeHash(id: NodeId): number {
    const known = this.tree.get(id);
    if (known !== undefined) return known;
    const node = this.doc.nodes.get(id);
    if (!node || this.busy.has(id)) return 0;
    let text = String(this.selfHash(id));
    this.busy.add(id);
    for (const c of childIdsOf(node)) text += `,${this.treeHash(c)}`;
    this.busy.delete(id);
    const h = cyrb53(text);
    this.tree.set(id, h);
    return h;
  }

  feature(id: NodeId): Features {
    const known = this.features.get(id);
    if (known) return known;
    const node = this.doc.nodes.get(id)!;
    const tokens = new Set<string>();
    if (node.kind === "element") {
      for (const c of node.className.classes) tokens.add(c);
      for (const p of classPartTexts(node)) tokens.add(p);
    } else if (node.kind === "instance") {
      tokens.add(`of:${this.canon(node.of)}`);
      for (const p of node.props) {
        tokens.add(p.value.kind === "node" ? `${p.name}=node` : `${p.name}=${p.value.kind === "literal" ? String(p.value.value) : p.value.prop}`);
      }
    } else if (node.kind === "if") tokens.add(`when:${whenText(node)}`);
    let text = "";
    if (node.kind === "text") text = node.value;
    else if (node.kind === "comment") text = node.text;
    else {
      const parts: string[] = [];
      let length = 0;
      const walk = (n: Node): void => {
        for (const c of childIdsOf(n)) {
          if (length >= 200) return;
          const child = this.doc.nodes.get(c);
          if (!child || child.kind === "comment") continue;
          if (child.kind === "text") {
            parts.push(child.value);
            length += child.value.length + 1;
          } else walk(child);
        }
      };
      walk(node);
      text = parts.join(" ");
    }
    const f: Features = {
      tokens,
      text: text.slice(0, 200).toLowerCase(),
      children: childIdsOf(node).map((c) => this.treeHash(c)),
    };
    this.features.set(id, f);
    return f;
  }
}

export interface Features {
  tokens: Set<string>;
  text: string;
  children: number[];
}

/** 2 × common ÷ total over two multisets. */
export function multisetDice<T>(a: readonly T[], b: readonly T[]): number {
  if (a.length + b.length === 0) return 0;
  const counts = new Map<T, number>();
  for (const x of a) counts.set(x, (counts.get(x) ?? 0) + 1);
  let common = 0;
  for (const x of b) {
    const c = counts.get(x) ?? 0;
    if (c > 0) {
      common++;
      counts.set(x, c - 1);
    }
  }
  return (2 * common) / (a.length + b.length);
}

export function bigramDice(a: string, b: string): number {
  if (a === b) return 1;
  if (a.length < 2 || b.length < 2) return 0;
  const pairs = (s: string) => {
    const out: string[] = [];
    for (let i = 0; i < s.length - 1; i++) out.push(s.slice(i, i + 2));
    return out;
  };
  const pa = pairs(a);
  const pb = pairs(b);
  return (multisetDice(pa, pb) * (pa.length + pb.length)) / (a.length - 1 + b.length - 1);
}

function jaccard(a: Set<string>, b: Set<string>): number {
  let common = 0;
  for (const x of a) if (b.has(x)) common++;
  const union = a.size + b.size - common;
  return union === 0 ? 0 : common / union;
}

/** How alike two nodes of the same kind are, from 0 to 1. */
export function similarity(a: Node, fa: Features, fb: Features): number {
  if (a.kind === "text" || a.kind === "comment") return bigramDice(fa.text, fb.text);
  if (a.kind === "ref") return 0;
  let sum = 0;
  let weight = 0;
  if (fa.tokens.size > 0 || fb.tokens.size > 0) {
    sum += 0.5 * jaccard(fa.tokens, fb.tokens);
    weight += 0.5;
  }
  if (fa.text.length > 0 || fb.text.length > 0) {
    sum += 0.3 * bigramDice(fa.text, fb.text);
    weight += 0.3;
  }
  if (fa.children.length > 0 || fb.children.length > 0) {
    sum += 0.2 * multisetDice(fa.children, fb.children);
    weight += 0.2;
  }
  return weight === 0 ? 0 : sum / weight;
}
