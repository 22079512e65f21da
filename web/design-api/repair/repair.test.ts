import { describe, expect, it } from "vitest";
import { emptyDocument, type DesignDocument, type Node } from "../../document/model";
import { readSource } from "../../document/tsx";
import { joinExecuteSource } from "../execute/source";
import { adoptSkeletonIds, applyEdits, failureOutcome, hostedCapabilities, idSkeleton, MAY_HAVE_APPLIED, OutcomeUnknownError, outcomeLine, patchSnippet, renameIds } from ".";
import { componentNamesIn, defaultPageId } from "./document";

const QUOTES_NOTE =
  'Edit 1: "find" had escaped quotes (\\") that the snippet does not have, so Plovik matched it with plain quotes and removed the same escapes from "replace". Write find and replace as plain text.';

describe("snippet edits", () => {
  it.each([
    ["an exact find", 'Update("a", {className: "bg-red-500"})', [{ find: "bg-red-500", replace: "bg-blue-500" }], 'Update("a", {className: "bg-blue-500"})', []],
    ["a find with escaped quotes the snippet writes plain", 'Insert(p, "<b className="x">")', [{ find: '<b className=\\"x\\">', replace: '<i className=\\"y\\">' }], 'Insert(p, "<i className="y">")', [QUOTES_NOTE]],
    ["a find written plain inside a template literal", "Insert(p, `<p>\\`a\\` \\${b}</p>`)", [{ find: "`a` ${b}", replace: "`c` ${d}" }], "Insert(p, `<p>\\`c\\` \\${d}</p>`)", []],
    ["a find written escaped for a literal the snippet has plain", "const s = 'a`b'", [{ find: "a\\`b", replace: "x\\`y" }], "const s = 'x`y'", []],
    ["a find that differs in line breaks and indentation", "if (x) {\n    Update(a, {text: 'Hi'});\n  }", [{ find: "if (x) {\n  Update(a, { text: 'Hi' });\n}", replace: "Update(a, {text: 'Yo'})" }], "Update(a, {text: 'Yo'})", []],
    ["a find with one blank where the snippet has several", "const   total = 1", [{ find: "const total = 1", replace: "let total = 2" }], "let total = 2", []],
    ["every match with all", "a(); a(); b()", [{ find: "a()", replace: "c()", all: true }], "c(); c(); b()", []],
    ["edits in order, each on the result of the one before", "one", [{ find: "one", replace: "two" }, { find: "two", replace: "three" }], "three", []],
    ["a find inside a tsx block", joinExecuteSource("return 1", { Hero: "<h1>Old</h1>" }), [{ find: "<h1>Old", replace: "<h1>New" }], "return 1\n//@tsx Hero\n<h1>New</h1>", []],
    ["a replacement with $ patterns taken as text", "x = 1", [{ find: "1", replace: "'$&$1'" }], "x = '$&$1'", []],
  ])("%s", (_what, source, edits, expected, notes) => {
    expect(patchSnippet(source, edits)).toEqual({ source: expected, notes });
    expect(applyEdits(source, edits)).toBe(expected);
  });

  it.each([
    ["a find that occurs twice without all", "a(); a()", [{ find: "a()", replace: "b()" }], 'Edit 1: "find" matches 2 times; make it longer or set all: true'],
    ["the count of the second edit", "x y x", [{ find: "y", replace: "x" }, { find: "x", replace: "z" }], 'Edit 2: "find" matches 3 times; make it longer or set all: true'],
    ["a find with no shared words", "Update(a)", [{ find: "zz", replace: "" }], 'Edit 1: "find" text not found in the snippet (the input and the tsx blocks).'],
    [
      "a find near text of the input",
      'const hero = Insert(page, "<section/>")\nUpdate(hero, {className: "p-4"})',
      [{ find: 'Update(hero, {className: "p-8 bg-white"})', replace: "" }],
      'Edit 1: "find" text not found in the snippet (the input and the tsx blocks). In the input, the nearest text is: Update(hero, {className: "p-4"})',
    ],
    [
      "a find near text of a tsx block",
      joinExecuteSource("return tsx.Hero", { Hero: "<main>\n  <h1 className=\"text-4xl font-bold\">Welcome home</h1>\n</main>" }),
      [{ find: "<h2>Welcome back home</h2>", replace: "" }],
      'Edit 1: "find" text not found in the snippet (the input and the tsx blocks). In the tsx block Hero, the nearest text is: <h1 className="text-4xl font-bold">Welcome home</h1>',
    ],
    ["an empty find", "a", [{ find: "", replace: "b" }], 'Edit 1: "find" is empty; give the text to replace.'],
    ["an edit without replace", "a", [{ find: "a" }], 'Edit 1: edits is a list of {find, replace, all?}, such as [{find: "bg-red-500", replace: "bg-blue-500"}]'],
    ["no edits", "a", [], 'edits is a list of {find, replace, all?}, such as [{find: "bg-red-500", replace: "bg-blue-500"}]'],
  ])("fails on %s", (_what, source, edits, message) => {
    expect(() => patchSnippet(source, edits as never)).toThrow(message);
    try {
      patchSnippet(source, edits as never);
    } catch (error) {
      expect((error as Error).message).toBe(message);
    }
  });

  it("cuts a long line's nearest window with ellipses where it was cut", () => {
    const line = `${"filler ".repeat(20)}Update(card, {text: "Price"}) ${"tail ".repeat(30)}`;
    const message = (() => {
      try {
        patchSnippet(line, [{ find: 'Update(card, {text: "Cost"})', replace: "" }]);
      } catch (error) {
        return (error as Error).message;
      }
      return "";
    })();
    const excerpt = message.split("the nearest text is: ")[1];
    expect(excerpt.startsWith("…")).toBe(true);
    expect(excerpt.endsWith("…")).toBe(true);
    expect(excerpt).toContain("Update(card");
  });
});

