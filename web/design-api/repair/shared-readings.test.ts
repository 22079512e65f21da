import { describe, expect, it } from "vitest";
import type { DesignDocument, ElementNode, Operation } from "../../document/model";
import { readSource } from "../../document/tsx";
import { emptyDocument } from "../../document/model";
import { comp, el, item, makeDoc, page, text } from "../../document/test-docs";
import { blankDesign, helperSession } from "../helpers/test-session";
import {
  checkLayerExport, commentLayerKey, commentLayerOfKey, inState, recentIdsFromOps, SHOT_STATES, targetLabel, TRACE_DEFAULTS, traceOptionFlags, traceSettings,
  tracedTSX, TURN_POLICIES, wantsKind, type TracerOptions,
} from ".";

const HOME = `export function Home() {
  return (
    <main data-name="Page">
      <h1 className="text-4xl">Welcome</h1>
      <section>
        <p>Plans for every team</p>
        <button className="bg-blue-600 hover:bg-red-500 focus:ring-2">Start</button>
      </section>
    </main>
  )
}
export function Card() { return <div className="p-4 hover:p-6">Card</div> }
export const canvas = { pages: [{ name: 'Web', items: [{ render: Home, x: 0, y: 0, width: 800 }] }] }
`;

function designOf(source: string): DesignDocument {
  const read = readSource(source);
  return { ...emptyDocument(), components: read.components, order: read.order, pages: read.pages, nodes: read.nodes };
}

const byTag = (doc: DesignDocument, tag: string) => [...doc.nodes.values()].find((n) => n.kind === "element" && n.tag === tag) as ElementNode;

describe("the tracer's settings", () => {
  it.each<[string, Record<string, unknown>, Partial<TracerOptions>]>([
    ["the defaults", {}, { threshold: 0.5, turdsize: 2, alphamax: 1 }],
    ["no detail: the largest speckles are dropped", { detail: 0 }, { turdsize: 100 }],
    ["full detail keeps every speckle", { detail: 1 }, { turdsize: 0 }],
    ["half detail, rounded", { detail: 0.5 }, { turdsize: 13 }],
    ["no smoothness: sharp corners", { smoothness: 0 }, { alphamax: 0 }],
    ["full smoothness, to three decimals", { smoothness: 1 }, { alphamax: 1.333 }],
    ["half smoothness, to three decimals", { smoothness: 0.5 }, { alphamax: 0.667 }],
    ["a threshold", { threshold: 0.2 }, { threshold: 0.2 }],
    ["a colour, in lower case", { colour: "#1A2B3C" }, { color: "#1a2b3c" }],
    ["invert", { invert: true }, { invert: true }],
  ])("%s", (_what, input, expected) => {
    const options = traceSettings(input);
    expect(options).toMatchObject(expected);
    if (input.invert !== true) expect(options).not.toHaveProperty("invert");
    if (input.colour === undefined) expect(options).not.toHaveProperty("color");
  });

  it.each([
    [{ threshold: 2 }, "threshold is a number from 0 to 1"],
    [{ detail: -0.1 }, "detail is a number from 0 to 1"],
    [{ smoothness: Number.NaN }, "smoothness is a number from 0 to 1"],
    [{ threshold: "0.5" }, "threshold is a number from 0 to 1"],
    [{ colour: "red" }, 'colour is a hex colour such as "#1a1a1a"'],
    [{ colour: "#abc" }, 'colour is a hex colour such as "#1a1a1a"'],
    [{ invert: "yes" }, "invert is true or false"],
  ])("%j is refused: %s", (input, message) => {
    expect(() => traceSettings(input)).toThrow(message);
  });

  it("gives the tracer's flags in its fixed order, only those set, upscale only when not 1", () => {
    expect(traceOptionFlags(traceSettings())).toEqual(["--threshold", "0.5", "--turdsize", "2", "--alphamax", "1"]);
    const every: TracerOptions = { upscale: 2, longcurve: true, turnpolicy: "black", invert: true, color: "#112233", opttolerance: 0.4, alphamax: 0.5, turdsize: 4, threshold: 0.6 };
    expect(traceOptionFlags(every)).toEqual([
      "--threshold", "0.6", "--turdsize", "4", "--alphamax", "0.5", "--opttolerance", "0.4", "--color", "#112233", "--invert", "--turnpolicy", "black", "--longcurve", "--upscale", "2",
    ]);
    expect(traceOptionFlags({ ...every, upscale: 1, invert: false, longcurve: false })).not.toEqual(expect.arrayContaining(["--upscale"]));
    expect(traceOptionFlags({ ...every, invert: false })).not.toContain("--invert");
    expect(TURN_POLICIES).toEqual(["minority", "majority", "black", "white", "left", "right", "random"]);
    expect(TRACE_DEFAULTS).toEqual({ threshold: 0.5, detail: 0.75, smoothness: 0.75 });
  });
});

