import { describe, expect, it } from "vitest";
import fc from "fast-check";
import type { DesignDocument, Operation } from "../model";
import { emptyDocument } from "../model";
import { applyOps } from "../ops";
import { checkDocument } from "../check";
import { equalDocuments } from "../equal";
import { generateDocument, randomBatch, seededRandom } from "../generate";
import { comp, el, makeDoc, page, item, text } from "../test-docs";
import { readSource } from "../tsx";
import { printSource } from "../print";
import { adoptIds, compareDocuments, cyrb53, mergeFromDisk } from "./index";
import { adoptWithPairing } from "./adopt";
import { diffOps } from "../diff";
import { inst, reid } from "../test-docs";

const edit = (doc: DesignDocument, ops: Operation[]) => applyOps(doc, ops).doc;

/** Card: root r holding a (with text t), b (text u) and c; a page shows it. */
function card(): DesignDocument {
  return makeDoc(
    [comp("Card", "r")],
    [
      el("r", "Card", null, ["a", "b", "c"]),
      el("a", "Card", "r", ["t"], "h1"),
      text("t", "Card", "a", "Pricing plans"),
      el("b", "Card", "r", ["u"], "p"),
      text("u", "Card", "b", "Billed every month"),
      el("c", "Card", "r", [], "button"),
    ],
    [page("p1", [item("i1", "Card")])],
  );
}

function noChanges(before: DesignDocument, after: DesignDocument) {
  const c = compareDocuments(before, after);
  return { added: c.added, removed: c.removed, moved: c.moved, reordered: c.reordered, changed: c.changed };
}
const NOTHING = { added: [], removed: [], moved: [], reordered: [], changed: [] };

describe("hashes", () => {
  it("cyrb53 gives stable 53-bit values", () => {
    expect(cyrb53("")).toBe(3338908027751811);
    expect(cyrb53("a")).not.toBe(cyrb53("b"));
    expect(cyrb53("plovik")).toBeLessThan(2 ** 53);
  });
});

describe("compareDocuments", () => {
  const twoSiblings = (x: string, y: string) =>
    makeDoc([comp("L", "r")], [el("r", "L", null, ["a", "b"]), text("a", "L", "r", x), text("b", "L", "r", y)]);
  const swap = (d: DesignDocument) => edit(d, [{ op: "move", id: "b", parentId: "r", index: 0 }]);

  it.each([
    ["a document with itself", card(), card(), NOTHING],
    ["a document with a fresh read of itself", card(), reid(card()), NOTHING],
    ["swapped identical siblings", twoSiblings("Same", "Same"), reid(swap(twoSiblings("Same", "Same"))), NOTHING],
  ])("%s reports nothing", (_name, before, after, expected) => {
    expect(noChanges(before, after)).toEqual(expected);
  });

  it("swapped different siblings report one of them as reordered", () => {
    const before = twoSiblings("First", "Second");
    const c = compareDocuments(before, reid(swap(before)));
    expect(c.reordered).toHaveLength(1);
    expect(c.changed).toEqual([]);
    expect(c.moved).toEqual([]);
  });

  it("reports an edited text, an added layer, a removed one and a renamed component", () => {
    const before = card();
    const after = edit(before, [
      { op: "patch", id: "t", set: { value: "Pricing plan" } },
      { op: "remove", id: "c" },
      { op: "insert", component: "Card", parentId: "b", index: 1, nodes: [el("n", "Card", null, [], "span")] },
      { op: "rename", from: "Card", to: "Tile" },
    ]);
    const fresh = reid(after);
    const c = compareDocuments(before, fresh);
    expect(c.changed.map((x) => [x.before, x.fields])).toEqual([["t", ["value"]]]);
    expect(c.removed).toEqual(["c"]);
    expect(c.added.map((id) => fresh.nodes.get(id)!.kind)).toEqual(["element"]);
    expect(c.components.renamed).toEqual([{ from: "Card", to: "Tile" }]);
    // The rename follows the frame, so the frame itself did not change.
    expect(c.items.changed).toEqual([]);
  });

  it("a layer moved to another parent is moved, not removed and added", () => {
    const before = card();
    const after = reid(edit(before, [{ op: "move", id: "c", parentId: "a", index: 1 }]));
    const c = compareDocuments(before, after);
    expect(c.moved.map((m) => m.before)).toEqual(["c"]);
    expect(c.added).toEqual([]);
    expect(c.removed).toEqual([]);
  });
});

