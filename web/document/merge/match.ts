// Pairing the layers, components, pages, items and raw statements of two versions of
// a design: exact subtrees by hash first, then child lists by alignment and likeness.

import type { DesignDocument, Node, NodeId } from "../model";
import { deepEqual } from "../equal";
import { childIdsOf, documentNodes } from "../walk";
import { Hasher, multisetDice, similarity } from "./hash";

export interface Pairing {
  nodes: Map<NodeId, NodeId>;
  back: Map<NodeId, NodeId>;
  components: Map<string, string>;
  pages: Map<string, string>;
  items: Map<string, string>;
  raw: Map<string, string>;
  beforeHash: Hasher;
  afterHash: Hasher;
  /** An after component name → its paired before name; identity for unpaired names. */
  canon: (afterName: string) => string;
}

const SIMILAR_CHILDREN = 0.5;
const SIMILAR_COMPONENTS = 0.6;
const MAX_SCORED_CHILDREN = 400;
const MAX_TABLE_CELLS = 1_000_000;
const MAX_COMPONENT_PAIRS = 2500;
const COMPONENT_ROUNDS = 8;

/** Longest common subsequence of two hash lists, as index pairs in increasing order. */
export function lcsPairs(a: readonly number[], b: readonly number[]): [number, number][] {
  const out: [number, number][] = [];
  let start = 0;
  while (start < a.length && start < b.length && a[start] === b[start]) {
    out.push([start, start]);
    start++;
  }
  let endA = a.length;
  let endB = b.length;
  const tail: [number, number][] = [];
  while (endA > start && endB > start && a[endA - 1] === b[endB - 1]) {
    endA--;
    endB--;
    tail.push([endA, endB]);
  }
  middle(a, start, endA, b, start, endB, out);
  for (let i = tail.length - 1; i >= 0; i--) out.push(tail[i]);
  return out;
}

function middle(a: readonly number[], a0: number, a1: number, b: readonly number[], b0: number, b1: number, out: [number, number][]): void {
  const m = a1 - a0;
  const n = b1 - b0;
  if (m === 0 || n === 0) return;
  if (m * n <= MAX_TABLE_CELLS) {
    // Suffix lengths; the walk forward steps on the before side on ties.
    const w = n + 1;
    const table = new Uint16Array((m + 1) * w);
    for (let i = m - 1; i >= 0; i--) {
      for (let j = n - 1; j >= 0; j--) {
        table[i * w + j] = a[a0 + i] === b[b0 + j] ? table[(i + 1) * w + j + 1] + 1 : Math.max(table[(i + 1) * w + j], table[i * w + j + 1]);
      }
    }
    let i = 0;
    let j = 0;
    while (i < m && j < n) {
      if (a[a0 + i] === b[b0 + j]) {
        out.push([a0 + i, b0 + j]);
        i++;
        j++;
      } else if (table[(i + 1) * w + j] >= table[i * w + j + 1]) i++;
      else j++;
    }
    return;
  }
  const count = (list: readonly number[], from: number, to: number) => {
    const c = new Map<number, { n: number; at: number }>();
    for (let i = from; i < to; i++) {
      const e = c.get(list[i]);
      if (e) e.n++;
      else c.set(list[i], { n: 1, at: i });
    }
    return c;
  };
  const ca = count(a, a0, a1);
  const cb = count(b, b0, b1);
  const uniques: [number, number][] = [];
  for (let i = a0; i < a1; i++) {
    const ea = ca.get(a[i])!;
    const eb = cb.get(a[i]);
    if (ea.n === 1 && eb?.n === 1) uniques.push([i, eb.at]);
  }
  if (uniques.length === 0) {
    let from = b0;
    for (let i = a0; i < a1 && from < b1; i++) {
      for (let j = from; j < b1; j++) {
        if (b[j] === a[i]) {
          out.push([i, j]);
          from = j + 1;
          break;
        }
      }
    }
    return;
  }
  const anchors = increasingRun(uniques.map(([, j]) => j)).map((k) => uniques[k]);
  let pa = a0;
  let pb = b0;
  for (const [i, j] of anchors) {
    middle(a, pa, i, b, pb, j, out);
    out.push([i, j]);
    pa = i + 1;
    pb = j + 1;
  }
  middle(a, pa, a1, b, pb, b1, out);
}

