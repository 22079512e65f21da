import { deflateSync, zipSync } from "fflate";
import { encodeBinarySchema, parseSchema } from "kiwi-schema";
import { describe, expect, it } from "vitest";
import { createScene, addNode, type SceneGraph } from "../../render/scene";
import { writeContainer } from "./container";
import { FIG_LIMITS } from "./limits";
import { KiwiCodec, type KiwiRecord } from "./kiwi";
import { figToScene, parseFigArchive } from ".";
import { encodeFigMessage, exportFigFile, plovikFigCodec } from "./write";
import zstdFixture from "./fixtures/message.zst.b64?raw";

const codec = plovikFigCodec();
const g = (sessionID: number, localID: number) => ({ sessionID, localID });
const IDENTITY = { m00: 1, m01: 0, m02: 0, m10: 0, m11: 1, m12: 0 };

function nodes(): KiwiRecord[] {
  return [
    { guid: g(0, 0), type: "DOCUMENT", name: "Document", phase: "CREATED" },
    { guid: g(0, 1), type: "CANVAS", name: "Second", parentIndex: { guid: g(0, 0), position: "b" }, phase: "CREATED" },
    { guid: g(0, 2), type: "CANVAS", name: "First", parentIndex: { guid: g(0, 0), position: "a" }, phase: "CREATED" },
    { guid: g(1, 3), type: "FRAME", name: "Card", parentIndex: { guid: g(0, 2), position: "a" }, size: { x: 200, y: 120 }, transform: { ...IDENTITY, m02: 10, m12: 20 } },
  ];
}

/** A raw container of a message under a schema, the message deflated unless given already packed. */
function container(message: KiwiRecord, c: KiwiCodec = codec, packed?: Uint8Array): Uint8Array {
  return writeContainer(deflateSync(c.binarySchema()), packed ?? deflateSync(c.encode(message)), 101);
}

const zip = (entries: Record<string, Uint8Array>) => zipSync(Object.fromEntries(Object.entries(entries).map(([k, v]) => [k, [v, { level: 0 }]])));
const base64Bytes = (text: string) => Uint8Array.from(atob(text.trim()), (c) => c.charCodeAt(0));

describe("containers and archives", () => {
  const message = { type: "NODE_CHANGES", sessionID: 0, ackID: 0, nodeChanges: nodes() };
  const raw = container(message);
  it.each<[string, Uint8Array]>([
    ["an archive with canvas.fig", zip({ "canvas.fig": raw, "meta.json": new TextEncoder().encode("{}") })],
    ["an archive whose entry is named canvas", zip({ canvas: raw })],
    ["an archive with neither, by its largest other entry", zip({ "thumbnail.png": new Uint8Array(5000), "data.bin": raw, "small.bin": new Uint8Array(3) })],
    ["a bare container", raw],
    ["a Zstandard message made by zstd", container(message, codec, base64Bytes(zstdFixture))],
  ])("reads %s", (_, bytes) => {
    const scene = figToScene(bytes);
    expect(scene.getPages().map((p) => p.name)).toEqual(["First", "Second"]);
    const card = scene.getChildren(scene.getPages()[0].id)[0];
    expect(card).toMatchObject({ name: "Card", x: 10, y: 20, width: 200, height: 120, type: "FRAME" });
  });

  it.each<[string, Uint8Array, string]>([
    ["no canvas entry", zip({ "a.png": new Uint8Array(3), "b.json": new Uint8Array(2) }), "No canvas data found in .fig file. Entries: a.png, b.json"],
    ["a bad magic", zip({ "canvas.fig": new TextEncoder().encode("fig-kiwX\u0001\u0000\u0000\u0000") }), "Invalid fig-kiwi container"],
    ["one chunk only", (() => { const c = raw.slice(0, 16 + new DataView(raw.buffer).getUint32(12, true)); return c; })(), "Invalid fig-kiwi container"],
    ["a chunk past the end", (() => { const c = raw.slice(); new DataView(c.buffer).setUint32(12, 99999, true); return c; })(), `Corrupted .fig file: chunk at offset 12 declares length 99999 but only ${raw.length - 16} bytes remain`],
    ["a message that does not inflate", container(message, codec, new Uint8Array([0xff, 0xff, 0xff, 0xff, 1, 2])), "Failed to decompress fig-kiwi data chunk"],
    ["no nodes", container({ type: "NODE_CHANGES", sessionID: 0, ackID: 0, nodeChanges: [] }), "No nodes found in .fig file"],
  ])("refuses %s with its sentence", (_, bytes, sentence) => {
    expect(() => figToScene(bytes)).toThrow(sentence);
  });

  it("lists pages in position order before the full decode", () => {
    const seen: unknown[] = [];
    figToScene(raw, { onPages: (p) => seen.push(p) });
    expect(seen).toEqual([[
      { sourceId: "0:2", name: "First", position: "a", internalOnly: false },
      { sourceId: "0:1", name: "Second", position: "b", internalOnly: false },
    ]]);
  });
});

