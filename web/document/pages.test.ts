import { describe, expect, it } from "vitest";
import type { DesignDocument } from "./model";
import { archiveItems, archivableItems, isComponentsPage, isMainItem, mainSpot, thumbnailItem, withArchivePage } from "./pages";
import { elementsWithAttr, readRounds, roundRoot } from "./rounds";
import { checkDocument } from "./check";
import { comp, el, inst, item, makeDoc, page, text } from "./test-docs";

const screens = (): DesignDocument =>
  makeDoc(
    [comp("Home", "h", {}), comp("Button", "b")],
    [el("h", "Home", null, ["hb"]), inst("hb", "Home", "h", "Button"), el("b", "Button", null)],
    [
      page("p1", [item("i1", "Home", 0, 0), item("i2", "Home", 500, 20, { width: 300 }), item("i3", "Button", 1000, 0)]),
      page("Archive", [item("a1", "Home", 100, 50, { width: 200 })]),
    ],
  );

describe("archive page", () => {
  it("moves items in a row to the right of what is archived", () => {
    const doc = screens();
    const next = archiveItems(doc, ["i2", "i1"]);
    expect(next.pages[0].items.map((i) => i.id)).toEqual(["i3"]);
    expect(next.pages[1].items.map((i) => [i.id, i.x, i.y])).toEqual([["a1", 100, 50], ["i1", 380, 50], ["i2", 860, 50]]);
    expect(checkDocument(next)).toEqual([]);
  });

  it("makes the archive page when there is none and starts at 0, 0", () => {
    const doc = { ...screens(), pages: [screens().pages[0]] };
    const next = archiveItems(doc, ["i2"]);
    expect(next.pages[1]).toMatchObject({ name: "Archive", kind: "canvas" });
    expect(next.pages[1].items.map((i) => [i.x, i.y])).toEqual([[0, 0]]);
    expect(next.pages[1].id).toMatch(/^[1-9A-HJ-NP-Za-km-z]{8}$/);
    expect(withArchivePage(next)).toBe(next);
  });

  it("leaves the document unchanged when every id is on the archive already", () => {
    const doc = screens();
    expect(archivableItems(doc, ["a1"])).toEqual([]);
    expect(archiveItems(doc, ["a1", "nope"])).toBe(doc);
  });
});

describe("main components and thumbnails", () => {
  it("tells main frames from screens", () => {
    const doc = screens();
    expect(isMainItem(doc, doc.pages[0], "Button")).toBe(true);
    expect(isMainItem(doc, doc.pages[0], "Home")).toBe(false);
    expect(isComponentsPage(page("x", [], { kind: "components" }))).toBe(true);
    expect(isComponentsPage(page("Components"))).toBe(true);
  });

  it("places a new main frame right of the screens, below the mains already there", () => {
    const doc = screens();
    // Screens end at 800; the column starts at 960; the Button frame at 1000 stands in it.
    expect(mainSpot(doc, doc.pages[0])).toEqual({ x: 960, y: 560 });
    const noMains = { ...doc, pages: [page("p", [item("s", "Home", 10, 30)])] };
    expect(mainSpot(noMains, noMains.pages[0])).toEqual({ x: 570, y: 30 });
    expect(mainSpot(noMains, page("empty"))).toEqual({ x: 0, y: 0 });
  });

  it("picks the leftmost frame of the top row of the first screen page", () => {
    const doc = makeDoc([comp("A", null)], [], [
      page("c", [item("c1", "A", -500, 0)], { kind: "components" }),
      page("s", [item("s1", "A", 300, 150), item("s2", "A", 100, 260), item("s3", "A", 50, 900), item("s4", "A", 100, 100)]),
    ]);
    expect(thumbnailItem(doc)?.item.id).toBe("s2");
    const onlyComponents = { ...doc, pages: [doc.pages[0]] };
    expect(thumbnailItem(onlyComponents)?.item.id).toBe("c1");
    expect(thumbnailItem({ ...doc, pages: [page("e")] })).toBeUndefined();
  });
});

describe("option rounds", () => {
  it("reads a round's prompt, status and options", () => {
    const lit = (name: string, value: string | number | boolean) => ({ name, value: { kind: "literal" as const, value } });
    const root = { ...el("r", "Pick", null, ["pr", "o1", "o2", "o3"]), attrs: [lit("data-pv-round", "Hero"), lit("data-pv-for", "Home"), lit("data-pv-accepted", 2)] };
    const prompt = { ...el("pr", "Pick", "r", ["t1", "sp"]), attrs: [lit("data-pv-prompt", true)] };
    const doc = makeDoc(
      [comp("Pick", "r"), comp("A", null), comp("B", null)],
      [
        root, prompt, text("t1", "Pick", "pr", "  Which\n hero "), el("sp", "Pick", "pr", ["t2"]), text("t2", "Pick", "sp", "do you like?"),
        { ...el("o1", "Pick", "r", ["w"]), attrs: [lit("data-pv-option", 1)] }, el("w", "Pick", "o1", ["ia"]), inst("ia", "Pick", "w", "A"),
        { ...el("o2", "Pick", "r"), attrs: [lit("data-pv-option", 2)] },
        { ...el("o3", "Pick", "r", ["ib"]), attrs: [lit("data-pv-option", "3")] }, inst("ib", "Pick", "o3", "B"),
      ],
      [page("p", [item("it", "Pick"), item("other", "A")])],
    );
    expect(roundRoot(doc, "A")).toBeUndefined();
    expect(elementsWithAttr(doc, "r", "data-pv-option").map((n) => n.id)).toEqual(["o1", "o2", "o3"]);
    expect(readRounds(doc)).toEqual([
      { id: "it", round: "Pick", name: "Hero", screen: "Home", prompt: "Which hero do you like?", status: "open", accepted: 2, options: [{ number: 1, component: "A" }, { number: 3, component: "B" }] },
    ]);
  });
});
