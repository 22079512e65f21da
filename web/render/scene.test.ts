import { describe, expect, it } from "vitest";
import { SceneGraph, type NodeType, type Paint, type SceneNode } from "./scene";
import { keptRawFields } from "./scene-source";

const solid = (r = 1): Paint => ({ type: "SOLID", color: { r, g: 0, b: 0, a: 1 }, opacity: 1, visible: true });

function scene() {
  const s = new SceneGraph();
  const page = s.getPages()[0];
  return { s, page };
}

describe("a new render scene", () => {
  it("holds exactly the root Document and the page Page 1, with ids 0:N", () => {
    const { s, page } = scene();
    const root = s.getNode(s.rootId)!;
    expect(s.getAllNodes()).toHaveLength(2);
    expect([root.name, root.type, root.width, root.height]).toEqual(["Document", "FRAME", 0, 0]);
    expect([page.name, page.type, page.parentId, page.width, page.height]).toEqual(["Page 1", "CANVAS", s.rootId, 0, 0]);
    for (const id of [root.id, page.id]) expect(id).toMatch(/^0:\d+$/);
  });

  it("names nodes after their kind and gives text a black fill", () => {
    const { s, page } = scene();
    const cases: Array<[NodeType, string]> = [["FRAME", "Frame"], ["ROUNDED_RECTANGLE", "Rounded_rectangle"], ["BOOLEAN_OPERATION", "Boolean_operation"], ["TEXT", "Text"]];
    for (const [type, name] of cases) {
      const n = s.createNode(type, page.id)!;
      expect([n.name, n.width, n.height, n.fills.length]).toEqual([name, 100, 100, type === "TEXT" ? 1 : 0]);
    }
    const t = s.createNode("TEXT", page.id)!;
    expect(t.fills[0]).toEqual({ type: "SOLID", color: { r: 0, g: 0, b: 0, a: 1 }, opacity: 1, visible: true });
    expect(t.source).toEqual({ format: null, id: null, orderKey: null, editedFields: [] });
  });

  it("hides internal pages unless asked and refuses a missing parent", () => {
    const { s } = scene();
    const hidden = s.addPage("Internal");
    s.updateNode(hidden.id, { internalOnly: true });
    expect(s.getPages().map((p) => p.name)).toEqual(["Page 1"]);
    expect(s.getPages(true).map((p) => p.name)).toEqual(["Page 1", "Internal"]);
    expect(s.createNode("FRAME", "0:999999")).toBeNull();
    expect(s.getAllNodes()).toHaveLength(3);
  });
});