describe("call outcomes", () => {
  it.each([
    [new Error("Update: no layer x"), "rolled back"],
    [new OutcomeUnknownError("The app did not answer"), "may have applied"],
    [Object.assign(new Error("lost"), { name: "OutcomeUnknownError" }), "may have applied"],
    [new Error(`The Plovik app did not answer within 120 s. ${MAY_HAVE_APPLIED}`), "may have applied"],
    ["a thrown string", "rolled back"],
  ])("%s is %s", (error, outcome) => {
    expect(failureOutcome(error)).toBe(outcome);
  });

  it("writes the outcome sentence and the retry lines", () => {
    expect(new OutcomeUnknownError("The app did not answer").message).toBe("The app did not answer. The app may have applied this call: check with Get before retrying.");
    expect(outcomeLine("rolled back", "e1")).toBe('All changes from this call were rolled back.\nFix it with edits (editId: "e1") instead of resending the snippet.');
    expect(outcomeLine("may have applied", "e1")).toBe('This call may have applied: check with Get before retrying. If it did not, patch it with edits (editId: "e1").');
  });
});

const read = (text: string): DesignDocument => {
  const r = readSource(text);
  return { ...emptyDocument(), components: r.components, order: r.order, pages: r.pages, nodes: r.nodes };
};
const canvas = "export const canvas = { pages: [{ name: 'Web', items: [{ render: Home, x: 0, y: 0, width: 1440 }] }] } as const";
const source = (children: string, root = "main") => `export function Home() {\n  return <${root}>${children}</${root}>\n}\n${canvas}`;

/** The ids of the texts and elements in tree order, as [description, id]. */
function layers(doc: DesignDocument): Array<[string, string]> {
  const out: Array<[string, string]> = [];
  const walk = (id: string) => {
    const node = doc.nodes.get(id) as Node;
    out.push([node.kind === "element" ? node.tag : node.kind === "text" ? `“${node.value}”` : node.kind, id]);
    if ("childIds" in node) node.childIds.forEach(walk);
  };
  walk(doc.components.get("Home")!.rootId!);
  return out;
}

