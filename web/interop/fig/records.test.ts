import { deflateSync } from "fflate";
import { describe, expect, it, vi } from "vitest";
import { importDesign } from "../../import";
import { SceneGraph, type SceneNode } from "../../render/scene";
import { writeContainer } from "./container";
import type { KiwiRecord } from "./kiwi";
import { figToScene } from ".";
import { exportFigFile, plovikFigCodec } from "./write";

const codec = plovikFigCodec();
const g = (sessionID: number, localID: number) => ({ sessionID, localID });
const under = (parent: { sessionID: number; localID: number }, position: string) => ({ guid: parent, position });
const DOC = g(0, 0), PAGE = g(0, 1), INTERNAL = g(0, 2);

/** A file of a document, one page, an internal canvas, and the given records. */
function file(records: KiwiRecord[]): Uint8Array {
  const nodeChanges = [
    { guid: DOC, type: "DOCUMENT", name: "Document" },
    { guid: PAGE, type: "CANVAS", name: "Page", parentIndex: under(DOC, "a") },
    { guid: INTERNAL, type: "CANVAS", name: "Internal", parentIndex: under(DOC, "b"), internalOnly: true },
    ...records,
  ];
  return writeContainer(deflateSync(codec.binarySchema()), deflateSync(codec.encode({ type: "NODE_CHANGES", sessionID: 0, ackID: 0, nodeChanges })), 101);
}

const mode = (n: number) => g(0, 100 + n);
const set = (local: number, name: string, modes: number[] = [1]): KiwiRecord => ({
  guid: g(0, local), type: "VARIABLE_SET", name, parentIndex: under(INTERNAL, `s${local}`),
  variableSetModes: modes.map((m, i) => ({ id: mode(m), name: `M${m}`, sortPosition: String.fromCharCode(98 - i) })),
});
const data = (value: KiwiRecord, dataType: string) => ({ value, dataType });
const variable = (local: number, setLocal: number | null, type: string, values: Array<[number, KiwiRecord]>, extra: KiwiRecord = {}): KiwiRecord => ({
  guid: g(0, local), type: "VARIABLE", name: `v${local}`, parentIndex: under(INTERNAL, `v${local}`),
  ...(setLocal === null ? {} : { variableSetID: { guid: g(0, setLocal) } }), variableResolvedType: type,
  variableDataValues: { entries: values.map(([m, variableData]) => ({ modeID: mode(m), variableData })) }, ...extra,
});
const alias = (local: number) => data({ alias: { guid: g(0, local) } }, "ALIAS");
const RED = { r: 1, g: 0, b: 0, a: 1 };

