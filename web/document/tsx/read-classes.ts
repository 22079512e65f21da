// Reading class names (strings, class helper calls, variant maps and toggles) and the conditions that show a layer.

import type * as t from "@babel/types";
import { bothConditions, eitherCondition, negateCondition } from "../conditions";
import type { ClassName, ClassPart, Condition } from "../model";
import { MESSAGES as M } from "./diagnostics";
import { CLASS_CALLS, Ctx, lowerFirst, refuse, spanOf, stringOf, unwrapParens, upperFirst } from "./read-core";
import { reduce } from "./read-evaluate";

// ---- class names ----

function splitClasses(s: string): string[] {
  return s.split(/\s+/).filter(Boolean);
}

export function readClassName(ctx: Ctx, value: t.Node | null | undefined): ClassName | undefined {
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

export function readCondition(ctx: Ctx, raw: t.Node): Condition | undefined {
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
