import { describe, expect, it } from "vitest";
import { sectionsOf, slugOf } from "./sections";

const pick = (path: string, text: string) => sectionsOf(path, text).map((s) => ({ slug: s.slug, heading: s.heading, level: s.level, headingPath: s.headingPath, topLevel: s.topLevel }));

describe("skill sections", () => {
  it.each([
    ["front matter is dropped with the blank lines after it", "---\nname: x\ntitle: y\n---\n\n\n# Guide\nHello", [{ slug: "guide", heading: "Guide", level: 1, headingPath: "Guide", topLevel: true }]],
    ["text before the first heading is a level-0 section under the title", "Read me first.\n\n# Guide\n## Part", [
      { slug: "intro", heading: "Guide", level: 0, headingPath: "Guide", topLevel: true },
      { slug: "guide", heading: "Guide", level: 1, headingPath: "Guide", topLevel: true },
      { slug: "part", heading: "Part", level: 2, headingPath: "Guide > Part", topLevel: false },
    ]],
    ["blank text before the first heading makes no section", "\n  \n## Only", [{ slug: "only", heading: "Only", level: 2, headingPath: "Only", topLevel: true }]],
    ["without a \"# \" heading the title is the file name", "Some words.\n## A", [
      { slug: "intro", heading: "notes", level: 0, headingPath: "notes", topLevel: true },
      { slug: "a", heading: "A", level: 2, headingPath: "A", topLevel: true },
    ]],
    ["\"#\" lines inside fenced code are not headings", "# T\n```sh\n# not a heading\n```\n## Real", [
      { slug: "t", heading: "T", level: 1, headingPath: "T", topLevel: true },
      { slug: "real", heading: "Real", level: 2, headingPath: "T > Real", topLevel: false },
    ]],
    ["a repeated slug gets -2, -3", "# T\n## Example\n## Example\n## example!", [
      { slug: "t", heading: "T", level: 1, headingPath: "T", topLevel: true },
      { slug: "example", heading: "Example", level: 2, headingPath: "T > Example", topLevel: false },
      { slug: "example-2", heading: "Example", level: 2, headingPath: "T > Example", topLevel: false },
      { slug: "example-3", heading: "example!", level: 2, headingPath: "T > example!", topLevel: false },
    ]],
    ["a heading without words gets section-{n}", "# T\n## —\n### ...", [
      { slug: "t", heading: "T", level: 1, headingPath: "T", topLevel: true },
      { slug: "section-2", heading: "—", level: 2, headingPath: "T > —", topLevel: false },
      { slug: "section-3", heading: "...", level: 3, headingPath: "T > — > ...", topLevel: false },
    ]],
    ["the path follows the levels back up", "# T\n## A\n### B\n## C\n#### D", [
      { slug: "t", heading: "T", level: 1, headingPath: "T", topLevel: true },
      { slug: "a", heading: "A", level: 2, headingPath: "T > A", topLevel: false },
      { slug: "b", heading: "B", level: 3, headingPath: "T > A > B", topLevel: false },
      { slug: "c", heading: "C", level: 2, headingPath: "T > C", topLevel: false },
      { slug: "d", heading: "D", level: 4, headingPath: "T > C > D", topLevel: false },
    ]],
    ["\"#\" without a blank, or seven of them, is not a heading", "# T\n#tag\n####### deep", [{ slug: "t", heading: "T", level: 1, headingPath: "T", topLevel: true }]],
  ])("%s", (_name, text, expected) => {
    expect(pick("guide/notes.md", text)).toEqual(expected);
  });

  it("slugs are the heading's search words without #, $ and .", () => {
    expect(slugOf("AddScreen(name, tsx)")).toBe("add-screen-name-tsx");
    expect(slugOf("Fix: $el.value #1")).toBe("fix-elvalue-1");
    expect(slugOf("The “first” session")).toBe("the-first-session");
  });

  it("splits prose and code, and a section's text holds the sections inside it", () => {
    const text = "# Doc\nIntro line.\n\n## Make\nFirst.\n\n\n\nSecond.\n```ts\nAddScreen(\"A\", tsx.A)\n# comment\n```\nAfter.\n```\nUndo()\n```\n### Detail\nMore.\n## Next\nLast.";
    const [doc, make, detail, next] = sectionsOf("x.md", text);
    expect(make).toMatchObject({
      id: "x.md#make",
      body: "First.\n\nSecond.\nAfter.",
      code: "AddScreen(\"A\", tsx.A)\n# comment\n\nUndo()",
      text: "## Make\nFirst.\n\n\n\nSecond.\n```ts\nAddScreen(\"A\", tsx.A)\n# comment\n```\nAfter.\n```\nUndo()\n```\n### Detail\nMore.",
    });
    expect(detail).toMatchObject({ text: "### Detail\nMore.", body: "More.", code: "" });
    expect(doc!.text).toBe(text);
    expect(next!.text).toBe("## Next\nLast.");
  });

  it("the level-0 section's text is only its own lines", () => {
    const [intro] = sectionsOf("a.md", "Before.\n# A\nIn A.");
    expect(intro).toMatchObject({ slug: "intro", text: "Before.", body: "Before." });
  });
});
