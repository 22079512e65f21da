import { describe, expect, it } from "vitest";
import { addNode, createScene, getPages, type SceneGraph, type SceneNode } from "../../render/scene";
import { createCollection, createVariable, addMode } from "../../render/scene-variables";
import { imageContentHash } from "../../render/content-hash";
import { importDesign, readSceneGraph } from "../../import";
import { networkToPath, networkToPaths, pathToNetwork } from "./path";
import { readPenFile } from "./read";
import { serializePenFile } from "./write";

const enc = (s: string) => new TextEncoder().encode(s);
const pen = (children: unknown[], extra: Record<string, unknown> = {}) => JSON.stringify({ version: "2.8", children, ...extra });
const nodes = (scene: SceneGraph) => scene.flattenTree(getPages(scene)[0].id).map((e) => e.node);
const byName = (scene: SceneGraph, name: string) => nodes(scene).find((n) => n.name === name)!;

describe("the image content hash", () => {
  // The fifth accumulator takes the byte length as four little-endian bytes after the data.
  it.each([
    ["no bytes", "", "811c9dc5811c9dc5811c9dc5811c9dc54b95f515"],
    ["one byte", "a", "e40c292c811c9dc5811c9dc5811c9dc5fb69b604"],
    ["text", "hello world", "015f3d234a1a73b54231c06c5731e17b427fa5cd"],
    ["a PNG signature", "\x89PNG\r\n\x1a\n", "244acbeaf6ffad8f7ee6ebc1c20bf3a664a4aed0"],
    ["a trailing zero", "abc\x00", "e40c292ce70c2de5e60c2c52050c5d1f0ae4f8d1"],
  ])("%s", (_, text, hash) => {
    const bytes = Uint8Array.from([...text].map((c) => c.charCodeAt(0)));
    expect(imageContentHash(bytes)).toBe(hash);
  });

  it("tells apart files that differ only in a trailing zero", () => {
    expect(imageContentHash(enc("abc"))).not.toBe(imageContentHash(enc("abc\0")));
  });
});

describe("path text and vector networks", () => {
  it.each([
    ["a closed triangle", "M0 0L10 0L10 10Z", 3, 3, 1],
    ["relative commands and H, V", "m0 0h10v10z", 3, 3, 1],
    ["an open line", "M0 0L5 5", 2, 1, 0],
    ["a Z on the start point adds no segment", "M0 0L10 0L0 0.0005Z", 2, 2, 1],
    ["two subpaths sharing a point", "M0 0L10 0L10 10ZM10 10L20 10L20 20Z", 5, 6, 2],
  ])("%s", (_, d, vertices, segments, loops) => {
    const n = pathToNetwork(d);
    expect([n.vertices.length, n.segments.length, n.regions[0]?.loops.length ?? 0]).toEqual([vertices, segments, loops]);
  });

  it("makes a quadratic a cubic with its controls two thirds of the way", () => {
    const n = pathToNetwork("M0 0Q30 0 30 30");
    expect(n.segments[0].tangentStart).toEqual({ x: 20, y: 0 });
    expect(n.segments[0].tangentEnd).toEqual({ x: 0, y: -20 });
  });

  it("expands arcs and keeps no region for the NONE rule", () => {
    const n = pathToNetwork("M0 10A10 10 0 0 1 20 10Z", "NONE");
    expect(n.segments.length).toBeGreaterThan(1);
    expect(n.regions).toEqual([]);
  });

  it.each([["A"], ["a"], ["S"], ["T"], ["H"]])("refuses %s when only M, L, Q, C and Z are allowed", (c) => {
    expect(() => pathToNetwork(`M0 0${c}1 1 0 0 1 5 5`, "NONZERO", { strict: true })).toThrow(`Unsupported path command ${c}`);
  });

  it("includes open subpaths in the region when asked, and closes them when told to", () => {
    expect(pathToNetwork("M0 0L10 0L10 10", "NONZERO", { includeOpen: true }).regions[0].loops).toEqual([[0, 1]]);
    expect(pathToNetwork("M0 0L10 0L10 10", "NONZERO", { closeAll: true }).segments).toHaveLength(3);
  });

  it("prints M, L, C and Z with shortest numbers and no separators between commands", () => {
    expect(networkToPath(pathToNetwork("M 0,0 L 10.50,0 C 10.5 5 5 10 0 10 Z"))).toBe("M0 0L10.5 0C10.5 5 5 10 0 10L0 0Z");
    expect(networkToPaths(pathToNetwork("M0 0L1e-7 3")).open).toBe("M0 0L0.0000001 3");
  });

  it("reads back its own text into the same network", () => {
    const a = pathToNetwork("M0 0C5 -5 15 -5 20 0L20 20Q10 30 0 20Z");
    const b = pathToNetwork(networkToPath(a));
    expect(b.vertices).toEqual(a.vertices);
    expect(b.segments.map((s) => [s.start, s.end])).toEqual(a.segments.map((s) => [s.start, s.end]));
  });
});