describe("adoptIds", () => {
  it("a document read again from its own printed source is made of the very same objects", () => {
    const first = readSource(printSource(card()));
    const previous: DesignDocument = { ...emptyDocument(), ...first };
    const again = readSource(printSource(previous));
    const fresh: DesignDocument = { ...emptyDocument(), ...again };
    expect([...fresh.nodes.keys()].some((id) => previous.nodes.has(id))).toBe(false);
    const adopted = adoptIds(fresh, previous);
    for (const [id, node] of adopted.nodes) expect(node).toBe(previous.nodes.get(id));
    expect(adopted.nodes).toBe(previous.nodes);
    expect(adopted.pages).toBe(previous.pages);
  });

  it("gives new ids to unpaired layers whose ids the previous version or the caller uses", () => {
    const previous = card();
    const fresh = edit(reid(previous), [
      { op: "insert", component: "Card", parentId: "z0", index: 0, nodes: [el("t", "Card", null, [], "hr")] },
      { op: "insert", component: "Card", parentId: "z0", index: 0, nodes: [el("keep", "Card", null, [], "hr")] },
    ]);
    const adopted = adoptIds(fresh, previous, ["keep"]);
    expect(checkDocument(adopted)).toEqual([]);
    const hr = [...adopted.nodes.values()].filter((n) => n.kind === "element" && n.tag === "hr");
    expect(hr).toHaveLength(2);
    for (const n of hr) expect(["t", "keep"]).not.toContain(n.id);
    expect(adopted.nodes.get("t")).toBe(previous.nodes.get("t"));
  });
});

describe("adoptIds into a document without layers", () => {
  // A new design's two empty pages, and a raw statement, as a fresh session holds them.
  const bare = (pageIds: [string, string], raw?: { id: string; source: string }): DesignDocument => ({
    ...emptyDocument(),
    pages: [page(pageIds[0], [], { name: "Web" }), page(pageIds[1], [], { name: "Archive" })],
    order: raw ? [{ kind: "raw", ...raw }] : [],
  });
  const loaded = (): DesignDocument => {
    const doc = card();
    return {
      ...doc,
      pages: [page("w1", [item("i1", "Card")], { name: "Web" }), page("a1", [], { name: "Archive" })],
      order: [...doc.order, { kind: "raw", id: "s1", source: "const x = 1" }],
    };
  };
  it.each([
    ["pages paired by name, layers kept", () => bare(["P1", "P2"], { id: "R1", source: "const x = 1" }), loaded],
    ["an empty fresh design", () => bare(["P1", "P2"]), () => bare(["Q1", "Q2"])],
  ] as [string, () => DesignDocument, () => DesignDocument][])("%s: the same document as the full adoption", (_name, previous, fresh) => {
    const quick = adoptIds(fresh(), previous());
    expect(checkDocument(quick)).toEqual([]);
    expect(quick).toEqual(adoptWithPairing(fresh(), previous()).doc);
  });

  // Each case: the previous document, reserved ids, and the id a layer or frame of the fresh document must give up.
  it.each([
    ["a layer id the previous pages use", bare(["r", "P2"]), [], "r"],
    ["a layer id the caller reserves", bare(["P1", "P2"]), ["t"], "t"],
    ["a frame id a previous page uses", bare(["i1", "P2"]), [], "i1"],
  ] as [string, DesignDocument, string[], string][])("%s is renamed, as the full adoption does", (_name, previous, reserved, taken) => {
    const adopted = adoptIds(loaded(), previous, reserved);
    expect(checkDocument(adopted)).toEqual([]);
    expect(adopted.nodes.has(taken)).toBe(false);
    expect(adopted.pages.flatMap((p) => p.items.map((i) => i.id))).not.toContain(taken);
    expect(adopted.nodes.size).toBe(loaded().nodes.size);
  });

  it("keeps the fresh layers as they are and takes the pages' ids of the previous document", () => {
    const fresh = loaded();
    const adopted = adoptIds(fresh, bare(["P1", "P2"]));
    expect(adopted.nodes).toBe(fresh.nodes);
    expect(adopted.pages.map((p) => p.id)).toEqual(["P1", "P2"]);
    expect(adopted.pages[0].items[0]).toBe(fresh.pages[0].items[0]);
  });
});