describe("stable ids", () => {
  it("keeps the ids of unchanged children before and after a child added in the middle", () => {
    const before = read(source("<h1>A</h1><p>B</p><footer>C</footer>"));
    const after = adoptSkeletonIds(read(source("<h1>A</h1><p>B</p><aside>New</aside><footer>C</footer>")), idSkeleton(before));
    const old = new Map(layers(before));
    const now = layers(after);
    for (const kept of ["main", "h1", "“A”", "p", "“B”", "footer", "“C”"]) expect(now.find(([d]) => d === kept)![1]).toBe(old.get(kept));
    const added = now.find(([d]) => d === "aside")![1];
    expect([...old.values()]).not.toContain(added);
    expect(after.pages[0].id).toBe(before.pages[0].id);
    expect(after.pages[0].items[0].id).toBe(before.pages[0].items[0].id);
    const root = after.components.get("Home")!.rootId!;
    expect(root).toBe(old.get("main"));
    for (const id of (after.nodes.get(root) as { childIds: string[] }).childIds) expect(after.nodes.get(id)!.parentId).toBe(root);
  });

  it("keeps no id below a root whose tag changed", () => {
    const before = read(source("<h1>A</h1>"));
    const reread = read(source("<h1>A</h1>", "section"));
    const after = adoptSkeletonIds(reread, idSkeleton(before));
    const old = new Set(layers(before).map(([, id]) => id));
    expect(layers(after).filter(([, id]) => old.has(id))).toEqual([]);
    expect(layers(after)).toEqual(layers(reread));
  });

  it.each([["not json"], [JSON.stringify({ v: 2, components: {}, pages: [] })], [JSON.stringify({ v: 1, components: { Home: ["x"] }, pages: [] })]])("leaves the document as it is for the skeleton %s", (text) => {
    const doc = read(source("<h1>A</h1>"));
    expect(adoptSkeletonIds(doc, text)).toBe(doc);
  });

  it("drops a mapping whose old id a node that keeps its own id still holds", () => {
    const before = read(source("<h1>A</h1><footer>C</footer>"));
    const reread = read(source("<h1>A</h1><aside>New</aside><footer>C</footer>"));
    const aside = layers(reread).find(([d]) => d === "aside")![1];
    const skeleton = JSON.parse(idSkeleton(before));
    // The old skeleton claims the heading was once called what the new aside (which keeps its id) is called now.
    skeleton.components.Home[2][0][0] = aside;
    const after = adoptSkeletonIds(reread, JSON.stringify(skeleton));
    const ids = layers(after).map(([, id]) => id);
    expect(new Set(ids).size).toBe(ids.length);
    expect(layers(after).find(([d]) => d === "aside")![1]).toBe(aside);
    expect(layers(after).find(([d]) => d === "h1")![1]).toBe(layers(reread).find(([d]) => d === "h1")![1]);
    expect(layers(after).find(([d]) => d === "footer")![1]).toBe(layers(before).find(([d]) => d === "footer")![1]);
  });

  it("renames ids in links, roots, pages and frames", () => {
    const doc = read(source("<h1>A</h1>"));
    const root = doc.components.get("Home")!.rootId!;
    const renamed = renameIds(doc, { [root]: "r1", [doc.pages[0].id]: "p1", [doc.pages[0].items[0].id]: "f1" });
    expect(renamed.components.get("Home")!.rootId).toBe("r1");
    expect(renamed.nodes.get("r1")!.parentId).toBeNull();
    const child = (renamed.nodes.get("r1") as { childIds: string[] }).childIds[0];
    expect(renamed.nodes.get(child)!.parentId).toBe("r1");
    expect([renamed.pages[0].id, renamed.pages[0].items[0].id]).toEqual(["p1", "f1"]);
    expect(renamed.nodes.has(root)).toBe(false);
  });
});

describe("hosts without a renderer", () => {
  it("can do nothing that draws and say why", () => {
    const macs = [{ name: "Studio", lastHeartbeat: Date.UTC(2026, 0, 2, 3, 4, 5) }];
    expect(hostedCapabilities("offline", macs)).toEqual({ layout: false, screenshot: false, export: [], browser: false, simulator: false, noRender: "offline", macs });
  });

  it("finds the default page and the component names of a source", () => {
    const doc = read(source("<h1>A</h1>"));
    expect(defaultPageId(doc)).toBe(doc.pages[0].id);
    expect(() => defaultPageId({ ...doc, pages: [] })).toThrow('The design has no pages. AddPage("Page 1") makes one.');
    expect(componentNamesIn("export function A() {}\nexport  function B() {}\nfunction C() {}\nexport function A() {}")).toEqual(["A", "B"]);
  });
});
