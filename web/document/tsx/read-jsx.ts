// Reading JSX: elements, their attributes and instance props, and their children, with written-out `.map()` items.

import type * as t from "@babel/types";
import { negateCondition } from "../conditions";
import type { Attr, AttrValue, ClassName, Condition, InstanceProp, Literal, Node, NodeId } from "../model";
import { cleanComment, type BabelComment } from "./comments";
import { describeExpression } from "./describe";
import { MESSAGES as M } from "./diagnostics";
import { readClassName, readCondition } from "./read-classes";
import { BLOCKED_TAGS, Ctx, ITERATING, LAYER_ID_ATTRS, NO, URL_ATTRS, cleanJsxText, isCapital, keyName, literalValue, refuse, spanOf, unwrapParens, unwrapTS } from "./read-core";
import { evalConst, reduce, reduceLiteral } from "./read-evaluate";

function newNode<N extends Node>(ctx: Ctx, node: Omit<N, "id" | "component"> & { kind: N["kind"] }): N {
  const full = { id: ctx.rd.ids.next(), component: ctx.component, ...node } as unknown as N;
  ctx.rd.addNode(full);
  return full;
}

export function readJsxRoot(ctx: Ctx, e: t.Node, parentId: NodeId | null): NodeId | null {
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
  if (isInstance && !ctx.rd.componentNames.has(tag) && !ctx.rd.outside(tag)) {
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

export function diagnoseCall(ctx: Ctx, call: t.CallExpression) {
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