describe("updateNode", () => {
  it("detaches a shared style unless the same patch sets it", () => {
    const { s, page } = scene();
    const cases: Array<[Partial<SceneNode>, keyof SceneNode, unknown]> = [
      [{ fills: [solid()] }, "fillStyleId", null],
      [{ fills: [solid()], fillStyleId: "S:2" }, "fillStyleId", "S:2"],
      [{ strokes: [] }, "strokeStyleId", null],
      [{ fontSize: 20 }, "textStyleId", null],
      [{ fontFeatures: [] }, "textStyleId", null],
      [{ opacity: 0.5 }, "fillStyleId", "S:1"],
    ];
    for (const [patch, key, expected] of cases) {
      const n = s.createNode("TEXT", page.id, { fillStyleId: "S:1", strokeStyleId: "S:1", textStyleId: "S:1" })!;
      s.updateNode(n.id, patch);
      expect(s.getNode(n.id)![key], JSON.stringify(patch)).toEqual(expected);
    }
  });

  it("drops text pictures and glyphs by the keys that affect them, keeping glyphs the patch brings", () => {
    const { s, page } = scene();
    const glyphs = [{ commandsBlob: new Uint8Array([0]), x: 0, y: 10, fontSize: 10, rotation: 0 }];
    const cases: Array<[Partial<SceneNode>, boolean, boolean]> = [
      // patch, picture kept, glyphs kept
      [{ fontSize: 20 }, false, false],
      [{ fontSize: 20, derivedTextGlyphs: glyphs }, false, true],
      [{ width: 300 }, false, true],
      [{ textAlignHorizontal: "CENTER" }, false, true],
      [{ opacity: 0.5 }, true, true],
    ];
    for (const [patch, pictureKept, glyphsKept] of cases) {
      const n = s.createNode("TEXT", page.id, { textPicture: new Uint8Array([1]), derivedTextGlyphs: glyphs, textPathData: "M0 0" })!;
      s.updateNode(n.id, patch);
      const after = s.getNode(n.id)!;
      expect([after.textPicture !== null, after.derivedTextGlyphs !== null], JSON.stringify(patch)).toEqual([pictureKept, glyphsKept]);
      expect(after.textPathData === null).toBe(!glyphsKept);
    }
    const frame = s.createNode("FRAME", page.id, { textPicture: new Uint8Array([1]) })!;
    s.updateNode(frame.id, { fontSize: 30 });
    expect(s.getNode(frame.id)!.textPicture).not.toBeNull();
  });

  it("keeps bindings of list entries that still exist and records edited fields once", () => {
    const { s, page } = scene();
    const n = s.createNode("RECTANGLE", page.id, { fills: [solid(), solid(), solid()], boundVariables: { "fills/0/color": "V:1", "fills/2/color": "V:2", opacity: "V:3", fills: "V:4" } })!;
    s.updateNode(n.id, { fills: [solid(0.5)], undefinedKey: undefined } as Partial<SceneNode>);
    s.updateNode(n.id, { fills: [solid(0.2)] });
    expect(n.boundVariables).toEqual({ "fills/0/color": "V:1", opacity: "V:3" });
    expect(n.source.editedFields).toEqual(["fills"]);
    expect("undefinedKey" in n).toBe(false);
    s.preserveSourceMetadataDuring(() => s.updateNode(n.id, { opacity: 0.3 }));
    expect(n.source.editedFields).not.toContain("opacity");
  });

  it("normalises a vector network and reports each update", () => {
    const { s, page } = scene();
    const n = s.createNode("VECTOR", page.id)!;
    const seen: string[] = [];
    const off = s.onNodeEvents({ updated: (id, patch) => seen.push(`${id}:${Object.keys(patch).join(",")}`) });
    s.updateNode(n.id, { vectorNetwork: { vertices: [{ x: 0, y: 0 }, { x: 1, y: 1 }], segments: [{ start: 0, end: 1 } as never] } as never });
    off();
    s.updateNode(n.id, { opacity: 0.1 });
    expect(n.vectorNetwork).toEqual({ vertices: [{ x: 0, y: 0 }, { x: 1, y: 1 }], segments: [{ start: 0, end: 1, tangentStart: { x: 0, y: 0 }, tangentEnd: { x: 0, y: 0 } }], regions: [] });
    expect(seen).toEqual([`${n.id}:vectorNetwork`]);
  });
});

