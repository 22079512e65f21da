// The state of one execute call and what every helper shares: applying operations to the call's
// private copy, resolving targets and describing layers.

import type { Component, DesignDocument, Item, Node, NodeId, Operation, Page } from "../../document/model";
import { hasChildren } from "../../document/model";
import { applyOps } from "../../document/ops";
import { Ref } from "./boundary";
import { closeNames, didYouMean } from "./check";
import { HelperError } from "./errors";

export interface HistoryCheckpoint {
  name: string;
  /** Undoes the changes after the checkpoint. */
  after: Operation[];
  /** Undoes the changes up to it. */
  upTo: Operation[];
}

export interface HistoryEntry {
  label: string;
  inverse: Operation[];
  checkpoints: HistoryCheckpoint[];
}

export interface RedoEntry {
  label: string;
  ops: Operation[];
}

export interface Snapshot {
  counts: { ops: number; entries: number; created: number; deferred: number; checkpoints: number; undoneEntries: number; inverses: number };
  doc: DesignDocument;
  undone: HistoryEntry[];
  redone: RedoEntry[];
  replayed: number;
  revised: RunState["revised"];
  touched: Set<NodeId>;
}

export interface ActivityEntry {
  line: string;
  scope: string;
}

export interface RunState {
  start: DesignDocument;
  doc: DesignDocument;
  pageId: string;
  globals: Record<string, unknown>;
  ops: Operation[];
  inverses: Array<{ at: number; inverse: Operation[] }>;
  prints: string[];
  warnings: string[];
  notes: string[];
  entries: ActivityEntry[];
  looked: string[];
  created: Array<{ name: string; id: string }>;
  images: unknown[];
  exports: unknown[];
  touched: Set<NodeId>;
  deferred: Array<{ helper: string; task: () => Promise<void> | void }>;
  pending: Map<string, Set<Promise<unknown>>>;
  failures: string[];
  checkpoints: Array<{ name: string; at: number }>;
  checkpoint: Snapshot | null;
  largeChangeAllowed: boolean;
  dryRun: boolean;
  history: HistoryEntry[];
  undone: HistoryEntry[];
  redo: RedoEntry[];
  redone: RedoEntry[];
  undoneEntries: RedoEntry[];
  /** How many operations of this call `Redo` replayed. */
  replayed: number;
  /** An earlier history entry that `RevertTo` rewrote: its index and its new form. */
  revised: { index: number; entry: HistoryEntry } | null;
  saved: string[];
  download: typeof fetch;
  /** What Select asked to select after the call. */
  selection: { ids: string[]; zoom: boolean } | null;
}

export function createRunState(doc: DesignDocument, pageId: string, globals: Record<string, unknown>, download: typeof fetch): RunState {
  return {
    start: doc, doc, pageId, globals, ops: [], inverses: [], prints: [], warnings: [], notes: [], entries: [], looked: [],
    created: [], images: [], exports: [], touched: new Set(), deferred: [], pending: new Map(), failures: [], checkpoints: [],
    checkpoint: null, largeChangeAllowed: false, dryRun: false, history: [], undone: [], redo: [], redone: [], undoneEntries: [],
    replayed: 0, revised: null, saved: [], download, selection: null,
  };
}

const addOnce = (list: string[], text: string) => {
  if (!list.includes(text)) list.push(text);
};
export const warn = (state: RunState, text: string) => addOnce(state.warnings, text);
export const note = (state: RunState, text: string) => addOnce(state.notes, text);
export function look(state: RunState, what: string): void {
  if (state.looked.length < 50 && !state.looked.includes(what)) state.looked.push(what);
}
export function record(state: RunState, line: string, scope: string): void {
  state.entries.push({ line, scope });
}

/** Applies a batch to the call's copy; gives the batch that undoes it. */
export function apply(state: RunState, ops: Operation[]): Operation[] {
  if (ops.length === 0) return [];
  const { doc, inverse } = applyOps(state.doc, ops);
  state.inverses.push({ at: state.ops.length, inverse });
  state.ops.push(...ops);
  state.doc = doc;
  for (const op of ops) {
    if (op.op === "insert") for (const n of op.nodes) state.touched.add(n.id);
    else if (op.op === "patch" || op.op === "move") state.touched.add(op.id);
  }
  return inverse;
}

