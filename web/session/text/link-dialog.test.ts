import { describe, expect, it } from "vitest";
import { linkFormPlace } from "./link-dialog";

describe("the Link form's place", () => {
  it.each<[string, { x: number; y: number }, { left: number; top: number }]>([
    ["6 px below the anchor", { x: 100, y: 200 }, { left: 100, top: 206 }],
    ["kept 8 px inside the right and bottom edges", { x: 990, y: 760 }, { left: 1000 - 288 - 8, top: 800 - 72 - 8 }],
    ["kept 8 px inside the left and top edges", { x: -40, y: -30 }, { left: 8, top: 8 }],
  ])("%s", (_name, anchor, place) => {
    expect(linkFormPlace(anchor, { width: 1000, height: 800 })).toEqual(place);
  });
});