/** Indexes of a longest strictly increasing run of the values. */
export function increasingRun(values: readonly number[]): number[] {
  const tails: number[] = [];
  const prev = new Array<number>(values.length).fill(-1);
  for (let k = 0; k < values.length; k++) {
    let lo = 0;
    let hi = tails.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (values[tails[mid]] < values[k]) lo = mid + 1;
      else hi = mid;
    }
    if (lo > 0) prev[k] = tails[lo - 1];
    tails[lo] = k;
  }
  const out: number[] = [];
  let k = tails.length > 0 ? tails[tails.length - 1] : -1;
  while (k >= 0) {
    out.push(k);
    k = prev[k];
  }
  return out.reverse();
}

function candidateKey(node: Node, canon: (n: string) => string): string {
  switch (node.kind) {
    case "element": {
      const name = node.attrs.find((a) => a.name === "data-name");
      const label = name && name.value.kind === "literal" ? String(name.value.value) : "";
      return `e:${node.tag}\u0000${label}`;
    }
    case "instance":
      return `i:${canon(node.of)}`;
    case "ref":
      return `r:${node.prop}`;
    case "if":
      return `f:${node.when.prop}`;
    default:
      return node.kind;
  }
}

class Matcher {
  readonly nodes = new Map<NodeId, NodeId>();
  readonly back = new Map<NodeId, NodeId>();
  readonly components = new Map<string, string>();
  private readonly afterToBefore = new Map<string, string>();
  beforeHash: Hasher;
  afterHash: Hasher;
  private unpairedBefore = new Map<number, number>();
  private unpairedAfter = new Map<number, number>();
  private readonly queue: [NodeId, NodeId][] = [];

  constructor(
    readonly before: DesignDocument,
    readonly after: DesignDocument,
  ) {
    this.beforeHash = new Hasher(before);
    this.afterHash = new Hasher(after, this.canon);
  }

  readonly canon = (name: string): string => this.afterToBefore.get(name) ?? name;

  private pairComponent(b: string, a: string): void {
    this.components.set(b, a);
    this.afterToBefore.set(a, b);
  }

  private rehash(): void {
    this.afterHash = new Hasher(this.after, this.canon);
  }

  matchComponents(): void {
    for (const name of this.before.components.keys()) if (this.after.components.has(name)) this.pairComponent(name, name);
    this.rehash();
    for (let round = 0; round < COMPONENT_ROUNDS; round++) {
      let paired = false;
      const takenAfter = new Set(this.components.values());
      for (const [name, comp] of this.before.components) {
        if (this.components.has(name) || comp.rootId === null) continue;
        const h = this.beforeHash.treeHash(comp.rootId);
        for (const [aname, acomp] of this.after.components) {
          if (takenAfter.has(aname) || acomp.rootId === null) continue;
          if (this.afterHash.treeHash(acomp.rootId) === h) {
            this.pairComponent(name, aname);
            takenAfter.add(aname);
            paired = true;
            break;
          }
        }
      }
      if (!paired) break;
      this.rehash();
    }
    const takenAfter = new Set(this.components.values());
    const restBefore = [...this.before.components.keys()].filter((n) => !this.components.has(n));
    const restAfter = [...this.after.components.keys()].filter((n) => !takenAfter.has(n));
    if (restBefore.length === 0 || restAfter.length === 0 || restBefore.length * restAfter.length > MAX_COMPONENT_PAIRS) return;
    const selfHashes = (doc: DesignDocument, h: Hasher) => {
      const by = new Map<string, number[]>();
      for (const node of doc.nodes.values()) {
        let list = by.get(node.component);
        if (!list) by.set(node.component, (list = []));
        list.push(h.selfHash(node.id));
      }
      return by;
    };
    const hb = selfHashes(this.before, this.beforeHash);
    const ha = selfHashes(this.after, this.afterHash);
    const scored: { b: string; a: string; score: number; order: number }[] = [];
    let order = 0;
    for (const b of restBefore) {
      for (const a of restAfter) {
        const score = multisetDice(hb.get(b) ?? [], ha.get(a) ?? []);
        if (score >= SIMILAR_COMPONENTS) scored.push({ b, a, score, order: order++ });
      }
    }
    scored.sort((x, y) => y.score - x.score || x.order - y.order);
    const usedB = new Set<string>();
    const usedA = new Set<string>();
    let any = false;
    for (const s of scored) {
      if (usedB.has(s.b) || usedA.has(s.a)) continue;
      usedB.add(s.b);
      usedA.add(s.a);
      this.pairComponent(s.b, s.a);
      any = true;
    }
    if (any) this.rehash();
  }