describe("moving nodes", () => {
  it("keeps the absolute position when reparenting and refuses a move into its own subtree", () => {
    const { s, page } = scene();
    const frame = s.createNode("FRAME", page.id, { x: 100, y: 50, width: 400, height: 300 })!;
    const node = s.createNode("RECTANGLE", page.id, { x: 130, y: 70 })!;
    const inner = s.createNode("FRAME", frame.id)!;
    s.reparentNode(node.id, frame.id);
    expect([node.parentId, node.x, node.y]).toEqual([frame.id, 30, 20]);
    expect(s.getAbsolutePosition(node.id)).toEqual({ x: 130, y: 70 });
    s.reparentNode(frame.id, inner.id);
    expect(frame.parentId).toBe(page.id);
    s.reparentNode(s.rootId, frame.id);
    expect(s.getNode(s.rootId)!.parentId).toBeNull();
    s.updateNode(frame.id, { x: 0 });
    expect(s.getAbsolutePosition(node.id)).toEqual({ x: 30, y: 70 });
  });

  it("places rotated and flipped nodes by their matrix about the centre", () => {
    const { s, page } = scene();
    const cases: Array<[Partial<SceneNode>, { x: number; y: number }]> = [
      [{ x: 10, y: 20, width: 100, height: 50 }, { x: 10, y: 20 }],
      [{ x: 0, y: 0, width: 100, height: 50, rotation: 180 }, { x: 100, y: 50 }],
      [{ x: 0, y: 0, width: 100, height: 50, flipX: true }, { x: 100, y: 0 }],
      // the flip applies after the rotation: a quarter turn then a mirror
      [{ x: 0, y: 0, width: 100, height: 50, rotation: 90, flipX: true }, { x: 25, y: -25 }],
    ];
    for (const [fields, at] of cases) {
      const n = s.createNode("RECTANGLE", page.id, fields)!;
      const got = s.getAbsolutePosition(n.id);
      expect([Math.round(got.x * 1e6) / 1e6, Math.round(got.y * 1e6) / 1e6], JSON.stringify(fields)).toEqual([at.x, at.y]);
    }
  });

  it("reorders, inserts and deletes with the subtree and never the root", () => {
    const { s, page } = scene();
    const [a, b, c] = ["A", "B", "C"].map((name) => s.createNode("FRAME", page.id, { name })!);
    const child = s.createNode("RECTANGLE", a.id)!;
    s.reorderChild(c.id, page.id, 0);
    expect(s.getChildren(page.id).map((n) => n.name)).toEqual(["C", "A", "B"]);
    s.reorderChild(c.id, page.id, 99);
    expect(s.getChildren(page.id).map((n) => n.name)).toEqual(["A", "B", "C"]);
    s.insertChildAt(b.id, a.id, 0);
    expect(a.childIds).toEqual([b.id, child.id]);
    s.reorderChild(a.id, b.id, 0);
    expect(a.parentId).toBe(page.id);
    const deleted: string[] = [];
    s.onNodeEvents({ deleted: (id) => deleted.push(id) });
    s.deleteNode(a.id);
    expect(deleted).toEqual([b.id, child.id, a.id]);
    s.deleteNode(s.rootId);
    expect(s.getAllNodes().map((n) => n.name)).toEqual(["Document", "Page 1", "C"]);
  });

  it("survives a parent cycle in data it was handed", () => {
    const { s, page } = scene();
    const a = s.createNode("FRAME", page.id, { x: 5 })!;
    const b = s.createNode("FRAME", a.id, { x: 7 })!;
    a.parentId = b.id;
    a.childIds.push(b.id);
    b.childIds.push(a.id);
    expect(s.isDescendant(a.id, page.id)).toBe(false);
    expect(s.flattenTree(a.id).map((e) => e.node.id)).toEqual([b.id]);
    expect(Number.isFinite(s.getAbsolutePosition(a.id).x)).toBe(true);
    s.deleteNode(a.id);
    expect(s.getNode(a.id)).toBeUndefined();
    expect(s.getNode(b.id)).toBeUndefined();
  });

  it("clones a subtree with its references following the copy", () => {
    const { s, page } = scene();
    const frame = s.createNode("FRAME", page.id, { fills: [solid()] })!;
    const component = s.createNode("COMPONENT", frame.id)!;
    const instance = s.createNode("INSTANCE", frame.id, { componentId: component.id, overrides: { [`${component.id}:text`]: "x" } })!;
    frame.source = { ...frame.source, id: "12:3", orderKey: "a", format: "fig" };
    const copy = s.cloneTree(frame.id, page.id, { name: "Copy" })!;
    const [c2, i2] = s.getChildren(copy.id);
    expect([copy.name, copy.source.id, copy.source.orderKey, copy.source.format]).toEqual(["Copy", null, null, "fig"]);
    expect(copy.fills).not.toBe(frame.fills);
    expect(i2.componentId).toBe(c2.id);
    expect(i2.overrides).toEqual({ [`${c2.id}:text`]: "x" });
    expect(s.getInstances(c2.id).map((n) => n.id)).toEqual([i2.id]);
    expect(s.getInstances(component.id).map((n) => n.id)).toEqual([instance.id]);
  });
});

