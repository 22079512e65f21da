// Reading design source (a subset of React TSX) into the parts of a design document.
import { parse, parseExpression, type ParseResult } from "@babel/parser";
import type * as t from "@babel/types";
import { bothConditions, eitherCondition, negateCondition } from "../conditions";
import type { IdSource } from "../ids";
import { createBatchIdSource } from "./ids";
import type {
  Attr, AttrValue, ClassName, ClassPart, Component, Condition, DesignDocument, Diagnostic, InstanceProp, Item,
  Literal, Node, NodeId, OrderEntry, Page, Prop, PropType, VariantMap,
} from "../model";
import { subtreeNodes } from "../walk";
import { attachedGroup, cleanComment, commentGroups, groupText, type BabelComment } from "./comments";
import { describeExpression, describeStatement, describeSyntax } from "./describe";
import { MESSAGES as M, Reporter, type SourceFrame, type Span } from "./diagnostics";

export interface ReadOptions {
  frame?: SourceFrame;
  ids?: IdSource;
  autofix?: boolean;
}

export interface ReadResult {
  components: Map<string, Component>;
  order: OrderEntry[];
  pages: Page[];
  nodes: Map<NodeId, Node>;
  diagnostics: Diagnostic[];
}

const PARSER_OPTIONS = { sourceType: "module", plugins: ["jsx", "typescript"], errorRecovery: true } as const;
const BLOCKED_TAGS = new Set(["script", "iframe", "object", "embed", "base", "meta", "link", "style"]);
const LAYER_ID_ATTRS = new Set(["data-pvid", "data-pv", "data-pv-i", "data-pv-item"]);
const CLASS_CALLS = new Set(["cn", "clsx", "cx", "twMerge", "classNames"]);
const URL_ATTRS = new Set(["href", "src", "srcset", "xlinkhref", "xlink:href", "action", "formaction", "poster", "cite", "background", "ping"]);
const ITERATING = new Set(["map", "flatMap", "forEach", "filter", "reduce"]);

const lowerFirst = (s: string) => s.charAt(0).toLowerCase() + s.slice(1);
const upperFirst = (s: string) => s.charAt(0).toUpperCase() + s.slice(1);
const isCapital = (s: string) => /^[A-Z]/.test(s);
const spanOf = (n: { loc?: t.SourceLocation | null } | null | undefined): Span | null =>
  n?.loc ? { start: n.loc.start, end: n.loc.end } : null;

function unwrapTS(e: t.Node): t.Node {
  let n = e;
  while (n.type === "TSAsExpression" || n.type === "TSSatisfiesExpression" || n.type === "TSNonNullExpression" || n.type === "TSTypeAssertion" || n.type === "ParenthesizedExpression") {
    n = (n as t.TSAsExpression).expression;
  }
  return n;
}

function stringOf(e: t.Node | null | undefined): string | undefined {
  if (!e) return undefined;
  if (e.type === "StringLiteral") return e.value;
  if (e.type === "TemplateLiteral" && e.expressions.length === 0) return e.quasis[0].value.cooked ?? e.quasis[0].value.raw;
  return undefined;
}

function keyName(k: t.Node, computed = false): string | undefined {
  if (k.type === "Identifier" && !computed) return k.name;
  if (k.type === "StringLiteral") return k.value;
  if (k.type === "NumericLiteral") return String(k.value);
  return undefined;
}

