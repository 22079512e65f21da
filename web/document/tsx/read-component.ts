// Reading one component: its props and their types, and the statements of its body.

import type * as t from "@babel/types";
import type { Component, NodeId, Prop, PropType, VariantMap } from "../model";
import { attachedGroup, groupText, type BabelComment } from "./comments";
import { describeExpression, describeSyntax } from "./describe";
import { MESSAGES as M } from "./diagnostics";
import { Ctx, MapInfo, NO, Reader, keyName, literalValue, readMapObject, refuse, singleConst, spanOf, unwrapParens, unwrapTS } from "./read-core";
import { diagnoseCall, readJsxRoot } from "./read-jsx";

export function readComponent(
  rd: Reader, name: string, fn: t.FunctionDeclaration | t.ArrowFunctionExpression | t.FunctionExpression,
  source: string, allComments: BabelComment[], start: number, end: number,
): Component {
  const ctx: Ctx = {
    rd, component: name, props: new Map(), maps: new Map(rd.topMaps), localLists: new Map(), env: new Map(),
    refusals: [], used: new Map(), made: [], allComments,
  };
  const addedBefore = rd.added.length;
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
    for (const id of rd.added.splice(addedBefore)) rd.nodes.delete(id);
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