describe("creating and removing nodes by id", () => {
  it("builds each node from its own defaults and the given fields, never their id, kind, parent or children", () => {
    const { s, page } = scene();
    const given: string[] = ["0:777777"];
    const a = s.createNodeWithId("7:1", "TEXT", page.id, { id: "7:9", type: "FRAME", parentId: "0:1", childIds: given, name: "A", width: 40 } as Partial<SceneNode>)!;
    const b = s.createNodeWithId("7:2", "TEXT", page.id)!;
    expect([a.id, a.type, a.parentId, a.name, a.width, a.childIds]).toEqual(["7:1", "TEXT", page.id, "A", 40, []]);
    expect(a.childIds).not.toBe(given);
    a.fills.push(solid());
    a.fills[0].color.r = 0.5;
    a.strokes.push({ color: { r: 0, g: 0, b: 0, a: 1 }, weight: 1, opacity: 1, visible: true, align: "INSIDE" });
    a.source.editedFields.push("name");
    a.overrides.x = 1;
    expect([b.fills.length, b.fills[0].type === "SOLID" && b.fills[0].color.r, b.strokes, b.source.editedFields, b.overrides]).toEqual([1, 0, [], [], {}]);
    expect(s.getNode("7:9")).toBeUndefined();
  });

  it("keeps a parsed __proto__ key a field of the node, never its prototype", () => {
    const { s, page } = scene();
    const node = s.createNode("FRAME", page.id, JSON.parse('{"__proto__": {"x": 5, "polluted": true}, "name": "n"}'))!;
    expect(Object.getPrototypeOf(node)).toBe(Object.prototype);
    expect([node.x, node.name, "polluted" in node, Object.keys(node).at(-1)]).toEqual([0, "n", false, "__proto__"]);
  });

  it("lists an id once under its parent when it is made again, removed and made elsewhere", () => {
    const { s, page } = scene();
    const frame = s.createNode("FRAME", page.id)!;
    const first = s.createNodeWithId("8:1", "RECTANGLE", frame.id, { name: "first" })!;
    s.createNode("RECTANGLE", frame.id);
    const again = s.createNodeWithId("8:1", "RECTANGLE", frame.id, { name: "again" })!;
    expect(frame.childIds.filter((c) => c === "8:1")).toHaveLength(1);
    expect(frame.childIds[0]).toBe("8:1");
    expect(s.getNode("8:1")).toBe(again);
    expect(again).not.toBe(first);
    s.deleteNode("8:1");
    expect(frame.childIds).not.toContain("8:1");
    s.createNodeWithId("8:1", "ELLIPSE", page.id);
    expect([frame.childIds.includes("8:1"), page.childIds.at(-1), s.getNode("8:1")!.parentId]).toEqual([false, "8:1", page.id]);
    s.createNodeWithId("8:1", "ELLIPSE", frame.id);
    expect(frame.childIds.at(-1)).toBe("8:1");
  });

  it("gives fresh ids that no node uses, after removals and ids chosen by hand", () => {
    const { s, page } = scene();
    const probe = s.freshId();
    const next = `0:${Number(probe.slice(2)) + 1}`;
    s.createNodeWithId(next, "FRAME", page.id);
    const removed = s.createNode("FRAME", page.id)!;
    s.deleteNode(removed.id);
    const made = Array.from({ length: 5 }, () => s.createNode("RECTANGLE", page.id)!.id);
    expect(made).not.toContain(next);
    expect(made).not.toContain(removed.id);
    expect(new Set(made).size).toBe(5);
  });

  it("removes a wide subtree children first, in order, keeping what was moved out and the siblings", () => {
    const { s, page } = scene();
    const wide = s.createNode("FRAME", page.id, { name: "wide" })!;
    const sibling = s.createNode("FRAME", page.id, { name: "sibling" })!;
    const kids = Array.from({ length: 40 }, (_, i) => s.createNode(i % 3 === 0 ? "FRAME" : "RECTANGLE", wide.id, { name: `k${i}` })!);
    const grand = s.createNode("TEXT", kids[3].id)!;
    const kept = s.createNode("RECTANGLE", sibling.id)!;
    s.deleteNode(kids[10].id);
    expect(wide.childIds).toEqual(kids.filter((_, i) => i !== 10).map((k) => k.id));
    s.reparentNode(kids[20].id, sibling.id);
    s.insertChildAt(kids[30].id, sibling.id, 0);
    const deleted: Array<[string, string | null]> = [];
    s.onNodeEvents({ deleted: (id, parentId) => deleted.push([id, parentId]) });
    s.deleteNode(wide.id);
    const gone = kids.filter((_, i) => i !== 10 && i !== 20 && i !== 30);
    const expected: Array<[string, string | null]> = [];
    for (const k of gone) {
      if (k === kids[3]) expected.push([grand.id, k.id]);
      expected.push([k.id, wide.id]);
    }
    expected.push([wide.id, page.id]);
    expect(deleted).toEqual(expected);
    expect(page.childIds).toEqual([sibling.id]);
    expect(sibling.childIds).toEqual([kids[30].id, kept.id, kids[20].id]);
    expect(s.getAllNodes()).toHaveLength(2 + 4);
    const back = s.createNodeWithId(kids[5].id, "RECTANGLE", sibling.id)!;
    expect([back.parentId, sibling.childIds.at(-1)]).toEqual([sibling.id, kids[5].id]);
  });
});

