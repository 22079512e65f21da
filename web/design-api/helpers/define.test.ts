import { describe, expect, it } from "vitest";
import { helperSession } from "./test-session";

const BADGE = 'export function Badge({ label = "New" }: { label?: string }) { return <span className="rounded px-2">{label}</span> }';

describe("components", () => {
  it("Define adds a component, redefines it in place, and instances of it show in Tree", async () => {
    const s = helperSession();
    const first = await s.run(`Define(${JSON.stringify(BADGE)})`);
    expect(first.value).toEqual(["Badge"]);
    expect(first.activity).toEqual(["Defined component Badge"]);
    expect(first.warnings).toEqual([]);
    expect(s.doc.pages.map((p) => p.name)).toEqual(["Web"]);
    await s.run('AddScreen("Home", "<main><Badge label=\\"Hot\\" /></main>")');
    const again = await s.run(`Define(${JSON.stringify(BADGE.replace("rounded px-2", "rounded-full px-3"))})`);
    expect(again.activity).toEqual(["Redefined component Badge"]);
    expect((await s.run('Find("Badge", "span.rounded-full").length')).value).toBe(1);
    expect((await s.run('Find("Home", "Badge")[0].name')).value).toBe("Badge “Hot”");
  });

  it.each([
    ['Define(3)', "Define takes TSX source as a string"],
    ['Define("const x = 1")', "Define: the source has no `export function` component"],
    ['Define("export function A() { return <a href=\\"javascript:x\\">x</a> }")', "Line 1: Define: A design runs no code, so Plovik cannot keep the `javascript:` address in `href`."],
    ['const src = "export function A() { return <a href=\\"javascript:x\\">x</a> }"; Define(src)', "Define: the TSX has an error."],
    ['Define("export function A() { return <a href=\\"vbscript:x\\">x</a> }")', "Define: a design runs no code and loads no page of its own, so href cannot hold a vbscript: address"],
  ])("%s fails", async (source, message) => {
    expect(await helperSession().failure(source)).toContain(message);
  });

  it("MakeComponent turns a layer into a component and leaves an instance where it was", async () => {
    const s = helperSession();
    await s.run('AddScreen("Home", \'<main><div data-name="Card" className="p-4"><p>Hi</p></div><footer /></main>\')');
    const r = await s.run('const c = MakeComponent("Card", "PriceCard"); [c.id, Get(c.instance).parent === Get("Home").root]');
    expect(r.value).toEqual(["PriceCard", false]);
    expect((await s.run('Tree("Home")')).value).toMatch(/^component Home\(className\) root \[\w+\]\n {2}main \[\w+\]\n {4}PriceCard \[\w+\]\n {4}footer \[\w+\]$/);
    expect((await s.run('Find("PriceCard", "p").length')).value).toBe(1);
    expect(await s.failure('MakeComponent("PriceCard", "Other")')).toContain("is the root of PriceCard, which is a component already");
    expect(await s.failure('MakeComponent(Find("footer")[0], "PriceCard")')).toContain("MakeComponent: the name PriceCard is taken by another component");
  });

  it("DefineProp adds props typed by their default, keeps the type of an existing one, and TSX can then read them", async () => {
    const s = helperSession();
    await s.run('AddScreen("Card", "<div />"); DefineProp("Card", "title", "Pro"); DefineProp("Card", "size", "md", {options: ["sm", "md"]})');
    await s.run('DefineProp("Card", "title", "Basic"); Insert("Card", "<h2>{title}</h2>")');
    const props = s.doc.components.get("Card")!.props;
    expect(props.map((p) => [p.name, p.type, p.default])).toEqual([["className", { kind: "string" }, undefined], ["title", { kind: "string" }, "Basic"], ["size", { kind: "variant", options: ["sm", "md"] }, "md"]]);
    expect(await s.failure('DefineProp("Card", "title", 3)')).toContain("DefineProp: Card.title is a string, so its default is one too");
    expect(await s.failure('DefineProp("Card", "size", "xl")')).toContain('DefineProp: Card.size is one of "sm", "md"');
    expect(await s.failure('DefineProp("Card", "children", "x")')).toContain("DefineProp: the prop name is a JavaScript identifier other than children, key and ref");
  });
});