describe("limits", () => {
  const sentence = "Board.fig is larger than Plovik opens.";
  it.each<[string, (bomb: Uint8Array) => Uint8Array]>([
    ["a message", (bytes) => container({}, KiwiCodec.fromText("message Message { uint sessionID = 1; }"), deflateSync(bytes))],
    ["an archive entry", (bomb) => zipSync({ "canvas.fig": [bomb, { level: 9 }] })],
  ])("stops an inflation bomb in %s as it inflates", (_, wrap) => {
    // The budget is lowered so that a 1 KB bomb reaches it; the counting is the same at 1 GiB.
    const saved = FIG_LIMITS.inflatedBytes;
    FIG_LIMITS.inflatedBytes = 512 * 1024;
    try {
      const payload = new Uint8Array(1024 * 1024);
      const bomb = wrap === undefined ? payload : wrap(payload);
      expect(bomb.length).toBeLessThan(4096);
      expect(() => figToScene(bomb, { name: "Board.fig" })).toThrow(sentence);
    } finally {
      FIG_LIMITS.inflatedBytes = saved;
    }
  });

  it("stops a Zstandard frame that asks for a window past the budget", () => {
    const frame = new Uint8Array([0x28, 0xb5, 0x2f, 0xfd, 0x00, 0xf8, 0, 0, 0, 0, 0, 0]);
    expect(() => figToScene(container({}, codec, frame), { name: "Board.fig" })).toThrow(sentence);
  });

  it("refuses an archive of too many entries", () => {
    const many: Record<string, Uint8Array> = {};
    for (let i = 0; i <= FIG_LIMITS.entries; i++) many[`images/${i}`] = new Uint8Array(0);
    expect(() => figToScene(zip(many), { name: "Board.fig" })).toThrow(sentence);
  });

  it("refuses an array longer than the bytes left", () => {
    // Field 4 (nodeChanges) with a length of 2^28 and nothing after it.
    const bytes = new Uint8Array([4, 0x80, 0x80, 0x80, 0x80, 0x01]);
    expect(() => figToScene(container({}, codec, deflateSync(bytes)), { name: "Board.fig" })).toThrow(sentence);
  });

  it("refuses records nested past the limit", () => {
    const deep = KiwiCodec.fromText("message Box { Box inner = 1; } message Message { Box nodeChanges = 1; }");
    let box: KiwiRecord = {};
    for (let i = 0; i < FIG_LIMITS.nesting + 5; i++) box = { inner: box };
    const bytes = new Uint8Array(FIG_LIMITS.nesting * 2 + 20);
    for (let i = 0; i < FIG_LIMITS.nesting + 5; i++) bytes[i] = 1;
    expect(() => figToScene(container({}, deep, deflateSync(bytes)), { name: "Board.fig" })).toThrow(sentence);
    expect(() => deep.encode({ nodeChanges: box })).toThrow();
  });

  it("refuses a file over the read limit without reading it", () => {
    const big = new Uint8Array(FIG_LIMITS.readBytes + 1);
    expect(() => figToScene(big, { name: "Board.fig" })).toThrow(sentence);
  });
});