const TRACED = `<?xml version="1.0" standalone="no"?>
<!DOCTYPE svg PUBLIC "-//W3C//DTD SVG 20010904//EN" "http://www.w3.org/TR/2001/REC-SVG-20010904/DTD/svg10.dtd">
<svg version="1.0" xmlns="http://www.w3.org/2000/svg" width="120.000000pt" height="41.000000pt" viewBox="0 0 120 41" preserveAspectRatio="xMidYMid meet">
<metadata>Created by potrace 1.16</metadata>
<g transform="translate(0,41) scale(0.1,-0.1)" fill="#000000" stroke="none">
<path d="M10 10 L100 10 L100 300 Z"/>
<path fill-rule="evenodd" d="M500 20 L900 20 L900 380 Z"/>
</g>
</svg>`;

describe("the traced SVG as a layer", () => {
  it("keeps the content and viewBox, sizes it by classes, names and labels it, and reads as a screen", async () => {
    const tsx = tracedTSX({ svg: TRACED, width: 120.4, height: 40.6 }, { name: "Acme & Co" });
    expect(tsx.startsWith('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 120 41" className="w-[120px] h-[41px]" data-name="Acme &amp; Co" aria-label="Acme &amp; Co" role="img">')).toBe(true);
    expect(tsx).not.toContain("metadata");
    expect(tsx).not.toContain("pt");
    expect(tsx).toContain('fillRule="evenodd"');
    const s = helperSession(blankDesign());
    const result = await s.run(`AddScreen("Logo", ${JSON.stringify(tsx)})`);
    expect(result.warnings).toEqual([]);
    const svg = byTag(s.doc, "svg");
    expect(svg.className.classes).toEqual(["w-[120px]", "h-[41px]"]);
    expect(svg.childIds.map((id) => (s.doc.nodes.get(id) as ElementNode).tag)).toEqual(["g"]);
    expect([...s.doc.nodes.values()].filter((n) => n.kind === "element" && n.tag === "path")).toHaveLength(2);
  });

  it.each([
    ["given classes", { width: 10, height: 10 }, { name: "Mark", className: "h-8 w-auto" }, 'className="h-8 w-auto"'],
    ["a size under one pixel", { width: 0.2, height: 0 }, { name: "Dot" }, 'className="w-[1px] h-[1px]"'],
    ["quotes and angle brackets in the name", { width: 5, height: 5 }, { name: 'A "b" <c>' }, 'data-name="A &quot;b&quot; &lt;c>"'],
  ])("%s", (_what, size, options, expected) => {
    expect(tracedTSX({ svg: TRACED, ...size }, options)).toContain(expected);
  });

  it.each([
    ["not SVG", "<div>no</div>"],
    ["SVG without a viewBox", '<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><path d="M0 0"/></svg>'],
    ["unclosed SVG", '<svg viewBox="0 0 1 1"><g>'],
    ["text", "potrace failed"],
  ])("refuses %s", (_what, svg) => {
    expect(() => tracedTSX({ svg, width: 10, height: 10 }, { name: "x" })).toThrow("The traced image is not SVG markup");
  });
});

describe("comment anchors", () => {
  it("anchor screens by component and layers by child indices, and find the same layers after the design is read again", () => {
    const doc = designOf(HOME);
    const again = designOf(HOME);
    const button = byTag(doc, "button");
    expect(commentLayerKey(doc, doc.pages[0].items[0].id)).toBe("i:Home");
    expect(commentLayerKey(doc, doc.components.get("Home")!.rootId!)).toBe("n:Home:");
    expect(commentLayerKey(doc, button.id)).toBe("n:Home:1.1");
    // Every layer's anchor leads to the layer of the same place in a fresh read, whose ids all differ.
    for (const node of doc.nodes.values()) {
      const key = commentLayerKey(doc, node.id)!;
      const found = commentLayerOfKey(again, key)!;
      expect(found).not.toBe(node.id);
      expect(commentLayerKey(again, found)).toBe(key);
    }
    expect(commentLayerOfKey(again, "n:Home:1.1")).toBe(byTag(again, "button").id);
    expect(commentLayerOfKey(again, "i:Home")).toBe(again.pages[0].items[0].id);
  });

  it.each([
    ["a layer that is gone", "n:Home:1.7"],
    ["a path through text", "n:Home:0.0.0"],
    ["a component that is gone", "n:Gone:0"],
    ["a screen of a component no screen shows", "i:Card"],
    ["a key of no known form", "x:Home:1"],
    ["a path that is not numbers", "n:Home:a.b"],
  ])("find nothing for %s", (_what, key) => {
    expect(commentLayerOfKey(designOf(HOME), key)).toBeNull();
  });

  it("give no anchor to an unknown id, nor to a layer held in a prop instead of children", () => {
    const doc = makeDoc([comp("Box", "r")], [el("r", "Box", null, ["a"]), el("a", "Box", "r"), el("held", "Box", "r")], [page("p1", [item("i1", "Box")])]);
    expect(commentLayerKey(doc, "nope")).toBeNull();
    expect(commentLayerKey(doc, "held")).toBeNull();
    expect(commentLayerKey(doc, "a")).toBe("n:Box:0");
  });
});

