// Evaluating CSS values such as `calc(var(--spacing) * 4)` to a number with a unit.
import { closingParen, splitTopLevel } from "../theme/css-values";

export type Unit = "" | "px" | "%" | "em" | "deg";
export interface Quantity {
  value: number;
  unit: Unit;
}

const MAX_DEPTH = 8;

const UNITS: Record<string, { unit: Unit; factor: number }> = {
  "": { unit: "", factor: 1 },
  px: { unit: "px", factor: 1 },
  rem: { unit: "px", factor: 16 },
  em: { unit: "em", factor: 1 },
  "%": { unit: "%", factor: 1 },
  deg: { unit: "deg", factor: 1 },
  turn: { unit: "deg", factor: 360 },
  pt: { unit: "px", factor: 96 / 72 },
  pc: { unit: "px", factor: 16 },
  in: { unit: "px", factor: 96 },
  cm: { unit: "px", factor: 96 / 2.54 },
  mm: { unit: "px", factor: 96 / 25.4 },
  q: { unit: "px", factor: 96 / 101.6 },
};

export type Lookup = (name: string) => string | undefined;

class Fail extends Error {}

/** Replaces every `var()` by its theme value or fallback, to a depth of 8; undefined when one is unknown. */
export function expandVars(text: string, lookup: Lookup, depth = 0): string | undefined {
  if (!text.includes("var(")) return text;
  if (depth >= MAX_DEPTH) return undefined;
  let out = "";
  let i = 0;
  for (;;) {
    const at = text.indexOf("var(", i);
    if (at < 0) break;
    const close = closingParen(text, at + 3);
    if (close < 0) return undefined;
    const [namePart, ...rest] = splitTopLevel(text.slice(at + 4, close), ",");
    const known = lookup(namePart.trim());
    let value: string | undefined;
    if (known !== undefined) value = expandVars(known, lookup, depth + 1);
    else if (rest.length) value = expandVars(rest.join(",").trim(), lookup, depth + 1);
    if (value === undefined) return undefined;
    out += text.slice(i, at) + value;
    i = close + 1;
  }
  return out + text.slice(i);
}

type Tok = { kind: "num"; q: Quantity } | { kind: "op"; op: string } | { kind: "ident"; name: string };

function tokenize(text: string): Tok[] {
  const out: Tok[] = [];
  const re = /\s+|(\d*\.?\d+(?:e[+-]?\d+)?)([a-zA-Z%]*)|([-+*/(),])|([a-zA-Z_][\w-]*)/gy;
  let m: RegExpExecArray | null;
  let pos = 0;
  while (pos < text.length) {
    re.lastIndex = pos;
    m = re.exec(text);
    if (!m || m[0] === "") throw new Fail();
    pos = re.lastIndex;
    if (m[1] !== undefined) {
      const u = UNITS[m[2].toLowerCase()];
      if (!u) throw new Fail();
      out.push({ kind: "num", q: { value: Number(m[1]) * u.factor, unit: u.unit } });
    } else if (m[3] !== undefined) out.push({ kind: "op", op: m[3] });
    else if (m[4] !== undefined) out.push({ kind: "ident", name: m[4].toLowerCase() });
  }
  return out;
}

function add(a: Quantity, b: Quantity, sign: number): Quantity {
  if (a.unit === b.unit) return { value: a.value + sign * b.value, unit: a.unit };
  if (a.unit === "" && a.value === 0) return { value: sign * b.value, unit: b.unit };
  if (b.unit === "" && b.value === 0) return a;
  throw new Fail();
}

function evaluateTokens(toks: Tok[]): Quantity {
  let i = 0;
  const peekOp = (op: string) => toks[i]?.kind === "op" && (toks[i] as { op: string }).op === op;
  const expr = (): Quantity => {
    let left = term();
    while (peekOp("+") || peekOp("-")) {
      const op = (toks[i++] as { op: string }).op;
      left = add(left, term(), op === "+" ? 1 : -1);
    }
    return left;
  };
  const term = (): Quantity => {
    let left = factor();
    while (peekOp("*") || peekOp("/")) {
      const op = (toks[i++] as { op: string }).op;
      const right = factor();
      if (op === "*") {
        if (left.unit !== "" && right.unit !== "") throw new Fail();
        left = { value: left.value * right.value, unit: left.unit || right.unit };
      } else {
        if (right.value === 0) throw new Fail();
        if (right.unit === "") left = { value: left.value / right.value, unit: left.unit };
        else if (right.unit === left.unit) left = { value: left.value / right.value, unit: "" };
        else throw new Fail();
      }
    }
    return left;
  };
  const factor = (): Quantity => {
    const t = toks[i++];
    if (!t) throw new Fail();
    if (t.kind === "num") return t.q;
    if (t.kind === "op") {
      if (t.op === "-") {
        const q = factor();
        return { value: -q.value, unit: q.unit };
      }
      if (t.op === "+") return factor();
      if (t.op === "(") {
        const q = expr();
        if (!peekOp(")")) throw new Fail();
        i++;
        return q;
      }
      throw new Fail();
    }
    if (t.name === "infinity") return { value: Infinity, unit: "" };
    if (t.name === "calc" && peekOp("(")) {
      i++;
      const q = expr();
      if (!peekOp(")")) throw new Fail();
      i++;
      return q;
    }
    throw new Fail();
  };
  const q = expr();
  if (i !== toks.length) throw new Fail();
  return q;
}

/** Evaluates a CSS value to a quantity, or undefined when it is not one. */
export function evaluate(text: string, lookup: Lookup): Quantity | undefined {
  const expanded = expandVars(text, lookup);
  if (expanded === undefined) return undefined;
  try {
    const q = evaluateTokens(tokenize(expanded.trim()));
    if (Number.isNaN(q.value)) return undefined;
    return { value: round6(q.value), unit: q.unit };
  } catch (e) {
    if (e instanceof Fail) return undefined;
    throw e;
  }
}

export function round6(n: number): number {
  if (!Number.isFinite(n)) return n;
  const r = Math.round(n * 1e6) / 1e6;
  return Object.is(r, -0) ? 0 : r;
}

/** A number in its shortest CSS form. */
export function formatNumber(n: number): string {
  const r = round6(n);
  return String(r);
}
