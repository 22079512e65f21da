import { beforeAll, describe, expect, it } from "vitest";
import { createClassEngine, type ClassEngine, type WriteProps } from "../../../document/class-engine";
import type { ElementNode } from "../../../document/model";
import { emptyTheme } from "../../../document/model";
import { printTheme } from "../../../document/theme";
import type { FlexParent } from "../../../session/editing/resize";
import {
  ADD_AUTO_LAYOUT, ALIGNMENT_CELLS, alignmentCurrent, alignmentProps, clipContentProps, directionOf, directionProps,
  layoutEmpty, displayOf, removeAutoLayout, type VariantProps,
} from "./layout-rules";
import { readerAt } from "./bind";
import { sizeModeName, sizeModeWrite, typedSizeWrite } from "./size-rules";
import { hasBorder, positionEmpty } from "./box-rules";
import {
  effectsOps, elementEffects, HIDDEN_EFFECTS_ATTR, newEffect, parseShadow, shadowText, withKind, withPreset, type Effect,
} from "./effects-rules";
import { readGrain, readProgressiveBlur, withGrain, withProgressiveBlur } from "./texture-rules";

let engine: ClassEngine;
beforeAll(async () => {
  engine = await createClassEngine(printTheme(emptyTheme()));
}, 30_000);

const atVariant = readerAt;
const view = (classes: string[], variant = "base") => atVariant(variant)(engine.read(classes));
const write = (classes: string[], props: WriteProps, variant = "base") =>
  engine.sort(engine.write(classes, props, { variant }));
const sorted = (classes: string[]) => engine.sort(classes);

const ROW: FlexParent = { flex: true, row: true };
const COLUMN: FlexParent = { flex: true, row: false };
const BLOCK: FlexParent = { flex: false, row: false };

describe("layout", () => {
  it("adding auto layout to a plain div writes a vertical flex with the default gap", () => {
    expect(layoutEmpty(view([]), displayOf(view([]), "block"))).toBe(true);
    expect(write([], ADD_AUTO_LAYOUT)).toEqual(sorted(["flex", "flex-col", "gap-4"]));
  });

  it.each<[string, string[], string, string[]]>([
    ["a base flex is only dropped", ["flex", "flex-col", "gap-x-2", "gap-y-4", "items-center", "justify-end", "flex-wrap", "p-2"], "base", ["p-2"]],
    ["a flex from base is switched off with block at a breakpoint", ["flex", "@md:flex-row", "@md:gap-2"], "@md", ["flex", "@md:block"]],
  ])("removing auto layout: %s", (_n, classes, variant, expected) => {
    expect(write(classes, removeAutoLayout(view(classes, variant)), variant)).toEqual(sorted(expected));
  });

  it.each<[string, string[], string, string[]]>([
    ["row auto gap, Bottom left: only the cross axis", ["flex", "justify-between"], "Bottom left", ["flex", "justify-between", "items-end"]],
    ["row, Middle centre", ["flex"], "Middle centre", ["flex", "items-center", "justify-center"]],
    ["row, Top left writes start and drops the justify class", ["flex", "justify-end", "items-center"], "Top left", ["flex", "items-start"]],
    ["column, Top right: x is the cross axis", ["flex", "flex-col"], "Top right", ["flex", "flex-col", "items-end"]],
    ["column, Bottom left: y is the main axis", ["flex", "flex-col"], "Bottom left", ["flex", "flex-col", "items-start", "justify-end"]],
    ["wrap counts as a row", ["flex", "flex-wrap"], "Bottom centre", ["flex", "flex-wrap", "items-end", "justify-center"]],
  ])("alignment: %s", (_n, classes, label, expected) => {
    const v = view(classes);
    const cell = ALIGNMENT_CELLS.find((c) => c.label === label)!;
    const out = write(classes, alignmentProps(cell, v, directionOf(v)));
    expect(out).toEqual(sorted(expected));
    const after = view(out);
    expect(ALIGNMENT_CELLS.filter((c) => alignmentCurrent(c, after, directionOf(after))).map((c) => c.label)).toEqual(
      classes.includes("justify-between") ? ALIGNMENT_CELLS.filter((c) => c.label.startsWith("Bottom")).map((c) => c.label) : [label],
    );
  });

  it.each<[string[], "row" | "column" | "wrap", string[]]>([
    [["flex", "flex-col"], "wrap", ["flex", "flex-row", "flex-wrap"]],
    [["flex", "flex-wrap"], "column", ["flex", "flex-col"]],
    // the active choice goes back to a row
    [["flex", "flex-col"], "column", ["flex", "flex-row"]],
  ])("direction of %j, choosing %s", (classes, choice, expected) => {
    expect(write(classes, directionProps(choice, directionOf(view(classes))))).toEqual(sorted(expected));
  });

  it.each<[string, string[], string, boolean, string[]]>([
    ["unchecking at @md over a clipping base says visible", ["overflow-hidden"], "@md", false, ["overflow-hidden", "@md:overflow-visible"]],
    ["unchecking at base removes overflow", ["overflow-clip", "p-2"], "base", false, ["p-2"]],
    ["checking writes hidden", [], "base", true, ["overflow-hidden"]],
  ])("clip content: %s", (_n, classes, variant, checked, expected) => {
    expect(write(classes, clipContentProps(checked, view(classes, variant)), variant)).toEqual(sorted(expected));
  });
});

