import { describe, expect, it } from "vitest";
import type { DesignDocument, ElementNode, Node } from "../../document/model";
import { printSource } from "../../document/print";
import { addNode, createScene, getPages, type Paint, type SceneGraph, type SceneNode } from "../../render/scene";
import { sceneGraphToDocument } from "./document";

const red = { r: 1, g: 0, b: 0, a: 1 };
const solid = (color = red, opacity = 1): Paint => ({ type: "SOLID", color, opacity, visible: true });

function scene(): { scene: SceneGraph; page: SceneNode } {
  const s = createScene();
  s.documentColorSpace = "srgb";
  return { scene: s, page: getPages(s)[0] };
}

function rootOf(doc: DesignDocument, component: string): ElementNode {
  return doc.nodes.get(doc.components.get(component)!.rootId!) as ElementNode;
}

function kids(doc: DesignDocument, node: Node): Node[] {
  return "childIds" in node ? node.childIds.map((id) => doc.nodes.get(id)!) : [];
}

function sinkOf(stored: Array<[string, string]>) {
  return async (bytes: Uint8Array, mime: string, key: string) => {
    stored.push([key, mime]);
    return `https://store.test/${stored.length}`;
  };
}

const png = (w: number, h: number, seed = 0) => {
  const b = new Uint8Array(32);
  b.set([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  new DataView(b.buffer).setUint32(16, w);
  new DataView(b.buffer).setUint32(20, h);
  b[30] = seed;
  return b;
};

describe("scene to document", () => {
  it("names frames as components, unique by number, with data-name only for meaningful names", async () => {
    const { scene: s, page } = scene();
    addNode(s, "FRAME", page.id, { name: "Hero", x: 10.4, y: 20, width: 300, height: 200, fills: [solid()] });
    addNode(s, "FRAME", page.id, { name: "Hero", x: 400, width: 300, height: 200 });
    addNode(s, "FRAME", page.id, { name: "Frame 12", width: 50, height: 50 });
    addNode(s, "FRAME", page.id, { name: "Pricing card", width: 50, height: 50 });
    const { doc } = await sceneGraphToDocument(s);
    expect([...doc.components.keys()]).toEqual(["Hero", "Hero2", "Frame12", "PricingCard"]);
    expect(doc.pages[0].items.map((i) => [i.component, i.x, i.y, i.width, i.height])).toEqual([
      ["Hero", 10, 20, 300, 200], ["Hero2", 400, 0, 300, 200], ["Frame12", 0, 0, 50, 50], ["PricingCard", 0, 0, 50, 50],
    ]);
    expect(rootOf(doc, "Hero").className.classes).toEqual(expect.arrayContaining(["bg-[#ff0000]", "size-full"]));
    expect(rootOf(doc, "Frame12").attrs).toEqual([]);
    expect(rootOf(doc, "PricingCard").attrs).toEqual([{ name: "data-name", value: { kind: "literal", value: "Pricing card" } }]);
    expect(doc.head.title).toBe("Page 1");
    // The document prints as design source.
    expect(printSource(doc)).toContain("export function Hero2(");
  });

  it("turns a bound colour variable into a token with a dark mode rule", async () => {
    const { scene: s, page } = scene();
    s.variableCollections.set("c1", { id: "c1", name: "Theme", modes: [{ modeId: "m1", name: "Light" }, { modeId: "m2", name: "Dark" }], defaultModeId: "m1", variableIds: ["v1"] });
    s.variables.set("v1", { id: "v1", name: "colors/brand/primary", type: "COLOR", collectionId: "c1", description: "", hiddenFromPublishing: false, valuesByMode: { m1: { r: 0, g: 0, b: 1, a: 1 }, m2: { r: 1, g: 1, b: 1, a: 1 } } });
    addNode(s, "FRAME", page.id, { name: "Card", width: 100, height: 100, fills: [solid({ r: 0, g: 0, b: 1, a: 1 })], boundVariables: { "fills/0/color": "v1" } });
    const { doc } = await sceneGraphToDocument(s);
    expect(doc.theme.tokens.filter((t) => t.name.startsWith("--color"))).toEqual([{ name: "--color-brand-primary", value: "#0000ff" }]);
    expect(doc.theme.modes).toEqual([{ attribute: "theme", defaultValue: "light", modes: [{ value: "dark", overrides: [{ name: "--color-brand-primary", value: "#ffffff" }] }] }]);
    expect(rootOf(doc, "Card").className.classes).toContain("bg-brand-primary");
  });

  it("makes one component with a variant prop and a variant map from a component set", async () => {
    const { scene: s, page } = scene();
    const set = addNode(s, "COMPONENT_SET", page.id, { name: "Button", width: 300, height: 100 });
    for (const [name, pad] of [["Size=Small", 8], ["Size=Large", 16]] as const) {
      const v = addNode(s, "COMPONENT", set.id, { name, width: 100, height: 40, layoutMode: "HORIZONTAL", paddingLeft: pad, paddingRight: pad, primaryAxisSizing: "HUG", counterAxisSizing: "HUG", fills: [solid()] });
      addNode(s, "TEXT", v.id, { name: "Label", text: "Buy", textAutoResize: "WIDTH_AND_HEIGHT", width: 30, height: 20 });
    }
    const { doc } = await sceneGraphToDocument(s);
    const button = doc.components.get("Button")!;
    expect(button.props[0]).toEqual({ name: "size", type: { kind: "variant", options: ["small", "large"] }, optional: true, default: "small" });
    expect(button.variantMaps).toEqual([{ name: "buttonSize", prop: "size", classes: { small: "px-2", large: "px-4" } }]);
    expect(rootOf(doc, "Button").className.parts).toEqual([{ kind: "variant", map: "buttonSize", prop: "size" }, { kind: "prop", prop: "className" }]);
    expect(doc.pages[0].items.map((i) => [i.component, i.props])).toEqual([["Button", {}], ["Button", { size: "large" }]]);
    expect(doc.pages.map((p) => p.name)).toEqual(["Page 1", "Components"]);
  });

  function buttonScene(): { s: SceneGraph; page: SceneNode; main: SceneNode } {
    const { scene: s, page } = scene();
    const main = addNode(s, "COMPONENT", page.id, { name: "Button", width: 100, height: 40, fills: [solid()] });
    addNode(s, "TEXT", main.id, { name: "Label", text: "Buy", textAutoResize: "WIDTH_AND_HEIGHT", x: 10, y: 10, width: 30, height: 20 });
    return { s, page, main };
  }

  it("binds an instance that changes only its label to the label's string prop", async () => {
    const { s, page, main } = buttonScene();
    const frame = addNode(s, "FRAME", page.id, { name: "Shop", x: 200, width: 300, height: 100 });
    const instance = addNode(s, "INSTANCE", frame.id, { name: "Button", componentId: main.id, x: 20, y: 30, width: 100, height: 40, fills: [solid()] });
    addNode(s, "TEXT", instance.id, { name: "Label", text: "Sell", textAutoResize: "WIDTH_AND_HEIGHT", x: 10, y: 10, width: 30, height: 20 });
    const { doc, report } = await sceneGraphToDocument(s);
    expect(report.detached).toEqual([]);
    expect(doc.components.get("Button")!.props.map((p) => [p.name, p.default])).toEqual([["label", "Buy"], ["className", ""]]);
    const [placed] = kids(doc, rootOf(doc, "Shop"));
    expect(placed).toMatchObject({ kind: "instance", of: "Button" });
    expect((placed as { props: unknown[] }).props).toEqual([
      { name: "label", value: { kind: "literal", value: "Sell" } },
      { name: "className", value: { kind: "literal", value: "absolute top-[30px] left-5 h-10 w-25" } },
    ]);
  });

  it("detaches an instance with an extra layer, keeping its layers", async () => {
    const { s, page, main } = buttonScene();
    const frame = addNode(s, "FRAME", page.id, { name: "Shop", x: 200, width: 300, height: 100 });
    const instance = addNode(s, "INSTANCE", frame.id, { name: "Button", componentId: main.id, width: 100, height: 40, fills: [solid()] });
    addNode(s, "TEXT", instance.id, { name: "Label", text: "Buy", textAutoResize: "WIDTH_AND_HEIGHT", width: 30, height: 20 });
    addNode(s, "RECTANGLE", instance.id, { name: "Badge", width: 8, height: 8, fills: [solid()] });
    const { doc, report } = await sceneGraphToDocument(s);
    expect(report.detached).toEqual(["Page 1 / Shop / Button (Button): the instance has extra layers"]);
    const [fragment] = kids(doc, rootOf(doc, "Shop"));
    const [comment, drawn] = kids(doc, fragment);
    expect(comment).toMatchObject({ kind: "comment", text: "detached from Button" });
    expect(kids(doc, drawn).map((n) => (n.kind === "element" ? n.attrs.find((a) => a.name === "data-name")?.value : n.kind))).toEqual([{ kind: "literal", value: "Label" }, { kind: "literal", value: "Badge" }]);
  });

  it.each<[string, Partial<SceneNode>, string[], string[]]>([
    [
      "three strokes draw the top one as an outline",
      { strokes: [1, 2, 3].map((w) => ({ color: red, weight: w, opacity: 1, visible: true, align: "INSIDE" as const })) },
      ["outline-3", "-outline-offset-3", "outline-[#ff0000]", "outline-solid"],
      ["2 extra stroke(s) dropped"],
    ],
    [
      "a diamond gradient is drawn radial",
      { fills: [{ type: "GRADIENT_DIAMOND", color: red, opacity: 1, visible: true, gradientStops: [{ color: red, position: 0 }, { color: { r: 0, g: 0, b: 1, a: 1 }, position: 1 }], gradientTransform: { m00: 1, m01: 0, m02: 0, m10: 0, m11: 1, m12: 0 } }] },
      ["bg-[radial-gradient(ellipse_50%_50%_at_50%_50%,_#ff0000_0%,_#0000ff_100%)]"],
      ["diamond gradient drawn as a radial gradient"],
    ],
    [
      "a linear gradient keeps its angle and stops",
      { fills: [{ type: "GRADIENT_LINEAR", color: red, opacity: 0.5, visible: true, gradientStops: [{ color: red, position: 0 }, { color: { r: 0, g: 0, b: 1, a: 1 }, position: 1 }], gradientTransform: { m00: -1, m01: 0, m02: 1, m10: 0, m11: 1, m12: 0.5 } }] },
      ["bg-[linear-gradient(90deg,_#ff000080_0%,_#0000ff80_100%)]"],
      [],
    ],
    [
      "unequal stroke sides become border widths",
      { strokes: [{ color: red, weight: 2, opacity: 1, visible: true, align: "CENTER" }], independentStrokeWeights: true, borderTopWeight: 2, borderBottomWeight: 1 },
      ["border-t-2", "border-b", "border-[#ff0000]"],
      ["stroke on some sides drawn inside the layer"],
    ],
    [
      "shadows and a blur",
      { fills: [solid()], effects: [{ type: "DROP_SHADOW", color: { r: 0, g: 0, b: 0, a: 0.25 }, offset: { x: 0, y: 4 }, radius: 12, spread: 0, visible: true }, { type: "LAYER_BLUR", color: red, offset: { x: 0, y: 0 }, radius: 8, spread: 0, visible: true }] },
      ["shadow-[0px_4px_12px_0px_#00000040]", "blur-xs"],
      [],
    ],
  ])("%s", async (_name, fields, classes, losses) => {
    const { scene: s, page } = scene();
    const frame = addNode(s, "FRAME", page.id, { name: "Box", width: 100, height: 50 });
    addNode(s, "RECTANGLE", frame.id, { name: "Shape", width: 100, height: 50, ...fields });
    const { doc, report } = await sceneGraphToDocument(s);
    const [shape] = kids(doc, rootOf(doc, "Box")) as ElementNode[];
    expect(shape.className.classes).toEqual(expect.arrayContaining(classes));
    expect(report.lossy.filter((l) => l.layer !== "Theme")).toEqual(losses.map((what) => ({ layer: "Page 1 / Box / Shape", what })));
  });

  it("stores equal image bytes once and never merges different ones", async () => {
    const { scene: s, page } = scene();
    s.images.set("a", png(10, 10, 1));
    s.images.set("b", png(10, 10, 1));
    s.images.set("c", png(10, 10, 2));
    const frame = addNode(s, "FRAME", page.id, { name: "Gallery", width: 300, height: 100 });
    for (const [i, hash] of ["a", "b", "c"].entries()) {
      addNode(s, "RECTANGLE", frame.id, { name: `Photo ${i}`, x: i * 100, width: 100, height: 100, fills: [{ type: "IMAGE", color: red, opacity: i === 2 ? 0.5 : 1, visible: true, imageHash: hash, imageScaleMode: "FILL" }] });
    }
    const stored: Array<[string, string]> = [];
    const { doc, report } = await sceneGraphToDocument(s, { sink: sinkOf(stored) });
    expect(stored.length).toBe(2);
    expect(stored.every(([key, mime]) => /^image:[0-9a-f]{64}$/.test(key) && mime === "image/png")).toBe(true);
    const srcs = (kids(doc, rootOf(doc, "Gallery")) as ElementNode[]).map((n) => [n.tag, n.attrs.find((a) => a.name === "src")?.value]);
    expect(srcs).toEqual([
      ["img", { kind: "literal", value: "https://store.test/1" }],
      ["img", { kind: "literal", value: "https://store.test/1" }],
      ["img", { kind: "literal", value: "https://store.test/2" }],
    ]);
    expect(report.lossy.filter((l) => l.layer !== "Theme")).toEqual([]);
  });

  it("writes text runs, line breaks and the main family without a class", async () => {
    const { scene: s, page } = scene();
    const frame = addNode(s, "FRAME", page.id, { name: "Note", width: 300, height: 100 });
    addNode(s, "TEXT", frame.id, { name: "Hello", text: "Hello\nbold world", fontFamily: "Inter", fontSize: 16, lineHeight: 20, textAutoResize: "WIDTH_AND_HEIGHT", width: 100, height: 40, styleRuns: [{ start: 6, length: 4, style: { fontWeight: 700 } }] });
    const { doc } = await sceneGraphToDocument(s);
    const [p] = kids(doc, rootOf(doc, "Note")) as ElementNode[];
    expect(p.tag).toBe("p");
    expect(p.attrs).toEqual([]);
    expect(p.className.classes).toEqual(expect.arrayContaining(["text-[16px]", "leading-5", "whitespace-nowrap"]));
    expect(p.className.classes.some((c) => c.startsWith("font-") && !c.startsWith("font-bold"))).toBe(false);
    expect(kids(doc, p).map((n) => (n.kind === "text" ? n.value : n.kind === "element" ? [n.tag, n.className.classes, kids(doc, n).map((k) => (k.kind === "text" ? k.value : k.kind))] : n.kind))).toEqual([
      "Hello", ["br", [], []], ["span", ["font-bold"], ["bold"]], " world",
    ]);
    expect(doc.theme.tokens.find((t) => t.name === "--font-sans")?.value).toBe("Inter, ui-sans-serif, system-ui, sans-serif");
  });
});
