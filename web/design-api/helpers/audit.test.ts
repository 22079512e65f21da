import { describe, expect, it } from "vitest";
import { helperSession } from "./test-session";

const BODY = `AddScreen("Home", \`<main className="p-[12px] bg-[#fafafa]">
  <div className="p-[12px] hover:bg-[#FAFAFA] rounded-[12px] text-[15px]">a</div>
  <div className="rounded-[12px] text-[15px] -mt-[13px] bg-[color-mix(in_oklab,#000000_50%,transparent)]">b</div>
  <p className="-mt-[13px] border-[#abcdef] bg-[#000000]/10 w-[12px] w-[12px]">c</p>
</main>\`)`;

describe("AuditTokens", () => {
  it("groups repeated values by kind, most used first, with a scale step, a theme token or a new token", async () => {
    const s = helperSession();
    await s.run('SetTokens({"--radius-card": "0.75rem"})');
    await s.run(BODY);
    const r = await s.run("AuditTokens()");
    const rows = (r.value as Array<Record<string, unknown>>).map((f) => [f.kind, f.value, f.token, f.new, f.key, f.uses, f.rewrites]);
    expect(rows).toEqual([
      ["spacing", "12px", null, false, "3", 2, [{ from: "p-[12px]", to: "p-3" }]],
      ["colour", "#fafafa", "--color-surface-1", true, "surface-1", 2, [{ from: "bg-[#fafafa]", to: "bg-surface-1" }, { from: "hover:bg-[#FAFAFA]", to: "hover:bg-surface-1" }]],
      ["radius", "12px", "--radius-card", false, "card", 2, [{ from: "rounded-[12px]", to: "rounded-card" }]],
      ["fontSize", "15px", "--text-15", true, "15", 2, [{ from: "text-[15px]", to: "text-15" }]],
      ["spacing", "13px", "--spacing-13px", true, "13px", 2, [{ from: "-mt-[13px]", to: "-mt-13px" }]],
    ]);
    expect(s.doc.theme.tokens.map((t) => t.name)).toEqual(["--radius-card"]);
  });

  it("with apply adds the new tokens and rewrites the classes, in one call", async () => {
    const s = helperSession();
    await s.run(BODY);
    const r = await s.run('AuditTokens({apply: true, min: 2}).length');
    expect(r.activity).toEqual(["Put 5 repeated values on tokens (3 new) in 4 layers"]);
    expect(s.doc.theme.tokens.map((t) => [t.name, t.value])).toEqual([["--color-surface-1", "#fafafa"], ["--text-15", "15px"], ["--spacing-13px", "13px"]]);
    expect((await s.run('[Find(".p-3.bg-surface-1").length, Find(".rounded-xl.text-15").length]')).value).toEqual([1, 2]);
    expect((await s.run("AuditTokens().length")).value).toBe(0);
  });

  it("counts a half-transparent colour-mix as its colour with alpha, and refuses a bad min", async () => {
    const s = helperSession();
    await s.run(BODY);
    const r = await s.run("AuditTokens({min: 1}).filter((f) => f.kind === 'colour').map((f) => f.value)");
    expect(r.value).toEqual(["#fafafa", "#00000080", "#abcdef"]);
    expect(await s.failure("AuditTokens({min: 0})")).toContain("AuditTokens: min is a whole number of uses, such as 2");
  });
});
