// The condition algebra of `if` nodes.

import type { Condition } from "./model";

/** The own test of a condition, without its `and` and `or` parts. */
export type ConditionTest = (test: Pick<Condition, "prop" | "op" | "value">) => boolean;

/** Whether a condition holds, given how to decide one own test. */
export function conditionHolds(cond: Condition, test: ConditionTest): boolean {
  const own = test({ prop: cond.prop, op: cond.op, value: cond.value }) &&
    (cond.and ?? []).every((c) => conditionHolds(c, test));
  return own || (cond.or ?? []).some((c) => conditionHolds(c, test));
}

export function isSimpleCondition(cond: Condition): boolean {
  return !cond.and?.length && !cond.or?.length;
}

/** The props a condition mentions, first-seen order, no repeats. */
export function conditionProps(cond: Condition): string[] {
  const seen = new Set<string>();
  const visit = (c: Condition) => {
    seen.add(c.prop);
    for (const a of c.and ?? []) visit(a);
    for (const o of c.or ?? []) visit(o);
  };
  visit(cond);
  return [...seen];
}

function ownText(c: Condition, quote: (value: string) => string): string {
  switch (c.op) {
    case "truthy":
      return c.prop;
    case "falsy":
      return `!${c.prop}`;
    case "eq":
      return `${c.prop} === ${quote(c.value ?? "")}`;
    case "neq":
      return `${c.prop} !== ${quote(c.value ?? "")}`;
  }
}

/** The condition as code: "p", "!p", "p === 'v'", "p !== 'v'", joined by && and ||. */
export function conditionText(cond: Condition, quote: (value: string) => string = (v) => `'${v.replace(/\\/g, "\\\\").replace(/'/g, "\\'")}'`): string {
  const parts = [ownText(cond, quote)];
  for (const a of cond.and ?? []) {
    const text = conditionText(a, quote);
    parts.push(a.or?.length ? `(${text})` : text);
  }
  let text = parts.join(" && ");
  for (const o of cond.or ?? []) text += ` || ${conditionText(o, quote)}`;
  return text;
}

/** a || b. */
export function eitherCondition(a: Condition, b: Condition): Condition {
  return { ...a, or: [...(a.or ?? []), b] };
}

/** a && b. */
export function bothConditions(a: Condition, b: Condition): Condition {
  if (!a.or?.length) return { ...a, and: [...(a.and ?? []), b] };
  return {
    ...b,
    and: [...(b.and ?? []), a],
    ...(b.or?.length ? { or: b.or.map((branch) => bothConditions(branch, a)) } : {}),
  };
}

const FLIP = { truthy: "falsy", falsy: "truthy", eq: "neq", neq: "eq" } as const;

/** !c. */
export function negateCondition(c: Condition): Condition {
  let result: Condition = { prop: c.prop, op: FLIP[c.op] };
  if (c.value !== undefined) result.value = c.value;
  if (c.and?.length) result.or = c.and.map(negateCondition);
  for (const branch of c.or ?? []) result = bothConditions(result, negateCondition(branch));
  return result;
}
