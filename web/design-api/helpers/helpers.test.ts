import { describe, expect, it } from "vitest";
import { helperSession } from "./test-session";
import { UNAVAILABLE } from "./app";

const HOME = 'AddScreen("Home", \'<main data-name="Page" className="p-4"><section data-name="Hero" className="p-4"><h1>Hi</h1><p>Text</p></section><footer data-name="Footer" /></main>\')';

describe("changing layers", () => {
  it("Replace keeps the layer's id and place; Move and Copy rearrange layers", async () => {
    const s = helperSession();
    await s.run(HOME);
    const hero = (await s.run('Find("Hero")[0].id')).value as string;
    const replaced = await s.run(`Replace("${hero}", '<section data-name="Hero"><h2>New</h2></section>').id`);
    expect(replaced.value).toBe(hero);
    expect((await s.run('Tree("Page")')).value).toMatch(/^main "Page" \[\w+\] p-4\n {2}section "Hero" \[(\w+)\]\n {4}h2 \[\w+\]: "New"\n {2}footer "Footer" \[\w+\]$/);
    await s.run('Move("Hero", "Footer")');
    expect((await s.run('Find("Footer > section").length')).value).toBe(1);
    const copied = await s.run('const c = Copy("Hero"); [c.id !== Find("Hero")[0].id, Find("footer > section").length]');
    expect(copied.value).toEqual([true, 2]);
  });

  it.each([
    ['Move("Page", "Footer")', "Move: “Page” is the root of Home, so it cannot move. Move its children, or the screen."],
    ['Move("Hero", Find("h1")[0])', "Move: h1 “Hi” is inside “Hero”, so it cannot hold it"],
    ['Move("Hero", Find("footer")[0], "x")', "Move: index is a whole number"],
    ['Move("Hero", "Footer", 1.5)', "Move: index is a whole number, the position among the parent's children"],
    ['Move("Home", 0)', "Move takes an id or a layer name (a string from Tree, Find or Get), or the value a helper returned, not a number"],
    ['Copy(page)', "Copy works on layers and screens; a page cannot be copied"],
    ['Replace("Page", 3)', "Replace takes TSX as a string"],
  ])("%s fails with the way out", async (source, message) => {
    const s = helperSession();
    await s.run(HOME);
    expect(await s.failure(source)).toContain(message);
  });

  it("a move into another component copies the layers there", async () => {
    const s = helperSession();
    await s.run(HOME);
    await s.run('AddScreen("Card", "<div data-name=\\"Box\\"><span data-name=\\"Label\\">Card</span></div>")');
    await s.run('Move("Label", "Footer")');
    expect((await s.run('[Find("Card", "span").length, Find("Home", "footer > span").length]')).value).toEqual([0, 1]);
  });
});

describe("Update", () => {
  it("sets an instance's classes and checked props, and a screen's props and modes", async () => {
    const s = helperSession();
    await s.run('AddScreen("Chip", "<span />"); DefineProp("Chip", "size", "md", {options: ["sm", "md"]}); DefineProp("Chip", "count", 1)');
    await s.run('AddScreen("Home", "<main><Chip className=\\"p-2 bg-white\\" /></main>")');
    await s.run('Update(Find("Chip")[0], {classes: "p-4", props: {size: "sm", count: 3}})');
    const chip = [...s.doc.nodes.values()].find((n) => n.kind === "instance");
    expect(chip && chip.kind === "instance" ? chip.props.map((p) => [p.name, p.value.kind === "literal" ? p.value.value : null]) : []).toEqual([["className", "bg-white p-4"], ["size", "sm"], ["count", 3]]);
    const warned = await s.run('Update(Get("Chip").screens[0], {props: {size: "sm"}, modes: {theme: "dusk"}})');
    expect(warned.warnings).toContain('Update: the theme defines no theme mode "dusk", so the screen looks the same; SetTokens({...}, {mode: "dusk"}) defines it.');
  });

  it.each([
    ['Update(Find("Chip")[0], {props: {size: "mdd"}})', 'Update: Chip.size is one of "sm", "md"; did you mean "md"?'],
    ['Update(Find("Chip")[0], {props: {count: "3"}})', "Update: Chip.count takes a number"],
    ['Update(Find("Chip")[0], {props: {colour: "red"}})', "Update: Chip has no prop colour. Its props: className, size, count."],
    ['Update(Get("Chip").screens[0], {props: {size: {}}})', "Update: the prop size takes text, a number or a boolean"],
    ['Update(Find("Chip")[0], {fill: "red"})', 'Update: "fill" is not something an instance takes. It takes classes, className, props: colours are classes'],
  ])("%s fails", async (source, message) => {
    const s = helperSession();
    await s.run('AddScreen("Chip", "<span />"); DefineProp("Chip", "size", "md", {options: ["sm", "md"]}); DefineProp("Chip", "count", 1)');
    await s.run('AddScreen("Home", "<main><Chip /></main>")');
    expect(await s.failure(source)).toContain(message);
  });
});