describe("variable sets and variables", () => {
  it("reads a set's modes in their sort order, the first as default, and one value per mode", () => {
    const scene = figToScene(file([set(10, "Theme", [1, 2]), variable(11, 10, "COLOR", [[1, data({ colorValue: RED }, "COLOR")], [2, data({ colorValue: { r: 0, g: 0, b: 1, a: 1 } }, "COLOR")]])]));
    const collection = scene.variableCollections.get("0:10")!;
    // Sort positions "b" then "a": mode 2 sorts first.
    expect(collection).toMatchObject({ name: "Theme", modes: [{ modeId: "0:102", name: "M2" }, { modeId: "0:101", name: "M1" }], defaultModeId: "0:102", variableIds: ["0:11"] });
    expect(scene.variables.get("0:11")).toMatchObject({ name: "v11", type: "COLOR", collectionId: "0:10", valuesByMode: { "0:101": RED, "0:102": { r: 0, g: 0, b: 1, a: 1 } } });
  });

  it.each<[string, KiwiRecord, string, unknown]>([
    ["a boolean", variable(11, 10, "BOOLEAN", [[1, data({ boolValue: true }, "BOOLEAN")]]), "BOOLEAN", { "0:101": true }],
    ["a text", variable(11, 10, "STRING", [[1, data({ textValue: "Inter" }, "STRING")]]), "STRING", { "0:101": "Inter" }],
    ["a number", variable(11, 10, "FLOAT", [[1, data({ floatValue: 8 }, "FLOAT")]]), "FLOAT", { "0:101": 8 }],
    ["an unknown type, as a number", variable(11, 10, "MISSING" as never, [[1, data({ floatValue: 3 }, "FLOAT")]]), "FLOAT", { "0:101": 3 }],
    ["no values, as the type's default in the default mode", variable(11, 10, "COLOR", []), "COLOR", { "0:101": { r: 0, g: 0, b: 0, a: 1 } }],
  ])("reads %s", (_, record, type, values) => {
    const scene = figToScene(file([set(10, "Set"), { ...record, variableResolvedType: record.variableResolvedType === "MISSING" ? undefined : record.variableResolvedType }]));
    expect(scene.variables.get("0:11")).toMatchObject({ type, valuesByMode: values });
  });

  it("gives a set without modes one mode Default, and a variable without its set a collection of its own", () => {
    const scene = figToScene(file([{ guid: g(0, 10), type: "VARIABLE_SET", parentIndex: under(INTERNAL, "a") }, variable(12, 10, "FLOAT", []), variable(11, 99, "FLOAT", [[1, data({ floatValue: 4 }, "FLOAT")]])]));
    expect(scene.variableCollections.get("0:10")).toMatchObject({ name: "Variables", modes: [{ modeId: "default", name: "Default" }], defaultModeId: "default" });
    expect(scene.variables.get("0:12")!.valuesByMode).toEqual({ default: 0 });
    const own = scene.variableCollections.get(scene.variables.get("0:11")!.collectionId)!;
    expect(own).toMatchObject({ name: "Variables", modes: [{ modeId: "0:101" }], variableIds: ["0:11"] });
    expect(scene.resolveVariable("0:11")).toBe(4);
  });

  it("resolves a mode the variable has no value for through the default mode", () => {
    const scene = figToScene(file([set(10, "Theme", [1, 2]), variable(11, 10, "FLOAT", [[2, data({ floatValue: 16 }, "FLOAT")]])]));
    expect(scene.resolveVariable("0:11", "0:101")).toBe(16);
  });

  it("follows aliases by GUID and by library key and version", () => {
    const scene = figToScene(file([
      set(10, "Set"),
      variable(11, 10, "COLOR", [[1, data({ colorValue: RED }, "COLOR")]], { key: "lib-red", version: "3" }),
      variable(12, 10, "COLOR", [[1, alias(11)]]),
      variable(13, 10, "COLOR", [[1, data({ alias: { assetRef: { key: "lib-red", version: "3" } } }, "ALIAS")]]),
      variable(14, 10, "COLOR", [[1, data({ alias: { assetRef: { key: "elsewhere" } } }, "ALIAS")]]),
    ]));
    expect(scene.variables.get("0:12")!.valuesByMode).toEqual({ "0:101": { aliasId: "0:11" } });
    expect(scene.variables.get("0:13")!.valuesByMode).toEqual({ "0:101": { aliasId: "0:11" } });
    expect(scene.resolveVariable("0:13")).toEqual(RED);
    // A library variable the file does not hold keeps its key.
    expect(scene.variables.get("0:14")!.valuesByMode).toEqual({ "0:101": { aliasId: "elsewhere" } });
  });

  it.each<[string, number, boolean]>([
    ["a chain of ten aliases", 10, true],
    ["a chain of eleven aliases", 11, false],
  ])("follows %s or cuts it", (_, length, kept) => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const records = [set(10, "Set"), variable(20 + length, 10, "FLOAT", [[1, data({ floatValue: 5 }, "FLOAT")]])];
    for (let i = 0; i < length; i++) records.push(variable(20 + i, 10, "FLOAT", [[1, alias(21 + i)]]));
    const scene = figToScene(file(records));
    expect(scene.resolveVariable("0:20")).toBe(kept ? 5 : 0);
    expect(scene.variables.get("0:21")!.valuesByMode["0:101"]).toEqual({ aliasId: "0:22" });
    expect(warn).toHaveBeenCalledTimes(kept ? 0 : 1);
    warn.mockRestore();
  });

  it("turns a cycle of aliases into the type's default, telling so", () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const scene = figToScene(file([set(10, "Set"), variable(11, 10, "COLOR", [[1, alias(12)]]), variable(12, 10, "COLOR", [[1, alias(11)]]), variable(13, 10, "COLOR", [[1, alias(13)]])]));
    for (const id of ["0:11", "0:12", "0:13"]) expect(scene.variables.get(id)!.valuesByMode["0:101"]).toEqual({ r: 0, g: 0, b: 0, a: 1 });
    expect(warn.mock.calls.map((c) => c[0])).toContain('Ignored the alias of variable "v13": its chain does not end within 10 steps');
    warn.mockRestore();
  });

  it("binds variables from the consumption map and paints, the Plovik entry winning, and reads chosen modes", () => {
    const binding = (local: number) => ({ value: { alias: { guid: g(0, local) } }, dataType: "ALIAS" });
    const scene = figToScene(file([
      set(10, "Theme", [1, 2]), variable(11, 10, "COLOR", []), variable(12, 10, "FLOAT", []), variable(13, 10, "FLOAT", []),
      {
        guid: g(1, 5), type: "FRAME", name: "Card", parentIndex: under(PAGE, "a"),
        fillPaints: [{ type: "SOLID", color: RED, colorVariableBinding: binding(11) }],
        variableConsumptionMap: { entries: [{ variableField: "CORNER_RADIUS", variableData: binding(12) }, { variableField: "STACK_SPACING", variableData: binding(12) }] },
        pluginData: [{ pluginId: "plovik", key: "boundVariables", value: JSON.stringify({ itemSpacing: "0:13" }) }],
        variableModeBySetMap: { entries: [{ variableSetID: { guid: g(0, 10) }, variableModeID: mode(2) }] },
      },
    ]));
    const card = scene.flattenTree(scene.getPages()[0].id).map((e) => e.node).find((n) => n.name === "Card")!;
    expect(card.boundVariables).toEqual({ "fills/0/color": "0:11", cornerRadius: "0:12", itemSpacing: "0:13" });
    expect(card.variableModes).toEqual({ "0:10": "0:102" });
    expect(scene.variables.has("0:11") && scene.getNode("0:10") === undefined && scene.getNode("0:11") === undefined).toBe(true);
  });
});