/** A literal value (string, number, boolean, null, undefined, or objects and arrays of them), or `NO`. */
const NO = Symbol("not a literal");
function literalValue(e: t.Node): unknown {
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

/** JSX text under React's white-space rule: line breaks with their indentation vanish at the ends and become one blank between words. */
export function cleanJsxText(value: string): string {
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

interface MapInfo {
  name: string;
  classes: Record<string, string>;
  start: number;
  local: boolean;
}

interface TypeInfo {
  members: t.TSTypeElement[] | null;
}

type Reduced = { kind: "const"; value: unknown } | { kind: "expr"; expr: t.Node };

interface Top {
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

class Reader {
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

  constructor(readonly text: string, options: { frame?: SourceFrame; ids?: IdSource; autofix?: boolean }) {
    this.r = new Reporter(options.frame);
    this.ids = options.ids ?? createBatchIdSource();
    this.autofix = options.autofix ?? false;
  }

  keep(comments: BabelComment[]) {
    for (const c of comments) this.kept.add(c.start!);
  }

  keepRange(start: number, end: number, all: BabelComment[]) {
    for (const c of all) if (c.start! >= start && c.end! <= end) this.kept.add(c.start!);
  }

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
    this.nodes.set(node.id, node);
  }
}

/** The class strings of a variant-map object, its axes, or undefined when it is not one. */
function readMapObject(obj: t.ObjectExpression): { classes?: Record<string, string>; axes?: Record<string, Record<string, string>> } | undefined {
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

function singleConst(stmt: t.Node): t.VariableDeclarator | undefined {
  if (stmt.type !== "VariableDeclaration" || stmt.kind !== "const" || stmt.declarations.length !== 1) return undefined;
  return stmt.declarations[0];
}

/** The Babel parse that reading starts with, with the same options. */
export function parseDesignSource(text: string): ParseResult<t.File> {
  return parse(text, PARSER_OPTIONS as never) as ParseResult<t.File>;
}

export function readSource(text: string, options: ReadOptions = {}): ReadResult {
  const rd = new Reader(text, options);
  let ast: ParseResult<t.File>;
  try {
    ast = parseDesignSource(text);
  } catch (err) {
    const e = err as { message: string; loc?: { line: number; column: number } };
    const loc = e.loc ?? { line: 1, column: 0 };
    rd.r.report("error", "syntax", M.syntax(stripPosition(e.message)), { start: loc, end: loc });
    const trimmed = text.trim();
    return {
      components: new Map(),
      order: trimmed ? [{ kind: "raw", id: rd.ids.next(), source: trimmed }] : [],
      pages: [],
      nodes: new Map(),
      diagnostics: rd.r.sorted(),
    };
  }
  const errors = (ast.errors ?? []) as unknown as { message: string; loc: { line: number; column: number; index: number } }[];
  for (const e of errors) rd.r.report("error", "syntax", M.syntax(stripPosition(e.message)), { start: e.loc, end: e.loc });
  const hasError = (n: t.Node) => errors.some((e) => e.loc.index >= n.start! && e.loc.index <= n.end!);

  const body = ast.program.body;
  const allComments = (ast.comments ?? []) as BabelComment[];
  const inside = (c: BabelComment) => body.some((s) => c.start! >= s.start! && c.end! <= s.end!);
  const topComments = allComments.filter((c) => !inside(c));

  // Comments around each statement.
  const tops: Top[] = [];
  let cursor = 0;
  body.forEach((stmt, i) => {
    const gap = topComments.filter((c) => c.start! >= cursor && c.end! <= stmt.start!);
    const prev = tops[i - 1];
    const trailingOfPrev = prev ? gap.filter((c) => c.loc!.start.line === prev.stmt.loc!.end.line) : [];
    if (prev) prev.trailing = trailingOfPrev;
    const rest = gap.filter((c) => !trailingOfPrev.includes(c));
    const { attached, others } = attachedGroup(rest, stmt.loc!.start.line);
    let decl: t.Node = stmt;
    if (stmt.type === "ExportNamedDeclaration" && stmt.declaration) decl = stmt.declaration;
    tops.push({ stmt, decl, kind: "raw", leading: rest, attached, trailing: [], standalone: others });
    cursor = stmt.end!;
  });
  const after = topComments.filter((c) => c.start! >= cursor);
  const last = tops[tops.length - 1];
  let afterGroups: BabelComment[][];
  if (last) {
    last.trailing = after.filter((c) => c.loc!.start.line === last.stmt.loc!.end.line);
    afterGroups = commentGroups(after.filter((c) => !last.trailing.includes(c)));
  } else afterGroups = commentGroups(after);

  // Classify statements.
  for (const top of tops) classifyTop(rd, top, hasError);

  // Component candidates are known before any is read, so instances can refer forward.
  for (const top of tops) if (top.kind === "component") rd.componentNames.add(top.name!);

  for (const top of tops) {
    if (top.kind !== "component") continue;
    const start = (top.attached[0]?.start ?? top.stmt.start)!;
    const end = top.trailing.length ? top.trailing[top.trailing.length - 1].end! : top.stmt.end!;
    const fn = componentFunction(top.decl)!;
    const comp = readComponent(rd, top.name!, fn, text.slice(start, end), allComments, start, end);
    if (top.attached.length) {
      comp.comment = groupText(top.attached);
      rd.keep(top.attached);
    }
    rd.components.set(comp.name, comp);
  }

  // Body maps print at the top level just before their component; an otherwise unused map
  // standing there belongs to that component, so printing and reading again keeps it.
  tops.forEach((top, i) => {
    if (top.kind !== "map" || rd.usedMaps.has(top.name!)) return;
    let j = i + 1;
    while (j < tops.length && (tops[j].kind === "map" || tops[j].kind === "type")) j++;
    const next = tops[j];
    const comp = next?.kind === "component" ? rd.components.get(next.name!) : undefined;
    if (!comp || comp.locked) return;
    const at = rd.mapAt.get(comp.name)!;
    for (const info of rd.topMaps.values()) {
      if (info.start !== top.stmt.start || comp.variantMaps.some((m) => m.name === info.name)) continue;
      const keys = Object.keys(info.classes);
      const prop = comp.props.find((p) => p.type.kind === "variant" && keys.every((k) => (p.type as { options: string[] }).options.includes(k)))?.name ?? "";
      comp.variantMaps.push({ name: info.name, prop, classes: info.classes });
      at.set(info.name, info.start);
    }
    comp.variantMaps.sort((a, b) => at.get(a.name)! - at.get(b.name)!);
    rd.usedMaps.add(top.name!);
  });

  // The canvas.
  const pages: Page[] = [];
  let canvasRead = false;
  for (const top of tops) {
    if (top.kind !== "canvas") continue;
    const d = singleConst(top.decl)!;
    const read = readCanvas(rd, d.init!);
    if (read) {
      pages.push(...read);
      canvasRead = true;
    } else top.kind = "raw";
    break;
  }
  if (!canvasRead && !tops.some((tp) => tp.kind === "canvas" || (tp.kind === "raw" && /export\s+const\s+canvas\b/.test(text.slice(tp.stmt.start!, tp.stmt.end!))))) {
    const end = endLoc(text);
    rd.r.report("warning", "canvas/missing", M.canvasMissing, { start: end, end });
  }
  if (!pages.length && !canvasRead) pages.push({ id: rd.ids.next(), name: "Page 1", kind: "canvas", items: [] });

  // The order.
  const order: OrderEntry[] = [];
  const rawEntry = (start: number, end: number) => {
    rd.keepRange(start, end, allComments);
    order.push({ kind: "raw", id: rd.ids.next(), source: text.slice(start, end) });
  };
  const lockedMentions = (name: string) => rd.lockedSources.some((src) => new RegExp(`\\b${name}\\b`).test(src));
  for (const top of tops) {
    for (const g of top.standalone) rawEntry(g[0].start!, g[g.length - 1].end!);
    const attachedStart = top.attached[0]?.start;
    const attachedOnly = () => {
      if (top.attached.length) rawEntry(attachedStart!, top.attached[top.attached.length - 1].end!);
    };
    const whole = () => {
      const start = attachedStart ?? top.stmt.start!;
      const end = top.trailing.length ? top.trailing[top.trailing.length - 1].end! : top.stmt.end!;
      rawEntry(start, end);
    };
    switch (top.kind) {
      case "component":
        order.push({ kind: "component", name: top.name! });
        if (rd.components.get(top.name!)?.locked) rd.keepRange(attachedStart ?? top.stmt.start!, top.trailing.length ? top.trailing[top.trailing.length - 1].end! : top.stmt.end!, allComments);
        break;
      case "drop":
      case "canvas":
        attachedOnly();
        break;
      case "map":
      case "list":
      case "type": {
        const used = top.kind === "map" ? rd.usedMaps.has(top.name!) : top.kind === "list" ? rd.usedLists.has(top.name!) : rd.usedTypes.has(top.name!);
        if (used) attachedOnly();
        else {
          if (top.kind === "map" || !lockedMentions(top.name!)) {
            rd.r.report("warning", "subset/statement", M.keptStatement(describeStatement(top.stmt, text)), spanOf(top.stmt));
          }
          whole();
        }
        break;
      }
      default:
        whole();
    }
  }
  for (const g of afterGroups) rawEntry(g[0].start!, g[g.length - 1].end!);

  for (const c of allComments) {
    if (!rd.kept.has(c.start!)) rd.r.report("info", "subset/comment", M.comment, spanOf(c));
  }

  return { components: rd.components, order, pages, nodes: rd.nodes, diagnostics: rd.r.sorted() };
}

function stripPosition(message: string): string {
  return message.replace(/\s*\(\d+:\d+\)\s*$/, "").replace(/\.+$/, "");
}

function endLoc(text: string) {
  const lines = text.split(/\r\n|\r|\n/);
  return { line: lines.length, column: lines[lines.length - 1].length };
}

function componentFunction(decl: t.Node): t.FunctionDeclaration | t.ArrowFunctionExpression | t.FunctionExpression | undefined {
  if (decl.type === "FunctionDeclaration") return decl;
  const d = singleConst(decl);
  if (!d?.init) return undefined;
  const init = unwrapTS(d.init);
  if (init.type === "ArrowFunctionExpression" || init.type === "FunctionExpression") return init;
  return undefined;
}

function classifyTop(rd: Reader, top: Top, hasError: (n: t.Node) => boolean) {
  const { stmt, decl } = top;
  const warn = () => {
    rd.r.report("warning", "subset/statement", M.keptStatement(describeStatement(stmt, rd.text)), spanOf(stmt));
  };
  // Names declared at the top level are taken for hoisted maps.
  if (decl.type === "FunctionDeclaration" && decl.id) rd.declared.add(decl.id.name);
  if (decl.type === "VariableDeclaration") for (const d of decl.declarations) if (d.id.type === "Identifier") rd.declared.add(d.id.name);
  if (decl.type === "TSTypeAliasDeclaration" || decl.type === "TSInterfaceDeclaration") rd.declared.add(decl.id.name);
  if (decl.type === "ImportDeclaration") for (const s of decl.specifiers) rd.declared.add(s.local.name);
  if (hasError(stmt)) return;

  if (decl.type === "ImportDeclaration") {
    const typeOnly = decl.importKind === "type" || (decl.specifiers.length > 0 && decl.specifiers.every((s) => s.type === "ImportSpecifier" && s.importKind === "type"));
    if (typeOnly) {
      const onlyReactNode = decl.source.value === "react" && decl.specifiers.length === 1 &&
        decl.specifiers[0].type === "ImportSpecifier" && keyName(decl.specifiers[0].imported) === "ReactNode" &&
        decl.specifiers[0].local.name === "ReactNode";
      if (onlyReactNode) top.kind = "drop";
      return;
    }
    rd.r.report("error", "subset/import", M.valueImport(decl.source.value), spanOf(stmt));
    return;
  }
  if (decl.type === "FunctionDeclaration" && decl.id && isCapital(decl.id.name)) {
    top.kind = "component";
    top.name = decl.id.name;
    return;
  }
  const d = singleConst(decl);
  if (d && d.id.type === "Identifier") {
    const name = d.id.name;
    const init = d.init ? unwrapTS(d.init) : undefined;
    if (isCapital(name) && init && (init.type === "ArrowFunctionExpression" || init.type === "FunctionExpression")) {
      top.kind = "component";
      top.name = name;
      return;
    }
    if (name === "canvas" && stmt.type === "ExportNamedDeclaration" && d.init) {
      top.kind = "canvas";
      return;
    }
    if (init?.type === "ObjectExpression") {
      const m = readMapObject(init);
      if (m?.classes) {
        top.kind = "map";
        top.name = name;
        rd.topMaps.set(name, { name, classes: m.classes, start: stmt.start!, local: false });
        return;
      }
      if (m?.axes) {
        top.kind = "map";
        top.name = name;
        for (const [axis, classes] of Object.entries(m.axes)) {
          rd.topMaps.set(`${name}_${axis}`, { name: `${name}_${axis}`, classes, start: stmt.start!, local: false });
        }
        return;
      }
    }
    if (init?.type === "ArrayExpression") {
      top.kind = "list";
      top.name = name;
      rd.lists.set(name, init);
      return;
    }
  }
  if (decl.type === "TSTypeAliasDeclaration") {
    top.kind = "type";
    top.name = decl.id.name;
    const members = !decl.typeParameters && decl.typeAnnotation.type === "TSTypeLiteral" ? decl.typeAnnotation.members : null;
    rd.types.set(decl.id.name, { members });
    return;
  }
  if (decl.type === "TSInterfaceDeclaration") {
    top.kind = "type";
    top.name = decl.id.name;
    const members = !decl.typeParameters && !decl.extends?.length ? decl.body.body : null;
    rd.types.set(decl.id.name, { members });
    return;
  }
  warn();
}

// ---------------------------------------------------------------------------
// Components

interface Ctx {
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

function refuse(ctx: Ctx, code: string, message: string, node: t.Node | null | undefined, fix?: string, severity: "error" = "error") {
  const d = ctx.rd.r.make(severity, code, message, spanOf(node), fix);
  ctx.refusals.push(d);
  ctx.rd.r.add(d);
}

function readComponent(
  rd: Reader, name: string, fn: t.FunctionDeclaration | t.ArrowFunctionExpression | t.FunctionExpression,
  source: string, allComments: BabelComment[], start: number, end: number,
): Component {
  const ctx: Ctx = {
    rd, component: name, props: new Map(), maps: new Map(rd.topMaps), localLists: new Map(), env: new Map(),
    refusals: [], used: new Map(), made: [], allComments,
  };
  const nodesBefore = new Set(rd.nodes.keys());
  const hoistedBefore = new Map(rd.hoisted);
  // A locked component prints as written, so the types and lists it uses stay statements of their own.
  const typesBefore = new Set(rd.usedTypes);
  const listsBefore = new Set(rd.usedLists);
  const props = readProps(ctx, fn);
  for (const p of props) ctx.props.set(p.name, p);
  const localMaps: MapInfo[] = [];
  let rootId: NodeId | null = null;
  let returned: t.Node | undefined;

  if (fn.async || fn.generator) refuse(ctx, "subset/component", M.asyncComponent, fn);
  if (fn.body.type !== "BlockStatement") returned = fn.body;
  else {
    let returnAt = -1;
    const stmts = fn.body.body;
    for (let i = 0; i < stmts.length; i++) {
      const s = stmts[i];
      if (s.type === "ReturnStatement") {
        returnAt = i;
        returned = s.argument ?? undefined;
        break;
      }
      readBodyStatement(ctx, s, props, localMaps);
    }
    if (returnAt < 0) refuse(ctx, "subset/component", M.mustReturn, fn);
    else for (const s of stmts.slice(returnAt + 1)) refuse(ctx, "subset/statement", M.bodyStatement("code after `return`"), s);
  }
  for (const p of props) ctx.props.set(p.name, p);

  // JSX defaults of node props.
  for (const p of props) {
    const jsx = (p as Prop & { jsx?: t.Node }).jsx;
    if (jsx) {
      delete (p as Prop & { jsx?: t.Node }).jsx;
      const ids = readJsxRoot(ctx, jsx, null);
      if (ids) p.default = { instance: ids };
    }
  }

  if (returned !== undefined) {
    const value = unwrapParens(returned);
    if (value.type === "JSXElement" || value.type === "JSXFragment") rootId = readJsxRoot(ctx, value, null);
    else if (value.type === "NullLiteral") rootId = null;
    else if (value.type === "CallExpression") diagnoseCall(ctx, value);
    else refuse(ctx, "subset/component", M.mustReturn, value);
  } else if (fn.body.type === "BlockStatement" && fn.body.body.some((s) => s.type === "ReturnStatement")) {
    refuse(ctx, "subset/component", M.mustReturn, fn);
  }

  if (ctx.refusals.length) {
    // A locked component keeps its code as written; drop whatever was read from it.
    for (const id of [...rd.nodes.keys()]) if (!nodesBefore.has(id)) rd.nodes.delete(id);
    rd.hoisted = hoistedBefore;
    rd.usedTypes = typesBefore;
    rd.usedLists = listsBefore;
    rd.lockedSources.push(source);
    rd.keepRange(start, end, allComments);
    const mentioned = [...rd.topMaps.values()].filter((m) => new RegExp(`\\b${m.name.replace(/_.*$/, "")}\\b`).test(source));
    for (const m of mentioned) rd.usedMaps.add(topStatementName(m.name, rd));
    return {
      name,
      props: props.map((p) => {
        const q = { ...p };
        if (typeof q.default === "object") delete q.default;
        return q;
      }),
      variantMaps: mentioned.map((m) => ({ name: m.name, prop: "", classes: m.classes })),
      rootId: null,
      locked: { source, diagnostics: ctx.refusals },
    };
  }

  // Variant maps in source order: used top-level maps, local maps and made maps.
  const variantMaps: (VariantMap & { at: number })[] = [];
  for (const [mapName, prop] of ctx.used) {
    const info = ctx.maps.get(mapName);
    if (!info || info.local) continue;
    rd.usedMaps.add(topStatementName(mapName, rd));
    variantMaps.push({ name: mapName, prop, classes: info.classes, at: info.start });
  }
  for (const m of localMaps) {
    let prop = ctx.used.get(m.name);
    if (prop === undefined) {
      const keys = Object.keys(m.classes);
      prop = props.find((p) => p.type.kind === "variant" && keys.every((k) => (p.type as { options: string[] }).options.includes(k)))?.name ?? "";
    }
    variantMaps.push({ name: m.name, prop, classes: m.classes, at: m.start });
  }
  for (const m of ctx.made) if (!variantMaps.some((v) => v.name === m.name)) variantMaps.push({ ...m, at: Number.MAX_SAFE_INTEGER });
  variantMaps.sort((a, b) => a.at - b.at);
  rd.mapAt.set(name, new Map(variantMaps.map((m) => [m.name, m.at])));
  const comp: Component = {
    name,
    props,
    variantMaps: variantMaps.map(({ at: _at, ...m }) => m),
    rootId,
  };
  return comp;
}

/** The top-level statement name of a map ("button" for the axis map "button_size"). */
function topStatementName(mapName: string, rd: Reader): string {
  if (rd.declared.has(mapName)) return mapName;
  const base = mapName.replace(/_[^_]*$/, "");
  return rd.declared.has(base) ? base : mapName;
}

function unwrapParens(e: t.Node): t.Node {
  let n = e;
  while (n.type === "ParenthesizedExpression") n = n.expression;
  return n;
}

function readProps(ctx: Ctx, fn: t.FunctionDeclaration | t.ArrowFunctionExpression | t.FunctionExpression): Prop[] {
  const { rd } = ctx;
  if (fn.params.length === 0) return [];
  const param = fn.params[0];
  if (fn.params.length > 1 || param.type !== "ObjectPattern") {
    refuse(ctx, "subset/component", M.destructure(ctx.component), param);
    return [];
  }
  // The type's members first, in declaration order.
  const props: (Prop & { jsx?: t.Node })[] = [];
  const annotation = param.typeAnnotation && param.typeAnnotation.type === "TSTypeAnnotation" ? param.typeAnnotation.typeAnnotation : undefined;
  let members: t.TSTypeElement[] | null = null;
  if (!annotation) refuse(ctx, "subset/prop-type", M.propsShape, param);
  else if (annotation.type === "TSTypeLiteral") members = annotation.members;
  else if (annotation.type === "TSTypeReference" && annotation.typeName.type === "Identifier" && !annotation.typeParameters) {
    const typeName = annotation.typeName.name;
    const info = rd.types.get(typeName);
    if (!info) refuse(ctx, "subset/prop-type", M.unknownType(typeName), annotation);
    else if (!info.members) refuse(ctx, "subset/prop-type", M.propsShape, annotation);
    else {
      members = info.members;
      rd.usedTypes.add(typeName);
    }
  } else refuse(ctx, "subset/prop-type", M.propsShape, annotation);

  for (const m of members ?? []) {
    if (m.type !== "TSPropertySignature" || m.computed || !m.typeAnnotation) {
      refuse(ctx, "subset/prop-type", M.propsShape, m);
      continue;
    }
    const name = keyName(m.key);
    if (name === undefined) {
      refuse(ctx, "subset/prop-type", M.propsShape, m);
      continue;
    }
    const type = readPropType(ctx, name, m.typeAnnotation.typeAnnotation);
    if (!type) continue;
    const prop: Prop = { name, type, optional: !!m.optional };
    const leading = (m.leadingComments ?? []) as BabelComment[];
    if (leading.length) {
      const { attached } = attachedGroup(leading, m.loc!.start.line);
      if (attached.length) {
        prop.comment = groupText(attached);
        rd.keep(attached);
      }
    }
    if (props.some((p) => p.name === name)) continue;
    props.push(prop);
  }

  for (const p of param.properties) {
    if (p.type === "RestElement") {
      refuse(ctx, "subset/spread", M.spread, p);
      continue;
    }
    const key = keyName(p.key, p.computed);
    let local: t.Node = p.value;
    let def: t.Node | undefined;
    if (local.type === "AssignmentPattern") {
      def = local.right;
      local = local.left;
    }
    if (local.type === "ObjectPattern" || local.type === "ArrayPattern") {
      refuse(ctx, "subset/component", M.nestedProps, p);
      continue;
    }
    if (local.type !== "Identifier" || key === undefined) {
      refuse(ctx, "subset/component", M.nestedProps, p);
      continue;
    }
    if (local.name !== key) {
      refuse(ctx, "subset/component", M.renamedProp(key), p);
      continue;
    }
    let prop = props.find((x) => x.name === key);
    if (!prop) {
      const kind: PropType["kind"] = key === "children" || (def && unwrapParens(def).type.startsWith("JSX"))
        ? "node"
        : def && literalValue(def) !== NO && typeof literalValue(def) === "number" ? "number"
        : def && typeof literalValue(def) === "boolean" ? "boolean" : "string";
      prop = { name: key, type: { kind } as PropType, optional: true };
      props.push(prop);
    }
    if (def) {
      const d = unwrapParens(def);
      if (d.type === "JSXElement" || d.type === "JSXFragment") {
        if (prop.type.kind === "node") prop.jsx = d;
        else refuse(ctx, "subset/default", M.badDefault(key), def);
      } else {
        const v = literalValue(d);
        if (v === null || v === undefined) continue;
        if (typeof v === "string" || typeof v === "number" || typeof v === "boolean") prop.default = v;
        else refuse(ctx, "subset/default", M.badDefault(key), def);
      }
    }
  }
  return props;
}

function readPropType(ctx: Ctx, name: string, type: t.TSType): PropType | undefined {
  const simple = (tp: t.TSType): PropType | "literal" | undefined => {
    switch (tp.type) {
      case "TSStringKeyword": return { kind: "string" };
      case "TSNumberKeyword": return { kind: "number" };
      case "TSBooleanKeyword": return { kind: "boolean" };
      case "TSTypeReference": {
        const n = tp.typeName;
        if (n.type === "Identifier" && n.name === "ReactNode") return { kind: "node" };
        if (n.type === "TSQualifiedName" && n.left.type === "Identifier" && n.left.name === "React" && n.right.name === "ReactNode") return { kind: "node" };
        return undefined;
      }
      case "TSLiteralType": return tp.literal.type === "StringLiteral" ? "literal" : undefined;
      case "TSParenthesizedType" as string: return simple((tp as unknown as { typeAnnotation: t.TSType }).typeAnnotation);
      default: return undefined;
    }
  };
  const fail = () => {
    refuse(ctx, "subset/prop-type", M.propType(name, ctx.rd.text.slice(type.start!, type.end!)), type);
    return undefined;
  };
  const members = type.type === "TSUnionType" ? type.types.filter((x) => x.type !== "TSUndefinedKeyword") : [type];
  if (members.length === 1 && members[0].type !== "TSLiteralType") {
    const s = simple(members[0]);
    return s && s !== "literal" ? s : fail();
  }
  const options: string[] = [];
  for (const m of members) {
    if (m.type !== "TSLiteralType" || m.literal.type !== "StringLiteral") return fail();
    if (!options.includes(m.literal.value)) options.push(m.literal.value);
  }
  return options.length ? { kind: "variant", options } : fail();
}

function firstLine(ctx: Ctx, node: t.Node): string {
  const line = ctx.rd.text.slice(node.start!, node.end!).split(/\r\n|\r|\n/)[0];
  return line.length > 60 ? `${line.slice(0, 59)}…` : line;
}

function isHookCall(e: t.Node | null | undefined): e is t.CallExpression {
  return !!e && e.type === "CallExpression" && e.callee.type === "Identifier" && /^use[A-Z]/.test(e.callee.name);
}

function readBodyStatement(ctx: Ctx, s: t.Statement, props: Prop[], localMaps: MapInfo[]) {
  const { rd } = ctx;
  const d = singleConst(s);
  if (d) {
    const init = d.init ? unwrapTS(d.init) : undefined;
    if (d.id.type === "Identifier" && init?.type === "ObjectExpression") {
      const m = readMapObject(init);
      if (m?.classes) {
        const name = rd.hoistName(ctx.component, d.id.name, m.classes, ctx.props);
        if (name !== d.id.name) rd.r.report("info", "subset/variant-map", M.renamedMap(d.id.name, name), spanOf(d.id), name);
        const info: MapInfo = { name, classes: m.classes, start: s.start!, local: true };
        ctx.maps.set(d.id.name, info);
        localMaps.push(info);
        return;
      }
      if (m?.axes) {
        for (const [axis, classes] of Object.entries(m.axes)) {
          const wanted = `${d.id.name}_${axis}`;
          const name = rd.hoistName(ctx.component, wanted, classes, ctx.props);
          if (name !== wanted) rd.r.report("info", "subset/variant-map", M.renamedMap(wanted, name), spanOf(d.id), name);
          const info: MapInfo = { name, classes, start: s.start!, local: true };
          ctx.maps.set(wanted, info);
          localMaps.push(info);
        }
        return;
      }
      if (!(ctx.rd.autofix && removableByAutofix(init))) {
        refuse(ctx, "subset/statement", M.bodyStatement("a variable that is not a variant map"), s);
        return;
      }
    }
    if (d.id.type === "Identifier" && init?.type === "ArrayExpression") {
      ctx.localLists.set(d.id.name, init);
      return;
    }
    if (d.id.type === "ArrayPattern" && isHookCall(init) && (init.callee as t.Identifier).name === "useState") {
      const [first] = d.id.elements;
      const arg = init.arguments[0];
      const value = arg ? literalValue(arg) : "";
      if (first?.type === "Identifier" && init.arguments.length <= 1 && (typeof value === "string" || typeof value === "number" || typeof value === "boolean")) {
        if (rd.autofix) {
          const kind = typeof value === "number" ? "number" : typeof value === "boolean" ? "boolean" : "string";
          const prop: Prop = { name: first.name, type: { kind }, optional: true, default: value };
          const at = props.findIndex((p) => p.name === "className");
          if (at >= 0) props.splice(at, 0, prop);
          else props.push(prop);
          ctx.props.set(prop.name, prop);
          rd.r.report("info", "subset/rewrite", M.autofixState(first.name, value), spanOf(s));
          return;
        }
        const valueText = arg ? rd.text.slice(arg.start!, arg.end!) : "''";
        refuse(ctx, "subset/hook", M.hook("useState"), s, `function ${ctx.component}({ ${first.name} = ${valueText}, … }), and remove the useState line`);
        return;
      }
    }
  }
  if (rd.autofix) {
    const removable =
      s.type === "FunctionDeclaration" ||
      (s.type === "ExpressionStatement" && isHookCall(s.expression)) ||
      (s.type === "VariableDeclaration" && s.declarations.every((x) => x.init && removableByAutofix(unwrapTS(x.init))));
    if (removable) {
      rd.r.report("info", "subset/rewrite", M.autofixRemoved(`\`${firstLine(ctx, s)}\``), spanOf(s));
      return;
    }
  }
  const hook = s.type === "ExpressionStatement" && isHookCall(s.expression) ? s.expression
    : s.type === "VariableDeclaration" ? s.declarations.map((x) => x.init).find(isHookCall) : undefined;
  if (hook) {
    refuse(ctx, "subset/hook", M.hook((hook.callee as t.Identifier).name), s);
    return;
  }
  if (/^(For|ForIn|ForOf|While|DoWhile)Statement$/.test(s.type)) {
    refuse(ctx, "subset/map", M.loop, s);
    return;
  }
  if (s.type === "VariableDeclaration") {
    const init = s.declarations[0]?.init;
    const what = s.declarations.length === 1 && init ? describeExpression(unwrapTS(init)) : describeSyntax(s);
    refuse(ctx, "subset/statement", M.bodyStatement(what), s);
    return;
  }
  refuse(ctx, "subset/statement", M.bodyStatement(describeSyntax(s)), s);
}

function removableByAutofix(init: t.Node): boolean {
  return init.type === "ArrowFunctionExpression" || init.type === "FunctionExpression" || isHookCall(init);
}

// ---------------------------------------------------------------------------
// JSX

function newNode<N extends Node>(ctx: Ctx, node: Omit<N, "id" | "component"> & { kind: N["kind"] }): N {
  const full = { id: ctx.rd.ids.next(), component: ctx.component, ...node } as unknown as N;
  ctx.rd.addNode(full);
  return full;
}

function readJsxRoot(ctx: Ctx, e: t.Node, parentId: NodeId | null): NodeId | null {
  const ids = readJsx(ctx, e, parentId);
  if (ids.length === 1) return ids[0];
  if (ids.length === 0) return null;
  const frag = newNode<Extract<Node, { kind: "fragment" }>>(ctx, { kind: "fragment", parentId, childIds: ids });
  for (const id of ids) setParent(ctx, id, frag.id);
  return frag.id;
}

function setParent(ctx: Ctx, id: NodeId, parentId: NodeId) {
  const n = ctx.rd.nodes.get(id);
  if (n) (n as { parentId: NodeId | null }).parentId = parentId;
}

/** A JSX element or fragment as nodes (one, or a fragment of conditions for a ternary attribute). */
function readJsx(ctx: Ctx, e: t.Node, parentId: NodeId | null, dropKey = false): NodeId[] {
  if (e.type === "JSXFragment") {
    const frag = newNode<Extract<Node, { kind: "fragment" }>>(ctx, { kind: "fragment", parentId, childIds: [] });
    frag.childIds = readChildren(ctx, e.children, frag.id);
    return [frag.id];
  }
  if (e.type !== "JSXElement") return [];
  return readElement(ctx, e, parentId, new Map(), dropKey);
}

type AttrOverride = Map<t.JSXAttribute, t.Node | null>;

function readElement(ctx: Ctx, el: t.JSXElement, parentId: NodeId | null, overrides: AttrOverride, dropKey: boolean): NodeId[] {
  const nameNode = el.openingElement.name;
  if (nameNode.type !== "JSXIdentifier") {
    const text = ctx.rd.text.slice(nameNode.start!, nameNode.end!);
    refuse(ctx, "subset/component", M.badTagName(text), nameNode);
    return [];
  }
  const tag = nameNode.name;
  const isInstance = isCapital(tag);
  if (isInstance && !ctx.rd.componentNames.has(tag)) {
    refuse(ctx, "subset/component", M.unknownComponent(tag), nameNode);
    return [];
  }
  if (!isInstance && BLOCKED_TAGS.has(tag.toLowerCase())) {
    refuse(ctx, "subset/tag", M.blockedTag(tag), nameNode);
    return [];
  }

  // A ternary in an attribute splits the element into one copy per branch.
  for (const a of el.openingElement.attributes) {
    if (a.type !== "JSXAttribute" || overrides.has(a) || a.name.type !== "JSXIdentifier" || a.name.name === "className") continue;
    const v = a.value?.type === "JSXExpressionContainer" ? a.value.expression : null;
    if (!v || v.type === "JSXEmptyExpression") continue;
    const reduced = reduce(ctx, v);
    if (reduced.kind !== "expr" || reduced.expr.type !== "ConditionalExpression") continue;
    const ternary = reduced.expr;
    const cond = readCondition(ctx, ternary.test);
    if (!cond) {
      overrides.set(a, null);
      continue;
    }
    const frag = newNode<Extract<Node, { kind: "fragment" }>>(ctx, { kind: "fragment", parentId, childIds: [] });
    for (const [when, branch] of [[cond, ternary.consequent], [negateCondition(cond), ternary.alternate]] as const) {
      const ifNode = newNode<Extract<Node, { kind: "if" }>>(ctx, { kind: "if", parentId: frag.id, when, childIds: [] });
      const b = unwrapParens(branch);
      const drop = b.type === "NullLiteral" || (b.type === "Identifier" && b.name === "undefined");
      const next: AttrOverride = new Map(overrides);
      next.set(a, drop ? null : branch);
      ifNode.childIds = readElement(ctx, el, ifNode.id, next, dropKey);
      frag.childIds.push(ifNode.id);
    }
    return [frag.id];
  }

  if (isInstance) {
    const node = newNode<Extract<Node, { kind: "instance" }>>(ctx, { kind: "instance", parentId, of: tag, props: [], childIds: [] });
    node.props = readInstanceProps(ctx, el, node.id, overrides, dropKey);
    node.childIds = readChildren(ctx, el.children, node.id);
    return [node.id];
  }
  const node = newNode<Extract<Node, { kind: "element" }>>(ctx, {
    kind: "element", parentId, tag, className: { classes: [], parts: [] }, attrs: [], childIds: [],
  });
  const { attrs, className } = readElementAttrs(ctx, el, overrides, dropKey);
  node.attrs = attrs;
  node.className = className;
  node.childIds = readChildren(ctx, el.children, node.id);
  return [node.id];
}

interface AttrIn {
  attr: t.JSXAttribute;
  name: string;
  value: t.Node | null | undefined; // undefined: bare; null: dropped by a branch
}

/** The attributes of an element, after the checks every attribute gets; null entries are dropped. */
function screenAttributes(ctx: Ctx, el: t.JSXElement, overrides: AttrOverride, dropKey: boolean, instance: boolean): AttrIn[] {
  const out: AttrIn[] = [];
  for (const a of el.openingElement.attributes) {
    if (a.type === "JSXSpreadAttribute") {
      refuse(ctx, "subset/spread", M.spread, a);
      continue;
    }
    let name = a.name.type === "JSXIdentifier" ? a.name.name : `${a.name.namespace.name}:${a.name.name.name}`;
    if (LAYER_ID_ATTRS.has(name)) continue;
    if (name === "key" && dropKey) continue;
    const fixable = (message: string, code = "subset/attribute") => {
      if (ctx.rd.autofix) ctx.rd.r.report("info", "subset/rewrite", M.autofixRemoved(`\`${name}\``), spanOf(a));
      else refuse(ctx, code, message, a);
    };
    if (name === "key") { fixable(M.key); continue; }
    if (name === "ref") { fixable(M.ref); continue; }
    if (name === "dangerouslySetInnerHTML") { refuse(ctx, "subset/attribute", M.innerHtml, a); continue; }
    // Any "on…" attribute would run code when rendered, whatever its case.
    if (/^on/i.test(name)) { fixable(M.handler(name), "subset/handler"); continue; }
    if (!instance && (name === "class" || name === "for")) {
      const next = name === "class" ? "className" : "htmlFor";
      ctx.rd.r.report("warning", "subset/attribute", M.renamedAttribute(next, name), spanOf(a.name), next);
      name = next;
    }
    let value: t.Node | null | undefined = a.value === null ? undefined : a.value;
    if (overrides.has(a)) {
      const o = overrides.get(a)!;
      if (o === null) continue;
      value = o;
    }
    if (value && value.type === "JSXExpressionContainer") value = value.expression;
    if (value) {
      const r = reduce(ctx, value);
      if (r.kind === "const") {
        if (r.value === null || r.value === undefined) continue;
      }
    }
    if (URL_ATTRS.has(name.toLowerCase()) && value) {
      const s = attrString(ctx, value);
      if (s !== undefined && isScriptAddress(s)) { fixable(M.scriptAddress(name)); continue; }
    }
    out.push({ attr: a, name, value });
  }
  return out;
}

/** Whether an address would run script: "javascript:" after the blanks and control characters a browser skips. */
export function isScriptAddress(value: string): boolean {
  const cleaned = value.replace(/[\t\n\r]/g, "").replace(/^[\u0000-\u0020]+/, "");
  return /^javascript:/i.test(cleaned);
}

function attrString(ctx: Ctx, value: t.Node): string | undefined {
  if (value.type === "StringLiteral") return value.value;
  const r = reduce(ctx, value);
  return r.kind === "const" && typeof r.value === "string" ? r.value : undefined;
}

function attrLiteralString(s: t.StringLiteral): string {
  return s.value.replace(/(\r\n|\r|\n)\s*/g, " ");
}

function readAttrValue(ctx: Ctx, a: AttrIn): AttrValue | undefined {
  const v = a.value;
  if (v === undefined) return { kind: "literal", value: true };
  if (v === null) return undefined;
  if (v.type === "StringLiteral" && a.attr.value === v) return { kind: "literal", value: attrLiteralString(v) };
  if (a.name === "style") {
    const obj = unwrapParens(v);
    if (obj.type === "ObjectExpression") {
      const entries: [string, Literal][] = [];
      for (const p of obj.properties) {
        const k = p.type === "ObjectProperty" ? keyName(p.key, p.computed) : undefined;
        const lit = p.type === "ObjectProperty" ? reduceLiteral(ctx, p.value) : NO;
        if (k === undefined || (typeof lit !== "string" && typeof lit !== "number" && typeof lit !== "boolean")) {
          refuse(ctx, "subset/attribute", M.style, v);
          return undefined;
        }
        entries.push([k, lit]);
      }
      return { kind: "style", entries };
    }
    refuse(ctx, "subset/attribute", M.style, v);
    return undefined;
  }
  const lit = reduceLiteral(ctx, v);
  if (typeof lit === "string" || typeof lit === "number" || typeof lit === "boolean") return { kind: "literal", value: lit };
  const e = unwrapParens(v);
  if (e.type === "Identifier") {
    if (ctx.props.has(e.name)) return { kind: "prop", prop: e.name };
    refuse(ctx, "subset/expression", M.unknownName(e.name, ctx.component), e);
    return undefined;
  }
  diagnoseExpression(ctx, e);
  return undefined;
}

function readElementAttrs(ctx: Ctx, el: t.JSXElement, overrides: AttrOverride, dropKey: boolean): { attrs: Attr[]; className: ClassName } {
  const attrs: Attr[] = [];
  let className: ClassName = { classes: [], parts: [] };
  for (const a of screenAttributes(ctx, el, overrides, dropKey, false)) {
    if (a.name === "className") {
      className = readClassName(ctx, a.value) ?? className;
      continue;
    }
    const value = readAttrValue(ctx, a);
    if (value) attrs.push({ name: a.name, value });
  }
  return { attrs, className };
}

function readInstanceProps(ctx: Ctx, el: t.JSXElement, id: NodeId, overrides: AttrOverride, dropKey: boolean): InstanceProp[] {
  const props: InstanceProp[] = [];
  for (const a of screenAttributes(ctx, el, overrides, dropKey, true)) {
    if (a.name === "style") {
      refuse(ctx, "subset/attribute", M.instanceStyle, a.attr);
      continue;
    }
    const v = a.value ? unwrapParens(a.value) : a.value;
    if (v && (v.type === "JSXElement" || v.type === "JSXFragment")) {
      const root = readJsxRoot(ctx, v, id);
      if (root) props.push({ name: a.name, value: { kind: "node", id: root } });
      continue;
    }
    if (a.name === "className") {
      const lit = v ? reduceLiteral(ctx, v) : NO;
      if (typeof lit === "string") props.push({ name: a.name, value: { kind: "literal", value: lit.trim().split(/\s+/).filter(Boolean).join(" ") } });
      else if (v?.type === "Identifier" && ctx.props.has(v.name)) props.push({ name: a.name, value: { kind: "prop", prop: v.name } });
      else refuse(ctx, "subset/class-expression", M.instanceClassName, v ?? a.attr);
      continue;
    }
    const value = readAttrValue(ctx, a);
    if (value && value.kind !== "style") props.push({ name: a.name, value });
  }
  return props;
}

// ---- class names ----

function splitClasses(s: string): string[] {
  return s.split(/\s+/).filter(Boolean);
}

function readClassName(ctx: Ctx, value: t.Node | null | undefined): ClassName | undefined {
  const out: ClassName = { classes: [], parts: [] };
  if (value === undefined || value === null) return out;
  if (value.type === "StringLiteral") {
    out.classes.push(...splitClasses(value.value));
    return out;
  }
  return readClassPiece(ctx, value, out) ? out : undefined;
}

function readClassPiece(ctx: Ctx, raw: t.Node, out: ClassName): boolean {
  const e = unwrapParens(raw);
  const r = reduce(ctx, e);
  if (r.kind === "const") {
    if (typeof r.value === "string") {
      out.classes.push(...splitClasses(r.value));
      return true;
    }
    if (r.value === null || r.value === undefined || r.value === false) return true;
  }
  const x = r.kind === "expr" ? unwrapParens(r.expr) : e;
  switch (x.type) {
    case "StringLiteral":
      out.classes.push(...splitClasses(x.value));
      return true;
    case "TemplateLiteral": {
      let ok = true;
      x.quasis.forEach((q, i) => out.classes.push(...splitClasses(q.value.cooked ?? q.value.raw)) && void i);
      x.expressions.forEach((ex, i) => {
        const before = x.quasis[i].value.cooked ?? "";
        const afterText = x.quasis[i + 1].value.cooked ?? "";
        const touchesBefore = i === 0 ? before !== "" && !/\s$/.test(before) : !/\s$/.test(before);
        const touchesAfter = i === x.expressions.length - 1 ? afterText !== "" && !/^\s/.test(afterText) : !/^\s/.test(afterText);
        if (touchesBefore || touchesAfter) {
          refuse(ctx, "subset/class-expression", M.classPartAlone, ex);
          ok = false;
          return;
        }
        if (!readClassPiece(ctx, ex, out)) ok = false;
      });
      return ok;
    }
    case "Identifier":
      if (ctx.props.has(x.name)) {
        out.parts.push({ kind: "prop", prop: x.name });
        return true;
      }
      refuse(ctx, "subset/expression", M.unknownName(x.name, ctx.component), x);
      return false;
    case "MemberExpression": {
      const part = readVariantPart(ctx, x);
      if (part) out.parts.push(part);
      return !!part;
    }
    case "ConditionalExpression": {
      if (unwrapParens(x.alternate).type === "ConditionalExpression" || unwrapParens(x.consequent).type === "ConditionalExpression") {
        const part = readNestedTernary(ctx, x);
        if (part) out.parts.push(part);
        return !!part;
      }
      const on = stringOf(unwrapParens(x.consequent));
      const off = stringOf(unwrapParens(x.alternate));
      const test = toggleTest(ctx, x.test);
      if (on === undefined || off === undefined || !test) {
        refuse(ctx, "subset/class-expression", M.classExpression, x);
        return false;
      }
      out.parts.push(makeToggle(test, on, off));
      return true;
    }
    case "LogicalExpression": {
      const on = stringOf(unwrapParens(x.right));
      const test = x.operator === "&&" ? toggleTest(ctx, x.left) : undefined;
      if (on === undefined || !test) {
        refuse(ctx, "subset/class-expression", M.classExpression, x);
        return false;
      }
      out.parts.push(makeToggle(test, on, ""));
      return true;
    }
    case "CallExpression": {
      if (x.callee.type === "Identifier" && CLASS_CALLS.has(x.callee.name)) {
        let ok = true;
        for (const arg of x.arguments) if (!readClassPiece(ctx, arg, out)) ok = false;
        return ok;
      }
      refuse(ctx, "subset/class-expression", M.classCall, x, M.classCallFix);
      return false;
    }
    default:
      refuse(ctx, "subset/class-expression", M.classExpression, x);
      return false;
  }
}

type ToggleTest = { prop: string; equals?: string; negated: boolean };

function toggleTest(ctx: Ctx, raw: t.Node): ToggleTest | undefined {
  const e = unwrapParens(raw);
  if (e.type === "Identifier" && ctx.props.has(e.name)) return { prop: e.name, negated: false };
  if (e.type === "UnaryExpression" && e.operator === "!") {
    const a = unwrapParens(e.argument);
    if (a.type === "Identifier" && ctx.props.has(a.name)) return { prop: a.name, negated: true };
  }
  if (e.type === "BinaryExpression" && (e.operator === "===" || e.operator === "!==")) {
    const [l, r] = [unwrapParens(e.left as t.Node), unwrapParens(e.right)];
    const id = l.type === "Identifier" ? l : r.type === "Identifier" ? r : undefined;
    const s = l.type === "StringLiteral" ? l.value : r.type === "StringLiteral" ? r.value : undefined;
    if (id && s !== undefined && ctx.props.has(id.name)) return { prop: id.name, equals: s, negated: e.operator === "!==" };
  }
  return undefined;
}

function makeToggle(test: ToggleTest, on: string, off: string): ClassPart {
  const part: ClassPart = { kind: "toggle", prop: test.prop, on: test.negated ? off : on, off: test.negated ? on : off };
  if (test.equals !== undefined) part.equals = test.equals;
  return part;
}

function readVariantPart(ctx: Ctx, x: t.MemberExpression): ClassPart | undefined {
  const prop = unwrapParens(x.property);
  let mapName: string | undefined;
  const obj = unwrapParens(x.object);
  if (obj.type === "Identifier") mapName = obj.name;
  else if (obj.type === "MemberExpression" && !obj.computed && unwrapParens(obj.object).type === "Identifier" && obj.property.type === "Identifier") {
    mapName = `${(unwrapParens(obj.object) as t.Identifier).name}_${obj.property.name}`;
  }
  if (!x.computed || prop.type !== "Identifier" || mapName === undefined) {
    refuse(ctx, "subset/class-expression", M.classExpression, x);
    return undefined;
  }
  const info = ctx.maps.get(mapName);
  if (!info) {
    const shown = obj.type === "Identifier" ? obj.name : ctx.rd.text.slice(obj.start!, obj.end!);
    refuse(ctx, "subset/class-expression", M.notVariantMap(shown), obj, `const ${shown} = { value: 'classes' }`);
    return undefined;
  }
  if (!ctx.props.has(prop.name)) {
    refuse(ctx, "subset/expression", M.unknownName(prop.name, ctx.component), prop);
    return undefined;
  }
  if (!ctx.used.has(mapName)) ctx.used.set(info.local ? info.name : mapName, prop.name);
  return { kind: "variant", map: info.name, prop: prop.name };
}

function readNestedTernary(ctx: Ctx, x: t.ConditionalExpression): ClassPart | undefined {
  const pairs: [string, string][] = [];
  let prop: string | undefined;
  let ok = true;
  let node: t.Node = x;
  while (node.type === "ConditionalExpression") {
    const test = unwrapParens(node.test);
    const branch = stringOf(unwrapParens(node.consequent));
    let tested: { prop: string; value: string } | undefined;
    if (test.type === "BinaryExpression" && test.operator === "===") {
      const [l, r] = [unwrapParens(test.left as t.Node), unwrapParens(test.right)];
      const id = l.type === "Identifier" ? l : r.type === "Identifier" ? r : undefined;
      const s = l.type === "StringLiteral" ? l.value : r.type === "StringLiteral" ? r.value : undefined;
      if (id && s !== undefined) tested = { prop: id.name, value: s };
    }
    if (!tested || (prop !== undefined && tested.prop !== prop) || branch === undefined) ok = false;
    if (tested && prop === undefined) prop = tested.prop;
    if (tested && branch !== undefined) pairs.push([tested.value, branch]);
    node = unwrapParens(node.alternate);
  }
  const final = stringOf(node);
  const propInfo = prop ? ctx.props.get(prop) : undefined;
  if (final === undefined || !propInfo || propInfo.type.kind !== "variant") ok = false;
  if (!ok) {
    let fix: string | undefined;
    if (prop) {
      const map = lowerFirst(ctx.component) + upperFirst(prop);
      const entries = pairs.map(([k, v]) => `${JSON.stringify(k)}: ${JSON.stringify(v)}`);
      if (final !== undefined) entries.push(`other: ${JSON.stringify(final)}`);
      fix = `const ${map} = { ${entries.join(", ")} }, a union type for ${prop} with those keys, and className={${map}[${prop}]}`;
    }
    refuse(ctx, "subset/class-expression", M.nestedTernary, x, fix);
    return undefined;
  }
  const classes: Record<string, string> = {};
  for (const option of (propInfo!.type as { options: string[] }).options) {
    classes[option] = pairs.find(([k]) => k === option)?.[1] ?? final!;
  }
  const key = JSON.stringify(classes);
  let made = ctx.made.find((m) => m.prop === prop && JSON.stringify(m.classes) === key) ??
    ctx.rd.madeMaps.find((m) => m.prop === prop && JSON.stringify(m.classes) === key && ctx.rd.hoisted.get(m.name) === key);
  if (!made) {
    const name = ctx.rd.hoistName(ctx.component, lowerFirst(ctx.component) + upperFirst(prop!), classes, ctx.props);
    made = { name, prop: prop!, classes };
    ctx.rd.madeMaps.push(made);
  }
  if (!ctx.made.includes(made)) ctx.made.push(made);
  ctx.rd.r.report("info", "subset/rewrite", M.madeMap(made.name, prop!), spanOf(x));
  return { kind: "variant", map: made.name, prop: prop! };
}

// ---- conditions ----

function readCondition(ctx: Ctx, raw: t.Node): Condition | undefined {
  const e = unwrapParens(raw);
  if (e.type === "Identifier") {
    if (ctx.props.has(e.name)) return { prop: e.name, op: "truthy" };
    refuse(ctx, "subset/expression", M.unknownName(e.name, ctx.component), e);
    return undefined;
  }
  if (e.type === "UnaryExpression" && e.operator === "!") {
    const c = readCondition(ctx, e.argument);
    return c && negateCondition(c);
  }
  if (e.type === "LogicalExpression" && (e.operator === "&&" || e.operator === "||")) {
    const a = readCondition(ctx, e.left);
    const b = readCondition(ctx, e.right);
    if (!a || !b) return undefined;
    return e.operator === "&&" ? bothConditions(a, b) : eitherCondition(a, b);
  }
  if (e.type === "BinaryExpression" && ["===", "==", "!==", "!="].includes(e.operator)) {
    const [l, r] = [unwrapParens(e.left as t.Node), unwrapParens(e.right)];
    const id = l.type === "Identifier" && r.type === "StringLiteral" ? l : r.type === "Identifier" && l.type === "StringLiteral" ? r : undefined;
    const s = l.type === "StringLiteral" ? l.value : r.type === "StringLiteral" ? r.value : undefined;
    if (id && s !== undefined) {
      if (!ctx.props.has(id.name)) {
        refuse(ctx, "subset/expression", M.unknownName(id.name, ctx.component), id);
        return undefined;
      }
      return { prop: id.name, op: e.operator.startsWith("!") ? "neq" : "eq", value: s };
    }
  }
  refuse(ctx, "subset/condition", M.condition, e);
  return undefined;
}

// ---- constant folding inside written-out `.map()` items ----

function reduce(ctx: Ctx, raw: t.Node): Reduced {
  const e = unwrapParens(raw);
  if (!ctx.env.size) {
    const v = literalValue(e);
    return v === NO || e.type === "Identifier" ? { kind: "expr", expr: e } : { kind: "const", value: v };
  }
  switch (e.type) {
    case "LogicalExpression": {
      const left = reduce(ctx, e.left);
      if (left.kind !== "const") break;
      const v = left.value;
      if (e.operator === "&&") return v ? reduce(ctx, e.right) : left;
      if (e.operator === "||") return v ? left : reduce(ctx, e.right);
      return v === null || v === undefined ? reduce(ctx, e.right) : left;
    }
    case "ConditionalExpression": {
      const test = reduce(ctx, e.test);
      if (test.kind === "const") return reduce(ctx, test.value ? e.consequent : e.alternate);
      break;
    }
  }
  const v = evalConst(ctx, e);
  return v === NO ? { kind: "expr", expr: e } : { kind: "const", value: v };
}

function reduceLiteral(ctx: Ctx, e: t.Node): unknown {
  const r = reduce(ctx, e);
  return r.kind === "const" ? r.value : NO;
}

function evalConst(ctx: Ctx, raw: t.Node): unknown {
  const e = unwrapParens(raw);
  switch (e.type) {
    case "Identifier":
      if (ctx.env.has(e.name)) return ctx.env.get(e.name);
      return e.name === "undefined" ? undefined : NO;
    case "StringLiteral": case "NumericLiteral": case "BooleanLiteral": return e.value;
    case "NullLiteral": return null;
    case "TemplateLiteral": {
      let s = "";
      for (let i = 0; i < e.quasis.length; i++) {
        s += e.quasis[i].value.cooked ?? "";
        if (i < e.expressions.length) {
          const v = evalConst(ctx, e.expressions[i]);
          if (v === NO || (typeof v === "object" && v !== null)) return NO;
          s += String(v);
        }
      }
      return s;
    }
    case "MemberExpression": {
      const obj = evalConst(ctx, e.object);
      if (obj === NO || obj === null || obj === undefined) return NO;
      const key = e.computed ? evalConst(ctx, e.property) : e.property.type === "Identifier" ? e.property.name : NO;
      if (key === NO) return NO;
      if (key === "length" && (Array.isArray(obj) || typeof obj === "string")) return obj.length;
      if (typeof obj === "object" && Object.prototype.hasOwnProperty.call(obj, String(key))) return (obj as Record<string, unknown>)[String(key)];
      return typeof obj === "object" ? undefined : NO;
    }
    case "UnaryExpression": {
      const v = evalConst(ctx, e.argument);
      if (v === NO) return NO;
      if (e.operator === "!") return !v;
      if (e.operator === "-" && typeof v === "number") return -v;
      return NO;
    }
    case "LogicalExpression": {
      const l = evalConst(ctx, e.left);
      if (l === NO) return NO;
      if (e.operator === "&&") return l ? evalConst(ctx, e.right) : l;
      if (e.operator === "||") return l ? l : evalConst(ctx, e.right);
      return l === null || l === undefined ? evalConst(ctx, e.right) : l;
    }
    case "BinaryExpression": {
      if (!["===", "!==", "==", "!="].includes(e.operator)) return NO;
      const l = evalConst(ctx, e.left);
      const r = evalConst(ctx, e.right);
      if (l === NO || r === NO) return NO;
      const same = e.operator.length === 3 ? l === r : l == r;
      return e.operator.startsWith("!") ? !same : same;
    }
    case "ConditionalExpression": {
      const test = evalConst(ctx, e.test);
      if (test === NO) return NO;
      return evalConst(ctx, test ? e.consequent : e.alternate);
    }
    case "ArrayExpression": case "ObjectExpression":
      return literalValue(e);
    default:
      return NO;
  }
}

// ---- children ----

type Piece = { kind: "text"; value: string } | { kind: "node"; id: NodeId };

function readChildren(ctx: Ctx, children: t.Node[], parentId: NodeId): NodeId[] {
  const pieces: Piece[] = [];
  for (const c of children) readChild(ctx, c, parentId, pieces);
  return finishPieces(ctx, pieces, parentId);
}

function finishPieces(ctx: Ctx, pieces: Piece[], parentId: NodeId): NodeId[] {
  const ids: NodeId[] = [];
  let text: string | null = null;
  const flush = () => {
    if (text) ids.push(newNode<Extract<Node, { kind: "text" }>>(ctx, { kind: "text", parentId, value: text }).id);
    text = null;
  };
  for (const p of pieces) {
    if (p.kind === "text") text = (text ?? "") + p.value;
    else {
      flush();
      ids.push(p.id);
    }
  }
  flush();
  return ids;
}

function readChild(ctx: Ctx, c: t.Node, parentId: NodeId, pieces: Piece[]) {
  switch (c.type) {
    case "JSXText": {
      const value = cleanJsxText(c.value);
      if (value) pieces.push({ kind: "text", value });
      return;
    }
    case "JSXElement":
      for (const id of readJsx(ctx, c, parentId)) pieces.push({ kind: "node", id });
      return;
    case "JSXFragment":
      for (const ch of c.children) readChild(ctx, ch, parentId, pieces);
      return;
    case "JSXSpreadChild":
      refuse(ctx, "subset/spread", M.spread, c);
      return;
    case "JSXExpressionContainer": {
      const e = c.expression;
      if (e.type === "JSXEmptyExpression") {
        for (const com of (e.innerComments ?? []) as BabelComment[]) {
          ctx.rd.kept.add(com.start!);
          pieces.push({ kind: "node", id: newNode<Extract<Node, { kind: "comment" }>>(ctx, { kind: "comment", parentId, text: cleanComment(com) }).id });
        }
        return;
      }
      readChildExpression(ctx, e, parentId, pieces);
      return;
    }
  }
}

function readChildExpression(ctx: Ctx, raw: t.Node, parentId: NodeId, pieces: Piece[]) {
  const r = reduce(ctx, raw);
  if (r.kind === "const") {
    const v = r.value;
    if (typeof v === "string" || typeof v === "number") {
      const s = String(v);
      if (s) pieces.push({ kind: "text", value: s });
      return;
    }
    if (ctx.env.size && (v === null || v === undefined || typeof v === "boolean")) return;
    diagnoseExpression(ctx, unwrapParens(raw));
    return;
  }
  const e = unwrapParens(r.expr);
  switch (e.type) {
    case "JSXElement": case "JSXFragment":
      readChild(ctx, e, parentId, pieces);
      return;
    case "TemplateLiteral":
      e.quasis.forEach((q, i) => {
        const s = q.value.cooked ?? "";
        if (s) pieces.push({ kind: "text", value: s });
        if (i < e.expressions.length) readChildExpression(ctx, e.expressions[i], parentId, pieces);
      });
      return;
    case "Identifier":
      if (ctx.props.has(e.name)) {
        pieces.push({ kind: "node", id: newNode<Extract<Node, { kind: "ref" }>>(ctx, { kind: "ref", parentId, prop: e.name }).id });
      } else refuse(ctx, "subset/expression", M.unknownName(e.name, ctx.component), e);
      return;
    case "LogicalExpression":
      if (e.operator === "&&") {
        const operands: t.Node[] = [];
        let n: t.Node = e;
        while (n.type === "LogicalExpression" && n.operator === "&&") {
          operands.unshift(n.right);
          n = unwrapParens(n.left);
        }
        operands.unshift(n);
        const body = operands.pop()!;
        let parent = parentId;
        let firstId: NodeId | undefined;
        let innermost: Extract<Node, { kind: "if" }> | undefined;
        for (const operand of operands) {
          const when = readCondition(ctx, operand);
          if (!when) return;
          const node = newNode<Extract<Node, { kind: "if" }>>(ctx, { kind: "if", parentId: parent, when, childIds: [] });
          if (innermost) innermost.childIds = [node.id];
          firstId ??= node.id;
          innermost = node;
          parent = node.id;
        }
        innermost!.childIds = readBranch(ctx, body, innermost!.id);
        pieces.push({ kind: "node", id: firstId! });
        return;
      }
      break;
    case "ConditionalExpression": {
      const when = readCondition(ctx, e.test);
      if (!when) return;
      const isNull = (x: t.Node) => {
        const u = unwrapParens(x);
        return u.type === "NullLiteral" || (u.type === "Identifier" && u.name === "undefined");
      };
      const single = (cond: Condition, branch: t.Node) => {
        const node = newNode<Extract<Node, { kind: "if" }>>(ctx, { kind: "if", parentId, when: cond, childIds: [] });
        node.childIds = readBranch(ctx, branch, node.id);
        return node;
      };
      if (isNull(e.alternate)) pieces.push({ kind: "node", id: single(when, e.consequent).id });
      else if (isNull(e.consequent)) pieces.push({ kind: "node", id: single(negateCondition(when), e.alternate).id });
      else {
        const frag = newNode<Extract<Node, { kind: "fragment" }>>(ctx, { kind: "fragment", parentId, childIds: [] });
        const a = newNode<Extract<Node, { kind: "if" }>>(ctx, { kind: "if", parentId: frag.id, when, childIds: [] });
        a.childIds = readBranch(ctx, e.consequent, a.id);
        const b = newNode<Extract<Node, { kind: "if" }>>(ctx, { kind: "if", parentId: frag.id, when: negateCondition(when), childIds: [] });
        b.childIds = readBranch(ctx, e.alternate, b.id);
        frag.childIds = [a.id, b.id];
        pieces.push({ kind: "node", id: frag.id });
      }
      return;
    }
    case "CallExpression":
      if (isMapCall(e)) {
        writeOutMap(ctx, e, parentId, pieces);
        return;
      }
      break;
  }
  diagnoseExpression(ctx, e);
}

function readBranch(ctx: Ctx, raw: t.Node, parentId: NodeId): NodeId[] {
  const e = unwrapParens(raw);
  if (e.type === "JSXFragment") return readChildren(ctx, e.children, parentId);
  const pieces: Piece[] = [];
  readChildExpression(ctx, e, parentId, pieces);
  return finishPieces(ctx, pieces, parentId);
}

function isMapCall(e: t.CallExpression): boolean {
  return e.callee.type === "MemberExpression" && !e.callee.computed && e.callee.property.type === "Identifier" && e.callee.property.name === "map";
}

function writeOutMap(ctx: Ctx, call: t.CallExpression, parentId: NodeId, pieces: Piece[]) {
  const callee = call.callee as t.MemberExpression;
  const target = unwrapTS(callee.object);
  let items: unknown;
  let listName: string | undefined;
  if (target.type === "ArrayExpression") items = literalValue(target);
  else if (target.type === "Identifier") {
    const list = ctx.localLists.get(target.name) ?? ctx.rd.lists.get(target.name);
    if (list) {
      items = literalValue(list);
      if (!ctx.localLists.has(target.name)) listName = target.name;
    } else if (ctx.env.has(target.name)) items = ctx.env.get(target.name);
  } else items = evalConst(ctx, target);
  const fn = call.arguments[0];
  const fail = () => refuse(ctx, "subset/map", M.mapLiteral, call);
  if (!Array.isArray(items) || call.arguments.length !== 1 || !fn || (fn.type !== "ArrowFunctionExpression" && fn.type !== "FunctionExpression")) return fail();
  if (fn.params.length > 2 || (fn.params[1] && fn.params[1].type !== "Identifier")) return fail();
  let body: t.Node | undefined;
  if (fn.body.type === "BlockStatement") {
    const only = fn.body.body.length === 1 ? fn.body.body[0] : undefined;
    if (only?.type === "ReturnStatement" && only.argument) body = only.argument;
  } else body = fn.body;
  if (!body) return fail();
  const first = fn.params[0];
  type Binding = { name: string; key?: string; def?: unknown };
  const bindings: Binding[] = [];
  if (first) {
    if (first.type === "Identifier") bindings.push({ name: first.name });
    else if (first.type === "ObjectPattern") {
      for (const p of first.properties) {
        if (p.type !== "ObjectProperty") return fail();
        const key = keyName(p.key, p.computed);
        let local: t.Node = p.value;
        let def: unknown;
        if (local.type === "AssignmentPattern") {
          def = literalValue(local.right);
          if (def === NO) return fail();
          local = local.left;
        }
        if (local.type !== "Identifier" || key === undefined) return fail();
        bindings.push({ name: local.name, key, def });
      }
    } else return fail();
  }
  if (listName) ctx.rd.usedLists.add(listName);
  const outer = ctx.env;
  items.forEach((item, index) => {
    const env = new Map(outer);
    for (const b of bindings) {
      if (b.key === undefined) env.set(b.name, item);
      else {
        const v = item && typeof item === "object" ? (item as Record<string, unknown>)[b.key] : undefined;
        env.set(b.name, v === undefined ? b.def : v);
      }
    }
    if (fn.params[1]) env.set((fn.params[1] as t.Identifier).name, index);
    ctx.env = env;
    const r = reduce(ctx, body!);
    if (r.kind === "expr" && unwrapParens(r.expr).type === "JSXElement") {
      for (const id of readJsx(ctx, unwrapParens(r.expr), parentId, true)) pieces.push({ kind: "node", id });
    } else readChildExpression(ctx, body!, parentId, pieces);
    ctx.env = outer;
  });
  ctx.rd.r.report("info", "subset/rewrite", M.mapWritten(items.length), spanOf(call));
}

function findCall(e: t.Node): t.CallExpression | undefined {
  if (e.type === "CallExpression") return e;
  for (const key of Object.keys(e) as (keyof t.Node)[]) {
    if (key === "loc" || key === "leadingComments" || key === "trailingComments" || key === "innerComments") continue;
    const v = e[key] as unknown;
    const kids = Array.isArray(v) ? v : [v];
    for (const k of kids) {
      if (k && typeof k === "object" && typeof (k as t.Node).type === "string" && k !== e) {
        const found = findCall(k as t.Node);
        if (found) return found;
      }
    }
  }
  return undefined;
}

function diagnoseCall(ctx: Ctx, call: t.CallExpression) {
  const callee = unwrapParens(call.callee as t.Node);
  if (callee.type === "MemberExpression" && callee.property.type === "Identifier" && !callee.computed) {
    const name = callee.property.name;
    if (ITERATING.has(name)) refuse(ctx, "subset/map", M.mapLiteral, call);
    else refuse(ctx, "subset/expression", M.call(`.${name}`), call);
    return;
  }
  if (callee.type === "Identifier") {
    if (/^use[A-Z]/.test(callee.name)) refuse(ctx, "subset/hook", M.hook(callee.name), call);
    else refuse(ctx, "subset/expression", M.call(callee.name), call);
    return;
  }
  refuse(ctx, "subset/expression", M.expression(describeExpression(call)), call);
}

function diagnoseExpression(ctx: Ctx, e: t.Node) {
  const call = findCall(e);
  if (call) return diagnoseCall(ctx, call);
  refuse(ctx, "subset/expression", M.expression(describeExpression(e)), e);
}

// ---------------------------------------------------------------------------
// The canvas

function readCanvas(rd: Reader, init: t.Node): Page[] | undefined {
  const value = unwrapTS(init);
  const warn = (message: string, node: t.Node) => rd.r.report("warning", "canvas/item", message, spanOf(node));
  const error = (message: string, node: t.Node) => rd.r.report("error", "canvas/item", message, spanOf(node));
  const pagesProp = value.type === "ObjectExpression"
    ? value.properties.find((p): p is t.ObjectProperty => p.type === "ObjectProperty" && keyName(p.key, p.computed) === "pages")
    : undefined;
  const pagesValue = pagesProp ? unwrapTS(pagesProp.value) : undefined;
  if (value.type !== "ObjectExpression" || !pagesValue || pagesValue.type !== "ArrayExpression") {
    error(M.canvasShape, value);
    return undefined;
  }
  for (const p of value.properties) {
    if (p === pagesProp) continue;
    const k = p.type === "ObjectProperty" ? keyName(p.key, p.computed) ?? "…" : "…";
    warn(M.canvasKey(k), p);
  }
  const pages: Page[] = [];
  pagesValue.elements.forEach((el, i) => {
    const pageNode = el ? unwrapTS(el) : null;
    if (!pageNode || pageNode.type !== "ObjectExpression") {
      error(M.pageShape, el ?? pagesValue);
      return;
    }
    const page: Page = { id: rd.ids.next(), name: `Page ${i + 1}`, kind: "canvas", items: [] };
    let hasName = false;
    for (const p of pageNode.properties) {
      if (p.type !== "ObjectProperty") {
        error(M.pageShape, p);
        continue;
      }
      const k = keyName(p.key, p.computed);
      const v = unwrapTS(p.value);
      if (k === "name") {
        const s = stringOf(v);
        if (s === undefined) error(M.field("name", "a string"), p);
        else {
          page.name = s;
          hasName = true;
        }
      } else if (k === "kind") {
        const s = stringOf(v);
        if (s === "components") page.kind = "components";
        else if (s !== "canvas") warn(M.field("kind", "'components'"), p);
      } else if (k === "items") {
        if (v.type !== "ArrayExpression") error(M.field("items", "an array"), p);
        else for (const item of v.elements) {
          const read = item ? readItem(rd, unwrapTS(item), warn, error) : undefined;
          if (read) page.items.push(read);
        }
      } else warn(M.canvasKey(k ?? "…"), p);
    }
    if (!hasName && !pageNode.properties.some((p) => p.type === "ObjectProperty" && keyName(p.key, p.computed) === "name")) {
      error(M.field("name", "a string"), pageNode);
    }
    pages.push(page);
  });
  return pages;
}

function readItem(rd: Reader, node: t.Node, warn: (m: string, n: t.Node) => void, error: (m: string, n: t.Node) => void): Item | undefined {
  if (node.type !== "ObjectExpression") {
    error(M.pageShape, node);
    return undefined;
  }
  const fields = new Map<string, t.ObjectProperty>();
  for (const p of node.properties) {
    if (p.type !== "ObjectProperty") {
      error(M.pageShape, p);
      continue;
    }
    const k = keyName(p.key, p.computed);
    if (k === undefined) {
      warn(M.canvasKey("…"), p);
      continue;
    }
    fields.set(k, p);
  }
  const render = fields.get("render");
  const renderValue = render ? unwrapTS(render.value) : undefined;
  if (!renderValue || renderValue.type !== "Identifier" || !rd.componentNames.has(renderValue.name)) {
    error(M.render, render ?? node);
    return undefined;
  }
  const item: Item = { id: rd.ids.next(), component: renderValue.name, props: {}, x: 0, y: 0 };
  const num = (p: t.ObjectProperty): number | undefined => {
    const v = literalValue(p.value);
    return typeof v === "number" && Number.isFinite(v) ? v : undefined;
  };
  for (const [k, p] of fields) {
    switch (k) {
      case "render": break;
      case "x": case "y": case "width": case "height": {
        const v = num(p);
        if (v === undefined) error(M.field(k, "a number"), p);
        else item[k] = v;
        break;
      }
      case "name": {
        const s = stringOf(unwrapTS(p.value));
        if (s === undefined) error(M.field(k, "a string"), p);
        else item.name = s;
        break;
      }
      case "props": {
        const v = literalValue(p.value);
        if (!v || typeof v !== "object" || Array.isArray(v) || Object.values(v).some((x) => typeof x !== "string" && typeof x !== "number" && typeof x !== "boolean")) {
          error(M.field(k, "an object of literals"), p);
        } else item.props = v as Record<string, Literal>;
        break;
      }
      case "modes": {
        const v = literalValue(p.value);
        if (!v || typeof v !== "object" || Array.isArray(v) || Object.values(v).some((x) => typeof x !== "string")) {
          error(M.field(k, "an object of literals"), p);
        } else item.modes = v as Record<string, string>;
        break;
      }
      default:
        warn(M.canvasKey(k), p);
    }
  }
  for (const k of ["x", "y"] as const) if (!fields.has(k)) error(M.field(k, "a number"), node);
  return item;
}

// ---------------------------------------------------------------------------
// Fragments

export interface FragmentOptions {
  doc: DesignDocument;
  component: string;
  parentId: NodeId | null;
  autofix?: boolean;
}

export interface FragmentResult {
  rootId: NodeId | null;
  nodes: Node[];
  maps: VariantMap[];
  diagnostics: Diagnostic[];
}

/** Reads a piece of JSX (pasted or from an agent) as new nodes of an existing component. */
export function parseFragment(text: string, options: FragmentOptions): FragmentResult {
  const { doc, component } = options;
  const taken = (id: string) => doc.nodes.has(id);
  const rd = new Reader(text, { ids: createBatchIdSource(taken), autofix: options.autofix });
  const fail = (): FragmentResult => ({ rootId: null, nodes: [], maps: [], diagnostics: rd.r.sorted() });
  const comp = doc.components.get(component);
  if (!comp) {
    rd.r.report("error", "subset/component", M.unknownComponent(component));
    return fail();
  }
  if (comp.locked) {
    rd.r.report("error", "subset/component", M.locked(component));
    return fail();
  }
  let expr: t.Expression;
  try {
    expr = parseExpression(text, { plugins: ["jsx", "typescript"] }) as t.Expression;
  } catch (err) {
    const e = err as { message: string; loc?: { line: number; column: number } };
    const loc = e.loc ?? { line: 1, column: 0 };
    rd.r.report("error", "syntax", M.fragmentSyntax(stripPosition(e.message), loc.line, loc.column + 1), { start: loc, end: loc });
    return fail();
  }
  const root = unwrapParens(expr);
  if (root.type !== "JSXElement" && root.type !== "JSXFragment") {
    rd.r.report("error", "subset/expression", M.fragmentRoot, spanOf(root));
    return fail();
  }
  for (const name of doc.components.keys()) rd.componentNames.add(name);
  for (const c of doc.components.values()) for (const m of c.variantMaps) {
    rd.hoisted.set(m.name, JSON.stringify(m.classes));
  }
  const ctx: Ctx = {
    rd, component, props: new Map(comp.props.map((p) => [p.name, p])), maps: new Map(), localLists: new Map(),
    env: new Map(), refusals: [], used: new Map(), made: [], allComments: [],
  };
  for (const c of doc.components.values()) for (const m of c.variantMaps) {
    ctx.maps.set(m.name, { name: m.name, classes: m.classes, start: 0, local: false });
  }
  const rootId = readJsxRoot(ctx, root, options.parentId);
  if (ctx.refusals.length || !rootId) return fail();
  return { rootId, nodes: subtreeNodes(rd.nodes, rootId), maps: ctx.made, diagnostics: rd.r.sorted() };
}
