// What every part of the source reader shares: the reader's state, the context of a component being read, and small helpers over the syntax tree.

import type * as t from "@babel/types";
import type { IdSource } from "../ids";
import { createBatchIdSource } from "./ids";
import type { Component, Diagnostic, Node, NodeId, OrderEntry, Page, Prop, VariantMap } from "../model";
import type { BabelComment } from "./comments";
import { Reporter, type SourceFrame, type Span } from "./diagnostics";

export interface ReadOptions {
  frame?: SourceFrame;
  ids?: IdSource;
  autofix?: boolean;
  /** Components defined outside the text (in the design it is read into) that its JSX may name. */
  outside?: (name: string) => boolean;
}

export interface ReadResult {
  components: Map<string, Component>;
  order: OrderEntry[];
  pages: Page[];
  nodes: Map<NodeId, Node>;
  diagnostics: Diagnostic[];
}

export const PARSER_OPTIONS = { sourceType: "module", plugins: ["jsx", "typescript"], errorRecovery: true } as const;
export const BLOCKED_TAGS = new Set(["script", "iframe", "object", "embed", "base", "meta", "link", "style"]);
export const LAYER_ID_ATTRS = new Set(["data-pvid", "data-pv", "data-pv-i", "data-pv-item"]);
export const CLASS_CALLS = new Set(["cn", "clsx", "cx", "twMerge", "classNames"]);
export const URL_ATTRS = new Set(["href", "src", "srcset", "xlinkhref", "xlink:href", "action", "formaction", "poster", "cite", "background", "ping"]);
export const ITERATING = new Set(["map", "flatMap", "forEach", "filter", "reduce"]);

export const lowerFirst = (s: string) => s.charAt(0).toLowerCase() + s.slice(1);
export const upperFirst = (s: string) => s.charAt(0).toUpperCase() + s.slice(1);
export const isCapital = (s: string) => /^[A-Z]/.test(s);
export const spanOf = (n: { loc?: t.SourceLocation | null } | null | undefined): Span | null =>
  n?.loc ? { start: n.loc.start, end: n.loc.end } : null;

export function unwrapTS(e: t.Node): t.Node {
  let n = e;
  while (n.type === "TSAsExpression" || n.type === "TSSatisfiesExpression" || n.type === "TSNonNullExpression" || n.type === "TSTypeAssertion" || n.type === "ParenthesizedExpression") {
    n = (n as t.TSAsExpression).expression;
  }
  return n;
}

export function stringOf(e: t.Node | null | undefined): string | undefined {
  if (!e) return undefined;
  if (e.type === "StringLiteral") return e.value;
  if (e.type === "TemplateLiteral" && e.expressions.length === 0) return e.quasis[0].value.cooked ?? e.quasis[0].value.raw;
  return undefined;
}

export function keyName(k: t.Node, computed = false): string | undefined {
  if (k.type === "Identifier" && !computed) return k.name;
  if (k.type === "StringLiteral") return k.value;
  if (k.type === "NumericLiteral") return String(k.value);
  return undefined;
}

/** A literal value (string, number, boolean, null, undefined, or objects and arrays of them), or `NO`. */
export const NO = Symbol("not a literal");
export function literalValue(e: t.Node): unknown {
  const n = unwrapTS(e);
  switch (n.type) {
    case "StringLiteral": case "NumericLiteral": case "BooleanLiteral": return n.value;
    case "NullLiteral": return null;
    case "Identifier": return n.name === "undefined" ? undefined : NO;
    case "TemplateLiteral": return n.expressions.length ? NO : n.quasis[0].value.cooked;
    case "UnaryExpression":
      if (n.operator === "-" && n.argument.type === "NumericLiteral") return -n.argument.value;
      return NO;
    case "ArrayExpression": {
      const out: unknown[] = [];
      for (const el of n.elements) {
        if (!el || el.type === "SpreadElement") return NO;
        const v = literalValue(el);
        if (v === NO) return NO;
        out.push(v);
      }
      return out;
    }
    case "ObjectExpression": {
      const out: Record<string, unknown> = {};
      for (const p of n.properties) {
        if (p.type !== "ObjectProperty") return NO;
        const k = keyName(p.key, p.computed);
        if (k === undefined) return NO;
        const v = literalValue(p.value);
        if (v === NO) return NO;
        out[k] = v;
      }
      return out;
    }
    default: return NO;
  }
}

const LINE_BREAK = /[\r\n]/;
const NOT_BLANK = /[^ \t\r\n]/;

/** JSX text under React's white-space rule: line breaks with their indentation vanish at the ends and become one blank between words. */
export function cleanJsxText(value: string): string {
  // Most texts of a design are one line of words or the line breaks and indents between tags: both are
  // answered without splitting, as a large design has tens of thousands of them.
  if (!LINE_BREAK.test(value)) return value.includes("\t") ? value.replace(/\t/g, " ") : value;
  if (!NOT_BLANK.test(value)) return "";
  const lines = value.split(/\r\n|\n|\r/);
  let lastNonEmpty = 0;
  lines.forEach((l, i) => {
    if (/[^ \t]/.test(l)) lastNonEmpty = i;
  });
  let out = "";
  lines.forEach((line, i) => {
    let l = line.replace(/\t/g, " ");
    if (i !== 0) l = l.replace(/^[ ]+/, "");
    if (i !== lines.length - 1) l = l.replace(/[ ]+$/, "");
    if (l) {
      if (i !== lastNonEmpty) l += " ";
      out += l;
    }
  });
  return out;
}

export interface MapInfo {
  name: string;
  classes: Record<string, string>;
  start: number;
  local: boolean;
}

interface TypeInfo {
  members: t.TSTypeElement[] | null;
}

