// Seeded generators of sound documents and of valid edit batches, for the property
// tests and the benchmark of the document core.

import type {
  Component,
  Condition,
  DesignDocument,
  Item,
  Node,
  NodeId,
  Operation,
  OrderEntry,
  Page,
} from "./model";
import { emptyDocument, hasChildren } from "./model";
import { BASE58_ALPHABET } from "./ids";
import { applyOps, OpError } from "./ops";
import { childIdsOf } from "./walk";

export type Random = () => number;

/** A small, fast, seeded random source (mulberry32). */
export function seededRandom(seed: number): Random {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const pick = <T>(rand: Random, list: readonly T[]): T => list[Math.floor(rand() * list.length)];
const chance = (rand: Random, p: number) => rand() < p;

function idMaker(rand: Random, taken: (id: string) => boolean) {
  const issued = new Set<string>();
  return () => {
    for (;;) {
      let id = "";
      for (let i = 0; i < 8; i++) id += BASE58_ALPHABET[Math.floor(rand() * 58)];
      if (!issued.has(id) && !taken(id)) {
        issued.add(id);
        return id;
      }
    }
  };
}

const TAGS = ["div", "span", "section", "button", "p", "img", "svg", "h1"];
const CLASSES = ["flex", "p-4", "text-sm", "bg-white", "rounded", "gap-2", "font-bold"];
const WORDS = ["Hello", "Plans", "Sign in", "Total", "", "Ready when you are"];

function condition(rand: Random): Condition {
  const c: Condition = chance(rand, 0.5)
    ? { prop: "show", op: pick(rand, ["truthy", "falsy"] as const) }
    : { prop: "tone", op: pick(rand, ["eq", "neq"] as const), value: pick(rand, ["a", "b"]) };
  if (chance(rand, 0.2)) c.and = [{ prop: "label", op: "truthy" }];
  return c;
}

export interface GenerateOptions {
  seed: number;
  /** About this many nodes over all components. */
  nodes: number;
  components?: number;
  pages?: number;
  /** Tree depth is bounded by this many levels below a root. */
  maxDepth?: number;
}

/** A sound document with the given shape, the same for the same options. */
export function generateDocument(options: GenerateOptions): DesignDocument {
  const rand = seededRandom(options.seed);
  const componentCount = Math.max(1, options.components ?? 1 + Math.floor(rand() * 3));
  const maxDepth = options.maxDepth ?? 12;
  const nodes = new Map<NodeId, Node>();
  const nextId = idMaker(rand, (id) => nodes.has(id));
  const names = Array.from({ length: componentCount }, (_, i) => `Comp${i}`);
  const components = new Map<string, Component>();
  const depth = new Map<NodeId, number>();

  const newNode = (component: string, parentId: NodeId | null, allowInstance: boolean): Node => {
    const id = nextId();
    const base = { id, parentId, component };
    const roll = rand();
    if (roll < 0.35) {
      return {
        ...base,
        kind: "element",
        tag: pick(rand, TAGS),
        className: {
          classes: CLASSES.filter(() => chance(rand, 0.3)),
          parts: chance(rand, 0.2) ? [{ kind: "toggle", prop: "show", on: "block", off: "hidden" }] : [],
        },
        attrs: chance(rand, 0.3) ? [{ name: "title", value: { kind: "literal", value: pick(rand, WORDS) } }] : [],
        childIds: [],
      };
    }
    if (roll < 0.6) return { ...base, kind: "text", value: pick(rand, WORDS) };
    if (roll < 0.68) return { ...base, kind: "fragment", childIds: [] };
    if (roll < 0.76) return { ...base, kind: "if", when: condition(rand), childIds: [] };
    if (roll < 0.84) return { ...base, kind: "ref", prop: "label" };
    if (roll < 0.88) return { ...base, kind: "comment", text: "note" };
    if (allowInstance) {
      return {
        ...base,
        kind: "instance",
        of: pick(rand, names),
        props: [{ name: "label", value: { kind: "literal", value: pick(rand, WORDS) } }],
        childIds: [],
      };
    }
    return { ...base, kind: "text", value: "plain" };
  };

  const perComponent = Math.max(1, Math.floor(options.nodes / componentCount));
  for (const name of names) {
    const root: Node = {
      id: nextId(),
      parentId: null,
      component: name,
      kind: "element",
      tag: "div",
      className: { classes: ["flex"], parts: [] },
      attrs: [],
      childIds: [],
    };
    nodes.set(root.id, root);
    depth.set(root.id, 0);
    const parents: NodeId[] = [root.id];
    const props: Component["props"] = [
      { name: "label", type: { kind: "string" }, optional: true, default: "Label" },
      { name: "show", type: { kind: "boolean" }, optional: true, default: true },
      { name: "tone", type: { kind: "variant", options: ["a", "b"] }, optional: true, default: "a" },
    ];
    if (chance(rand, 0.4)) {
      const def = newNode(name, null, false);
      nodes.set(def.id, def);
      props.push({ name: "icon", type: { kind: "node" }, optional: true, default: { instance: def.id } });
    }
    for (let i = 1; i < perComponent; i++) {
      const parentId = pick(rand, parents);
      const parent = nodes.get(parentId)! as Node & { childIds: NodeId[] };
      const node = newNode(name, parentId, true);
      parent.childIds.push(node.id);
      nodes.set(node.id, node);
      const d = depth.get(parentId)! + 1;
      depth.set(node.id, d);
      if (hasChildren(node) && d < maxDepth) parents.push(node.id);
      if (node.kind === "instance" && chance(rand, 0.3)) {
        const value: Node = { id: nextId(), parentId: node.id, component: name, kind: "text", value: "slot" };
        nodes.set(value.id, value);
        node.props.push({ name: "icon", value: { kind: "node", id: value.id } });
      }
    }
    components.set(name, { name, props, variantMaps: [{ name: `${name.toLowerCase()}Tone`, prop: "tone", classes: { a: "x", b: "y" } }], rootId: root.id });
  }

  const order: OrderEntry[] = [{ kind: "raw", id: nextId(), source: "import { cn } from './cn';" }];
  for (const name of names) order.push({ kind: "component", name });

  const pages: Page[] = [];
  const pageCount = options.pages ?? 1 + Math.floor(rand() * 2);
  for (let p = 0; p < pageCount; p++) {
    const items: Item[] = [];
    const count = Math.floor(rand() * 4);
    for (let i = 0; i < count; i++) {
      items.push({ id: nextId(), component: pick(rand, names), props: { label: pick(rand, WORDS) }, x: i * 480, y: 0, width: 400 });
    }
    pages.push({ id: nextId(), name: p === 0 ? "Page 1" : `Page ${p + 1}`, kind: "canvas", items });
  }

  return { ...emptyDocument(), components, order, pages, nodes };
}

/** A batch of valid operations on `doc`, each one checked against the result of the ones before it. */
export function randomBatch(doc: DesignDocument, rand: Random, count: number): Operation[] {
  const ops: Operation[] = [];
  let cur = doc;
  const nextId = idMaker(rand, (id) => cur.nodes.has(id) || cur.pages.some((p) => p.id === id || p.items.some((it) => it.id === id)));
  let tries = 0;
  while (ops.length < count && tries++ < count * 20) {
    const op = randomOp(cur, rand, nextId);
    if (!op) continue;
    try {
      const step = [op, ...followUps(cur, op)];
      cur = applyOps(cur, step).doc;
      ops.push(...step);
    } catch (e) {
      if (!(e instanceof OpError)) throw e;
    }
  }
  return ops;
}

function randomOp(doc: DesignDocument, rand: Random, nextId: () => string): Operation | undefined {
  const all = [...doc.nodes.values()];
  const names = [...doc.components.keys()];
  if (names.length === 0) return undefined;
  const node = all.length > 0 ? pick(rand, all) : undefined;
  const parents = all.filter(hasChildren);
  const roll = rand();
  if (roll < 0.3 && node) {
    switch (node.kind) {
      case "text":
        return { op: "patch", id: node.id, set: { value: pick(rand, WORDS) + "!" } };
      case "element":
        return chance(rand, 0.5)
          ? { op: "patch", id: node.id, set: { className: { classes: CLASSES.filter(() => chance(rand, 0.4)), parts: [] } } }
          : { op: "patch", id: node.id, set: { tag: pick(rand, TAGS), attrs: [{ name: "id", value: { kind: "literal", value: nextId() } }] } };
      case "if":
        return { op: "patch", id: node.id, set: { when: condition(rand) } };
      case "instance":
        return { op: "patch", id: node.id, set: { props: [...node.props.filter((p) => p.name !== "label"), { name: "label", value: { kind: "literal", value: "Changed" } }] } };
      default:
        return undefined;
    }
  }
  if (roll < 0.5 && parents.length > 0) {
    const parent = pick(rand, parents);
    const a: Node = { id: nextId(), parentId: null, component: parent.component, kind: "element", tag: "span", className: { classes: [], parts: [] }, attrs: [], childIds: [] };
    const b: Node = { id: nextId(), parentId: a.id, component: parent.component, kind: "text", value: "new" };
    (a as { childIds: NodeId[] }).childIds.push(b.id);
    return { op: "insert", component: parent.component, parentId: parent.id, index: Math.floor(rand() * (parent.childIds.length + 1)), nodes: [a, b] };
  }
  if (roll < 0.62 && node) return { op: "remove", id: node.id };
  if (roll < 0.78 && node && parents.length > 0) {
    const target = pick(rand, parents);
    return { op: "move", id: node.id, parentId: target.id, index: Math.floor(rand() * (childIdsOf(target).length + 1)) };
  }
  if (roll < 0.82) {
    const name = `New${nextId().replace(/[^A-Za-z]/g, "")}`;
    return { op: "component", name, set: { name, props: [], variantMaps: [], rootId: null } };
  }
  if (roll < 0.85) return { op: "component", name: pick(rand, names), set: null };
  if (roll < 0.88) return { op: "rename", from: pick(rand, names), to: `Renamed${Math.floor(rand() * 1000)}` };
  if (roll < 0.93 && doc.pages.length > 0) {
    const page = pick(rand, doc.pages);
    if (chance(rand, 0.5) && page.items.length > 0) return { op: "item", pageId: page.id, index: Math.floor(rand() * page.items.length), set: null };
    return { op: "item", pageId: page.id, index: Math.floor(rand() * (page.items.length + 1)), set: { id: nextId(), component: pick(rand, names), props: {}, x: Math.floor(rand() * 900), y: 40 } };
  }
  if (roll < 0.95) {
    return chance(rand, 0.5) || doc.pages.length === 0
      ? { op: "page", index: Math.floor(rand() * (doc.pages.length + 1)), set: { id: nextId(), name: "Extra", kind: "canvas", items: [] } }
      : { op: "page", index: Math.floor(rand() * doc.pages.length), set: null };
  }
  if (roll < 0.97) {
    const order = doc.order.slice();
    if (order.length > 1) order.push(order.shift()!);
    return { op: "order", set: order };
  }
  if (roll < 0.985) return { op: "theme", set: { ...doc.theme, tokens: [...doc.theme.tokens, { name: `--t-${nextId()}`, value: "red" }] } };
  return { op: "head", set: { ...doc.head, title: `Title ${nextId()}` } };
}

// A removal of a prop default or of a prop value leaves a reference behind that a
// real edit clears in the same batch; these are those clearing operations.
function followUps(doc: DesignDocument, op: Operation): Operation[] {
  if (op.op !== "remove") return [];
  const node = doc.nodes.get(op.id);
  if (!node) return [];
  const out: Operation[] = [];
  const comp = doc.components.get(node.component);
  if (comp && comp.props.some((p) => typeof p.default === "object" && p.default.instance === op.id)) {
    out.push({
      op: "component",
      name: comp.name,
      set: { ...comp, props: comp.props.map((p) => (typeof p.default === "object" && p.default.instance === op.id ? { ...p, default: undefined } : p)) },
    });
  }
  for (const holder of doc.nodes.values()) {
    if (holder.kind !== "instance") continue;
    if (!holder.props.some((p) => p.value.kind === "node" && p.value.id === op.id)) continue;
    out.push({ op: "patch", id: holder.id, set: { props: holder.props.filter((p) => !(p.value.kind === "node" && p.value.id === op.id)) } });
  }
  return out;
}