describe("the codec", () => {
  it("keeps a field named __proto__ as a field and lets records inherit nothing", () => {
    const hostile = KiwiCodec.fromText("message Inner { string name = 1; } message Message { Inner __proto__ = 1; string type = 2; Inner constructor = 3; }");
    const bytes = hostile.encode(JSON.parse('{"__proto__": {"name": "polluted"}, "type": "NODE_CHANGES", "constructor": {"name": "c"}}'));
    const decoded = hostile.decode(bytes);
    const parent = Object.getPrototypeOf(decoded);
    expect(Object.getOwnPropertyNames(parent)).toEqual([]);
    expect(Object.getPrototypeOf(parent)).toBeNull();
    expect("toString" in decoded).toBe(false);
    expect((decoded as Record<string, { name: string }>).constructor.name).toBe("c");
    expect(Object.getOwnPropertyNames(decoded)).toContain("__proto__");
    expect((decoded as Record<string, { name: string }>)["__proto__"].name).toBe("polluted");
    expect(({} as Record<string, unknown>).name).toBeUndefined();
  });

  it("decodes what kiwi-schema's own encoder writes, field for field", async () => {
    const { compileSchema } = await import("kiwi-schema");
    const schema = parseSchema("enum Kind { A = 0; B = 1; } struct P { float x; int y; } message Message { Kind kind = 1; P[] points = 2; string text = 3; byte[] data = 4; uint64 big = 5; bool ok = 6; }");
    const compiled = compileSchema(schema) as { encodeMessage(v: unknown): Uint8Array };
    const value = { kind: "B", points: [{ x: 1.5, y: -7 }], text: "héllo ✓ 🙂", data: new Uint8Array([1, 2, 3]), big: 12345678901234n, ok: true };
    const ours = new KiwiCodec(schema);
    expect({ ...ours.decode(compiled.encodeMessage(value)) }).toEqual(value);
    expect(ours.encode(value)).toEqual(compiled.encodeMessage(value));
    expect(KiwiCodec.fromBinary(encodeBinarySchema(schema)).fieldNames("Message")).toEqual(["kind", "points", "text", "data", "big", "ok"]);
  });
});

