import { afterEach, describe, expect, it } from "vitest";
import { SceneGraph, type SceneNode } from "../scene";
import { computeAllLayouts, setTextMeasurer } from "./layout";

afterEach(() => setTextMeasurer(null));

const fig = { format: "fig" as const, id: "1:1", orderKey: null, editedFields: [] };

/**
 * A `.fig` main text and, inside an instance read from `.fig` (which layout leaves alone), a copy of it
 * that still carries the width the source tool measured: 100 wide, in a row padded by 10 on each side.
 */
function copied(opts: { wrap?: boolean; resize?: SceneNode["textAutoResize"]; mainResize?: SceneNode["textAutoResize"]; vertical?: boolean; stretch?: boolean; text?: string; derived?: boolean; copyFromFig?: boolean }) {
  const s = new SceneGraph();
  const page = s.getPages()[0];
  const component = s.createNode("COMPONENT", page.id, { source: fig })!;
  const main = s.createNode("TEXT", component.id, { text: "Label", width: 100, height: 20, textAutoResize: opts.mainResize ?? opts.resize ?? "WIDTH_AND_HEIGHT", source: fig })!;
  const outer = opts.wrap ? s.createNode("FRAME", page.id, { layoutMode: "HORIZONTAL", primaryAxisSizing: "HUG", counterAxisSizing: "HUG", itemSpacing: 6 })! : null;
  const instance = s.createNode("INSTANCE", outer?.id ?? page.id, {
    source: fig, componentId: component.id, derivedLayout: { x: 0, y: 0, width: 120, height: opts.vertical ? 44 : 20 }, layoutMode: opts.vertical ? "VERTICAL" : "HORIZONTAL", primaryAxisSizing: opts.vertical ? "FIXED" : "HUG", counterAxisSizing: "HUG",
    paddingLeft: 10, paddingRight: 10, width: 120, height: opts.vertical ? 44 : 20, itemSpacing: 4,
  })!;
  const copy = s.createNode("TEXT", instance.id, {
    text: opts.text ?? "Label", width: 100, height: 20, textAutoResize: opts.resize ?? "WIDTH_AND_HEIGHT", componentId: main.id,
    layoutAlignSelf: opts.stretch ? "STRETCH" : "AUTO", derivedLayout: opts.derived === false ? null : { x: 10, y: 0, width: 100, height: 20 },
    ...(opts.copyFromFig ? { source: fig } : {}),
  })!;
  // Columns also hold a stretched rule as wide as the text.
  const rule = opts.vertical ? s.createNode("RECTANGLE", instance.id, { width: 100, height: 20, y: 24, x: 10, layoutAlignSelf: "STRETCH" })! : copy;
  return { s, outer, instance, copy, rule };
}

describe("text correction pass", () => {
  it("narrows copied text measured narrower and the containers hugging it", () => {
    const cases: Array<{ name: string; opts: Parameters<typeof copied>[0]; measured: number | null; copy: number; instance: number; rule: number }> = [
      { name: "auto width, 10 narrower: a hugging row follows", opts: {}, measured: 90, copy: 90, instance: 110, rule: 90 },
      { name: "auto width, 1.5 narrower: taken", opts: {}, measured: 98.5, copy: 98.5, instance: 118.5, rule: 98.5 },
      { name: "auto width, only 1 narrower: kept", opts: {}, measured: 99, copy: 100, instance: 120, rule: 100 },
      { name: "auto width, measured wider: kept", opts: {}, measured: 130, copy: 100, instance: 120, rule: 100 },
      { name: "a fixed-width source makes the copy fixed: not stretched, kept", opts: { mainResize: "HEIGHT" }, measured: 95, copy: 100, instance: 120, rule: 100 },
      { name: "fixed width, 8 narrower: taken", opts: { resize: "HEIGHT", vertical: true, stretch: true }, measured: 92, copy: 92, instance: 112, rule: 92 },
      { name: "fixed width stretched in a column hugging its width: 5 narrower taken, the stretched rule follows", opts: { resize: "HEIGHT", vertical: true, stretch: true }, measured: 95, copy: 95, instance: 115, rule: 95 },
      { name: "fixed width more than 8 narrower: kept", opts: { resize: "HEIGHT", vertical: true, stretch: true }, measured: 91, copy: 100, instance: 120, rule: 100 },
      { name: "fixed width whose text differs from its source: kept", opts: { resize: "HEIGHT", vertical: true, stretch: true, text: "Other" }, measured: 95, copy: 100, instance: 120, rule: 100 },
      { name: "a copy without a derived size: kept", opts: { derived: false }, measured: 90, copy: 100, instance: 120, rule: 100 },
      { name: "a copy itself from .fig: kept", opts: { copyFromFig: true }, measured: 90, copy: 100, instance: 120, rule: 100 },
      { name: "no measurer: nothing runs", opts: {}, measured: null, copy: 100, instance: 120, rule: 100 },
    ];
    for (const c of cases) {
      const { s, instance, copy, rule } = copied(c.opts);
      const measured = c.measured;
      setTextMeasurer(measured === null ? null : (_node, width) => ({ width: Math.min(width ?? measured, measured), height: 20 }));
      computeAllLayouts(s);
      expect([copy.width, instance.width, rule.width], c.name).toEqual([c.copy, c.instance, c.rule]);
    }
  });

  it("walks up through hugging containers and lays the scene out again", () => {
    const { s, outer: wrapper, instance, copy } = copied({ wrap: true });
    const outer = wrapper!;
    const after = s.createNode("RECTANGLE", outer.id, { width: 10, height: 10 })!;
    setTextMeasurer((_node, width) => ({ width: Math.min(width ?? 80, 80), height: 20 }));
    computeAllLayouts(s);
    expect([copy.width, instance.width, outer.width, after.x]).toEqual([80, 100, 116, 106]);
  });

  it("never throws when the measurer does or a source chain loops", () => {
    const { s, copy } = copied({});
    const main = s.getNode(copy.componentId!)!;
    main.componentId = copy.id;
    setTextMeasurer(() => { throw new Error("measurer broke"); });
    expect(() => computeAllLayouts(s)).not.toThrow();
    expect(copy.width).toBe(100);
  });
});
