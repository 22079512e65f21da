import { describe, expect, it } from "vitest";
import { emptyStyle, type Capture, type CaptureNode } from "../import/capture/types";
import { getPages } from "../render/scene";
import { readSource } from "../document/tsx";
import { emptyDocument } from "../document/model";
import { capturesToSceneGraph, exportScreens } from "./frame-export";
import type { ScreenCapture } from "./frame-capture";

const red = (rect = { x: 0, y: 0, width: 40, height: 20 }): CaptureNode => ({
  kind: "box", tag: "div", name: "card", rect, style: { ...emptyStyle(), backgroundColor: "rgb(255, 0, 0)" }, children: [],
});

function screen(page: string, name: string, route: string, at = { x: 0, y: 0 }): ScreenCapture {
  const capture: Capture = {
    url: "", title: "", width: 40, height: 20, backgroundColor: "rgb(255, 255, 255)",
    root: { kind: "box", tag: "html", name: "root", rect: { x: 0, y: 0, width: 40, height: 20 }, style: emptyStyle(), children: [red()] },
    fontFaces: [], loadedFonts: [], nodeCount: 1,
  };
  return { page, name, route, ...at, capture, images: new Map() };
}

const text = (bytes: Uint8Array) => new TextDecoder().decode(bytes);

describe("exporting captured screens", () => {
  it.each<[string, ScreenCapture[], "svg" | "fig" | "pen", string]>([
    ["no screen", [], "svg", "Choose at least one screen to export."],
    ["no screen as .fig", [], "fig", "Choose at least one screen to export."],
    ["no screen as .pen", [], "pen", "Choose at least one screen to export."],
  ])("refuses %s", async (_, captures, format, message) => {
    await expect(exportScreens(captures, format, "Board")).rejects.toThrow(message);
  });

  it("puts each screen on the page of its page name, the first taking over the scene's own page, at its place", async () => {
    const { graph, frames } = await capturesToSceneGraph([
      screen("Home", "Hero", "#/Home/Hero", { x: 10, y: 20 }), screen("Shop", "Cart", "#/Shop/Cart"), screen("Home", "Footer", "#/Home/Footer", { x: 0, y: 500 }),
    ]);
    const pages = getPages(graph);
    expect(pages.map((p) => [p.name, p.childIds.map((id) => graph.nodes.get(id)!.name)])).toEqual([["Home", ["Hero", "Footer"]], ["Shop", ["Cart"]]]);
    expect(frames.map((f) => [f.name, f.x, f.y, f.fills.length])).toEqual([["Hero", 10, 20, 0], ["Cart", 0, 0, 0], ["Footer", 0, 500, 0]]);
  });

  it("writes two screens as one .fig file named after the base name, each on the page of its page name", async () => {
    const { figToScene } = await import("./fig");
    const files = await exportScreens([screen("Home", "Hero", "#/Home/Hero", { x: 10, y: 20 }), screen("Shop", "Cart", "#/Shop/Cart")], "fig", "Board");
    expect(files.map((f) => [f.path, f.mimeType])).toEqual([["Board.fig", "application/octet-stream"]]);
    const back = figToScene(files[0].bytes);
    expect(getPages(back).map((p) => [p.name, back.getChildren(p.id).map((n) => [n.name, n.x, n.y])])).toEqual([["Home", [["Hero", 10, 20]]], ["Shop", [["Cart", 0, 0]]]]);
  });

  it("writes one SVG per screen named after its page and frame, with the frame's drawing", async () => {
    const files = await exportScreens([screen("Home", "Hero", "#/Home/Hero%20%2F%20Mobile"), screen("Home", "Hero", "#/Home/Hero~2"), screen("", "Card", "#//Card")], "svg", "Board");
    expect(files.map((f) => [f.path, f.mimeType, f.route])).toEqual([
      ["Home-Hero-Mobile.svg", "image/svg+xml", "#/Home/Hero%20%2F%20Mobile"],
      ["Home-Hero-2.svg", "image/svg+xml", "#/Home/Hero~2"],
      ["Card.svg", "image/svg+xml", "#//Card"],
    ]);
    const svg = text(files[0].bytes);
    expect(svg).toMatch(/<svg [^>]*width="40" height="20"/);
    expect(svg).toMatch(/fill="(#ff0000|#f00|rgb\(255, ?0, ?0\))"/i);
  });

  it("writes one .pen file named after the base name with every screen, which reads back with its frames", async () => {
    const files = await exportScreens([screen("Home", "Hero", "#/Home/Hero", { x: 10, y: 20 }), screen("Shop", "Cart", "#/Shop/Cart", { x: 100, y: 0 })], "pen", "Board");
    expect(files.map((f) => [f.path, f.mimeType])).toEqual([["Board.pen", "application/json"]]);
    const file = JSON.parse(text(files[0].bytes));
    expect(file.children.map((c: { name: string; x?: number }) => [c.name, c.x])).toEqual([["Hero", 10], ["Cart", 100]]);
    const { readPenFile } = await import("./pen/read");
    const back = readPenFile(text(files[0].bytes));
    const frames = getPages(back)[0].childIds.map((id) => back.nodes.get(id)!);
    expect(frames.map((f) => [f.name, f.width, f.height])).toEqual([["Hero", 40, 20], ["Cart", 40, 20]]);
  });

  it("writes a frame that is an SVG graphic of the design from its own markup", async () => {
    const read = readSource(`export function Logo() {
  return <svg viewBox="0 0 8 8"><circle id="p9-dot" cx="4" cy="4" r="4" opacity={1} /></svg>
}
export const canvas = { pages: [{ name: 'Home', items: [{ render: Logo, x: 0, y: 0 }] }] }
`);
    const doc = { ...emptyDocument(), components: read.components, order: read.order, pages: read.pages, nodes: read.nodes };
    const [own] = await exportScreens([screen("Home", "Logo", "#/Home/Logo")], "svg", "Board", { doc, optimise: true });
    expect(text(own.bytes)).toBe(`<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 8 8" width="8" height="8">\n  <circle id="dot" cx="4" cy="4" r="4"/>\n</svg>\n`);
    const [drawn] = await exportScreens([screen("Home", "Logo", "#/Home/Logo")], "svg", "Board");
    expect(text(drawn.bytes)).not.toContain("circle");
  });
});
