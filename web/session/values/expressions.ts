// Typed lengths: arithmetic over numbers with units, read by a small recursive-descent
// parser so that no typed text is ever run as code.

/** Pixels per unit; a bare number is pixels. */
export const UNITS: Readonly<Record<string, number>> = {
  px: 1,
  pt: 96 / 72,
  pc: 16,
  in: 96,
  cm: 96 / 2.54,
  mm: 96 / 25.4,
  q: 96 / 101.6,
};

type Token = { kind: "number"; value: number } | { kind: "op"; op: string };

const NUMBER = /^(?:\d+(?:\.\d+)?|\.\d+)/;
const UNIT = /^(?:px|pt|pc|in|cm|mm|q)/i;
const OPERATORS = "+-*/()";

function tokenize(text: string): Token[] | undefined {
  const tokens: Token[] = [];
  let i = 0;
  while (i < text.length) {
    const c = text[i];
    if (c === " " || c === "\t" || c === "\n" || c === "\r") {
      i++;
      continue;
    }
    if (OPERATORS.includes(c)) {
      tokens.push({ kind: "op", op: c });
      i++;
      continue;
    }
    const number = NUMBER.exec(text.slice(i));
    if (!number) return undefined;
    i += number[0].length;
    const unit = UNIT.exec(text.slice(i));
    let value = Number(number[0]);
    if (unit) {
      value *= UNITS[unit[0].toLowerCase()];
      i += unit[0].length;
    }
    tokens.push({ kind: "number", value });
  }
  return tokens;
}

/** The value of a length expression in pixels, or nothing when the text is not one. */
export function evaluate(text: string): number | undefined {
  const tokens = tokenize(text.trim());
  if (!tokens || tokens.length === 0) return undefined;
  let at = 0;
  const isOp = (op: string) => {
    const t = tokens[at];
    return t !== undefined && t.kind === "op" && t.op === op;
  };

  const sum = (): number | undefined => {
    let left = product();
    while (left !== undefined && (isOp("+") || isOp("-"))) {
      const minus = isOp("-");
      at++;
      const right = product();
      if (right === undefined) return undefined;
      left = minus ? left - right : left + right;
    }
    return left;
  };
  const product = (): number | undefined => {
    let left = unary();
    while (left !== undefined && (isOp("*") || isOp("/"))) {
      const divide = isOp("/");
      at++;
      const right = unary();
      if (right === undefined) return undefined;
      left = divide ? left / right : left * right;
    }
    return left;
  };
  const unary = (): number | undefined => {
    if (isOp("-") || isOp("+")) {
      const minus = isOp("-");
      at++;
      const inner = unary();
      return inner === undefined ? undefined : minus ? -inner : inner;
    }
    const t = tokens[at];
    if (t?.kind === "number") {
      at++;
      return t.value;
    }
    if (isOp("(")) {
      at++;
      const inner = sum();
      if (inner === undefined || !isOp(")")) return undefined;
      at++;
      return inner;
    }
    return undefined;
  };

  const value = sum();
  if (value === undefined || at !== tokens.length || !Number.isFinite(value)) return undefined;
  return value;
}

const RELATIVE = /^\s*(\+=|-=|\+|\*|\/)/;

/**
 * A change of the current number written as an operator and an expression ("+=8", "*2");
 * nothing when the text is not relative. A lone leading "-" is a negative number, not a change.
 */
export function relative(current: number, text: string): number | undefined {
  const match = RELATIVE.exec(text);
  if (!match || !Number.isFinite(current)) return undefined;
  const operand = evaluate(text.slice(match[0].length));
  if (operand === undefined) return undefined;
  const op = match[1][0];
  const value = op === "+" ? current + operand : op === "-" ? current - operand : op === "*" ? current * operand : current / operand;
  return Number.isFinite(value) ? value : undefined;
}

/** Displayed and stored numbers keep two decimals. */
export function round2(value: number): number {
  const r = Math.round(value * 100) / 100;
  return Object.is(r, -0) ? 0 : r;
}
