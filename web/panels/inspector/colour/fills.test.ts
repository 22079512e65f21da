import { beforeAll, describe, expect, it } from "vitest";
import { createClassEngine, type ClassEngine } from "../../../document/class-engine";
import type { ElementNode } from "../../../document/model";
import { printTheme } from "../../../document/theme";
import { gradientClassesAt } from "./gradient-classes";
import { parseGradient, printGradient } from "./gradients";
import { fillsPatch, readFills, readLayer, type Fill } from "./fills";

let engine: ClassEngine;
beforeAll(async () => {
  engine = await createClassEngine(printTheme({ tokens: [{ name: "--color-brand", value: "#1d4ed8" }], modes: [], extraCss: "" }));
}, 30_000);

function element(classes: string[], hidden?: string): ElementNode {
  return {
    kind: "element", id: "e1", parentId: null, component: "Home", tag: "div", childIds: [],
    className: { classes, parts: [] },
    attrs: hidden === undefined ? [] : [{ name: "data-hidden-fills", value: { kind: "literal", value: hidden } }],
  };
}

function patched(el: ElementNode, variant: string, fills: Fill[]) {
  const ops = fillsPatch(el, variant, fills, engine);
  const set = ops[0]?.op === "patch" ? ops[0].set : {};
  return { ops, classes: set.className?.classes ?? el.className.classes, attrs: set.attrs ?? el.attrs };
}

describe("reading gradients", () => {
  it.each<[string, Record<string, unknown> | null]>([
    ["linear-gradient(to right, red, blue)", { type: "linear", angle: 90, stops: [{ colour: "red", at: 0 }, { colour: "blue", at: 100 }], direction: { css: "to right", angle: 90 } }],
    ["linear-gradient(left top, red, blue)", null],
    ["linear-gradient(to left top, red, blue)", { angle: 315, direction: { css: "to left top", angle: 315 } }],
    ["linear-gradient(0.25turn, red, blue 40%, green, #fff)", { angle: 90, stops: [{ colour: "red", at: 0 }, { colour: "blue", at: 40 }, { colour: "green", at: 70 }, { colour: "#fff", at: 100 }] }],
    ["linear-gradient(1rad in oklch longer hue, red, blue)", { angle: 57.3, space: "oklch longer hue" }],
    ["radial-gradient(circle farthest-corner at top 20% in srgb, var(--color-brand) 10%, color-mix(in oklab, red 50%, transparent))", { type: "radial", angle: 0, shape: "circle farthest-corner", position: "top 20%", space: "srgb" }],
    ["conic-gradient(from 45deg at center, red, blue)", { type: "conic", angle: 45, position: "center" }],
    ["linear-gradient(red)", null],
    ["linear-gradient(sideways, red, blue)", null],
    ["linear-gradient(in cmyk, red, blue)", null],
    ["repeating-linear-gradient(red, blue)", null],
    ["radial-gradient(at 50% 50%, red 10px, blue)", null],
  ])("%s", (css, expected) => {
    const g = parseGradient(css);
    if (expected === null) expect(g).toBeNull();
    else expect(g).toMatchObject(expected);
  });

  it("prints an unchanged gradient as written and a changed one from its parts", () => {
    const g = parseGradient("linear-gradient(to right, red, blue)")!;
    expect(printGradient(g)).toBe("linear-gradient(to right, red, blue)");
    expect(printGradient({ ...g, stops: [{ colour: "blue", at: 100 }, { colour: "red", at: 10 }] })).toBe("linear-gradient(to right, red 10%, blue 100%)");
    expect(printGradient({ ...g, angle: 45 })).toBe("linear-gradient(45deg, red 0%, blue 100%)");
    const conic = parseGradient("conic-gradient(at 10px 20px in oklab, red, blue)")!;
    expect(printGradient({ ...conic, angle: 30 })).toBe("conic-gradient(from 30deg at 10px 20px in oklab, red 0%, blue 100%)");
  });

  it("reads a header-less gradient of one colour as a solid fill, a lone variable as its token", () => {
    expect(readLayer("linear-gradient(#FF0000, #ff0000)")).toEqual({ kind: "solid", colour: "#FF0000" });
    expect(readLayer("linear-gradient(var(--color-brand), var(--color-brand))")).toEqual({ kind: "solid", colour: { token: "--color-brand" } });
    expect(readLayer("linear-gradient(180deg, red, red)").kind).toBe("gradient");
    expect(readLayer('url("a b.png")')).toEqual({ kind: "image", url: "a b.png" });
    expect(readLayer("image-set(a.png 1x)")).toEqual({ kind: "raw", css: "image-set(a.png 1x)" });
  });
});