describe("the scene", () => {
  it("reads a cut vector blob as no network, not a crash", () => {
    const blob = new Uint8Array(12);
    new DataView(blob.buffer).setUint32(0, 1000, true);
    const vector = { guid: g(1, 9), type: "VECTOR", name: "Cut", parentIndex: { guid: g(0, 2), position: "b" }, vectorData: { vectorNetworkBlob: 0 }, fillGeometry: [{ windingRule: "NONZERO", commandsBlob: 5 }] };
    const scene = figToScene(container({ type: "NODE_CHANGES", sessionID: 0, ackID: 0, nodeChanges: [...nodes(), vector], blobs: [{ bytes: blob }] }));
    const node = scene.getNode("1:9")!;
    expect(node.vectorNetwork).toBeNull();
    expect(node.fillGeometry).toEqual([]);
  });

  it("ends parent cycles and instance cycles without hanging", () => {
    const cyc = [
      ...nodes(),
      { guid: g(1, 20), type: "FRAME", name: "A", parentIndex: { guid: g(1, 21), position: "a" } },
      { guid: g(1, 21), type: "FRAME", name: "B", parentIndex: { guid: g(1, 20), position: "a" } },
      { guid: g(1, 30), type: "SYMBOL", name: "Loop", parentIndex: { guid: g(0, 2), position: "c" } },
      { guid: g(1, 31), type: "INSTANCE", name: "Self", parentIndex: { guid: g(1, 30), position: "a" }, symbolData: { symbolID: g(1, 30) } },
      { guid: g(1, 32), type: "INSTANCE", name: "Use", parentIndex: { guid: g(0, 2), position: "d" }, symbolData: { symbolID: g(1, 30) } },
    ];
    const scene = figToScene(container({ type: "NODE_CHANGES", sessionID: 0, ackID: 0, nodeChanges: cyc }));
    expect(scene.getNode("1:32")!.componentId).toBe("1:30");
    expect(scene.getChildren("1:32").map((n) => n.name)).toEqual(["Self"]);
  });

  it("fills an instance from its component and applies its text override", () => {
    const comp = [
      ...nodes(),
      { guid: g(1, 40), type: "SYMBOL", name: "Button", parentIndex: { guid: g(0, 2), position: "c" }, size: { x: 80, y: 30 } },
      { guid: g(1, 41), type: "TEXT", name: "Label", parentIndex: { guid: g(1, 40), position: "a" }, textData: { characters: "OK" } },
      { guid: g(1, 42), type: "INSTANCE", name: "Buy", parentIndex: { guid: g(0, 2), position: "d" }, symbolData: { symbolID: g(1, 40), symbolOverrides: [{ guidPath: { guids: [g(1, 41)] }, textData: { characters: "Buy now" } }] } },
    ];
    const scene = figToScene(container({ type: "NODE_CHANGES", sessionID: 0, ackID: 0, nodeChanges: comp }));
    const [label] = scene.getChildren("1:42");
    expect(label).toMatchObject({ type: "TEXT", text: "Buy now", componentId: "1:41" });
    expect(scene.getNode("1:41")!.text).toBe("OK");
  });

  it("follows override paths through nested instances, several into one copy, and skips a path that leads nowhere", () => {
    const over = (guids: Array<{ sessionID: number; localID: number }>, fields: KiwiRecord) => ({ guidPath: { guids }, ...fields });
    const comp = [
      ...nodes(),
      { guid: g(1, 50), type: "SYMBOL", name: "Chip", parentIndex: { guid: g(0, 2), position: "c" } },
      { guid: g(1, 51), type: "TEXT", name: "Top", parentIndex: { guid: g(1, 50), position: "a" }, textData: { characters: "top" } },
      { guid: g(1, 52), type: "TEXT", name: "Bottom", parentIndex: { guid: g(1, 50), position: "b" }, textData: { characters: "bottom" } },
      { guid: g(1, 60), type: "SYMBOL", name: "Row", parentIndex: { guid: g(0, 2), position: "d" } },
      { guid: g(1, 61), type: "INSTANCE", name: "Left", parentIndex: { guid: g(1, 60), position: "a" }, symbolData: { symbolID: g(1, 50) } },
      { guid: g(1, 62), type: "INSTANCE", name: "Right", parentIndex: { guid: g(1, 60), position: "b" }, symbolData: { symbolID: g(1, 50) } },
      { guid: g(1, 70), type: "INSTANCE", name: "Use", parentIndex: { guid: g(0, 2), position: "e" }, symbolData: { symbolID: g(1, 60), symbolOverrides: [
        over([g(1, 62), g(1, 51)], { textData: { characters: "right top" } }),
        over([g(1, 62), g(1, 52)], { textData: { characters: "right bottom" }, visible: false }),
        over([g(1, 51)], { textData: { characters: "first top" } }),
        over([g(1, 99), g(1, 51)], { textData: { characters: "nowhere" } }),
      ] } },
    ];
    const scene = figToScene(container({ type: "NODE_CHANGES", sessionID: 0, ackID: 0, nodeChanges: comp }));
    const texts = scene.flattenTree("1:70").filter(({ node }) => node.type === "TEXT").map(({ node }) => [node.text, node.visible]);
    expect(texts).toEqual([["first top", true], ["bottom", true], ["right top", true], ["right bottom", false]]);
    expect(["1:51", "1:52"].map((id) => scene.getNode(id)!.text)).toEqual(["top", "bottom"]);
  });

  it("keeps what an override set when copies follow their sources again", () => {
    const red = [{ blendMode: "NORMAL", color: { r: 1, g: 0, b: 0, a: 1 }, opacity: 1, type: "SOLID", visible: true }];
    const green = [{ blendMode: "NORMAL", color: { r: 0, g: 1, b: 0, a: 1 }, opacity: 1, type: "SOLID", visible: true }];
    const comp = [
      ...nodes(),
      { guid: g(1, 80), type: "SYMBOL", name: "Dot", parentIndex: { guid: g(0, 2), position: "c" } },
      { guid: g(1, 81), type: "RECTANGLE", name: "Fill", parentIndex: { guid: g(1, 80), position: "a" }, fillPaints: red },
      { guid: g(1, 82), type: "TEXT", name: "Hidden", parentIndex: { guid: g(1, 80), position: "b" }, textData: { characters: "h" }, visible: false },
      { guid: g(1, 90), type: "SYMBOL", name: "Pair", parentIndex: { guid: g(0, 2), position: "d" } },
      { guid: g(1, 91), type: "INSTANCE", name: "One", parentIndex: { guid: g(1, 90), position: "a" }, symbolData: { symbolID: g(1, 80) } },
      { guid: g(1, 95), type: "INSTANCE", name: "Use", parentIndex: { guid: g(0, 2), position: "e" }, symbolData: { symbolID: g(1, 90), symbolOverrides: [
        { guidPath: { guids: [g(1, 91), g(1, 81)] }, fillPaints: green },
        { guidPath: { guids: [g(1, 91), g(1, 82)] }, visible: true },
      ] } },
    ];
    const scene = figToScene(container({ type: "NODE_CHANGES", sessionID: 0, ackID: 0, nodeChanges: comp }));
    const inUse = scene.flattenTree("1:95").map(({ node }) => node).filter((n) => n.name === "Fill" || n.name === "Hidden");
    expect(inUse.map((n) => [n.name, n.fills[0]?.color ?? null, n.visible])).toEqual([["Fill", { r: 0, g: 1, b: 0, a: 1 }, true], ["Hidden", null, true]]);
    const inPair = scene.flattenTree("1:91").map(({ node }) => node).filter((n) => n.name === "Fill" || n.name === "Hidden");
    expect(inPair.map((n) => [n.fills[0]?.color ?? null, n.visible])).toEqual([[{ r: 1, g: 0, b: 0, a: 1 }, true], [null, false]]);
  });
});

