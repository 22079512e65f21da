import { describe, expect, it } from "vitest";
import { emptyDocument, type DesignDocument, type ElementNode } from "../../../document/model";
import { applyOps } from "../../../document/ops";
import { readSource } from "../../../document/tsx";
import { attrOf } from "./attrs";
import { boxChange, transformOps, vectorBox, vectorRotation, type BoxField } from "./geometry";

function layer(svgBody: string): { doc: DesignDocument; node: ElementNode } {
  const r = readSource(`export function A() {\n  return <svg viewBox="0 0 100 100">${svgBody}</svg>\n}\n`);
  const doc = { ...emptyDocument(), components: r.components, order: r.order, pages: r.pages, nodes: r.nodes };
  const node = [...doc.nodes.values()].find((n): n is ElementNode => n.kind === "element" && n.tag !== "svg")!;
  return { doc, node };
}

const rounded = (box: { x: number; y: number; width: number; height: number } | null) =>
  box && Object.fromEntries(Object.entries(box).map(([k, v]) => [k, Math.round(v * 100) / 100]));

describe("the box of a vector layer", () => {
  it.each([
    ["a path", `<path d="M10 20 L30 20 L30 60 Z" />`, { x: 10, y: 20, width: 20, height: 40 }],
    ["a translated rect", `<rect x="0" y="0" width="10" height="20" transform="translate(5 5)" />`, { x: 5, y: 5, width: 10, height: 20 }],
    ["a rect rotated 90° about its corner", `<rect x="0" y="0" width="10" height="20" transform="rotate(90)" />`, { x: -20, y: 0, width: 20, height: 10 }],
    ["a circle", `<circle cx="50" cy="50" r="10" />`, { x: 40, y: 40, width: 20, height: 20 }],
    ["a group of a line and a scaled polygon", `<g transform="translate(10 0)"><line x1="0" y1="0" x2="10" y2="0" /><polygon points="0,0 10,0 10,10" transform="scale(2)" /></g>`, { x: 10, y: 0, width: 20, height: 20 }],
    ["a text, which draws no outline here", `<text x="5" y="5">Hi</text>`, null],
    ["broken path data", `<path d="M10 nonsense" />`, null],
  ])("%s", (_name, body, box) => {
    const { doc, node } = layer(body);
    expect(rounded(vectorBox(doc, node))).toEqual(box);
  });
});

describe("moving, scaling and rotating a vector layer", () => {
  it.each<[string, string, BoxField, number, string | undefined, { x: number; y: number; width: number; height: number }]>([
    ["x moves by the difference", `<path d="M10 20 L30 60" />`, "x", 15, "translate(5 0)", { x: 15, y: 20, width: 20, height: 40 }],
    ["y on a translated layer adds to its translation", `<path d="M10 20 L30 60" transform="translate(1 2)" />`, "y", 30, "translate(1 10)", { x: 11, y: 30, width: 20, height: 40 }],
    ["width scales about the left edge", `<path d="M10 20 L30 60" />`, "width", 40, "matrix(2 0 0 1 -10 0)", { x: 10, y: 20, width: 40, height: 40 }],
    ["height scales about the top edge", `<path d="M10 20 L30 60" />`, "height", 20, "matrix(1 0 0 0.5 0 10)", { x: 10, y: 20, width: 20, height: 20 }],
    ["rotation turns about the centre", `<rect x="0" y="0" width="20" height="10" />`, "rotation", 90, "rotate(90 10 5)", { x: 5, y: -5, width: 10, height: 20 }],
    ["moving back to the start leaves no transform", `<path d="M10 20 L30 60" transform="translate(5 0)" />`, "x", 10, undefined, { x: 10, y: 20, width: 20, height: 40 }],
  ])("%s", (_name, body, field, value, transform, box) => {
    const { doc, node } = layer(body);
    const change = boxChange(node, vectorBox(doc, node)!, field, value);
    const next = applyOps(doc, transformOps(node, change!)).doc;
    const moved = next.nodes.get(node.id) as ElementNode;
    expect(attrOf(moved, "transform")).toBe(transform);
    expect(rounded(vectorBox(next, moved))).toEqual(box);
  });

  it.each<[string, string, BoxField, number]>([
    ["a zero width", `<path d="M10 20 L10 60" />`, "width", 5],
    ["a negative height", `<path d="M10 20 L30 60" />`, "height", -1],
    ["the same x", `<path d="M10 20 L30 60" />`, "x", 10],
    ["the same rotation", `<path d="M10 20 L30 60" transform="rotate(30)" />`, "rotation", 30],
  ])("asks for nothing with %s", (_name, body, field, value) => {
    const { doc, node } = layer(body);
    expect(boxChange(node, vectorBox(doc, node)!, field, value)).toBeNull();
  });

  it("reads the rotation from the layer's own transform", () => {
    expect(vectorRotation(layer(`<path d="M0 0" transform="rotate(-33.333 5 5)" />`).node)).toBe(-33.33);
  });
});