/** The batch that undoes the operations from `at` on (or, with `before`, those before it). */
export function inverseOf(state: RunState, at: number, before = false): Operation[] {
  return state.inverses
    .filter((b) => (before ? b.at < at : b.at >= at))
    .reverse()
    .flatMap((b) => b.inverse);
}

// ---------------------------------------------------------------------------
// Targets

export type Resolved =
  | { kind: "node"; node: Node }
  | { kind: "screen"; item: Item; page: Page }
  | { kind: "page"; page: Page }
  | { kind: "component"; component: Component };

function describeValue(value: unknown): string {
  if (value === undefined) return "undefined";
  if (value === null) return "null";
  if (Array.isArray(value)) return "an array";
  if (value && typeof (value as PromiseLike<unknown>).then === "function") return "a Promise: add await before the call that made it";
  if (typeof value === "object") return "an object without an id";
  return `a ${typeof value}`;
}

export function findItem(doc: DesignDocument, id: string): { item: Item; page: Page } | null {
  for (const page of doc.pages) for (const item of page.items) if (item.id === id) return { item, page };
  return null;
}

const nameOf = (node: Node): string | null => {
  if (node.kind !== "element") return null;
  const attr = node.attrs.find((a) => a.name === "data-name");
  return attr && attr.value.kind === "literal" ? String(attr.value.value) : null;
};

export function targetId(helper: string, target: unknown): string {
  if (typeof target === "string") return target;
  if (target instanceof Ref || (target && typeof target === "object" && typeof (target as { id?: unknown }).id === "string")) return (target as { id: string }).id;
  throw new HelperError(`${helper} takes an id or a layer name (a string from Tree, Find or Get), or the value a helper returned, not ${describeValue(target)}`);
}

export function resolveTarget(state: RunState, helper: string, target: unknown): Resolved {
  const doc = state.doc;
  const x = targetId(helper, target);
  const node = doc.nodes.get(x);
  if (node) return { kind: "node", node };
  const item = findItem(doc, x);
  if (item) return { kind: "screen", ...item };
  const page = doc.pages.find((p) => p.id === x);
  if (page) return { kind: "page", page };
  const component = doc.components.get(x);
  if (component) return { kind: "component", component };
  const byName = (exact: boolean): Resolved[] => {
    const same = (name: string | null | undefined) => name != null && (exact ? name === x : name.toLowerCase() === x.toLowerCase());
    const found: Resolved[] = [];
    for (const c of doc.components.values()) if (same(c.name)) found.push({ kind: "component", component: c });
    for (const p of doc.pages) if (same(p.name)) found.push({ kind: "page", page: p });
    for (const n of doc.nodes.values()) if (same(nameOf(n))) found.push({ kind: "node", node: n });
    return found;
  };
  for (const exact of [true, false]) {
    const found = byName(exact);
    if (found.length === 0) continue;
    const component = found.find((f) => f.kind === "component");
    if (component) return component;
    if (found.length === 1) return found[0];
    const labels = found.map((f) => labelOf(doc, f));
    const more = labels.length > 6 ? `; and ${labels.length - 6} more` : "";
    throw new HelperError(`More than one thing is called "${x}": ${labels.slice(0, 6).join("; ")}${more}. Pass the id of the one you mean.`);
  }
  const names = [...doc.components.keys(), ...doc.pages.map((p) => p.name), ...[...doc.nodes.values()].map(nameOf).filter((n): n is string => n !== null)];
  const close = closeNames(x, names);
  throw new HelperError(
    `Nothing has the id or name "${x}".` +
      (close.length ? didYouMean(close) : " Ids come from Tree(), Find(), Get() and the values that helpers such as Insert and AddScreen return; a deleted or replaced node loses its id. A layer name is its data-name."),
  );
}

function labelOf(doc: DesignDocument, r: Resolved): string {
  switch (r.kind) {
    case "node":
      return `${describeNode(doc, r.node)} [${r.node.id}] in ${r.node.component}`;
    case "screen":
      return `screen ${r.item.component} [${r.item.id}]`;
    case "page":
      return `page "${r.page.name}" [${r.page.id}]`;
    case "component":
      return `component ${r.component.name}`;
  }
}