describe("screens and pages", () => {
  it("AddScreens puts screens in one row 100 px apart, past the screens already there", async () => {
    const s = helperSession();
    await s.run(HOME);
    const r = await s.run('AddScreens([{name: "A", tsx: "<main />", width: 375}, {name: "B", tsx: "<main />", width: 375}]).map((x) => x.id)');
    const items = s.doc.pages[0].items;
    expect(items.map((i) => [i.component, i.x, i.y])).toEqual([["Home", 0, 0], ["A", 1540, 0], ["B", 2015, 0]]);
    expect(r.value).toEqual([items[1].id, items[2].id]);
    expect(await s.failure('AddScreens([{name: "C", tsx: "<main />"}, {name: "A", tsx: "<main />"}])')).toContain("AddScreens: screen 2 (A) failed. AddScreen: the design already has a component A.");
  });

  it("FindEmptySpace goes beside the screen it is near, in the asked direction, past screens in the way", async () => {
    const s = helperSession();
    await s.run('AddScreen("A", "<main />", {width: 400, height: 400}); AddScreen("B", "<main />", {x: 0, y: 500, width: 400, height: 400})');
    expect((await s.run('FindEmptySpace({near: "A", direction: "down", width: 400, height: 400})')).value).toEqual({ x: 0, y: 1000 });
    expect((await s.run('FindEmptySpace({width: 100, height: 100, gap: 50})')).value).toEqual({ x: 450, y: 0 });
    expect(await s.failure('FindEmptySpace({direction: "north"})')).toContain('FindEmptySpace: direction is "right", "left", "down", "up"');
  });

  it("Copy of a screen makes its own component; Place shows an existing one; Archive moves screens away", async () => {
    const s = helperSession();
    await s.run(HOME);
    const copy = await s.run('Copy("Home").component');
    expect(copy.value).toBe("Home2");
    await s.run('Update(Find("Home2", "h1")[0], {text: "Copy"})');
    expect((await s.run('Find("Home", "h1")[0].name')).value).toBe("h1 “Hi”");
    await s.run('Place("Home", {x: 0, y: 2000})');
    expect(s.doc.pages[0].items.filter((i) => i.component === "Home").map((i) => [i.x, i.y])).toEqual([[0, 0], [0, 2000]]);
    expect(await s.failure('Place("Home", {props: {size: 3}})')).toContain("Place: Home has no prop size. Its props: className.");
    const archived = await s.run('Archive(Get("Home2").screens)');
    expect(s.doc.pages.map((p) => [p.name, p.items.length])).toEqual([["Web", 2], ["Archive", 1]]);
    expect(archived.value).toEqual({ page: s.doc.pages[1].id, screens: [s.doc.pages[1].items[0].id] });
  });

  it("AddState copies a screen beside it with changes by layer name", async () => {
    const s = helperSession();
    await s.run(HOME);
    const r = await s.run('AddState("Home", "empty", {Hero: {classes: "p-8 opacity-50"}}).component');
    expect(r.value).toBe("HomeEmpty");
    expect(r.activity.at(-1)).toBe("Made the empty state of Home as HomeEmpty");
    expect((await s.run('[Find("HomeEmpty", "section.p-8.opacity-50").length, Find("Home", "section.p-4").length]')).value).toEqual([1, 1]);
    expect(s.doc.pages[0].items.map((i) => [i.component, i.x])).toEqual([["Home", 0], ["HomeEmpty", 1540]]);
    expect(await s.failure('AddState("Home", "empty")')).toContain("AddState: the design already has HomeEmpty.");
    expect(await s.failure('AddState("Home", "busy", {Nope: {classes: "p-1"}})')).toContain('AddState: Home has no layer named "Nope"');
  });

  it("AddPage makes canvas pages and refuses a second components page", async () => {
    const s = helperSession();
    await s.run('AddPage("Mobile"); AddPage("Parts", {kind: "components"})');
    expect(s.doc.pages.map((p) => [p.name, p.kind])).toEqual([["Web", "canvas"], ["Mobile", "canvas"], ["Parts", "components"]]);
    expect(await s.failure('AddPage("More parts", {kind: "components"})')).toContain("AddPage: the design already has a components page");
    expect(await s.failure('AddScreen("X", "<main />", {page: "Parts"})')).toContain("is the components page");
  });
});