function sample(): SceneGraph {
  const scene = createScene();
  const page = scene.getPages()[0];
  page.name = "Home";
  const frame = addNode(scene, "FRAME", page.id, { name: "Hero", x: 40, y: 60, width: 320, height: 200, clipsContent: true, layoutMode: "VERTICAL", itemSpacing: 8, paddingTop: 4, paddingLeft: 6, paddingBottom: 10, paddingRight: 12, primaryAxisSizing: "HUG",
    fills: [{ type: "SOLID", color: { r: 1, g: 0.5, b: 0.25, a: 1 }, opacity: 0.75, visible: true }],
    strokes: [{ color: { r: 0, g: 0, b: 1, a: 1 }, weight: 2, opacity: 1, visible: true, align: "INSIDE" }],
    effects: [{ type: "DROP_SHADOW", color: { r: 0, g: 0, b: 0, a: 0.5 }, offset: { x: 0, y: 4 }, radius: 8, spread: 0, visible: true }], cornerRadius: 12, topLeftRadius: 12, topRightRadius: 12, bottomLeftRadius: 12, bottomRightRadius: 12, layoutDirection: "RTL" });
  addNode(scene, "TEXT", frame.id, { name: "Title", text: "Hello", fontSize: 24, fontFamily: "Inter", fontWeight: 700, italic: true, lineHeight: 30, x: 6, y: 4, width: 100, height: 30,
    styleRuns: [{ start: 0, length: 2, style: { fontSize: 32 } }], textDirection: "RTL" });
  addNode(scene, "ELLIPSE", frame.id, { name: "Dot", x: 10, y: 50, width: 20, height: 20, rotation: 30, flipX: true });
  addNode(scene, "VECTOR", frame.id, { name: "Line", x: 0, y: 0, width: 10, height: 10, vectorNetwork: { vertices: [{ x: 0, y: 0, strokeCap: "ROUND" }, { x: 10, y: 10 }], segments: [{ start: 0, end: 1, tangentStart: { x: 0, y: 0 }, tangentEnd: { x: 0, y: 0 } }], regions: [] } });
  const second = scene.addPage("About");
  addNode(scene, "RECTANGLE", second.id, { name: "Box", x: 1, y: 2, width: 3, height: 4 });
  scene.images.set("ab12", new Uint8Array([9, 8, 7]));
  return scene;
}

const strip = (scene: SceneGraph) =>
  scene.getPages().map((p) => ({ name: p.name, nodes: scene.flattenTree(p.id).map(({ node: n, depth }) => {
    const { id: _i, parentId: _p, childIds: _c, source: _s, ...rest } = n;
    return { depth, ...rest };
  }) }));

