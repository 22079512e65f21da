import { describe, expect, it } from "vitest";
import type { DesignDocument, Item } from "../document/model";
import { item, makeDoc, page } from "../document/test-docs";
import { frameFileName, frameRoutes, framesInOrder } from "./share";

const doc = (pages: Array<[string, Item[]]>): DesignDocument => makeDoc([], [], pages.map(([name, items], i) => page(`p${i}`, items, { name })));

describe("frame routes", () => {
  it("encode page and component names and number repeats on a page and of a page", () => {
    const d = doc([["Home", [item("a", "Hero"), item("b", "Card"), item("c", "Hero")]], ["Über uns", [item("d", "Hero")]], ["Home", [item("e", "Hero")]]]);
    expect([...frameRoutes(d)]).toEqual([
      ["a", "#/Home/Hero"], ["b", "#/Home/Card"], ["c", "#/Home/Hero~2"],
      ["d", "#/%C3%9Cber%20uns/Hero"], ["e", "#/Home~2/Hero"],
    ]);
  });

  it("lists the asked frames in design order", () => {
    const d = doc([["Home", [item("a", "Hero"), item("b", "Card")]], ["Two", [item("c", "X")]]]);
    expect(framesInOrder(d, ["c", "a", "gone"]).map((f) => f.id)).toEqual(["a", "c"]);
  });
});

describe("frame file names", () => {
  it.each([
    ["#/Home/Hero~2", 2, "png", "Home-Hero-2@2x.png"],
    ["#/Home/Hero", 1, "jpg", "Home-Hero.jpg"],
    ["#/Home~3/Hero", 2, "png", "Home-3-Hero@2x.png"],
    ["#/%C3%9Cber%20uns/Gr%C3%B6%C3%9Fe", 2, "png", "Über-uns-Größe@2x.png"],
    ["#/..%2F..%2Fetc/passwd", 2, "png", "..-..-etc-passwd@2x.png"],
    ["#/%2F%2F/%20", 2, "png", "frame@2x.png"],
    ["#/", 1, "pdf", "frame.pdf"],
  ])("%s at %d as %s is %s", (route, scale, ext, name) => {
    expect(frameFileName(route, scale, ext)).toBe(name);
  });
});
