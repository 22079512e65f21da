import { describe, expect, it } from "vitest";
import { helperSession } from "./test-session";

const CARDS = `AddScreen("Home", \`<main className="flex gap-4 p-8">
  <div data-name="A" className="p-4 bg-white rounded-xl shadow-md text-sm">A</div>
  <div data-name="B" className="p-6 bg-black border text-lg font-bold">B</div>
  <div data-name="C" className="p-2 bg-white rounded-xl shadow-md text-sm">C</div>
</main>\`)`;

const classes = async (s: ReturnType<typeof helperSession>, name: string) => ((await s.run(`Find(${JSON.stringify(name)})[0].id`)).value as string);

describe("style transfer", () => {
  it("CopyStyle writes the source's fill, border, radius, effects and text, clears what it lacks, and keeps other parts", async () => {
    const s = helperSession();
    await s.run(CARDS);
    const r = await s.run('await CopyStyle("A", ["B", "A"])');
    const b = s.doc.nodes.get(await classes(s, "B"));
    expect(r.value).toEqual([b!.id]);
    expect(b && b.kind === "element" ? [...b.className.classes].sort() : []).toEqual(["bg-white", "p-6", "rounded-xl", "shadow-md", "text-sm"]);
    expect(r.activity).toEqual(["Copied fill, border, radius, effects, text from “A” to 1 layer"]);
  });

  it("CopyStyle with one part changes only that part; an unchanged target is skipped", async () => {
    const s = helperSession();
    await s.run(CARDS);
    const r = await s.run('[await CopyStyle("B", "C", {parts: "padding"}), await CopyStyle("A", "C", {parts: ["fill", "fill"]})]');
    const c = s.doc.nodes.get(await classes(s, "C"));
    expect(c && c.kind === "element" ? [...c.className.classes].sort() : []).toEqual(["bg-white", "p-6", "rounded-xl", "shadow-md", "text-sm"]);
    expect((r.value as string[][])[1]).toEqual([]);
  });

  it("MatchStyle gives every layer the style most of them share, part by part", async () => {
    const s = helperSession();
    await s.run(CARDS);
    const r = await s.run('await MatchStyle(["A", "B", "C"], {parts: ["fill", "radius"]})');
    const [a, b] = [await classes(s, "A"), await classes(s, "B")];
    expect(r.value).toEqual({ fill: { from: a, changed: [b] }, radius: { from: a, changed: [b] } });
    expect(r.activity).toEqual(["Matched the style of 3 layers (1 changed)"]);
  });

  it.each([
    ['await CopyStyle("A", "B", {parts: ["colour"]})', 'CopyStyle: parts is a list of fill, border, radius, effects, text, layout, padding, size, such as ["fill", "text"]'],
    ['await MatchStyle(["A"])', "MatchStyle takes two or more layers"],
    ['await MatchStyle(["A", "A"])', "MatchStyle takes two or more layers"],
    ['await CopyStyle("A", Get("A").children[0])', "CopyStyle: “A” has no classes; pass an element or an instance."],
  ])("%s fails", async (source, message) => {
    const s = helperSession();
    await s.run(CARDS);
    expect(await s.failure(source)).toContain(message);
  });
});
