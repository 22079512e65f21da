// What each drawing tool makes: the element templates, the vector shapes' paints and
// classes, the default sizes of a click and the size rule of a drawn box.

import type { IdSource } from "../../document/ids";
import type { Attr, ElementNode, Literal, Node, NodeId } from "../../document/model";
import type { Rect } from "../canvas/viewport";

export type TemplateTool = "frame" | "rectangle" | "ellipse" | "text" | "image";
export type BoxTool = TemplateTool | "polygon" | "star";

/** A box under this on both axes, in host pixels, is a click. */
export const CLICK_SIZE = 2;

export const DEFAULT_SIZES: Readonly<Record<BoxTool, { width: number; height: number } | null>> = {
  frame: { width: 400, height: 300 },
  rectangle: { width: 100, height: 100 },
  ellipse: { width: 100, height: 100 },
  polygon: { width: 100, height: 100 },
  star: { width: 100, height: 100 },
  text: null,
  image: { width: 240, height: 160 },
};

/** The layer names of the new layers, which are also the names of the entries ("Add {}"). */
export const LAYER_NAMES = {
  frame: "Frame", rectangle: "Rectangle", ellipse: "Ellipse", text: "Text", image: "Image",
  polygon: "Polygon", star: "Star", line: "Line", arrow: "Arrow", pen: "Vector", pencil: "Pencil",
} as const;

export const TEXT_CONTENT = "Text";

/** Paint attributes of a vector's `path`. */
export type Paint = Readonly<Record<string, Literal>>;

export const FILL_PAINT: Paint = { fill: "currentColor" };
export const STROKE_PAINT: Paint = { fill: "none", stroke: "currentColor", strokeWidth: 2, strokeLinecap: "round", strokeLinejoin: "round" };

export const isClick = (box: { width: number; height: number }) => box.width < CLICK_SIZE && box.height < CLICK_SIZE;

/** The size of a new layer drawn as `box` (canvas units); a click (under 2 by 2 host pixels) takes the default size. */
export function sizeRule(tool: BoxTool, box: { width: number; height: number }, click: boolean): { width?: number; height?: number } {
  if (click) return { ...(DEFAULT_SIZES[tool] ?? {}) };
  const round = (v: number) => Math.max(1, Math.round(v));
  if (tool === "text") return { width: round(box.width) };
  return { width: round(box.width), height: round(box.height) };
}

/** The box of a click: the default size with its corner at the press (host pixels). */
export function clickBox(tool: BoxTool, at: { x: number; y: number }, scale: number): Rect {
  const size = DEFAULT_SIZES[tool];
  return { x: at.x, y: at.y, width: (size?.width ?? 0) * scale, height: (size?.height ?? 0) * scale };
}

/** The box from the press to the pointer; with Shift a square of the larger side towards the pointer. */
export function dragBox(from: { x: number; y: number }, to: { x: number; y: number }, square: boolean): Rect {
  let dx = to.x - from.x;
  let dy = to.y - from.y;
  if (square) {
    const side = Math.max(Math.abs(dx), Math.abs(dy));
    dx = dx < 0 ? -side : side;
    dy = dy < 0 ? -side : side;
  }
  return { x: Math.min(from.x, from.x + dx), y: Math.min(from.y, from.y + dy), width: Math.abs(dx), height: Math.abs(dy) };
}

export const literal = (name: string, value: Literal): Attr => ({ name, value: { kind: "literal", value } });

export function element(
  id: NodeId, where: { component: string; parentId: NodeId | null }, tag: string, classes: string[], attrs: Attr[] = [], childIds: NodeId[] = [],
): ElementNode {
  return { id, parentId: where.parentId, component: where.component, kind: "element", tag, className: { classes, parts: [] }, attrs, childIds };
}

export interface BuildPlace {
  component: string;
  parentId: NodeId | null;
  ids: IdSource;
}

/** The classes of a template before sizing. */
export function templateClasses(tool: TemplateTool, onEmptyCanvas: boolean): string[] {
  switch (tool) {
    case "frame":
      return onEmptyCanvas ? ["relative", "bg-white"] : ["bg-white"];
    case "rectangle":
      return ["bg-neutral-300"];
    case "ellipse":
      return ["rounded-full", "bg-neutral-300"];
    case "text":
      return ["text-base"];
    case "image":
      return ["object-cover"];
  }
}

/** The nodes of a template, root first; `write` sizes the root's classes. */
export function buildTemplate(
  tool: TemplateTool, place: BuildPlace, write: (classes: string[]) => string[], options: { src?: string } = {},
): Node[] {
  const id = place.ids.next();
  const classes = write(templateClasses(tool, place.parentId === null));
  switch (tool) {
    case "text": {
      const textId = place.ids.next();
      return [
        element(id, place, "p", classes, [], [textId]),
        { id: textId, parentId: id, component: place.component, kind: "text", value: TEXT_CONTENT },
      ];
    }
    case "image":
      return [element(id, place, "img", classes, [literal("data-name", LAYER_NAMES.image), literal("src", options.src ?? ""), literal("alt", "")])];
    default:
      return [element(id, place, "div", classes, [literal("data-name", LAYER_NAMES[tool])])];
  }
}