describe("size modes", () => {
  it("fill across a row parent's width writes flex-1 and back to fixed writes the rounded rendered width", () => {
    const start = ["w-40", "h-10"];
    const fill = write(start, sizeModeWrite("Fill", view(start).value, "width", ROW));
    expect(fill).toEqual(sorted(["flex-1", "h-10"]));
    expect(sizeModeName(view(fill).value, "width", ROW)).toBe("Fill");
    const fixed = write(fill, sizeModeWrite("Fixed", view(fill).value, "width", ROW, 212.6));
    expect(fixed).toEqual(sorted(["h-10", "w-[213px]"]));
    expect(sizeModeName(view(fixed).value, "width", ROW)).toBe("Fixed");
  });

  it.each<[string, string[], "Fixed" | "Hug" | "Fill" | "Auto", "width" | "height", FlexParent, number | undefined, string[]]>([
    ["hug leaves a cross-axis stretch", ["self-stretch", "w-10"], "Hug", "height", ROW, undefined, ["w-10", "h-fit"]],
    ["auto leaves growing along a column", ["grow", "w-10"], "Auto", "height", COLUMN, undefined, ["w-10"]],
    ["fill outside flex is full", ["h-10"], "Fill", "height", BLOCK, undefined, ["h-full"]],
    ["fixed with no rendered size is 100", [], "Fixed", "width", BLOCK, undefined, ["w-25"]],
    ["a stretch across stays when the width is along", ["self-stretch"], "Hug", "width", ROW, undefined, ["self-stretch", "w-fit"]],
  ])("choosing a mode: %s", (_n, classes, mode, axis, parent, px, expected) => {
    expect(write(classes, sizeModeWrite(mode, view(classes).value, axis, parent, px))).toEqual(sorted(expected));
  });

  it.each<[string[], "width" | "height", FlexParent, string]>([
    [["w-fit"], "width", BLOCK, "Hug"],
    [["w-auto"], "width", BLOCK, "Hug"],
    [[], "height", ROW, "Hug"],
    [["w-1/2"], "width", BLOCK, "Fixed"],
    [["h-10"], "height", BLOCK, "Fixed"],
    [["w-full"], "width", ROW, "Fill"],
    [["self-stretch"], "width", COLUMN, "Fill"],
    [["grow"], "width", COLUMN, "Hug"],
  ])("the mode of %j on %s", (classes, axis, parent, mode) => {
    expect(sizeModeName(view(classes).value, axis, parent)).toBe(mode);
  });

  it("typing a width leaves fill in the same write", () => {
    expect(write(["flex-1"], typedSizeWrite(120, view(["flex-1"]).value, "width", ROW))).toEqual(sorted(["w-30"]));
  });
});

describe("position and border", () => {
  it.each<[string[], boolean]>([[[], true], [["static"], false], [["z-10"], false], [["absolute"], false]])(
    "position of %j is empty: %s", (classes, empty) => {
      const v = view(classes);
      expect(positionEmpty(v, (v.value.position as string | undefined) ?? "static")).toBe(empty);
    },
  );

  it("a border colour alone is a border; a zero width is not", () => {
    expect(hasBorder(view(["border-black"]))).toBe(true);
    expect(hasBorder(view(["border-0"]))).toBe(false);
  });
});