describe("labels and layer exports", () => {
  const doc = makeDoc(
    [comp("Home", "r")],
    [el("r", "Home", null, ["h", "g"], "main"), el("h", "Home", "r", ["t"], "h1"), text("t", "Home", "h", "Title"), { ...el("g", "Home", "r", [], "button"), attrs: [{ name: "data-name", value: { kind: "literal", value: "Go" } }] }],
    [page("p1", [item("i1", "Home")], { name: "Web" })],
  );

  it.each([
    ["a named layer", "g", "“Go”"],
    ["a layer by its tag and text", "h", "h1 “Title”"],
    ["a screen", "i1", "screen Home"],
    ["a page", "p1", "page “Web”"],
    ["anything else, by its id", "Home", "Home"],
  ])("%s", (_what, id, label) => {
    expect(targetLabel(doc, id)).toBe(label);
  });

  it("lets screens go in every format and layers only as PNG", () => {
    expect(() => checkLayerExport(doc, ["g", "h"], "png")).not.toThrow();
    for (const format of ["jpg", "pdf", "svg"]) expect(() => checkLayerExport(doc, ["i1", "p1"], format)).not.toThrow();
    expect(() => checkLayerExport(doc, ["i1", "g", "h"], "jpg")).toThrow("JPG works on screens; export “Go” and h1 “Title” as png");
    expect(() => checkLayerExport(doc, ["g"], "svg")).toThrow("SVG works on screens; export “Go” as png");
  });
});

describe("picture states", () => {
  it("applies a state's variant classes to the layers under the roots, and nothing when none has any", () => {
    const doc = designOf(HOME);
    const root = doc.components.get("Home")!.rootId!;
    const hovered = inState(doc, [root], "hover")!;
    expect(byTag(hovered, "button").className.classes).toEqual(["hover:bg-red-500", "focus:ring-2", "bg-red-500"]);
    expect(byTag(doc, "button").className.classes).toEqual(["bg-blue-600", "hover:bg-red-500", "focus:ring-2"]);
    expect(inState(doc, [root], "disabled")).toBeNull();
    // The Card's hover class is not under the Home root.
    expect(byTag(hovered, "div").className.classes).toEqual(["p-4", "hover:p-6"]);
    expect(SHOT_STATES).toEqual(["hover", "focus", "active", "disabled"]);
  });
});

describe("the kinds a search looks at", () => {
  it.each<[string, Record<string, unknown>, string[], string[]]>([
    ["plain words: every kind", { query: "pricing" }, ["file", "layer", "project", "error"], []],
    ["the request's kinds", { query: "pricing", kinds: ["file", "font"] }, ["file", "font"], ["layer", "project"]],
    ["one kind as text", { query: "pricing", kinds: "project" }, ["project"], ["file"]],
    ["an empty list: every kind", { query: "pricing", kinds: [] }, ["file", "layer"], []],
    ["a kind: field", { query: "kind:error checkout" }, ["error"], ["file", "layer"]],
    ["a colour: the design kinds", { query: "#2563eb button" }, ["layer", "screen", "token"], ["file", "project", "error"]],
    ["a size: the design kinds", { query: "wider than 1000" }, ["screen"], ["file"]],
    ["a scope: the design kinds", { query: "button", scope: "Home" }, ["layer"], ["file"]],
    ["kinds that are not kinds: none", { query: "pricing", kinds: ["files"] }, [], ["file", "layer"]],
    ["no query", {}, ["file", "layer"], []],
  ])("%s", (_what, request, wanted, unwanted) => {
    for (const kind of wanted) expect(wantsKind(request, kind as never), kind).toBe(true);
    for (const kind of unwanted) expect(wantsKind(request, kind as never), kind).toBe(false);
  });
});

describe("recent ids from history operations", () => {
  const node = (id: string) => ({ ...el(id, "Home", null), id });
  it("takes the id each operation touched, newest first, each once", () => {
    const ops: Operation[] = [
      { op: "insert", component: "Home", parentId: "r", index: 0, nodes: [node("n1"), node("n2")] },
      { op: "patch", id: "p1", set: { tag: "h2" } },
      { op: "theme", set: emptyDocument().theme },
      { op: "move", id: "m1", parentId: "r", index: 1 },
      { op: "item", pageId: "web", index: 0, set: item("i1", "Home") },
      { op: "item", pageId: "web", index: 1, set: null },
      { op: "component", name: "Card", set: null },
      { op: "remove", id: "gone" },
      { op: "patch", id: "n1", set: { tag: "p" } },
    ];
    expect(recentIdsFromOps(ops)).toEqual(["n1", "Card", "i1", "m1", "p1"]);
    expect(recentIdsFromOps([])).toEqual([]);
  });

  it("keeps at most 50", () => {
    const ops: Operation[] = Array.from({ length: 60 }, (_, i) => ({ op: "patch", id: `x${i}`, set: { tag: "p" } }));
    const recent = recentIdsFromOps(ops);
    expect(recent).toHaveLength(50);
    expect(recent[0]).toBe("x59");
    expect(recent[49]).toBe("x10");
  });

});
