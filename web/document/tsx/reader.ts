// Reading design source (a subset of React TSX) into the parts of a design document: the file's top-level statements, and fragments pasted or typed into one component.

import { parse, parseExpression, type ParseResult } from "@babel/parser";
import type * as t from "@babel/types";
import { createBatchIdSource } from "./ids";
import type { DesignDocument, Diagnostic, Node, NodeId, OrderEntry, Page, VariantMap } from "../model";
import { subtreeNodes } from "../walk";
import { attachedGroup, commentGroups, groupText, type BabelComment } from "./comments";
import { describeStatement } from "./describe";
import { MESSAGES as M } from "./diagnostics";
import { readCanvas } from "./read-canvas";
import { readComponent } from "./read-component";
import { Ctx, PARSER_OPTIONS, ReadOptions, ReadResult, Reader, Top, isCapital, keyName, readMapObject, singleConst, spanOf, unwrapParens, unwrapTS } from "./read-core";
import { readJsxRoot } from "./read-jsx";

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
  // Comments and statements both come in source order, so one pass over each sorts the
  // comments into those between statements and those inside one.
  const topComments: BabelComment[] = [];
  for (let c = 0, s = 0; c < allComments.length; c++) {
    const comment = allComments[c];
    while (s < body.length && body[s].end! < comment.end!) s++;
    const stmt = body[s];
    if (!stmt || comment.start! < stmt.start!) topComments.push(comment);
  }

  // Comments around each statement.
  const tops: Top[] = [];
  let cursor = 0;
  let nextComment = 0;
  body.forEach((stmt, i) => {
    const gap: BabelComment[] = [];
    while (nextComment < topComments.length && topComments[nextComment].end! <= stmt.start!) {
      const c = topComments[nextComment++];
      if (c.start! >= cursor) gap.push(c);
    }
    const prev = tops[i - 1];
    const trailingOfPrev = prev ? gap.filter((c) => c.loc!.start.line === prev.stmt.loc!.end.line) : [];
    if (prev) prev.trailing = trailingOfPrev;
    const trailingSet = new Set(trailingOfPrev);
    const rest = gap.filter((c) => !trailingSet.has(c));
    const { attached, others } = attachedGroup(rest, stmt.loc!.start.line);
    let decl: t.Node = stmt;
    if (stmt.type === "ExportNamedDeclaration" && stmt.declaration) decl = stmt.declaration;
    tops.push({ stmt, decl, kind: "raw", leading: rest, attached, trailing: [], standalone: others });
    cursor = stmt.end!;
  });
  const after = topComments.slice(nextComment).filter((c) => c.start! >= cursor);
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