describe("gradient classes", () => {
  const hasColour = (name: string) => name === "brand";
  it.each<[string[], string, string | null]>([
    [["bg-linear-to-r", "from-brand", "to-transparent"], "base", "linear-gradient(to right in oklab, var(--color-brand) 0%, transparent 100%)"],
    [["hover:bg-conic-90/longer", "hover:from-brand/50", "hover:via-[#f00]", "hover:via-30%", "p-4"], "hover", "conic-gradient(from 90deg in oklch longer hue, color-mix(in oklab, var(--color-brand) 50%, transparent) 0%, #f00 30%, transparent 100%)"],
    [["-bg-linear-45/srgb", "to-current"], "base", "linear-gradient(-45deg in srgb, transparent 0%, currentColor 100%)"],
    [["bg-radial-[circle_at_top,red_10%,blue]"], "base", "radial-gradient(circle at top,red 10%,blue)"],
    [["bg-linear-to-r", "from-nowhere"], "base", "bg-linear-to-r from-nowhere"],
    [["hover:bg-linear-to-r"], "base", null],
  ])("%j at %s", (classes, variant, css) => {
    expect(gradientClassesAt(classes, variant, hasColour)?.css ?? null).toBe(css);
  });
});

describe("fills of an element", () => {
  it("reads a gradient over a solid, with the blend list, top layer first", () => {
    const fills = readFills(element(["bg-[linear-gradient(to_right,red,blue)]", "bg-brand", "[background-blend-mode:multiply]"]), "base", engine);
    expect(fills.map((f) => [f.kind, f.blend, f.visible])).toEqual([["gradient", "multiply", true], ["solid", "normal", true]]);
    expect(fills[1]).toMatchObject({ colour: { token: "--color-brand" } });
  });

  it("writes a gradient over a solid as image and colour; hiding the gradient keeps it in data-hidden-fills", () => {
    const el = element([]);
    const gradient = readLayer("linear-gradient(to right, red, blue)");
    const fills: Fill[] = [{ ...gradient, visible: true, blend: "normal" }, { kind: "solid", colour: "#ff0000", visible: true, blend: "normal" }];
    const shown = patched(el, "base", fills);
    const reread = readFills(element(shown.classes), "base", engine);
    expect(reread.map((f) => f.kind)).toEqual(["gradient", "solid"]);
    expect(shown.classes).toContain("bg-[#ff0000]");

    const hidden = patched(element(shown.classes), "base", [{ ...fills[0], visible: false }, fills[1]]);
    expect(hidden.classes).toEqual(["bg-[#ff0000]"]);
    expect(JSON.parse(String((hidden.attrs[0].value as { value: string }).value))).toEqual([{ at: 0, css: "linear-gradient(to right, red, blue)" }]);
    const back = readFills({ ...element(hidden.classes), attrs: hidden.attrs }, "base", engine);
    expect(back.map((f) => [f.kind, f.visible])).toEqual([["gradient", false], ["solid", true]]);
  });

  it("writes a solid fill above a gradient into the image as a one-colour gradient", () => {
    const fills: Fill[] = [
      { kind: "solid", colour: { token: "--color-brand" }, visible: true, blend: "normal" },
      { ...readLayer("linear-gradient(to right, red, blue)"), visible: true, blend: "screen" },
    ];
    const { classes } = patched(element([]), "base", fills);
    const back = readFills(element(classes), "base", engine);
    expect(back.map((f) => [f.kind, f.blend])).toEqual([["solid", "normal"], ["gradient", "screen"]]);
    expect(back[0]).toMatchObject({ colour: { token: "--color-brand" } });
    expect(classes).toContain("[background-blend-mode:normal,screen]");
  });

  it("replaces gradient classes by one arbitrary class when a stop changes, and keeps them when nothing did", () => {
    const el = element(["p-4", "bg-linear-to-r", "from-brand", "to-transparent"]);
    const fills = readFills(el, "base", engine);
    expect(fills).toHaveLength(1);
    expect(fillsPatch(el, "base", fills, engine)).toEqual([]);
    const g = fills[0] as Extract<Fill, { kind: "gradient" }>;
    const changed: Fill = { ...g, gradient: { ...g.gradient, stops: [g.gradient.stops[0], { colour: "#00ff00", at: 100 }] } };
    const { classes } = patched(el, "base", [changed]);
    expect(classes.filter((c) => c !== "p-4")).toHaveLength(1);
    expect(classes.join(" ")).not.toMatch(/from-|to-transparent|bg-linear-to-r/);
    expect(readFills(element(classes), "base", engine)[0]).toMatchObject({ kind: "gradient", gradient: { stops: [{ at: 0 }, { colour: "#00ff00", at: 100 }] } });
  });

  it("overrides the base at a state: no fills there writes a transparent background and no image", () => {
    const el = element(["bg-brand"]);
    const { classes } = patched(el, "hover", []);
    expect(classes).toEqual(expect.arrayContaining(["bg-brand", "hover:bg-transparent", "hover:bg-none"]));
    expect(readFills(element(["bg-brand"]), "hover", engine)).toHaveLength(1);
  });

  it.each(["not json", "{\"at\":0}", "[{\"at\":-1,\"css\":\"red\"},{\"at\":\"0\",\"css\":\"x\"},{\"css\":\"x\"},null,7]"])(
    "leaves unreadable hidden fills out: %s",
    (text) => {
      expect(readFills(element(["bg-brand"], text), "base", engine)).toHaveLength(1);
    },
  );
});