const def = (local: number, name: string, type: string, initialValue: KiwiRecord, extra: KiwiRecord = {}) => ({ id: g(2, local), name, type, initialValue, ...extra });

function components(): KiwiRecord[] {
  return [
    {
      guid: g(1, 10), type: "FRAME", name: "Button", parentIndex: under(PAGE, "a"),
      componentPropDefs: [def(1, "Size", "VARIANT", { textValue: "Small" }, { variantOptions: ["Small", "Large"] })],
    },
    {
      guid: g(1, 11), type: "SYMBOL", name: "Size=Small", parentIndex: under(g(1, 10), "a"), componentKey: "key-small", publishID: g(3, 4),
      symbolLinks: [{ uri: "https://example.com/docs", displayName: "Docs" }],
      variantPropSpecs: [{ propDefId: g(2, 1), value: "Small" }],
      componentPropDefs: [
        def(2, "Label", "TEXT", { textValue: "OK" }), def(3, "Icon", "BOOL", { boolValue: true }),
        def(4, "Glyph", "INSTANCE_SWAP", { guidValue: g(1, 30) }, { preferredValues: { instanceSwapValues: [{ key: "key-star" }] } }),
      ],
    },
    {
      guid: g(1, 12), type: "TEXT", name: "Label", parentIndex: under(g(1, 11), "a"), textData: { characters: "OK" },
      componentPropRefs: [
        { defID: g(2, 2), componentPropNodeField: "TEXT_DATA" }, { defID: g(2, 3), componentPropNodeField: "VISIBLE" },
        { defID: g(2, 3), componentPropNodeField: "VISIBLE", isDeleted: true }, { defID: g(2, 99), componentPropNodeField: "VISIBLE" },
      ],
    },
    { guid: g(1, 13), type: "SYMBOL", name: "Size=Large, Tone = Dark", parentIndex: under(g(1, 10), "b") },
    { guid: g(1, 30), type: "SYMBOL", name: "Star", parentIndex: under(PAGE, "b") },
    {
      guid: g(1, 40), type: "INSTANCE", name: "Use", parentIndex: under(PAGE, "c"), symbolData: { symbolID: g(1, 11) },
      componentPropAssignments: [
        { defID: g(2, 2), value: { textValue: "Send" } }, { defID: g(2, 3), value: { boolValue: false } },
        { defID: g(2, 4), value: { guidValue: g(1, 30) } }, { defID: g(2, 98), value: { textValue: "lost" } },
      ],
    },
    { guid: g(1, 50), type: "RECTANGLE", name: "Brand", parentIndex: under(INTERNAL, "a"), styleType: "FILL", fillPaints: [{ type: "SOLID", color: RED }] },
    { guid: g(1, 51), type: "RECTANGLE", name: "Styled", parentIndex: under(PAGE, "d"), styleIdForFill: { guid: g(1, 50) }, styleIdForText: { assetRef: { key: "lib-text" } } },
  ];
}