describe("mergeFromDisk", () => {
  interface Case {
    name: string;
    local: Operation[];
    disk: Operation[];
    expect: (r: ReturnType<typeof mergeFromDisk>) => void;
  }
  const textOf = (d: DesignDocument, value: string) => [...d.nodes.values()].find((n) => n.kind === "text" && n.value === value);
  const cases: Case[] = [
    {
      name: "a component renamed on disk keeps a local text edit under the new name",
      local: [{ op: "patch", id: "t", set: { value: "Plans and prices" } }],
      disk: [{ op: "rename", from: "Card", to: "Tile" }],
      expect: (r) => {
        expect([...r.doc.components.keys()]).toEqual(["Tile"]);
        expect(textOf(r.doc, "Plans and prices")?.component).toBe("Tile");
        expect(r.doc.pages[0].items[0].component).toBe("Tile");
        expect(r.report.replaced).toEqual([]);
      },
    },
    {
      name: "the same text changed on both sides takes the disk text and reports the layer",
      local: [{ op: "patch", id: "t", set: { value: "Local words" } }],
      disk: [{ op: "patch", id: "t", set: { value: "Disk words" } }],
      expect: (r) => {
        expect((r.doc.nodes.get("t") as { value: string }).value).toBe("Disk words");
        expect(r.report.replaced).toEqual(["t"]);
      },
    },
    {
      name: "a layer deleted on disk and edited locally is gone and reported",
      local: [{ op: "patch", id: "u", set: { value: "Billed yearly" } }],
      disk: [{ op: "remove", id: "b" }],
      expect: (r) => {
        expect(r.doc.nodes.has("u")).toBe(false);
        expect(r.doc.nodes.has("b")).toBe(false);
        expect(r.report.replaced).toContain("u");
      },
    },
    {
      name: "edits of different layers on both sides are both kept",
      local: [{ op: "patch", id: "t", set: { value: "Local title" } }],
      disk: [{ op: "patch", id: "u", set: { value: "Disk note" } }, { op: "patch", id: "c", set: { tag: "a" } }],
      expect: (r) => {
        expect((r.doc.nodes.get("t") as { value: string }).value).toBe("Local title");
        expect((r.doc.nodes.get("u") as { value: string }).value).toBe("Disk note");
        expect(r.report.fromDisk).toBe(2);
        expect(r.report.replaced).toEqual([]);
      },
    },
    {
      name: "a layer deleted locally comes back when the disk edited it",
      local: [{ op: "remove", id: "b" }],
      disk: [{ op: "patch", id: "u", set: { value: "Changed on disk" } }],
      expect: (r) => {
        expect(r.doc.nodes.has("b")).toBe(true);
        expect((r.doc.nodes.get("u") as { value: string }).value).toBe("Changed on disk");
        expect(r.report.replaced).toEqual(["b"]);
      },
    },
    {
      name: "a layer added locally keeps its place after its neighbour while the disk order leads",
      local: [{ op: "insert", component: "Card", parentId: "r", index: 3, nodes: [el("mine", "Card", null, [], "footer")] }],
      disk: [{ op: "move", id: "c", parentId: "r", index: 0 }],
      expect: (r) => {
        const kids = (r.doc.nodes.get("r") as { childIds: string[] }).childIds;
        expect(kids).toEqual(["c", "mine", "a", "b"]);
      },
    },
  ];

  it("a component deleted on disk stays deleted; a local edit inside it is reported", () => {
    const base = makeDoc(
      [comp("Card", "r"), comp("Badge", "g")],
      [el("r", "Card", null, ["t"]), text("t", "Card", "r", "Title"), el("g", "Badge", null, ["gt"]), text("gt", "Badge", "g", "New")],
      [page("p1", [item("i1", "Card"), item("i2", "Badge")])],
    );
    const current = edit(base, [{ op: "patch", id: "gt", set: { value: "Fresh" } }]);
    const disk = reid(edit(base, [{ op: "item", pageId: "p1", index: 1, set: null }, { op: "component", name: "Badge", set: null }]));
    const r = mergeFromDisk(base, current, disk);
    expect(checkDocument(r.doc)).toEqual([]);
    expect([...r.doc.components.keys()]).toEqual(["Card"]);
    expect(r.report.replaced).toEqual(expect.arrayContaining(["gt"]));
    expect(r.doc.pages[0].items.map((i) => i.id)).toEqual(["i1"]);
  });

  it("a local instance of a component the disk deleted is dropped and reported", () => {
    // The open document places a new instance of a component the disk deleted.
    const base = makeDoc([comp("Card", "r"), comp("Badge", "g")], [el("r", "Card", null, []), el("g", "Badge", null, [])]);
    const current = edit(base, [
      { op: "insert", component: "Card", parentId: "r", index: 0, nodes: [{ id: "use", parentId: null, component: "Card", kind: "instance", of: "Badge", props: [], childIds: [] }] },
    ]);
    const disk = reid(edit(base, [{ op: "component", name: "Badge", set: null }]));
    const r = mergeFromDisk(base, current, disk);
    expect(checkDocument(r.doc)).toEqual([]);
    expect(r.doc.nodes.has("use")).toBe(false);
    expect([...r.doc.components.keys()]).toEqual(["Card"]);
    expect(r.report.replaced).toContain("use");
    expect(equalDocuments(applyOps(current, r.ops).doc, r.doc)).toBe(true);
  });

  it("renames on both sides: the disk name wins and a clash with a local name is numbered", () => {
    const base = makeDoc([comp("Card", "r"), comp("Note", "n")], [el("r", "Card", null, []), el("n", "Note", null, ["nt"]), text("nt", "Note", "n", "x")]);
    const current = edit(base, [{ op: "rename", from: "Note", to: "Tile" }]);
    const disk = reid(edit(base, [{ op: "rename", from: "Card", to: "Tile" }]));
    const r = mergeFromDisk(base, current, disk);
    expect(checkDocument(r.doc)).toEqual([]);
    expect([...r.doc.components.keys()].sort()).toEqual(["Tile", "Tile2"]);
    expect(r.doc.components.get("Tile")!.rootId).toBe("r");
    expect(r.doc.components.get("Tile2")!.rootId).toBe("n");
  });

  it.each(cases)("$name", (c) => {
    const base = card();
    const current = edit(base, c.local);
    const disk = reid(edit(base, c.disk));
    const r = mergeFromDisk(base, current, disk);
    expect(checkDocument(r.doc)).toEqual([]);
    expect(equalDocuments(applyOps(current, r.ops).doc, r.doc)).toBe(true);
    c.expect(r);
  });

  it("with no local changes the result is the disk version, and unchanged layers keep their objects", () => {
    const base = card();
    const disk = reid(edit(base, [{ op: "patch", id: "u", set: { value: "New note" } }]));
    const r = mergeFromDisk(base, base, disk);
    expect(noChanges(r.doc, disk)).toEqual(NOTHING);
    expect(r.doc.nodes.get("t")).toBe(base.nodes.get("t"));
    expect(r.ops).toEqual([{ op: "patch", id: "u", set: { value: "New note" } }]);
  });

  it("random edits on both sides merge into a sound document that the ops reach", () => {
    fc.assert(
      fc.property(fc.integer({ min: 1, max: 1_000_000 }), fc.integer({ min: 0, max: 6 }), fc.integer({ min: 0, max: 6 }), (seed, localCount, diskCount) => {
        const base = generateDocument({ seed, nodes: 30, components: 2, pages: 1 });
        const rand = seededRandom(seed * 7 + 1);
        const current = edit(base, randomBatch(base, rand, localCount));
        const diskEdited = edit(base, randomBatch(base, rand, diskCount));
        const disk = reid(diskEdited, "d");
        const r = mergeFromDisk(base, current, disk);
        expect(checkDocument(r.doc)).toEqual([]);
        expect(equalDocuments(applyOps(current, r.ops).doc, r.doc)).toBe(true);
        if (localCount === 0) expect(noChanges(r.doc, disk)).toEqual(NOTHING);
      }),
      { numRuns: 100 },
    );
  });

  it("larger random designs with more edits on both sides stay sound and reachable by the ops", () => {
    fc.assert(
      fc.property(fc.integer({ min: 1, max: 1_000_000_000 }), fc.integer({ min: 0, max: 15 }), fc.integer({ min: 0, max: 15 }), (seed, localCount, diskCount) => {
        const base = generateDocument({ seed, nodes: 60, components: 3, pages: 2 });
        const rand = seededRandom(seed ^ 0x55);
        const current = edit(base, randomBatch(base, rand, localCount));
        const disk = edit(base, randomBatch(base, rand, diskCount));
        const r = mergeFromDisk(base, current, localCount % 2 === 0 ? disk : reid(disk, "q"));
        expect(checkDocument(r.doc)).toEqual([]);
        expect(equalDocuments(applyOps(current, r.ops).doc, r.doc)).toBe(true);
      }),
      { numRuns: 150, seed: 20261215 },
    );
  });
});

