import { describe, expect, it } from "vitest";
import { printComponent } from "../../document/print";
import { helperSession } from "./test-session";

const CARD = 'AddScreen("Card", \'<article data-name="Box" className="rounded p-4"><h2 className="text-xl">Pro</h2><p className="text-sm">For teams</p><p className="text-sm">Billed yearly</p></article>\')';

describe("Patch", () => {
  it("replaces text in the printed TSX and defines the component again, as one activity line", async () => {
    const s = helperSession();
    await s.run(CARD);
    const r = await s.run('Patch("Card", "text-xl\\">Pro", "text-2xl font-bold\\">Team")');
    expect(r.value).toEqual(["Card"]);
    expect(r.activity).toEqual(["Patched Card (one place)"]);
    expect(printComponent(s.doc, "Card")).toContain('<h2 className="text-2xl font-bold">Team</h2>');
    expect(s.doc.pages[0].items.map((i) => i.component)).toEqual(["Card"]);
    await s.run('Patch("Card", "text-sm", "text-base", {all: true})');
    expect(printComponent(s.doc, "Card").match(/text-base/g)).toHaveLength(2);
  });

  it("matches text copied from Get, whose TSX carries layer ids", async () => {
    const s = helperSession();
    await s.run(CARD);
    await s.run('const h = Find("h2")[0].id; Patch("Card", `<h2 data-pv="${h}" className="text-xl">`, `<h2 data-pv="${h}" className="text-lg">`)');
    expect(printComponent(s.doc, "Card")).toContain('<h2 className="text-lg">Pro</h2>');
  });

  it.each([
    ['Patch("Card", "text-3xl", "x")', 'Patch: the TSX of Card has no "text-3xl". The nearest text is line 6: "<h2 className=\\"text-xl\\">Pro</h2>". Get("Card").tsx shows the whole TSX.'],
    ['Patch("Card", "<h2\\n className=\\"text-xl\\">", "x")', "The text is there with other spaces or line breaks"],
    ['Patch("Card", "text-sm", "text-xs")', 'Patch: "text-sm" occurs 2 times in Card. Make find longer so that it is unique, or pass {all: true} to replace every one.'],
    ['Patch("Card", "<h2", "<h2 onClick={go}")', "Patch: after the replacement the TSX of Card no longer reads, so nothing changed."],
    ['Patch("Card", "function Card", "function Deck")', 'Patch: after the replacement the source no longer defines Card. Rename a component with Update("Card", {name: "NewName"}).'],
    ['Patch("Card", "<h2 className=\\"text-xl\\">Pro</h2>", "<a href=\\"javascript:alert(1)\\">Pro</a>")', "Plovik cannot keep the `javascript:` address in `href`"],
    ['Patch("Card", "", "x")', "Patch: find is the text to look for"],
    ['Patch("Card", "p-4", 4)', "Patch: replace is the text to put in its place"],
    ['Patch("Card", "p-4", "p-6", {all: "yes"})', "Patch: all is true or false"],
    ['Patch(Find("h2")[0], "p-4", "p-6")', 'Patch works on components, such as Patch("PricingCard", "text-xl", "text-2xl")'],
  ])("%s fails and changes nothing", async (source, message) => {
    const s = helperSession();
    await s.run(CARD);
    expect(await s.failure(source)).toContain(message);
  });
});

describe("AddVariant", () => {
  it("makes a variant prop with a map the root reads, then adds values to it", async () => {
    const s = helperSession();
    await s.run('AddScreen("Button", "<button className=\\"rounded\\">Go</button>")');
    expect((await s.run('AddVariant("Button", "size", "sm", "px-2 text-sm")')).value).toEqual({ prop: "size", options: ["sm"] });
    const r = await s.run('AddVariant("Button", "size", "lg", "px-6 text-lg")');
    expect(r.value).toEqual({ prop: "size", options: ["sm", "lg"] });
    expect(r.activity).toEqual(["Added the lg variant of Button.size"]);
    const printed = printComponent(s.doc, "Button");
    expect(printed).toContain("const buttonSizeClasses = { sm: 'px-2 text-sm', lg: 'px-6 text-lg' }");
    expect(printed).toContain("size?: 'sm' | 'lg'");
    expect(printed).toContain("<button className={`rounded ${className} ${buttonSizeClasses[size]}`}>Go</button>");
    await s.run('Update(Get("Button").screens[0], {props: {size: "lg"}})');
    expect(await s.failure('Update(Get("Button").screens[0], {props: {size: "xl"}})')).toContain('Update: Button.size is one of "sm", "lg"');
  });

  it("adds to a variant map the component already has, leaving its root alone", async () => {
    const s = helperSession();
    await s.run(`Define(${JSON.stringify("const tones = { info: 'bg-blue-100', warn: 'bg-amber-100' }\nexport function Note({ tone = 'info' }: { tone?: 'info' | 'warn' }) { return <p className={`p-2 ${tones[tone]}`}>Hi</p> }")})`);
    await s.run('AddVariant("Note", "tone", "error", "bg-red-100 text-red-900")');
    const c = s.doc.components.get("Note")!;
    expect(c.variantMaps).toEqual([{ name: "tones", prop: "tone", classes: { info: "bg-blue-100", warn: "bg-amber-100", error: "bg-red-100 text-red-900" } }]);
    const root = s.doc.nodes.get(c.rootId!)!;
    expect(root.kind === "element" ? root.className.parts : []).toHaveLength(1);
  });

  it.each([
    ['AddVariant("Button", "label", "x", "p-1")', "AddVariant: Button.label is a string prop, not a variant."],
    ['AddVariant("Button", "size", "x large", "p-1")', 'AddVariant: the value is the variant\'s name of letters, digits, "-" and "_"'],
    ['AddVariant("Button", "size", "lg", "p-1 ${x}")', 'AddVariant: classes are class names only'],
    ['AddVariant("Button", "className", "lg", "p-1")', "AddVariant: the prop is a JavaScript identifier"],
    ['AddVariant("Button", "size", "lg", 3)', "AddVariant: classes is a string of classes"],
  ])("%s fails", async (source, message) => {
    const s = helperSession();
    await s.run('AddScreen("Button", "<button>Go</button>"); DefineProp("Button", "label", "Go")');
    expect(await s.failure(source)).toContain(message);
  });
});