  countUnpaired(): void {
    this.unpairedBefore = new Map();
    this.unpairedAfter = new Map();
    for (const id of this.before.nodes.keys()) {
      const h = this.beforeHash.treeHash(id);
      this.unpairedBefore.set(h, (this.unpairedBefore.get(h) ?? 0) + 1);
    }
    for (const id of this.after.nodes.keys()) {
      const h = this.afterHash.treeHash(id);
      this.unpairedAfter.set(h, (this.unpairedAfter.get(h) ?? 0) + 1);
    }
  }

  private link(b: NodeId, a: NodeId): void {
    this.nodes.set(b, a);
    this.back.set(a, b);
    const hb = this.beforeHash.treeHash(b);
    const ha = this.afterHash.treeHash(a);
    this.unpairedBefore.set(hb, (this.unpairedBefore.get(hb) ?? 1) - 1);
    this.unpairedAfter.set(ha, (this.unpairedAfter.get(ha) ?? 1) - 1);
  }

  private node(side: "b" | "a", id: NodeId): Node | undefined {
    return (side === "b" ? this.before : this.after).nodes.get(id);
  }

  /** Pairs two nodes: whole subtrees when their hashes agree, else the two and a queued look at their insides. */
  pair(b: NodeId, a: NodeId): void {
    if (this.nodes.has(b) || this.back.has(a)) return;
    const nb = this.node("b", b);
    const na = this.node("a", a);
    if (!nb || !na || nb.kind !== na.kind) return;
    if (this.beforeHash.treeHash(b) === this.afterHash.treeHash(a)) this.pairExact(b, a);
    else {
      this.link(b, a);
      this.queue.push([b, a]);
    }
  }

  private pairExact(b0: NodeId, a0: NodeId): void {
    const stack: [NodeId, NodeId][] = [[b0, a0]];
    while (stack.length > 0) {
      const [b, a] = stack.pop()!;
      if (this.nodes.has(b) || this.back.has(a)) continue;
      const nb = this.node("b", b);
      const na = this.node("a", a);
      if (!nb || !na || nb.kind !== na.kind) continue;
      this.link(b, a);
      const cb = childIdsOf(nb);
      const ca = childIdsOf(na);
      for (let i = 0; i < Math.min(cb.length, ca.length); i++) stack.push([cb[i], ca[i]]);
      for (const [pb, pa] of this.propValuePairs(nb, na)) stack.push([pb, pa]);
    }
  }

  private propValuePairs(nb: Node, na: Node): [NodeId, NodeId][] {
    if (nb.kind !== "instance" || na.kind !== "instance") return [];
    const out: [NodeId, NodeId][] = [];
    for (const p of nb.props) {
      if (p.value.kind !== "node") continue;
      const q = na.props.find((x) => x.name === p.name);
      if (q && q.value.kind === "node") out.push([p.value.id, q.value.id]);
    }
    return out;
  }

  work(): void {
    for (let k = 0; k < this.queue.length; k++) {
      const [b, a] = this.queue[k];
      const nb = this.node("b", b)!;
      const na = this.node("a", a)!;
      for (const [pb, pa] of this.propValuePairs(nb, na)) this.pair(pb, pa);
      this.alignChildren(childIdsOf(nb), childIdsOf(na));
    }
    this.queue.length = 0;
  }