export type Reduced = { kind: "const"; value: unknown } | { kind: "expr"; expr: t.Node };

export interface Top {
  stmt: t.Statement;
  decl: t.Node;
  kind: "raw" | "drop" | "component" | "canvas" | "map" | "list" | "type";
  name?: string;
  warn?: boolean;
  leading: BabelComment[];
  attached: BabelComment[];
  trailing: BabelComment[];
  standalone: BabelComment[][];
}

export class Reader {
  readonly r: Reporter;
  readonly ids: IdSource;
  readonly autofix: boolean;
  nodes = new Map<NodeId, Node>();
  kept = new Set<number>();
  components = new Map<string, Component>();
  componentNames = new Set<string>();
  topMaps = new Map<string, MapInfo>();
  lists = new Map<string, t.ArrayExpression>();
  types = new Map<string, TypeInfo>();
  declared = new Set<string>();
  hoisted = new Map<string, string>();
  usedMaps = new Set<string>();
  usedLists = new Set<string>();
  usedTypes = new Set<string>();
  lockedSources: string[] = [];
  /** Where each component's variant maps stand in the source, to keep them in source order. */
  mapAt = new Map<string, Map<string, number>>();
  /** Maps made from nested ternaries or hoisted from bodies, for parseFragment. */
  madeMaps: VariantMap[] = [];

  /** Whether a name is a component defined outside the text. */
  readonly outside: (name: string) => boolean;

  constructor(readonly text: string, options: { frame?: SourceFrame; ids?: IdSource; autofix?: boolean; outside?: (name: string) => boolean }) {
    this.r = new Reporter(options.frame);
    this.outside = options.outside ?? (() => false);
    this.ids = options.ids ?? createBatchIdSource();
    this.autofix = options.autofix ?? false;
  }

  keep(comments: BabelComment[]) {
    for (const c of comments) this.kept.add(c.start!);
  }

  /** Keeps the comments of `all` (in source order) that lie within start..end. */
  keepRange(start: number, end: number, all: BabelComment[]) {
    let lo = 0;
    let hi = all.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (all[mid].start! < start) lo = mid + 1;
      else hi = mid;
    }
    for (let i = lo; i < all.length && all[i].start! < end; i++) if (all[i].end! <= end) this.kept.add(all[i].start!);
  }

  /** Ids of the nodes in the order they were added, so a component read can drop its own. */
  readonly added: NodeId[] = [];

  isReserved(name: string): boolean {
    return name === "canvas" || name === "cn" || name === "ReactNode" || name === "React" ||
      this.componentNames.has(name) || this.topMaps.has(name) || this.declared.has(name);
  }

  /** The top-level name a body map or made map prints under. */
  hoistName(component: string, name: string, classes: Record<string, string>, props: ReadonlyMap<string, unknown> = new Map()): string {
    const key = JSON.stringify(classes);
    // A prop of the component would shadow the map inside it.
    const free = (n: string) => !this.isReserved(n) && !props.has(n) && (!this.hoisted.has(n) || this.hoisted.get(n) === key);
    let chosen = name;
    if (!free(name)) {
      const base = lowerFirst(component) + upperFirst(name);
      chosen = base;
      for (let i = 2; !free(chosen); i++) chosen = `${base}${i}`;
    }
    this.hoisted.set(chosen, key);
    return chosen;
  }

  addNode(node: Node) {
    if (!this.nodes.has(node.id)) this.added.push(node.id);
    this.nodes.set(node.id, node);
  }
}

/** The class strings of a variant-map object, its axes, or undefined when it is not one. */
export function readMapObject(obj: t.ObjectExpression): { classes?: Record<string, string>; axes?: Record<string, Record<string, string>> } | undefined {
  const classes: Record<string, string> = {};
  const axes: Record<string, Record<string, string>> = {};
  let hasAxes = false;
  for (const p of obj.properties) {
    if (p.type !== "ObjectProperty") return undefined;
    const k = keyName(p.key, p.computed);
    if (k === undefined) return undefined;
    const s = stringOf(p.value);
    if (s !== undefined) {
      classes[k] = s;
      continue;
    }
    if (p.value.type === "ObjectExpression") {
      const inner = readMapObject(p.value);
      if (!inner?.classes || inner.axes) return undefined;
      axes[k] = inner.classes;
      hasAxes = true;
      continue;
    }
    return undefined;
  }
  return hasAxes ? { axes } : { classes };
}

export function singleConst(stmt: t.Node): t.VariableDeclarator | undefined {
  if (stmt.type !== "VariableDeclaration" || stmt.kind !== "const" || stmt.declarations.length !== 1) return undefined;
  return stmt.declarations[0];
}

/** The Babel parse that reading starts with, with the same options. */
// The context of a component being read

export interface Ctx {
  rd: Reader;
  component: string;
  props: Map<string, Prop>;
  maps: Map<string, MapInfo>;
  localLists: Map<string, t.ArrayExpression>;
  /** Names bound by a written-out `.map()` item. */
  env: Map<string, unknown>;
  refusals: Diagnostic[];
  /** Variant maps used, name → the prop that indexes it. */
  used: Map<string, string>;
  made: VariantMap[];
  allComments: BabelComment[];
}

export function refuse(ctx: Ctx, code: string, message: string, node: t.Node | null | undefined, fix?: string, severity: "error" = "error") {
  const d = ctx.rd.r.make(severity, code, message, spanOf(node), fix);
  ctx.refusals.push(d);
  ctx.rd.r.add(d);
}

export function unwrapParens(e: t.Node): t.Node {
  let n = e;
  while (n.type === "ParenthesizedExpression") n = n.expression;
  return n;
}