describe("effects", () => {
  it.each<[string, Partial<Effect>]>([
    ["0 4px 6px -1px rgb(0 0 0 / 0.1)", { kind: "drop-shadow", x: 0, y: 4, blur: 6, spread: -1, colour: "rgb(0 0 0 / 0.1)" }],
    ["inset 0 1px 2px red", { kind: "inner-shadow", x: 0, y: 1, blur: 2, spread: 0, colour: "red" }],
    ["1rem 0.5em", { kind: "drop-shadow", x: 16, y: 8, blur: 0, spread: 0, colour: "currentcolor" }],
    ["0 1px 2px 3px 4px red", { kind: "raw-shadow" }],
    ["0 1px red blue", { kind: "raw-shadow" }],
    ["3 4px red", { kind: "raw-shadow" }],
    ["0", { kind: "raw-shadow" }],
  ])("parses %j", (css, expected) => {
    expect(parseShadow(css)).toMatchObject(expected);
  });

  it("writes a shadow back as lengths in px and the colour", () => {
    expect(shadowText({ kind: "inner-shadow", x: 0, y: 1.257, blur: 16, spread: -2, colour: "#00000040", visible: true }))
      .toBe("inset 0 1.26px 16px -2px #00000040");
    expect(shadowText(parseShadow("0 4px 6px -1px rgb(0 0 0 / 0.1)") as Effect & { kind: "drop-shadow" }))
      .toBe("0 4px 6px -1px rgb(0 0 0 / 0.1)");
  });

  const element = (classes: string[], hidden?: string): ElementNode => ({
    kind: "element", id: "e1", parentId: null, component: "Home", tag: "div",
    className: { classes, parts: [] },
    attrs: [{ name: "data-name", value: { kind: "literal", value: "Card" } },
      ...(hidden === undefined ? [] : [{ name: HIDDEN_EFFECTS_ATTR, value: { kind: "literal" as const, value: hidden } }])],
    childIds: [],
  });
  const apply = (el: ElementNode, variant: string, next: (now: Effect[]) => Effect[]) => {
    const now = elementEffects(engine, el, atVariant(variant)).effects;
    return effectsOps(engine, el, variant, next(now), atVariant(variant));
  };

  it.each<[string, string[], string, string]>([
    ["the only drop shadow at @lg over a base shadow", ["shadow-2xl"], "@lg", "@lg:shadow-none"],
    ["both shadows of shadow-md at @lg", ["shadow-md"], "@lg", "@lg:shadow-none"],
  ])("removing %s writes shadow-none", (_n, classes, variant, added) => {
    const ops = apply(element(classes), variant, (now) => now.filter((e) => e.kind !== "drop-shadow"));
    expect(ops).toEqual([{ op: "patch", id: "e1", set: { className: { classes: [...classes, added], parts: [] } } }]);
  });

  it("a blur set at a breakpoint shows beside the inherited shadow, and changing it writes only the blur there", () => {
    const el = element(["shadow-2xl", "@md:blur-sm"]);
    const now = elementEffects(engine, el, atVariant("@md")).effects;
    expect(now.map((e) => e.kind)).toEqual(["drop-shadow", "layer-blur"]);
    const ops = apply(el, "@md", (list) => list.map((e) => (e.kind === "layer-blur" ? { ...e, radius: 2 } : e)));
    expect(ops).toEqual([{ op: "patch", id: "e1", set: { className: { classes: ["shadow-2xl", "@md:blur-[2px]"], parts: [] } } }]);
  });

  it("hiding an effect moves its class into the attribute and showing it moves it back unchanged", () => {
    const start = element(["p-2", "shadow-md", "blur-sm"]);
    const [hide] = apply(start, "base", (now) => now.map((e) => (e.kind === "layer-blur" ? { ...e, visible: false } : e)));
    const hidden = { ...start, ...(hide as { set: Partial<ElementNode> }).set } as ElementNode;
    expect(hidden.className.classes).toEqual(["p-2", "shadow-md"]);
    expect(hidden.attrs).toEqual([start.attrs[0], { name: HIDDEN_EFFECTS_ATTR, value: { kind: "literal", value: "blur-sm" } }]);
    expect(elementEffects(engine, hidden, atVariant("base")).effects.map((e) => `${e.kind}:${e.visible}`))
      .toEqual(["drop-shadow:true", "drop-shadow:true", "layer-blur:false"]);
    const [show] = apply(hidden, "base", (now) => now.map((e) => ({ ...e, visible: true })));
    const shown = { ...hidden, ...(show as { set: Partial<ElementNode> }).set } as ElementNode;
    expect(sorted(shown.className.classes)).toEqual(sorted(start.className.classes));
    expect(shown.attrs).toEqual([start.attrs[0]]);
  });

  it("an unreadable hidden-effects list is left out, and a change that does not touch a value keeps it", () => {
    const el = element(["shadow-[var(--x)_0_1px]", "blur-[min(2px,1vw)]"], "shadow-[bad_bad_bad] %%%");
    const read = elementEffects(engine, el, atVariant("base")).effects;
    // the engine cannot compose either visible value; the odd hidden shadow shows as its text
    expect(read).toEqual([{ kind: "raw-shadow", css: "bad bad bad", visible: false }]);
    const ops = apply(el, "base", (now) => [...now, newEffect("background-blur")]);
    expect(ops).toEqual([{ op: "patch", id: "e1", set: { className: { classes: [...el.className.classes, "backdrop-blur-xs"], parts: [] } } }]);
    const attr = { ...el, attrs: [{ name: HIDDEN_EFFECTS_ATTR, value: { kind: "prop" as const, prop: "fx" } }] };
    expect(() => elementEffects(engine, attr, atVariant("base"))).not.toThrow();
    expect(elementEffects(engine, attr, atVariant("base")).effects.filter((e) => !e.visible)).toEqual([]);
  });

  it("changing the kind keeps numbers between shadows and between blurs only; presets keep the blurs", () => {
    const shadow = newEffect("drop-shadow");
    expect(withKind({ ...shadow, x: 9 } as Effect, "inner-shadow")).toMatchObject({ kind: "inner-shadow", x: 9 });
    expect(withKind({ kind: "layer-blur", radius: 12, visible: false }, "background-blur")).toEqual({ kind: "background-blur", radius: 12, visible: false });
    expect(withKind({ kind: "layer-blur", radius: 12, visible: false }, "drop-shadow")).toEqual({ ...newEffect("drop-shadow"), visible: false });
    const preset = withPreset(engine, [shadow, { kind: "layer-blur", radius: 3, visible: true }], "shadow-lg");
    expect(preset.map((e) => e.kind)).toEqual(["drop-shadow", "drop-shadow", "layer-blur"]);
    const ops = effectsOps(engine, element([]), "base", preset, atVariant("base"));
    expect(ops).toEqual([{ op: "patch", id: "e1", set: { className: { classes: ["shadow-lg", "blur-[3px]"], parts: [] } } }]);
  });
});