describe("tokens", () => {
  it("SetTokens sets and removes tokens for the base and a mode; GetTokens reads them back", async () => {
    const s = helperSession();
    await s.run('SetTokens({"--color-accent": "#2563eb", "--radius-card": "12px"}); SetTokens({"--color-accent": "#93c5fd"}, {mode: "dark"})');
    await s.run('SetTokens({"--radius-card": null})');
    const r = await s.run("GetTokens()");
    expect(r.value).toMatchObject({ tokens: { "--color-accent": "#2563eb" }, modes: { theme: { dark: { "--color-accent": "#93c5fd" } } } });
    expect((r.value as { tokens: Record<string, string> }).tokens["--radius-card"]).toBeUndefined();
  });

  it("ImportTokens reads the base and dark custom properties of a style sheet", async () => {
    const s = helperSession();
    const css = ":root { --color-ink: #111; --color-paper: #fff; --bad_name: 1px; } @media (prefers-color-scheme: dark) { :root { --color-paper: #000; } } @theme { --radius-card: 12px; }";
    const r = await s.run(`ImportTokens(${JSON.stringify(css)})`);
    expect(r.value).toEqual({ tokens: 3, dark: 1 });
    expect(r.warnings.join(" ")).toContain("ImportTokens: --bad_name was left out");
    expect((await s.run("GetTokens()")).value).toMatchObject({ tokens: { "--color-ink": "#111", "--color-paper": "#fff", "--radius-card": "12px" }, modes: { theme: { dark: { "--color-paper": "#000" } } } });
    expect(await s.failure('ImportTokens(":root { --x: 1")')).toContain("ImportTokens: The CSS could not be read");
  });

  it.each([
    ['SetTokens({"accent": "red"})', 'SetTokens: "accent" is not a token name; token names look like "--color-accent"'],
    ['SetTokens({"--color-x": "red; } body { display: none"})', 'SetTokens: the value of --color-x is one CSS value without ";", "{" or "}"'],
    ['SetTokens({"--color-x": {}})', "SetTokens: the value of --color-x is text"],
  ])("%s is refused", async (source, message) => {
    expect(await helperSession().failure(source)).toContain(message);
  });
});

describe("what agents may not put in a design", () => {
  it.each([
    ["javascript:alert(1)"],
    [" \tJaVaScRiPt:alert(1)"],
    ["vbscript:msgbox(1)"],
    ["data:text/html,<script>alert(1)</script>"],
  ])("Update and Insert refuse the address %j", async (address) => {
    const s = helperSession();
    await s.run(HOME);
    const update = await s.failure(`Update(Find("h1")[0], {attrs: {href: ${JSON.stringify(address)}}})`);
    expect(update).toMatch(/^Update: a design runs no code and loads no page of its own, so href cannot hold a \w+: address/);
    expect(update).toContain('such as {attrs: {href: "https://example.com"}}');
    const insert = await s.failure(`Insert("Hero", ${JSON.stringify(`<img alt="" src="${address.replace(/"/g, "")}" />`)})`);
    expect(insert).toMatch(/^Insert: (a design runs no code|the TSX has)/);
  });

  it.each([
    ["onClick", "alert(1)", "Update: the attribute onClick cannot be set with attrs"],
    ["srcdoc", "<p>", "Update: the attribute srcdoc cannot be set with attrs: a design never renders it"],
    ["dangerouslySetInnerHTML", "x", "Update: the attribute dangerouslySetInnerHTML cannot be set with attrs"],
    ["srcset", "a.png 1x, javascript:x 2x", "Update: a design runs no code and loads no page of its own, so srcset cannot hold a javascript: address"],
  ])("Update refuses the attribute %s", async (name, value, message) => {
    const s = helperSession();
    await s.run(HOME);
    expect(await s.failure(`Update(Find("h1")[0], {attrs: {${JSON.stringify(name)}: ${JSON.stringify(value)}}})`)).toContain(message);
  });

  it("keeps web addresses, links within the page and image data", async () => {
    const s = helperSession();
    await s.run(HOME);
    await s.run('Update(Find("h1")[0], {attrs: {href: "https://example.com", "data-x": "javascript:is text here"}}); Insert("Hero", \'<img alt="dot" src="data:image/png;base64,iVBORw0KGgo=" />\'); Insert("Hero", \'<a href="#top">Top</a>\')');
    expect((await s.run('Find("[src^=\'data:image/png\'], a[href=\'#top\'], h1[href]").length')).value).toBe(3);
  });
});

describe("the app around the design", () => {
  it("Select answers what the editor selects after the call; a dry run selects nothing", async () => {
    const s = helperSession();
    await s.run(HOME);
    const r = await s.run('Select(["Hero", "Footer"], {zoom: true})');
    expect(r.selection).toEqual({ ids: (r.value as { selected: string[] }).selected, zoom: true });
    expect((await s.run('DryRun(); Select("Hero")')).selection).toBeNull();
  });

  it("GetAppState and ReadSkill answer from the design and the table", async () => {
    const s = helperSession();
    await s.run(HOME);
    const state = (await s.run("await GetAppState()")).value as Record<string, unknown>;
    expect(state).toMatchObject({ page: "web", pages: [{ id: "web", name: "Web", kind: "canvas", screens: 1, archive: false }], components: ["Home"] });
    expect((await s.run('ReadSkill("api.d.ts")')).value).toContain("declare function Find(scope: Target, selector: string)");
    expect(await s.failure('ReadSkill("styles/brutal.md")')).toContain('Unknown skill file "styles/brutal.md". Available: SKILL.md, api.d.ts,');
  });

  it.each(Object.entries(UNAVAILABLE))("%s fails with what this host says", async (name, text) => {
    const s = helperSession();
    expect(await s.failure(`const args = ["x", "y"].slice(0, ${name.includes("Comment") && name !== "ListComments" ? 2 : 1}); await ${name}(...args)`)).toContain(text);
  });
});
