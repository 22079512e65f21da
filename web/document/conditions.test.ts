import { describe, expect, it } from "vitest";
import fc from "fast-check";
import type { Condition } from "./model";
import { bothConditions, conditionHolds, conditionProps, conditionText, eitherCondition, isSimpleCondition, negateCondition } from "./conditions";

const p: Condition = { prop: "p", op: "truthy" };
const qa: Condition = { prop: "q", op: "eq", value: "a" };
const quote = (v: string) => `'${v}'`;

describe("conditions", () => {
  const texts: [string, Condition, string][] = [
    ["truthy", p, "p"],
    ["falsy", { prop: "p", op: "falsy" }, "!p"],
    ["eq", qa, "q === 'a'"],
    ["neq", { prop: "q", op: "neq", value: "a" }, "q !== 'a'"],
    ["and", { ...p, and: [qa] }, "p && q === 'a'"],
    ["or", { ...p, or: [qa] }, "p || q === 'a'"],
    ["and holding an or", { ...p, and: [{ ...qa, or: [{ prop: "r", op: "falsy" }] }] }, "p && (q === 'a' || !r)"],
  ];
  it.each(texts)("writes %s", (_l, cond, text) => expect(conditionText(cond, quote)).toBe(text));

  it("negates p && q === 'a' into !p || q !== 'a'", () => {
    const neg = negateCondition({ ...p, and: [qa] });
    expect(conditionText(neg, quote)).toBe("!p || q !== 'a'");
  });

  it("tells simple conditions and lists props once in first-seen order", () => {
    expect(isSimpleCondition(p)).toBe(true);
    expect(isSimpleCondition({ ...p, and: [qa] })).toBe(false);
    expect(conditionProps({ ...qa, and: [p, { prop: "q", op: "falsy" }], or: [{ prop: "r", op: "truthy" }] })).toEqual(["q", "p", "r"]);
  });

  // Random conditions over three props, checked against every assignment of values.
  const leaf = fc.oneof(
    fc.record({ prop: fc.constantFrom("p", "q", "r"), op: fc.constantFrom("truthy" as const, "falsy" as const) }),
    fc.record({ prop: fc.constantFrom("p", "q", "r"), op: fc.constantFrom("eq" as const, "neq" as const), value: fc.constantFrom("a", "b") }),
  );
  const cond: fc.Arbitrary<Condition> = fc.letrec<{ c: Condition }>((tie) => ({
    c: fc.oneof(
      { depthSize: "small", withCrossShrink: true },
      leaf,
      fc.record({ base: leaf, and: fc.array(tie("c"), { maxLength: 2 }), or: fc.array(tie("c"), { maxLength: 2 }) }).map(({ base, and, or }) => ({
        ...base, ...(and.length ? { and } : {}), ...(or.length ? { or } : {}),
      })),
    ),
  })).c;
  const values = ["", "a", "b"];
  const assignments = values.flatMap((pv) => values.flatMap((qv) => values.map((rv) => ({ p: pv, q: qv, r: rv }))));
  const holds = (c: Condition, env: Record<string, string>) =>
    conditionHolds(c, (t) => {
      const v = env[t.prop];
      return t.op === "truthy" ? v !== "" : t.op === "falsy" ? v === "" : t.op === "eq" ? v === t.value : v !== t.value;
    });

  it("negation, conjunction and disjunction keep their meaning", () => {
    fc.assert(
      fc.property(cond, cond, (a, b) => {
        for (const env of assignments) {
          expect(holds(negateCondition(a), env)).toBe(!holds(a, env));
          expect(holds(bothConditions(a, b), env)).toBe(holds(a, env) && holds(b, env));
          expect(holds(eitherCondition(a, b), env)).toBe(holds(a, env) || holds(b, env));
        }
      }),
      { numRuns: 300 },
    );
  });
});