function boardScene(): SceneGraph {
  const scene = createScene();
  const page = getPages(scene)[0];
  const collection = createCollection(scene, "Variables");
  addMode(scene, collection.id, "dark", "Dark");
  const brand = createVariable(scene, "brand", "COLOR", collection.id, { r: 1, g: 0, b: 0, a: 1 });
  brand.valuesByMode.dark = { r: 0, g: 0, b: 1, a: 1 };
  const frame = addNode(scene, "FRAME", page.id, { name: "Board", x: 40, y: 60, width: 320, height: 200, clipsContent: true, fills: [{ type: "SOLID", color: { r: 1, g: 1, b: 1, a: 1 }, opacity: 1, visible: true }] });
  addNode(scene, "TEXT", frame.id, { name: "Title", x: 10, y: 10, width: 120, height: 24, text: "Hello", fontSize: 16, lineHeight: 24, textAutoResize: "HEIGHT" });
  addNode(scene, "RECTANGLE", frame.id, { name: "Badge", x: 10, y: 50, width: 40, height: 40, cornerRadius: 8, fills: [{ type: "SOLID", color: { r: 1, g: 0, b: 0, a: 1 }, opacity: 1, visible: true }], boundVariables: { "fills[0]": brand.id } });
  const net = pathToNetwork("M0 0L24 0L24 24Z");
  addNode(scene, "VECTOR", frame.id, { name: "Arrow", x: 100, y: 50, width: 24, height: 24, vectorNetwork: net });
  const row = addNode(scene, "FRAME", frame.id, { name: "Row", x: 10, y: 120, width: 200, height: 40, layoutMode: "HORIZONTAL", itemSpacing: 8, paddingTop: 4, paddingRight: 4, paddingBottom: 4, paddingLeft: 4, primaryAxisSizing: "FIXED", counterAxisSizing: "HUG" });
  addNode(scene, "RECTANGLE", row.id, { name: "Grow", width: 50, height: 20, layoutGrow: 1 });
  const component = addNode(scene, "COMPONENT", page.id, { name: "Button", x: 500, width: 80, height: 32, layoutMode: "NONE" });
  addNode(scene, "TEXT", component.id, { name: "Label", width: 60, height: 20, text: "OK", textAutoResize: "NONE" });
  const instance = scene.createInstance(component.id, page.id, { x: 600 })!;
  const label = scene.getChildren(instance.id)[0];
  scene.updateNode(label.id, { text: "Cancel" });
  return scene;
}