describe("variables", () => {
  function themed() {
    const { s, page } = scene();
    const c = s.createCollection("Theme");
    s.addMode(c.id, "dark", "Dark");
    const brand = s.createVariable("brand", "COLOR", c.id, { r: 1, g: 0, b: 0, a: 1 });
    brand.valuesByMode.dark = { r: 0, g: 0, b: 1, a: 1 };
    const gap = s.createVariable("gap", "FLOAT", c.id, 8);
    return { s, page, c, brand, gap };
  }

  it("resolves by the node's mode, follows aliases and gives nothing for a cycle", () => {
    const { s, page, c, brand } = themed();
    const alias = s.createVariable("accent", "COLOR", c.id);
    alias.valuesByMode[c.defaultModeId] = { aliasId: brand.id };
    alias.valuesByMode.dark = { aliasId: brand.id };
    const frame = s.createNode("FRAME", page.id, { variableModes: { [c.id]: "dark" } })!;
    const child = s.createNode("RECTANGLE", frame.id)!;
    expect(s.resolveColorVariableForNode(child.id, alias.id)).toEqual({ r: 0, g: 0, b: 1, a: 1 });
    expect(s.resolveColorVariable(alias.id)).toEqual({ r: 1, g: 0, b: 0, a: 1 });
    const x = s.createVariable("x", "FLOAT", c.id);
    const y = s.createVariable("y", "FLOAT", c.id);
    x.valuesByMode[c.defaultModeId] = { aliasId: y.id };
    y.valuesByMode[c.defaultModeId] = { aliasId: x.id };
    expect(s.resolveVariable(x.id)).toBeUndefined();
    expect(() => s.createVariable("z", "FLOAT", "nope")).toThrow('Collection "nope" not found');
  });

  it("keeps a collection's last mode and moves the default when it is removed", () => {
    const { s, c, gap } = themed();
    s.addMode(c.id, "dense", "Dense", "dark");
    expect(gap.valuesByMode.dense).toBe(8);
    s.removeMode(c.id, c.defaultModeId);
    expect(c.defaultModeId).toBe("dark");
    s.removeMode(c.id, "dense");
    s.removeMode(c.id, "dark");
    expect(c.modes.map((m) => m.modeId)).toEqual(["dark"]);
    expect(Object.keys(gap.valuesByMode)).toEqual(["dark"]);
  });

  it("binds only fitting variables and changes nothing when it refuses", () => {
    const { s, page, brand, gap } = themed();
    const flag = s.createVariable("flag", "BOOLEAN", brand.collectionId);
    const n = s.createNode("RECTANGLE", page.id, { fills: [solid()], boundVariables: { fills: "V:list" } })!;
    const refused: Array<[string, string, string]> = [
      ["fills/0/color", "missing", 'Variable "missing" not found'],
      ["fills/0/color", gap.id, 'Cannot bind FLOAT variable to color field "fills/0/color"'],
      ["width", brand.id, 'Cannot bind COLOR variable to scalar field "width"'],
      ["fontFamily", gap.id, 'Cannot bind FLOAT variable to string field "fontFamily"'],
      ["visible", gap.id, 'Cannot bind FLOAT variable to boolean field "visible"'],
      ["fills/3/color", brand.id, "Index 3 out of range for fills (length 1)"],
      ["strokes/0/color", brand.id, "Index 0 out of range for strokes (length 0)"],
      ["shadow", gap.id, 'Unknown binding field "shadow"'],
    ];
    for (const [field, variable, message] of refused) {
      expect(() => s.bindVariable(n.id, field, variable)).toThrow(message);
      expect(n.boundVariables).toEqual({ fills: "V:list" });
    }
    s.bindVariable(n.id, "fills/0/color", brand.id);
    s.bindVariable(n.id, "visible", flag.id);
    expect(n.boundVariables).toEqual({ "fills/0/color": brand.id, visible: flag.id });
    s.removeVariable(brand.id);
    expect(n.boundVariables).toEqual({ visible: flag.id });
  });

  it("marks a binding inside an instance as an override of the nearest instance", () => {
    const { s, page, gap } = themed();
    const component = s.createNode("COMPONENT", page.id)!;
    s.createNode("RECTANGLE", component.id);
    const instance = s.createInstance(component.id, page.id)!;
    const inner = s.getChildren(instance.id)[0];
    s.bindVariable(inner.id, "width", gap.id);
    s.bindVariable(instance.id, "height", gap.id);
    expect(instance.overrides).toEqual({ [`${inner.id}:boundVariables`]: true, boundVariables: true });
  });
});

describe("scopes and written-back fields", () => {
  it("raise their counter for the call, also when it throws", () => {
    const { s } = scene();
    expect(() => s.withLayoutMutations(() => { expect(s.isApplyingLayout()).toBe(true); throw new Error("x"); })).toThrow("x");
    expect(s.isApplyingLayout()).toBe(false);
  });

  it("drop the raw fields an edited scene field feeds", () => {
    const { s, page } = scene();
    const n = s.createNode("TEXT", page.id)!;
    n.source = { format: "fig", id: "1:2", orderKey: "a", editedFields: [], fig: { rawSize: { x: 1 }, rawTransform: { m: 1 }, rawNodeFields: { fontName: 1, textData: 2, fillPaints: 3, cornerRadius: 4, minSize: 5, plugin: 6 } } };
    s.updateNode(n.id, { fontFamily: "Roboto", minHeight: 10, x: 4 });
    const kept = keptRawFields(n);
    expect(kept.fields).toEqual({ fillPaints: 3, cornerRadius: 4, plugin: 6 });
    expect([kept.rawSize, kept.rawTransform]).toEqual([{ x: 1 }, undefined]);
  });
});