describe("component properties, variants, keys and shared styles", () => {
  const scene = figToScene(file(components()));
  const node = (id: string) => scene.getNode(id)!;

  it("reads a frame that holds variants as a component set, with its variant definition", () => {
    expect(node("1:10")).toMatchObject({ type: "COMPONENT_SET", componentPropertyDefinitions: [{ id: "2:1", name: "Size", type: "VARIANT", defaultValue: "Small", variantOptions: ["Small", "Large"] }] });
  });

  it.each<[string, Partial<SceneNode>]>([
    ["1:11", {
      componentPropertyValues: { Size: "Small" }, variantPropSpecs: [{ property: "Size", value: "Small" }], componentKey: "key-small", publishId: "3:4",
      symbolLinks: [{ uri: "https://example.com/docs", displayName: "Docs", displayText: "" }],
      componentPropertyDefinitions: [
        { id: "2:2", name: "Label", type: "TEXT", defaultValue: "OK" }, { id: "2:3", name: "Icon", type: "BOOLEAN", defaultValue: true },
        { id: "2:4", name: "Glyph", type: "INSTANCE_SWAP", defaultValue: "1:30", preferredValues: ["key-star"] },
      ],
    }],
    // Deleted references and references to a definition the file lacks are skipped.
    ["1:12", { componentPropertyReferences: [{ node: "1:12", field: "TEXT", property: "Label" }, { node: "1:12", field: "VISIBLE", property: "Icon" }] }],
    // No variant specs: the values come from the name.
    ["1:13", { componentPropertyValues: { Size: "Large", Tone: "Dark" } }],
    ["1:40", { componentId: "1:11", componentPropertyAssignments: { Label: "Send", Icon: false, Glyph: "1:30" } }],
    ["1:50", { internalOnly: true, sharedStyleType: "FILL" }],
    ["1:51", { fillStyleId: "1:50", textStyleId: "lib-text" }],
  ])("reads the component fields of %s", (id, fields) => {
    expect(node(id)).toMatchObject(fields);
  });
});

function madeScene(): SceneGraph {
  const scene = new SceneGraph();
  const page = scene.getPages()[0];
  const theme = scene.createCollection("Theme");
  scene.addMode(theme.id, "dark", "Dark");
  const brand = scene.createVariable("color/brand", "COLOR", theme.id, RED);
  brand.valuesByMode.dark = { r: 0.5, g: 0, b: 0, a: 1 };
  const accent = scene.createVariable("color/accent", "COLOR", theme.id);
  for (const m of Object.keys(accent.valuesByMode)) accent.valuesByMode[m] = { aliasId: brand.id };
  const gap = scene.createVariable("space/gap", "FLOAT", theme.id, 12);
  const set = scene.createNode("COMPONENT_SET", page.id, { name: "Button", width: 300, height: 100 })!;
  scene.updateNode(set.id, { componentPropertyDefinitions: [{ name: "Size", type: "VARIANT", defaultValue: "Small", variantOptions: ["Small", "Large"] }] });
  for (const [i, size] of ["Small", "Large"].entries()) {
    const c = scene.createNode("COMPONENT", set.id, { name: `Size=${size}`, x: i * 150, width: 120, height: 40, fills: [{ type: "SOLID", color: RED, opacity: 1, visible: true }] })!;
    scene.updateNode(c.id, { componentPropertyValues: { Size: size }, componentPropertyDefinitions: [{ name: "Label", type: "TEXT", defaultValue: "OK" }] });
    scene.bindVariable(c.id, "fills/0/color", accent.id);
    const label = scene.createNode("TEXT", c.id, { name: "Label", text: "OK", width: 40, height: 20 })!;
    scene.updateNode(label.id, { componentPropertyReferences: [{ node: label.id, field: "TEXT", property: "Label" }] });
  }
  const frame = scene.createNode("FRAME", page.id, { name: "Board", y: 200, width: 400, height: 300, layoutMode: "VERTICAL" })!;
  scene.bindVariable(frame.id, "itemSpacing", gap.id);
  scene.updateNode(frame.id, { variableModes: { [theme.id]: "dark" } });
  const small = scene.getChildren(set.id)[0];
  const use = scene.createNode("INSTANCE", frame.id, { name: "Use", width: 120, height: 40 })!;
  scene.updateNode(use.id, { componentId: small.id, componentPropertyAssignments: { Label: "Send" } });
  return scene;
}