describe("writing .pen files", () => {
  it("writes frames, texts, shapes, paths, variables and instances", () => {
    const file = JSON.parse(serializePenFile(boardScene()));
    expect(file.version).toBe("2.8");
    const board = file.children[0];
    expect(board).toMatchObject({ type: "frame", name: "Board", x: 40, y: 60, width: 320, height: 200, clip: true, layout: "none", fill: "#FFFFFF" });
    const [title, badge, arrow, row] = board.children;
    expect(title).toMatchObject({ type: "text", content: "Hello", fontSize: 16, lineHeight: 24, textGrowth: "fixed-width" });
    expect(title).not.toHaveProperty("fill");
    expect(title).not.toHaveProperty("height");
    expect(badge).toMatchObject({ type: "rectangle", cornerRadius: 8, fill: "$brand" });
    expect(arrow).toMatchObject({ type: "path", geometry: "M0 0L24 0L24 24L0 0Z" });
    expect(arrow).not.toHaveProperty("viewBox");
    expect(arrow).not.toHaveProperty("vectorNetwork");
    expect(row).toMatchObject({ layout: "row", gap: 8, padding: 4, width: 200 });
    expect(row).not.toHaveProperty("height");
    expect(row.children[0]).toMatchObject({ width: "fill_container" });
    expect(row.children[0]).not.toHaveProperty("x");
    expect(file.children[1]).toMatchObject({ type: "frame", reusable: true, name: "Button" });
    const ref = file.children[2];
    expect(Object.keys(ref).sort()).toEqual(["descendants", "id", "name", "ref", "type", "x"]);
    expect(Object.values(ref.descendants)).toEqual([{ content: "Cancel" }]);
    expect(file.themes).toEqual({ Variables: ["Mode 1", "Dark"] });
    expect(file.variables.brand).toEqual({ type: "color", value: [{ value: "#FF0000" }, { value: "#0000FF", theme: { Variables: "Dark" } }] });
  });

  it("writes a ref equal to its component with only its type, id, name, place and ref", () => {
    const scene = createScene();
    const page = getPages(scene)[0];
    const c = addNode(scene, "COMPONENT", page.id, { name: "Chip", width: 30, height: 30, fills: [{ type: "SOLID", color: { r: 0, g: 1, b: 0, a: 1 }, opacity: 1, visible: true }] });
    addNode(scene, "RECTANGLE", c.id, { name: "Dot" });
    scene.createInstance(c.id, page.id, { x: 5, y: 7 });
    const ref = JSON.parse(serializePenFile(scene)).children[1];
    expect(Object.keys(ref).sort()).toEqual(["id", "name", "ref", "type", "x", "y"]);
  });

  it("writes colours with alpha only below 1, and the network when the text cannot give it back", () => {
    const scene = createScene();
    const page = getPages(scene)[0];
    addNode(scene, "RECTANGLE", page.id, { fills: [{ type: "SOLID", color: { r: 0.5, g: 0, b: 1, a: 1 }, opacity: 0.5, visible: true }] });
    const net = pathToNetwork("M0 0L10 0L10 10Z");
    net.vertices[1].handleMirroring = "ANGLE_AND_LENGTH";
    addNode(scene, "VECTOR", page.id, { width: 10, height: 10, vectorNetwork: net });
    const [rect, path] = JSON.parse(serializePenFile(scene)).children;
    expect(rect.fill).toBe("#8000FF80");
    expect(path.vectorNetwork.vertices[1].handleMirroring).toBe("angleAndLength");
  });
});

