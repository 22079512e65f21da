// Constant folding inside written-out `.map()` items.

import type * as t from "@babel/types";
import { Ctx, NO, Reduced, literalValue, unwrapParens } from "./read-core";

export function reduce(ctx: Ctx, raw: t.Node): Reduced {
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

export function reduceLiteral(ctx: Ctx, e: t.Node): unknown {
  const r = reduce(ctx, e);
  return r.kind === "const" ? r.value : NO;
}

export function evalConst(ctx: Ctx, raw: t.Node): unknown {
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