describe("writing and reading back", () => {
  it("reads our own file back as the scene it was written from", async () => {
    const scene = sample();
    const bytes = await exportFigFile(scene);
    const back = figToScene(bytes);
    const close = (v: unknown): unknown => (typeof v === "number" ? Math.round(v * 1000) / 1000 : Array.isArray(v) ? v.map(close) : v && typeof v === "object" && !(v instanceof Uint8Array) ? Object.fromEntries(Object.entries(v).map(([k, x]) => [k, close(x)])) : v);
    const a = close(strip(scene)) as ReturnType<typeof strip>, b = close(strip(back)) as ReturnType<typeof strip>;
    for (const page of b) for (const n of page.nodes) delete (n as Record<string, unknown>).pluginData;
    for (const page of a) for (const n of page.nodes) delete (n as Record<string, unknown>).pluginData;
    expect(b).toEqual(a);
    expect(back.images.get("ab12")).toEqual(new Uint8Array([9, 8, 7]));
    const archive = parseFigArchive(bytes);
    expect(JSON.parse(archive.metaJSON!)).toMatchObject({ version: 1, app: "Plovik" });
    expect(archive.thumbnailPNG!.subarray(1, 4)).toEqual(new TextEncoder().encode("PNG"));
  });

  it("keeps GUIDs, order keys, raw size and transform through read, write, read; a move drops only the transform", async () => {
    const first = figToScene(await exportFigFile(sample()));
    const again = figToScene(await exportFigFile(first));
    const key = (s: SceneGraph) => s.getAllNodes().filter((n) => n.source.id).map((n) => [n.source.id, n.source.orderKey, n.source.fig?.rawSize, n.source.fig?.rawTransform]);
    expect(key(again)).toEqual(key(first));
    const dot = first.getAllNodes().find((n) => n.name === "Dot")!;
    first.updateNode(dot.id, { x: 99 });
    const moved = figToScene(await exportFigFile(first));
    const movedDot = moved.getAllNodes().find((n) => n.name === "Dot")!;
    expect(movedDot.source.id).toBe(dot.source.id);
    expect(movedDot.source.fig?.rawSize).toEqual(dot.source.fig?.rawSize);
    expect(movedDot.x).toBeCloseTo(99, 3);
  });

  it("writes a changed text inside an instance as one symbol override that reads back", async () => {
    const scene = sample();
    const page = scene.getPages()[0];
    const button = addNode(scene, "COMPONENT", page.id, { name: "Button", x: 500, y: 0, width: 80, height: 30 });
    addNode(scene, "TEXT", button.id, { name: "Label", text: "OK" });
    const instance = scene.createInstance(button.id, page.id, { name: "Buy", x: 600 })!;
    const [label] = scene.getChildren(instance.id);
    scene.updateNode(label.id, { text: "Buy" });
    const first = figToScene(await exportFigFile(scene));
    const read = first.getAllNodes().find((n) => n.name === "Buy")!;
    expect(first.getChildren(read.id).map((n) => n.text)).toEqual(["Buy"]);
    // Changed again after a read: the earlier override is replaced, not repeated.
    first.updateNode(first.getChildren(read.id)[0].id, { text: "Buy now" });
    const { message } = await encodeFigMessage(first);
    const record = (message.nodeChanges as KiwiRecord[]).find((r) => r.name === "Buy")!;
    expect(((record.symbolData as KiwiRecord).symbolOverrides as KiwiRecord[]).map((o) => (o.textData as KiwiRecord).characters)).toEqual(["Buy now"]);
    const again = figToScene(await exportFigFile(first));
    expect(again.getChildren(again.getAllNodes().find((n) => n.name === "Buy")!.id).map((n) => n.text)).toEqual(["Buy now"]);
  });

  it("writes a scene read from a file with that file's schema", async () => {
    const first = figToScene(await exportFigFile(sample()));
    const { schemaDeflated } = await encodeFigMessage(first);
    expect(schemaDeflated).toBe(first.figSchemaDeflated);
  });

  it("gives new nodes fresh GUIDs above those in use and digests fonts with SHA-1", async () => {
    const first = figToScene(await exportFigFile(sample()));
    const page = first.getPages()[0];
    const added = addNode(first, "TEXT", page.id, { name: "New", text: "x", fontFamily: "Mono" });
    const font = new TextEncoder().encode("font bytes");
    const { message } = await encodeFigMessage(first, { fontFile: (family) => (family === "Mono" ? font : null) });
    const records = message.nodeChanges as KiwiRecord[];
    const used = records.filter((r) => r.name !== "New").map((r) => (r.guid as { localID: number }).localID);
    const made = records.find((r) => r.name === "New")!;
    expect((made.guid as { sessionID: number }).sessionID).toBe(1);
    expect((made.guid as { localID: number }).localID).toBeGreaterThan(Math.max(...used));
    const digest = new Uint8Array(await crypto.subtle.digest("SHA-1", font));
    expect(((made.derivedTextData as KiwiRecord).fontMetaData as KiwiRecord[])[0].fontDigest).toEqual(digest);
    void added;
  });
});