describe("reading .pen files", () => {
  it.each([
    ["layout none reads without auto layout", { type: "frame", id: "f", layout: "none" }, "layoutMode", "NONE"],
    ["no layout reads as a row", { type: "frame", id: "f" }, "layoutMode", "HORIZONTAL"],
    ["layout vertical reads as a column", { type: "frame", id: "f", layout: "vertical" }, "layoutMode", "VERTICAL"],
    ["a relative line height", { type: "text", id: "f", content: "x", fontSize: 16, lineHeight: 1.5, width: 50, textGrowth: "fixed-width" }, "lineHeight", 24],
    ["a pixel line height", { type: "text", id: "f", content: "x", fontSize: 16, lineHeight: 24, width: 50, textGrowth: "fixed-width" }, "lineHeight", 24],
    ["a named weight", { type: "text", id: "f", content: "x", fontWeight: "semibold", width: 50 }, "fontWeight", 600],
    ["a weight in text", { type: "text", id: "f", content: "x", fontWeight: "300", width: 50 }, "fontWeight", 300],
    ["text align end", { type: "text", id: "f", content: "x", textAlign: "end", width: 50 }, "textAlignHorizontal", "RIGHT"],
    ["a shape's default size", { type: "rectangle", id: "f" }, "width", 100],
    ["a text's default height", { type: "text", id: "f", content: "x", width: 40, textGrowth: "fixed-width-height" }, "height", 20],
    ["padding as two values", { type: "frame", id: "f", layout: "row", padding: [4, 8] }, "paddingLeft", 8],
    ["a stroke's largest side", { type: "rectangle", id: "f", stroke: { fill: "#000000", thickness: { top: 1, right: 3, bottom: 2, left: 0 } } }, "strokes", [{ color: { r: 0, g: 0, b: 0, a: 1 }, weight: 3, opacity: 1, visible: true, align: "CENTER" }]],
    ["a stroke without fill is dropped", { type: "rectangle", id: "f", stroke: { thickness: 2 } }, "strokes", []],
    ["a shadow without colour is black at 25 %", { type: "rectangle", id: "f", effect: { type: "shadow", blur: 4 } }, "effects", [{ type: "DROP_SHADOW", color: { r: 0, g: 0, b: 0, a: 0.25 }, offset: { x: 0, y: 0 }, radius: 4, spread: 0, visible: true }]],
    ["a blend mode", { type: "rectangle", id: "f", blendMode: "colorBurn" }, "blendMode", "COLOR_BURN"],
  ])("%s", (_, node, key, value) => {
    const scene = readPenFile(pen([node]));
    expect(scene.nodes.get("f")![key as keyof SceneNode]).toEqual(value);
  });

  it("reads names of an object's own keys as unknown values, not as what the object holds under them", () => {
    const scene = readPenFile(pen(
      [
        { type: "text", id: "t", content: "x", width: 50, textAlign: "constructor", textAlignVertical: "toString", fontWeight: "constructor", textGrowth: "__proto__" },
        { type: "frame", id: "f", layout: "row", justifyContent: "constructor", alignItems: "hasOwnProperty" },
        { type: "rectangle", id: "g", fill: [{ type: "gradient", gradientType: "constructor" }, { type: "image", src: `data:image/png;base64,${btoa("\x89PNG")}`, scaleMode: "valueOf" }] },
      ],
      { variables: { odd: { type: "constructor", value: 1 }, size: { type: "number", value: 3 } } },
    ));
    const [t, f, g] = ["t", "f", "g"].map((id) => scene.nodes.get(id)!);
    expect([t.textAlignHorizontal, t.textAlignVertical, t.fontWeight, t.textAutoResize]).toEqual(["LEFT", "TOP", 400, "NONE"]);
    expect([f.primaryAxisAlign, f.counterAxisAlign]).toEqual(["MIN", "MIN"]);
    expect(g.fills.map((p) => [p.type, p.imageScaleMode])).toEqual([["GRADIENT_LINEAR", undefined], ["IMAGE", "FILL"]]);
    expect([...scene.variables.values()].map((v) => v.name)).toEqual(["size"]);
  });

  it("takes fill_container as grow and stretch inside auto layout, and as fixed outside it", () => {
    const scene = readPenFile(pen([{ type: "frame", id: "row", layout: "row", width: 300, children: [{ type: "rectangle", id: "a", width: "fill_container", height: "fill_container" }] }, { type: "frame", id: "lone", layout: "row", width: "fill_container" }]));
    expect(scene.nodes.get("a")).toMatchObject({ layoutGrow: 1, layoutAlignSelf: "STRETCH" });
    expect(scene.nodes.get("row")).toMatchObject({ primaryAxisSizing: "FIXED", counterAxisSizing: "HUG" });
    expect(scene.nodes.get("lone")!.primaryAxisSizing).toBe("FIXED");
  });

  it("scales a path spanning 0..24 in a 48 × 48 node by 2, and leaves one spanning 0..48.2 alone", () => {
    const scene = readPenFile(pen([
      { type: "path", id: "a", width: 48, height: 48, geometry: "M0 0L24 0L24 24Z" },
      { type: "path", id: "b", width: 48, height: 48, geometry: "M0 0L48.2 0L48.2 48.2Z" },
    ]));
    expect(scene.nodes.get("a")!.vectorNetwork!.vertices.map((v) => [v.x, v.y])).toEqual([[0, 0], [48, 0], [48, 48]]);
    expect(scene.nodes.get("b")!.vectorNetwork!.vertices[1].x).toBe(48.2);
    expect(scene.nodes.get("a")!.fillGeometry).toHaveLength(1);
  });

  it("uses a stored network only when it matches the geometry, and skips geometry with unsupported commands", () => {
    const stored = { vertices: [{ x: 0, y: 0, handleMirroring: "angle" }, { x: 10, y: 0 }, { x: 10, y: 10 }], segments: [{ start: 0, end: 1 }, { start: 1, end: 2 }, { start: 2, end: 0 }], regions: [{ loops: [[0, 1, 2]] }] };
    const bad = { ...stored, segments: [{ start: 0, end: 9 }] };
    const scene = readPenFile(pen([
      { type: "path", id: "kept", width: 10, height: 10, geometry: "M0 0L10 0L10 10L0 0Z", vectorNetwork: stored },
      { type: "path", id: "rebuilt", width: 10, height: 10, geometry: "M0 0L10 0L10 10L0 0Z", vectorNetwork: bad },
      { type: "path", id: "arc", width: 10, height: 10, geometry: "M0 0A5 5 0 0 1 10 0" },
    ]));
    expect(scene.nodes.get("kept")!.vectorNetwork!.vertices[0].handleMirroring).toBe("ANGLE");
    expect(scene.nodes.get("rebuilt")!.vectorNetwork!.segments).toHaveLength(3);
    expect(scene.nodes.get("arc")!.vectorNetwork!.segments).toHaveLength(0);
  });

  it("resolves variables by name with or without --, per mode, and applies the file's theme", () => {
    const scene = readPenFile(pen(
      [{ type: "rectangle", id: "r", fill: "$--brand", width: "$size" }, { type: "frame", id: "dark", layout: "none", theme: { Mode: "dark" }, children: [{ type: "rectangle", id: "d", fill: "$brand" }] }],
      { themes: { Mode: ["Light", "Dark"] }, theme: { Mode: "Light" }, variables: { brand: { type: "color", value: [{ value: "#FF0000" }, { value: "#0000FF", theme: { Mode: "dark" } }] }, size: { type: "number", value: 64 } } },
    ));
    const collection = [...scene.variableCollections.values()][0];
    expect(collection.modes.map((m) => m.name)).toEqual(["Light", "Dark"]);
    expect(scene.nodes.get("r")).toMatchObject({ width: 64, fills: [{ color: { r: 1, g: 0, b: 0, a: 1 } }] });
    expect(scene.nodes.get("d")!.fills[0].color).toEqual({ r: 0, g: 0, b: 1, a: 1 });
    expect(Object.keys(scene.nodes.get("r")!.boundVariables)).toEqual(["fills[0]"]);
  });

  it("joins refs to their components, fills them and applies descendants by source id or by name", () => {
    const scene = readPenFile(pen([
      { type: "frame", id: "btn", reusable: true, layout: "none", width: 80, height: 30, fill: "#00FF00", children: [{ type: "text", id: "lbl", name: "Label", content: "OK", width: 60, textGrowth: "fixed-width" }, { type: "rectangle", id: "icon", name: "Icon" }] },
      { type: "ref", id: "use", ref: "btn", x: 200, descendants: { lbl: { content: "Cancel" }, other: { name: "Icon", enabled: false }, extra: { type: "rectangle", id: "new", name: "Added" } } },
    ]));
    const use = scene.nodes.get("use")!;
    expect(use).toMatchObject({ componentId: "btn", width: 80, height: 30, fills: [{ color: { r: 0, g: 1, b: 0, a: 1 } }] });
    const kids = scene.getChildren("use");
    expect(kids.map((k) => [k.name, k.text, k.visible])).toEqual([["Label", "Cancel", true], ["Icon", "", false], ["Added", "", true]]);
  });

  it("gives a text without width a rough measure, and narrow words their width", () => {
    const scene = readPenFile(pen([{ type: "text", id: "t", content: "Hello\nWorld!", fontSize: 10, textGrowth: "auto" }, { type: "text", id: "n", content: "Wide", fontSize: 20, width: 10, textGrowth: "fixed-width" }]));
    expect(scene.nodes.get("t")).toMatchObject({ width: 6 * 10 * 0.65, height: 24, textAutoResize: "WIDTH_AND_HEIGHT" });
    expect(scene.nodes.get("n")!.width).toBe(4 * 20 * 0.65);
  });

  it("stores images under their content hash and skips data that does not decode", () => {
    const png = Uint8Array.from([0x89, 0x50, 0x4e, 0x47, 1, 2, 3]);
    const url = `data:image/png;base64,${btoa(String.fromCharCode(...png))}`;
    const scene = readPenFile(pen([{ type: "rectangle", id: "a", fill: { type: "image", image: "k" } }, { type: "rectangle", id: "b", fill: { type: "image", src: "data:image/png,notbase64" } }], { images: { k: url } }));
    expect(scene.nodes.get("a")!.fills[0].imageHash).toBe(imageContentHash(png));
    expect(scene.images.get(imageContentHash(png))).toEqual(png);
    expect(scene.nodes.get("b")!.fills).toEqual([]);
  });

  it("skips prompt nodes, keeps unknown types as frames and gives the page an id no node uses", () => {
    const page = getPages(createScene())[0].id;
    const scene = readPenFile(pen([{ type: "prompt", id: "p" }, { type: "sticker", id: "s" }, { type: "frame", id: page, layout: "none" }]));
    expect(scene.nodes.has("p")).toBe(false);
    expect(scene.nodes.get("s")!.type).toBe("FRAME");
    expect(getPages(scene)).toHaveLength(1);
    expect(nodes(scene)).toHaveLength(2);
  });

  it("marks comparisons to ids that are not found as gone", () => {
    const scene = readPenFile(pen([{ type: "frame", id: "a", layout: "none", comparedTo: "zz" }], { comparisons: { a: { baseId: "zz", createdAt: 1 } } }));
    expect(scene.nodes.get("a")!.comparedToId).toBe("gone:zz");
    expect(scene.comparisons.get("a")).toEqual({ baseId: "zz", createdAt: 1 });
  });

  it.each([
    ["malformed JSON", "{\"version\":", /JSON/],
    ["nesting past 256", pen([JSON.parse("{\"type\":\"frame\",\"children\":[".repeat(300) + "{}" + "]}".repeat(300))]), "Deep.pen is larger than Plovik opens."],
  ])("fails on %s with a sentence", async (_, text, message) => {
    await expect(readSceneGraph(enc(text as string), "pen", "Deep.pen")).rejects.toThrow(message as never);
  });
});

describe(".pen round trips", () => {
  it("reads back what it writes, and writes the same file again", () => {
    const first = serializePenFile(boardScene());
    const scene = readPenFile(first);
    expect(byName(scene, "Badge").fills[0].color).toEqual({ r: 1, g: 0, b: 0, a: 1 });
    expect(byName(scene, "Title")).toMatchObject({ text: "Hello", lineHeight: 24, fills: [{ color: { r: 0, g: 0, b: 0, a: 1 } }] });
    expect(byName(scene, "Row").layoutMode).toBe("HORIZONTAL");
    expect(byName(scene, "Board").layoutMode).toBe("NONE");
    const second = serializePenFile(scene);
    expect(JSON.parse(second)).toEqual(JSON.parse(first));
  });

  it("opens a .pen file as a design with its report", async () => {
    const { doc, report } = await importDesign(enc(serializePenFile(boardScene())), "pen", async () => "data:x", { title: "Board", name: "Board.pen" });
    expect(doc.pages[0].items.length).toBeGreaterThan(0);
    expect(report).toHaveProperty("lossy");
  });
});
