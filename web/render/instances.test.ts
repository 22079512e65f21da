import { describe, expect, it } from "vitest";
import { SceneGraph, type Paint } from "./scene";
import { deepEqual, repairInstances } from "./instances";

const solid = (r: number): Paint => ({ type: "SOLID", color: { r, g: 0, b: 0, a: 1 }, opacity: 1, visible: true });

/** A button component (frame fill, label text) and one instance of it. */
function button() {
  const s = new SceneGraph();
  const page = s.getPages()[0];
  const component = s.createNode("COMPONENT", page.id, { name: "Button", width: 120, height: 40, fills: [solid(1)] })!;
  const label = s.createNode("TEXT", component.id, { name: "Label", text: "OK", x: 10 })!;
  const instance = s.createInstance(component.id, page.id, { x: 300 })!;
  const copy = s.getChildren(instance.id)[0];
  return { s, page, component, label, instance, copy };
}

describe("instances", () => {
  it("copy the component with every copied node pointing at its source, and no overrides", () => {
    const { s, component, label, instance, copy } = button();
    expect([instance.type, instance.name, instance.componentId, instance.width, instance.x]).toEqual(["INSTANCE", "Button", component.id, 120, 300]);
    expect([copy.text, copy.componentId, copy.id === label.id]).toEqual(["OK", label.id, false]);
    expect(copy.fills).not.toBe(label.fills);
    expect(instance.overrides).toEqual({});
    expect(s.getInstances(component.id)).toEqual([instance]);
    expect(s.getMainComponent(instance.id)).toBe(component);
    expect(s.createInstance(label.id, s.getPages()[0].id)).toBeNull();
  });

  it("record an override only while the value differs from the source", () => {
    const { s, instance, copy } = button();
    s.updateNode(copy.id, { text: "Cancel" });
    expect(instance.overrides).toEqual({ [`${copy.id}:text`]: "Cancel" });
    s.updateNode(copy.id, { text: "OK" });
    expect(instance.overrides).toEqual({});
    s.updateNode(instance.id, { fills: [solid(0.5)], x: 10 });
    expect(instance.overrides).toEqual({ fills: [solid(0.5)] });
    s.withLayoutMutations(() => s.updateNode(instance.id, { width: 999 }));
    s.updateNode(instance.id, { overrides: { ...instance.overrides }, height: 1 });
    expect(Object.keys(instance.overrides)).toEqual(["fills"]);
  });

  it("take a changed component but keep what they override", () => {
    const { s, component, label, instance, copy } = button();
    s.updateNode(copy.id, { text: "Cancel" });
    s.updateNode(component.id, { fills: [solid(0.2)], width: 200 });
    s.updateNode(label.id, { text: "Yes", fontSize: 20 });
    const extra = s.createNode("RECTANGLE", component.id, { name: "Icon" })!;
    s.reorderChild(extra.id, component.id, 0);
    s.syncInstances(component.id);
    expect([instance.width, instance.fills]).toEqual([200, [solid(0.2)]]);
    expect([copy.text, copy.fontSize]).toEqual(["Cancel", 20]);
    expect(s.getChildren(instance.id).map((n) => n.componentId)).toEqual([extra.id, label.id]);
    s.deleteNode(extra.id);
    s.syncInstances(component.id);
    expect(s.getChildren(instance.id).map((n) => n.componentId)).toEqual([label.id]);
    s.resetInstanceOverrides(instance.id);
    expect([copy.text, instance.overrides]).toEqual(["Yes", {}]);
  });

  it("leave no override behind when a nested instance is swapped and swapped back", () => {
    const s = new SceneGraph();
    const page = s.getPages()[0];
    const icon = s.createNode("COMPONENT", page.id, { name: "Icon" })!;
    const star = s.createNode("COMPONENT", page.id, { name: "Star", fills: [solid(0.7)] })!;
    s.createNode("ELLIPSE", star.id);
    const card = s.createNode("COMPONENT", page.id, { name: "Card" })!;
    s.createInstance(icon.id, card.id);
    const outer = s.createInstance(card.id, page.id)!;
    const nested = s.getChildren(outer.id)[0];
    const first = nested.componentId;
    s.swapInstanceComponent(nested.id, star.id);
    expect(outer.overrides).toEqual({ [`${nested.id}:componentId`]: star.id, [`${nested.id}:sourceComponentId`]: first });
    expect([nested.name, s.getChildren(nested.id).length]).toEqual(["Star", 1]);
    s.syncInstances(card.id);
    expect(nested.componentId).toBe(star.id);
    s.swapInstanceComponent(nested.id, icon.id);
    s.updateNode(nested.id, { componentId: first });
    expect(outer.overrides).toEqual({});
  });

  it("detach into frames, a nested instance without a component too", () => {
    const s = new SceneGraph();
    const page = s.getPages()[0];
    const icon = s.createNode("COMPONENT", page.id, { name: "Icon" })!;
    const card = s.createNode("COMPONENT", page.id, { name: "Card" })!;
    s.createInstance(icon.id, card.id);
    s.createNode("TEXT", card.id, { text: "Title" });
    const outer = s.createInstance(card.id, page.id)!;
    const [nested, title] = s.getChildren(outer.id);
    s.deleteNode(icon.id);
    s.deleteNode(s.getChildren(card.id)[0].id);
    s.detachInstance(outer.id);
    expect([outer.type, outer.componentId, outer.overrides]).toEqual(["FRAME", null, {}]);
    expect([nested.type, nested.componentId, title.componentId]).toEqual(["FRAME", null, null]);
    expect(s.getInstances(card.id)).toEqual([]);
  });

  it("repair orphaned empty instances after an import and tell which", () => {
    const s = new SceneGraph();
    const page = s.getPages()[0];
    const orphan = s.createNode("INSTANCE", page.id, { componentId: "missing" })!;
    const full = s.createNode("INSTANCE", page.id, { componentId: "missing" })!;
    s.createNode("RECTANGLE", full.id);
    const cycle = s.createNode("INSTANCE", page.id)!;
    s.updateNode(cycle.id, { componentId: cycle.id });
    expect(repairInstances(s, [page.id])).toEqual([orphan.id, cycle.id]);
    expect([orphan.type, full.type]).toEqual(["FRAME", "INSTANCE"]);
  });

  it("compare byte arrays and records by value", () => {
    const cases: Array<[unknown, unknown, boolean]> = [
      [new Uint8Array([1, 2]), new Uint8Array([1, 2]), true],
      [new Uint8Array([1, 2]), new Uint8Array([1, 3]), false],
      [new Uint8Array([1]), [1], false],
      [{ a: [1, { b: 2 }] }, { a: [1, { b: 2 }] }, true],
      [{ a: 1 }, { a: 1, b: undefined }, true],
      [[1, 2], { 0: 1, 1: 2 }, false],
      [null, {}, false],
    ];
    for (const [a, b, equal] of cases) expect(deepEqual(a, b), JSON.stringify([a, b])).toBe(equal);
  });
});
