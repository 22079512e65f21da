// What the engine keeps of the writes it made, and what it must never hand out from them.
import { beforeAll, describe, expect, it } from "vitest";
import { createClassEngine, type ClassEngine } from "./index";

let engine: ClassEngine;
let wide: ClassEngine;
beforeAll(async () => {
  engine = await createClassEngine("@theme {\n  --color-brand: #1d4ed8;\n}");
  // A step of 8px: the same padding is another class here.
  wide = await createClassEngine("@theme {\n  --spacing: 8px;\n  --color-brand: #ff0000;\n}");
}, 30_000);

describe("writes the engine keeps", () => {
  it("writes one reading by each engine's own theme, into each list and under each variant", () => {
    const reading = engine.read(["p-4", "bg-brand", "hover:text-sm"]).props;
    for (let round = 0; round < 2; round++) {
      expect(engine.write([], reading)).toEqual(["bg-brand", "p-4"]);
      expect(wide.write([], reading)).toEqual(["bg-brand", "p-2"]);
      expect(engine.write(["m-2"], reading)).toEqual(engine.sort(["m-2", "bg-brand", "p-4"]));
      expect(engine.write([], reading, { variant: "hover" })).toEqual(["hover:bg-brand", "hover:p-4"]);
      expect(wide.write([], reading, { variant: "@3xl" })).toEqual(["@3xl:bg-brand", "@3xl:p-2"]);
    }
  });

  it("hands out copies, so a caller's change to one cannot reach the next", () => {
    const reading = engine.read(["px-3", "rounded-lg", "shadow-md"]).props;
    const first = engine.write([], reading);
    const expected = [...first];
    first.push("m-9");
    first[0] = "hidden";
    const second = engine.write([], reading);
    expect(second).toEqual(expected);
    expect(second).not.toBe(engine.write([], reading));
  });

  it("gives back each caller's own array where nothing changes, and reads an array changed in place anew", () => {
    const a = ["p-4", "flex"];
    const b = [...a];
    const reading = engine.read(a).props;
    expect(engine.write(a, reading)).toBe(a);
    expect(engine.write(b, reading)).toBe(b);
    a[0] = "p-2";
    expect(engine.write(a, reading)).toEqual(["flex", "p-4"]);
    expect(engine.write(b, reading)).toBe(b);
  });

  it("writes a caller's own properties as they are at each write", () => {
    const props: Record<string, unknown> = { padding: 4, background: { token: "--color-brand" } };
    expect(engine.write([], props)).toEqual(["bg-brand", "p-1"]);
    props.padding = 8;
    (props.background as { token: string }).token = "--color-red-500";
    expect(engine.write([], props)).toEqual(["bg-red-500", "p-2"]);
    // a copy of a reading, changed, is the caller's own too
    const copy = { ...engine.read(["p-4"]).props };
    expect(engine.write([], copy)).toEqual(["p-4"]);
    copy.padding = { top: 4, right: 4, bottom: 4, left: 4 };
    expect(engine.write([], copy)).toEqual(["p-1"]);
  });

  it("writes every reading right when far more pass than it keeps", async () => {
    const fresh = await createClassEngine("@theme {\n  --color-brand: #1d4ed8;\n}");
    const list = (n: number) => [`pt-${n % 101}`, `mb-${Math.floor(n / 101)}`];
    const first: string[][] = [];
    for (let n = 0; n < 10_300; n++) {
      const written = fresh.write([], fresh.read(list(n)).props);
      expect(written).toEqual(fresh.sort(list(n)));
      if (n < 200) first.push(written);
    }
    for (let n = 0; n < 200; n++) expect(fresh.write([], fresh.read(list(n)).props)).toEqual(first[n]);
  }, 60_000);

  it("keeps an edit of plain values by list, values and variant, and hands out copies of it", () => {
    const list = ["flex", "p-4", "text-sm"];
    // each case twice: once worked out, once as kept
    const cases: [Record<string, unknown>, string | undefined, string[]][] = [
      [{ padding: 8 }, undefined, ["flex", "p-2", "text-sm"]],
      [{ padding: 8 }, "hover", ["flex", "p-4", "text-sm", "hover:p-2"]],
      [{ padding: 12 }, undefined, ["flex", "p-3", "text-sm"]],
      [{ padding: undefined }, undefined, ["flex", "text-sm"]],
      [{ padding: null }, undefined, ["flex", "text-sm"]],
      [{ padding: 0 }, undefined, ["flex", "p-0", "text-sm"]],
      [{ display: "grid" }, undefined, ["grid", "p-4", "text-sm"]],
      [{ display: "grid", padding: 8 }, undefined, ["grid", "p-2", "text-sm"]],
      [{ padding: 16 }, undefined, list],
    ];
    for (let round = 0; round < 2; round++) {
      for (const [props, variant, expected] of cases) {
        const written = engine.write(list, props, variant ? { variant } : undefined);
        expect(written, JSON.stringify({ props, variant, round })).toEqual(engine.sort(expected));
        // a write that changes nothing gives the caller's own list back; any other is the caller's to change
        if (expected === list) expect(written).toBe(list);
        else written.push("m-9");
      }
    }
    // the same values over another list, and over this list changed in place, are other writes
    expect(engine.write(["block", "p-4"], { padding: 8 })).toEqual(["block", "p-2"]);
    const changing = ["p-4", "flex"];
    expect(engine.write(changing, { padding: 8 })).toEqual(["flex", "p-2"]);
    changing[1] = "grid";
    expect(engine.write(changing, { padding: 8 })).toEqual(["grid", "p-2"]);
    // and under another theme, its own
    expect(wide.write(list, { padding: 8 })).toEqual(wide.sort(["flex", "p-1", "text-sm"]));
  });

  it("keeps an edit of one value apart from the same value of another property, as text or as -0", async () => {
    const list = ["flex", "p-4", "m-2", "w-8", "opacity-90"];
    const cases: Record<string, unknown>[] = [
      { padding: 12 }, { margin: 12 }, { width: 12 }, { width: "12" }, { padding: 0 }, { padding: -0 },
      { margin: -0 }, { opacity: 0.5 }, { opacity: "0.5" }, { display: "grid" }, { display: "block" },
    ];
    // what an engine that has kept nothing writes for each
    const expected: string[][] = [];
    for (const props of cases) expected.push((await createClassEngine("@theme {\n  --color-brand: #1d4ed8;\n}")).write(list, props));
    const kept = await createClassEngine("@theme {\n  --color-brand: #1d4ed8;\n}");
    for (let round = 0; round < 2; round++) {
      cases.forEach((props, i) => expect(kept.write(list, props), JSON.stringify({ props, round })).toEqual(expected[i]));
    }
  }, 30_000);

  it("writes every edit right when far more pass than it keeps", async () => {
    const fresh = await createClassEngine("@theme {\n  --color-brand: #1d4ed8;\n}");
    const list = (n: number) => ["flex", `mt-${n % 103}`];
    const edit = (n: number) => ({ padding: 4 * (Math.floor(n / 103) % 101) });
    const first: string[][] = [];
    for (let n = 0; n < 10_300; n++) {
      const written = fresh.write(list(n), edit(n));
      expect(written).toEqual(fresh.sort([...list(n), `p-${Math.floor(n / 103) % 101}`]));
      if (n < 200) first.push(written);
    }
    for (let n = 0; n < 200; n++) expect(fresh.write(list(n), edit(n))).toEqual(first[n]);
  }, 60_000);
});