  private alignChildren(cb: readonly NodeId[], ca: readonly NodeId[]): void {
    if (cb.length === 0 || ca.length === 0) return;
    const hb = cb.map((id) => this.beforeHash.treeHash(id));
    const ha = ca.map((id) => this.afterHash.treeHash(id));
    for (const [i, j] of lcsPairs(hb, ha)) this.pair(cb[i], ca[j]);

    const waitingOn = (counts: Map<number, number>, h: number) => (counts.get(h) ?? 0) > 0;
    const candB = () => cb.map((id, i) => ({ id, i })).filter(({ id, i }) => !this.nodes.has(id) && !waitingOn(this.unpairedAfter, hb[i]));
    const candA = () => ca.map((id, j) => ({ id, j })).filter(({ id, j }) => !this.back.has(id) && !waitingOn(this.unpairedBefore, ha[j]));
    if (cb.length <= MAX_SCORED_CHILDREN && ca.length <= MAX_SCORED_CHILDREN) {
      const keysB = new Map<string, NodeId[]>();
      const keysA = new Map<string, NodeId[]>();
      for (const { id } of candB()) {
        const key = candidateKey(this.node("b", id)!, (n) => n);
        keysB.set(key, [...(keysB.get(key) ?? []), id]);
      }
      for (const { id } of candA()) {
        const key = candidateKey(this.node("a", id)!, this.canon);
        keysA.set(key, [...(keysA.get(key) ?? []), id]);
      }
      for (const [key, list] of keysB) {
        const other = keysA.get(key);
        if (list.length === 1 && other?.length === 1) this.pair(list[0], other[0]);
      }
      const restB = candB();
      const restA = candA();
      const scored: { b: NodeId; a: NodeId; score: number; distance: number; order: number }[] = [];
      let order = 0;
      for (const { id: b, i } of restB) {
        const nb = this.node("b", b)!;
        const fb = this.beforeHash.feature(b);
        for (const { id: a, j } of restA) {
          const na = this.node("a", a)!;
          if (na.kind !== nb.kind) continue;
          const score = similarity(nb, fb, this.afterHash.feature(a));
          if (score >= SIMILAR_CHILDREN) scored.push({ b, a, score, distance: Math.abs(i - j), order: order++ });
        }
      }
      scored.sort((x, y) => y.score - x.score || x.distance - y.distance || x.order - y.order);
      for (const s of scored) this.pair(s.b, s.a);
    }

    // Ordered fill between the pairs that keep their order in both lists.
    const posA = new Map(ca.map((id, j) => [id, j]));
    const found: [number, number][] = [];
    cb.forEach((id, i) => {
      const partner = this.nodes.get(id);
      const j = partner === undefined ? undefined : posA.get(partner);
      if (j !== undefined) found.push([i, j]);
    });
    const anchors = increasingRun(found.map(([, j]) => j)).map((k) => found[k]);
    const restB = candB();
    const restA = candA();
    // Both candidate lists are in list order, so each segment between anchors is a slice.
    let kb = 0;
    let ka = 0;
    let pb = 0;
    let pa = 0;
    const bounds = [...anchors, [cb.length, ca.length] as [number, number]];
    for (const [ai, aj] of bounds) {
      while (kb < restB.length && restB[kb].i < pb) kb++;
      while (ka < restA.length && restA[ka].j < pa) ka++;
      let eb = kb;
      while (eb < restB.length && restB[eb].i < ai) eb++;
      let ea = ka;
      while (ea < restA.length && restA[ea].j < aj) ea++;
      let from = ka;
      for (let x = kb; x < eb; x++) {
        const b = restB[x].id;
        const kind = this.node("b", b)!.kind;
        for (let k = from; k < ea; k++) {
          const a = restA[k].id;
          if (this.back.has(a) || this.node("a", a)!.kind !== kind) continue;
          this.pair(b, a);
          from = k + 1;
          break;
        }
      }
      pb = ai + 1;
      pa = aj + 1;
      kb = eb;
      ka = ea;
    }
  }

  pairTops(): void {
    for (const [bname, aname] of this.components) {
      const cb = this.before.components.get(bname)!;
      const ca = this.after.components.get(aname)!;
      if (cb.rootId !== null && ca.rootId !== null) this.pair(cb.rootId, ca.rootId);
      for (const p of cb.props) {
        if (typeof p.default !== "object") continue;
        const q = ca.props.find((x) => x.name === p.name);
        if (q && typeof q.default === "object") this.pair(p.default.instance, q.default.instance);
      }
    }
    this.work();
  }

