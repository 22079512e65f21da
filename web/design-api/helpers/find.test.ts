import { describe, expect, it } from "vitest";
import { helperSession } from "./test-session";

const SCREEN = `
AddScreen("Home", \`<main data-name="Page" className="flex flex-col p-4">
  <header data-name="Top" className="flex gap-2">
    <h1 className="text-2xl font-bold">Plans</h1>
    <a href="/pricing" className="bg-[#f5f5f5] p-1.5">Pricing</a>
  </header>
  <section data-name="Cards" className="grid grid-cols-[1fr_2fr] gap-4">
    <div data-name="Basic plan" className="rounded-xl bg-accent"><p>Basic</p><button className="bg-accent text-white">Buy basic</button></div>
    <div data-name="Pro plan" className="rounded-xl"><p>Pro</p><button className="bg-ink">Buy pro</button></div>
  </section>
  <footer data-name="Footer"><p>Fine print</p></footer>
</main>\`)
`;

async function fixture() {
  const s = helperSession();
  await s.run(SCREEN);
  const names = async (selector: string, scope?: string) => {
    const r = await s.run(`Find(${scope ? `${scope}, ` : ""}${JSON.stringify(selector)}).map((m) => m.name)`);
    return r.value;
  };
  return { s, names };
}

describe("Find", () => {
  it.each([
    ["button.bg-accent", ["button “Buy basic”"]],
    ["section > div", ["“Basic plan”", "“Pro plan”"]],
    ["main button", ["button “Buy basic”", "button “Buy pro”"]],
    ["h1 + a", ["a “Pricing”"]],
    ["header ~ footer", ["“Footer”"]],
    [".bg-\\[\\#f5f5f5\\].p-1.5", ["a “Pricing”"]],
    [".grid-cols-[1fr_2fr]", ["“Cards”"]],
    ["[href^='/pri']", ["a “Pricing”"]],
    ['[data-name="pro PLAN" i]', ["“Pro plan”"]],
    ["[class~=rounded-xl]:not(.bg-accent)", ["“Pro plan”"]],
    ["div:has(> button.bg-ink)", ["“Pro plan”"]],
    ["p:contains('fine')", ["p “Fine print”"]],
    ["h1, footer", ["h1 “Plans”", "“Footer”"]],
    ["Pro plan", ["“Pro plan”"]],
    ["basic PLAN", ["“Basic plan”"]],
    ["nav", []],
  ])("%s", async (selector, expected) => {
    const { names } = await fixture();
    expect(await names(selector)).toEqual(expected);
  });

  it("searches only under a layer scope, and answers paths from the component down", async () => {
    const { s, names } = await fixture();
    expect(await names("p", '"Cards"')).toEqual(["p “Basic”", "p “Pro”"]);
    const r = await s.run('Find("Footer", "p")[0].path');
    expect(r.value).toBe("Home > Page > Footer > p");
    expect(r.notes.join(" ")).toContain("matches for “p” in “Footer”");
  });

  it.each([
    ["div >", 'Find: expected a tag, a component name, a class or an attribute at column 6 of the selector\n1 | div >\n  |      ^'],
    ["a[href", 'Find: expected "]" at column 7 of the selector'],
    ["a[href='x]", "Find: a quoted value has no closing quote at column 8 of the selector"],
    [".bg-[red", 'Find: a "[" in a class has no closing "]" at column 5 of the selector'],
    ["p:contains(x)", "Find: :contains() takes quoted text at column 12 of the selector"],
    ["div:not(p", 'Find: expected ")" to close :not( at column 10 of the selector'],
    ["div )", "Find: unexpected text at column 5 of the selector"],
    ["div.", 'Find: expected a class name after "." at column 5 of the selector'],
  ])("refuses %s with where it went wrong", async (selector, message) => {
    const { s } = await fixture();
    expect(await s.failure(`Find(${JSON.stringify(selector)})`)).toContain(message);
  });

  it.each([
    ["Find(1)", 'Find takes a selector string: Find("h1"), or Find(page, "button.bg-accent")'],
    ['Find("  ")', 'Find needs a selector, such as "button" or ".bg-accent"'],
  ])("%s fails with a correct call", async (source, message) => {
    const { s } = await fixture();
    expect(await s.failure(source)).toContain(message);
  });
});
