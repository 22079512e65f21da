import { describe, expect, it } from "vitest";
import { addNode, createScene, type Paint } from "../../render/scene";
import { followSources } from "./population";

const paint = (r: number, g: number, b: number): Paint[] => [{ type: "SOLID", color: { r, g, b, a: 1 }, opacity: 1, visible: true }];

/** A component's text, a copy of it inside an instance, and a copy of that copy, made before the source changes. */
function chain() {
  const scene = createScene();
  const page = scene.getPages()[0];
  const component = addNode(scene, "COMPONENT", page.id, { name: "C" });
  const source = addNode(scene, "TEXT", component.id, { name: "Label", text: "old", fills: paint(1, 0, 0), x: 4, y: 6 });
  const outer = addNode(scene, "INSTANCE", page.id, { name: "Outer", componentId: component.id });
  // The copy of the copy comes first in the scene, so one pass in scene order cannot settle it.
  const holder = addNode(scene, "FRAME", outer.id, { name: "Holder" });
  const deep = addNode(scene, "TEXT", holder.id, { name: "Label", text: "old", fills: paint(1, 0, 0), x: 4, y: 6 });
  const copy = addNode(scene, "TEXT", outer.id, { name: "Label", text: "old", fills: paint(1, 0, 0), x: 4, y: 6, componentId: source.id });
  scene.updateNode(deep.id, { componentId: copy.id });
  scene.updateNode(source.id, { text: "new", fills: paint(0, 0, 1), visible: false, x: 10, y: 12 });
  return { scene, source, copy, deep };
}

describe("copies following their sources", () => {
  it("settles texts, fills, visibility and positions through a copy of a copy", () => {
    const { scene, copy, deep } = chain();
    followSources(scene, new Map());
    for (const id of [copy.id, deep.id]) {
      expect(scene.getNode(id)).toMatchObject({ text: "new", fills: paint(0, 0, 1), visible: false, x: 10, y: 12 });
    }
  });

  it("leaves alone what an override protects, and later copies follow the protected value", () => {
    const { scene, copy, deep } = chain();
    scene.updateNode(copy.id, { fills: paint(0, 1, 0) });
    followSources(scene, new Map([[copy.id, new Set(["fills", "visible", "x"])]]));
    expect(scene.getNode(copy.id)).toMatchObject({ text: "new", fills: paint(0, 1, 0), visible: true, x: 4, y: 6 });
    expect(scene.getNode(deep.id)).toMatchObject({ fills: paint(0, 1, 0), visible: true, x: 4, y: 6 });
  });
});