  pairMoved(): void {
    const waiting = new Map<number, NodeId[]>();
    for (const n of documentNodes(this.after)) {
      if (this.back.has(n.id)) continue;
      const h = this.afterHash.treeHash(n.id);
      const list = waiting.get(h);
      if (list) list.push(n.id);
      else waiting.set(h, [n.id]);
    }
    for (const n of documentNodes(this.before)) {
      if (this.nodes.has(n.id)) continue;
      const list = waiting.get(this.beforeHash.treeHash(n.id));
      while (list && list.length > 0) {
        const a = list.shift()!;
        if (this.back.has(a)) continue;
        this.pairExact(n.id, a);
        break;
      }
    }
  }
}

function pairInOrder<T>(before: readonly T[], after: readonly T[], id: (x: T) => string, out: Map<string, string>, usedA: Set<string>, same: (b: T, a: T) => boolean): void {
  for (const b of before) {
    if (out.has(id(b))) continue;
    const a = after.find((x) => !usedA.has(id(x)) && same(b, x));
    if (a !== undefined) {
      out.set(id(b), id(a));
      usedA.add(id(a));
    }
  }
}

/** Pages paired by name, then in order; raw statements by their source, then in order (ids of `before` → ids of `after`). */
export function pairPlaces(before: DesignDocument, after: DesignDocument): { pages: Map<string, string>; raw: Map<string, string> } {
  const pages = new Map<string, string>();
  const usedPages = new Set<string>();
  pairInOrder(before.pages, after.pages, (p) => p.id, pages, usedPages, (b, a) => b.name === a.name);
  pairInOrder(before.pages, after.pages, (p) => p.id, pages, usedPages, () => true);
  const raw = new Map<string, string>();
  const usedRaw = new Set<string>();
  const rawB = before.order.filter((e) => e.kind === "raw");
  const rawA = after.order.filter((e) => e.kind === "raw");
  pairInOrder(rawB, rawA, (e) => e.id, raw, usedRaw, (b, a) => b.source === a.source);
  pairInOrder(rawB, rawA, (e) => e.id, raw, usedRaw, () => true);
  return { pages, raw };
}

/** Pairs everything of `before` with its counterpart in `after`. */
export function pairDocuments(before: DesignDocument, after: DesignDocument): Pairing {
  const m = new Matcher(before, after);
  m.matchComponents();
  m.countUnpaired();
  m.pairTops();
  m.pairMoved();

  const { pages, raw } = pairPlaces(before, after);

  const items = new Map<string, string>();
  const usedItems = new Set<string>();
  const sameComponent = (b: { component: string }, a: { component: string }) => m.canon(a.component) === b.component;
  for (const pb of before.pages) {
    const pa = after.pages.find((p) => p.id === pages.get(pb.id));
    if (pa) pairInOrder(pb.items, pa.items, (i) => i.id, items, usedItems, (b, a) => sameComponent(b, a) && deepEqual(b.props, a.props));
  }
  for (const pb of before.pages) {
    const pa = after.pages.find((p) => p.id === pages.get(pb.id));
    if (pa) pairInOrder(pb.items, pa.items, (i) => i.id, items, usedItems, sameComponent);
  }
  const allB = before.pages.flatMap((p) => p.items);
  const allA = after.pages.flatMap((p) => p.items);
  pairInOrder(allB, allA, (i) => i.id, items, usedItems, (b, a) => sameComponent(b, a) && deepEqual(b.props, a.props));
  for (const pb of before.pages) {
    const pa = after.pages.find((p) => p.id === pages.get(pb.id));
    if (pa) pairInOrder(pb.items, pa.items, (i) => i.id, items, usedItems, () => true);
  }

  return {
    nodes: m.nodes,
    back: m.back,
    components: m.components,
    pages,
    items,
    raw,
    beforeHash: m.beforeHash,
    afterHash: m.afterHash,
    canon: m.canon,
  };
}