describe("texture", () => {
  it("grain round-trips through its classes, clamped and rounded, and makes the element a containing block", () => {
    const out = withGrain(["p-2"], { amount: 1.7, size: 0.333 });
    expect(out.slice(0, 6)).toEqual(["p-2", "before:pointer-events-none", "before:absolute", "before:inset-0", "before:rounded-[inherit]", "before:mix-blend-overlay"]);
    expect(out.at(-2)).toBe("before:opacity-[1]");
    expect(out.at(-1)).toBe("relative");
    const noise = out.find((c) => c.startsWith("before:bg-[url("))!;
    expect(noise.slice("before:bg-[url(".length, -")]".length)).not.toMatch(/['()]/);
    expect(decodeURIComponent(noise)).toContain("baseFrequency='0.33'");
    expect(readGrain(out)).toEqual({ amount: 1, size: 0.33 });
    // the engine leaves the pseudo-element classes alone and compiles the image
    expect(engine.css([noise])).toContain("data:image/svg+xml");
    expect(withGrain(out, null)).toEqual(["p-2", "relative"]);
  });

  it.each<[string[], { amount: number; size: number } | undefined]>([
    [["before:bg-[url(data:image/svg+xml,%3Csvg%3E%3CfeTurbulence%3E%3C/svg%3E)]"], { amount: 1, size: 0.8 }],
    [["before:bg-[url(data:image/svg+xml,feTurbulence)]", "before:opacity-40"], { amount: 0.4, size: 0.8 }],
    [["before:opacity-40"], undefined],
  ])("grain of %j", (classes, grain) => {
    expect(readGrain(classes)).toEqual(grain);
  });

  it("progressive blur is read only with both its classes, and rewriting keeps a position the element has", () => {
    const out = withProgressiveBlur(["absolute"], { radius: -4, direction: "left", start: 140.456 });
    expect(out).toEqual(["absolute", "after:pointer-events-none", "after:absolute", "after:inset-0", "after:rounded-[inherit]",
      "after:backdrop-blur-[0px]", "after:[mask-image:linear-gradient(to_left,transparent_100%,#000)]"]);
    expect(readProgressiveBlur(out)).toEqual({ radius: 0, direction: "left", start: 100 });
    expect(readProgressiveBlur(out.filter((c) => !c.startsWith("after:[mask")))).toBeUndefined();
    expect(engine.css(out)).toContain("mask-image");
  });
});