describe("a prop value that changed instances", () => {
  const nodes = (holder: "h" | "x") => [
    el("r", "A", null, holder === "h" ? ["x", "h"] : ["x"]),
    inst("x", "A", "r", "B", [{ name: "icon", value: { kind: "node", id: holder === "h" ? "old" : "keep" } }]),
    ...(holder === "h" ? [text("old", "A", "x", "slot"), inst("h", "A", "r", "B", [{ name: "icon", value: { kind: "node", id: "keep" } }])] : []),
    text("keep", "A", holder, "slot"),
    el("b", "B", null),
  ];
  const before = () => makeDoc([comp("A", "r"), comp("B", "b")], nodes("h"));
  const after = () => makeDoc([comp("A", "r"), comp("B", "b")], nodes("x"));

  it("keeps its id through the diff while its old instance goes", () => {
    const result = applyOps(before(), diffOps(before(), after())).doc;
    expect(result.nodes.get("keep")?.parentId).toBe("x");
    expect(checkDocument(result)).toEqual([]);
    expect(equalDocuments(result, after())).toBe(true);
  });

  it("keeps its layer through a merge of the disk version that moved it", () => {
    const base = before();
    const r = mergeFromDisk(base, base, reid(after(), "d"));
    expect(checkDocument(r.doc)).toEqual([]);
    // The pairing may match the disk's value to either old one; either way x holds one.
    const x = r.doc.nodes.get("x");
    const held = x?.kind === "instance" ? x.props.find((p) => p.name === "icon")?.value : undefined;
    const value = held?.kind === "node" ? r.doc.nodes.get(held.id) : undefined;
    expect(value).toMatchObject({ kind: "text", value: "slot", parentId: "x" });
    expect(r.doc.nodes.has("h")).toBe(false);
    expect([...r.doc.nodes.keys()]).toHaveLength(4);
    expect(equalDocuments(applyOps(base, r.ops).doc, r.doc)).toBe(true);
  });
});
