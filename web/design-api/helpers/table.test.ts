import { parse } from "@babel/parser";
import { describe, expect, it } from "vitest";
import { API_TEXT, HELPER_ARITIES } from "../execute/declarations";
import { createRunState } from "../execute/state";
import { helperFunctions } from "./index";
import { HELPERS } from "./table";
import { blankDesign, helperSession } from "./test-session";

describe("the helper table", () => {
  it("gives every helper in scope one row, one implementation and its declarations, and nothing else", () => {
    const names = HELPERS.map((h) => h.name);
    expect(new Set(names).size).toBe(names.length);
    const state = createRunState(blankDesign(), "web", {}, fetch);
    const scope = Object.keys(helperFunctions(state, { capabilities: {} }));
    expect([...scope].sort()).toEqual([...names].sort());
    expect([...HELPER_ARITIES.keys()].sort()).toEqual([...names].sort());
    for (const row of HELPERS) for (const form of row.forms) expect(form.startsWith(`${row.name}(`)).toBe(true);
  });

  it("prints api.d.ts as declarations TypeScript reads, with the constants of the scope", () => {
    const ast = parse(API_TEXT, { plugins: ["typescript"], sourceType: "module" });
    const declared = ast.program.body.flatMap((s) => (s.type === "TSDeclareFunction" && s.id ? [s.id.name] : []));
    expect(new Set(declared)).toEqual(new Set(HELPERS.map((h) => h.name)));
    for (const constant of ["page", "tsx", "console"]) expect(API_TEXT).toContain(`declare const ${constant}:`);
  });

  it("checks argument counts from the table, both forms of Find included", async () => {
    const s = helperSession();
    expect(await s.failure('Find()')).toContain("Find was given 0 argument(s). It takes: Find(selector) or Find(scope, selector)");
    expect(await s.failure('Move()')).toContain("Move was given 0 argument(s)");
    expect((await s.run('AddScreen("Home", "<main><p>Hi</p></main>"); Find("p").length')).value).toBe(1);
  });
});