describe("writing them back", () => {
  it("keeps a read file's definitions, references, assignments, variant values and style ids through a write", async () => {
    const first = figToScene(file(components()), { populate: "none" });
    const back = figToScene(await exportFigFile(first), { populate: "none" });
    const pick = (s: SceneGraph, id: string) => {
      const n = s.getNode(id)!;
      return {
        type: n.type, defs: n.componentPropertyDefinitions, refs: n.componentPropertyReferences, assignments: n.componentPropertyAssignments,
        values: n.componentPropertyValues, fill: n.fillStyleId, text: n.textStyleId, style: n.sharedStyleType, internal: n.internalOnly, key: n.componentKey,
      };
    };
    for (const id of ["1:10", "1:11", "1:12", "1:13", "1:40", "1:50", "1:51"]) expect(pick(back, id)).toEqual(pick(first, id));
  });


  it("reads our writer's variables, bindings, modes and component fields back", async () => {
    const back = figToScene(await exportFigFile(madeScene()), { populate: "none" });
    const collection = [...back.variableCollections.values()][0];
    expect(collection.name).toBe("Theme");
    expect(collection.modes.map((m) => m.name)).toEqual(["Mode 1", "Dark"]);
    const byName = new Map([...back.variables.values()].map((v) => [v.name, v]));
    const [light, dark] = collection.modes.map((m) => m.modeId);
    expect(back.resolveVariable(byName.get("color/accent")!.id, dark)).toEqual({ r: 0.5, g: 0, b: 0, a: 1 });
    expect(byName.get("color/accent")!.valuesByMode[light]).toEqual({ aliasId: byName.get("color/brand")!.id });
    const nodes = back.getPages().flatMap((p) => back.flattenTree(p.id).map((e) => e.node));
    const set = nodes.find((n) => n.name === "Button")!;
    expect(set.type).toBe("COMPONENT_SET");
    expect(set.componentPropertyDefinitions).toMatchObject([{ name: "Size", type: "VARIANT", defaultValue: "Small", variantOptions: ["Small", "Large"] }]);
    const large = nodes.find((n) => n.name === "Size=Large")!;
    expect(large.variantPropSpecs).toEqual([{ property: "Size", value: "Large" }]);
    expect(large.boundVariables).toEqual({ "fills/0/color": byName.get("color/accent")!.id });
    expect(back.getChildren(large.id)[0].componentPropertyReferences).toMatchObject([{ field: "TEXT", property: "Label" }]);
    const board = nodes.find((n) => n.name === "Board")!;
    expect(board.boundVariables).toEqual({ itemSpacing: byName.get("space/gap")!.id });
    expect(board.variableModes).toEqual({ [collection.id]: dark });
    expect(nodes.find((n) => n.name === "Use")!.componentPropertyAssignments).toEqual({ Label: "Send" });
    expect(back.getPages(true).find((p) => p.internalOnly)?.name).toBe("Internal Only Canvas");
  });

  it("brings variables and variants into the design as tokens, modes and a variant map", async () => {
    const { doc } = await importDesign(await exportFigFile(madeScene()), "fig", async () => "data:x", { title: "Board", name: "Board.fig" });
    const names = doc.theme.tokens.map((t) => t.name);
    expect(names).toEqual(expect.arrayContaining(["--color-brand", "--color-accent"]));
    expect(doc.theme.tokens.find((t) => t.name === "--color-accent")!.value).toBe("var(--color-brand)");
    expect(doc.theme.modes.flatMap((m) => m.modes.map((v) => v.value))).toContain("dark");
    const button = [...doc.components.values()].find((c) => c.props.some((p) => p.type.kind === "variant"))!;
    expect(button.props.find((p) => p.type.kind === "variant")).toMatchObject({ type: { kind: "variant", options: ["small", "large"] } });
  });
});
