import { describe, expect, it, vi } from "vitest";
import type { DesignDocument } from "../../document/model";
import { applyOps } from "../../document/ops";
import { comp, el, inst, makeDoc } from "../../document/test-docs";
import { createPictureCache, pictureKey, pictureScale, reachedComponents } from "./pictures";

const design = (): DesignDocument => ({
  ...makeDoc(
    [comp("Card", "c"), comp("Badge", "b"), comp("Icon", "i"), comp("Other", "o")],
    [el("c", "Card", null, ["x"]), inst("x", "Card", "c", "Badge"), el("b", "Badge", null, ["y"]), inst("y", "Badge", "b", "Icon"), el("i", "Icon", null), el("o", "Other", null)],
  ),
  theme: { tokens: [{ name: "--color-brand", value: "#007aff" }], modes: [], extraCss: "" },
});

function cache(draw = vi.fn(async (_doc: DesignDocument, name: string) => `blob:${name}`), limit?: number) {
  const released: string[] = [];
  const pictures = createPictureCache({ draw, idle: async () => undefined, release: (url) => released.push(url), limit });
  return { pictures, draw, released };
}

describe("component pictures", () => {
  it.each([
    [2000, 400, 0.16],
    [100, 50, 2],
    [320, 400, 0.4],
  ])("a %i × %i component is drawn at scale %f", (w, h, scale) => {
    expect(pictureScale(w, h)).toBeCloseTo(scale, 6);
  });

  it("key on every component reached through instances, the theme and the fonts", () => {
    const doc = design();
    expect(reachedComponents(doc, "Card")).toEqual(["Badge", "Card", "Icon"]);
    const key = pictureKey(doc, "Card");
    // Renaming an unrelated component leaves the key; changing the colour token or a reached component does not.
    const renamed = applyOps(doc, [{ op: "rename", from: "Other", to: "Another" }]).doc;
    expect(pictureKey(renamed, "Card")).toBe(key);
    const recoloured = applyOps(doc, [{ op: "theme", set: { ...doc.theme, tokens: [{ name: "--color-brand", value: "#ff0000" }] } }]).doc;
    expect(pictureKey(recoloured, "Card")).not.toBe(key);
    const deeper = applyOps(doc, [{ op: "patch", id: "i", set: { tag: "span" } }]).doc;
    expect(pictureKey(deeper, "Card")).not.toBe(key);
    expect(pictureKey(deeper, "Other")).toBe(pictureKey(doc, "Other"));
  });

  it("are queued once, drawn one at a time and cached by key", async () => {
    const { pictures, draw } = cache();
    const doc = design();
    expect(pictures.picture(doc, "Card")).toBeUndefined();
    expect(pictures.picture(doc, "Card")).toBeUndefined();
    expect(pictures.picture(doc, "Badge")).toBeUndefined();
    expect(pictures.waiting("Card")).toBe(true);
    await pictures.settled();
    expect(draw.mock.calls.map((c) => c[1])).toEqual(["Card", "Badge"]);
    expect([pictures.picture(doc, "Card"), pictures.picture(doc, "Badge"), pictures.waiting("Card")]).toEqual(["blob:Card", "blob:Badge", false]);
    const recoloured = applyOps(doc, [{ op: "theme", set: { ...doc.theme, extraCss: ".x{}" } }]).doc;
    expect(pictures.picture(recoloured, "Card")).toBeUndefined();
    await pictures.settled();
    expect(draw).toHaveBeenCalledTimes(3);
  });

  it("store the empty text when drawing fails, and drop the oldest past the limit, releasing it", async () => {
    const draw = vi.fn(async (_doc: DesignDocument, name: string) => {
      if (name === "Badge") throw new Error("no canvas");
      return `blob:${name}`;
    });
    const { pictures, released } = cache(draw, 2);
    const doc = design();
    for (const name of ["Card", "Badge", "Icon"]) pictures.picture(doc, name);
    await pictures.settled();
    expect(pictures.size()).toBe(2);
    expect(released).toEqual(["blob:Card"]);
    expect(pictures.picture(doc, "Badge")).toBe("");
    expect(pictures.picture(doc, "Icon")).toBe("blob:Icon");
  });
});