/** A component given where a screen is meant stands for its first screen. */
export function asScreen(state: RunState, r: Resolved): Resolved {
  if (r.kind !== "component") return r;
  for (const page of state.doc.pages) for (const item of page.items) if (item.component === r.component.name) return { kind: "screen", item, page };
  return r;
}

/** The layer a helper works on: a screen or component stands for its root layer. */
export function resolveLayer(state: RunState, helper: string, target: unknown): Node {
  const r = resolveTarget(state, helper, target);
  if (r.kind === "node") return r.node;
  if (r.kind === "page") {
    throw new HelperError(`${helper} works on layers, and "${r.page.name}" is a page. A page holds screens: add one with AddScreen("Name", tsx, {page: "${r.page.id}"}), or pass a screen or layer id.`);
  }
  const component = r.kind === "screen" ? state.doc.components.get(r.item.component) : r.component;
  if (!component) throw new HelperError(`${helper}: the screen's component ${r.kind === "screen" ? r.item.component : ""} is missing`);
  if (component.locked) throw new HelperError(`${component.name} uses code outside the TSX subset, so it is read-only: ${component.locked.diagnostics.map((d) => d.message).join(" ")}`);
  if (!component.rootId) throw new HelperError(`${component.name} has no root element yet`);
  return state.doc.nodes.get(component.rootId)!;
}

// ---------------------------------------------------------------------------
// Descriptions

const cut = (text: string) => (text.length > 40 ? `${text.slice(0, 39)}…` : text);

function textInside(doc: DesignDocument, node: Node): string {
  if (node.kind === "text") return node.value;
  if (!hasChildren(node)) return "";
  return node.childIds.map((id) => doc.nodes.get(id)).filter((n): n is Node => !!n).map((n) => textInside(doc, n)).join("").trim();
}

export function describeNode(doc: DesignDocument, node: Node): string {
  switch (node.kind) {
    case "element": {
      const name = nameOf(node);
      if (name) return `“${cut(name)}”`;
      const text = textInside(doc, node);
      return text ? `${node.tag} “${cut(text)}”` : node.tag;
    }
    case "instance": {
      const label = node.props.find((p) => (p.name === "label" || p.name === "title") && p.value.kind === "literal");
      return label && label.value.kind === "literal" ? `${node.of} “${cut(String(label.value.value))}”` : node.of;
    }
    case "text":
      return `“${cut(node.value)}”`;
    case "ref":
      return `{${node.prop}}`;
    default:
      return node.kind;
  }
}

/** A target's label in messages: a layer's description, "screen {Component}", "page “{name}”", or the id itself. */
export function targetLabel(doc: DesignDocument, id: string): string {
  const node = doc.nodes.get(id);
  if (node) return describeNode(doc, node);
  const item = findItem(doc, id);
  if (item) return `screen ${item.item.component}`;
  const page = doc.pages.find((p) => p.id === id);
  if (page) return `page “${page.name}”`;
  return id;
}

/** Counts of a layer's children by kind: "a heading", "3 buttons". */
export function contentsOf(doc: DesignDocument, node: Node): string {
  if (!hasChildren(node)) return "";
  const counts = new Map<string, number>();
  for (const id of node.childIds) {
    const child = doc.nodes.get(id);
    if (!child) continue;
    const kind = child.kind === "element" ? child.tag : child.kind === "instance" ? child.of : child.kind === "text" ? "text" : child.kind;
    counts.set(kind, (counts.get(kind) ?? 0) + 1);
  }
  const sorted = [...counts].sort((a, b) => b[1] - a[1]);
  const word = (kind: string) => (/^h[1-6]$/.test(kind) ? "heading" : kind === "p" ? "paragraph" : kind === "img" ? "image" : kind === "a" ? "link" : kind);
  const parts = sorted.slice(0, 3).map(([kind, n]) => (n === 1 ? `${/^[aeiou]/i.test(word(kind)) ? "an" : "a"} ${word(kind)}` : `${n} ${word(kind)}${word(kind) === "text" ? "s" : "s"}`));
  if (sorted.length > 3) parts.push(`and ${sorted.length - 3} more`);
  return parts.join(", ");
}
