// Where an `svg`'s user units land on the page: the viewBox mapping, and the matrix from a vector part's
// local coordinates to host or canvas coordinates through the transforms of its groups.
import type { DesignDocument, ElementNode } from "../../document/model";
import { hostRectToWorld, type Rect } from "../canvas/viewport";
import type { TabContext } from "../design/context";
import { IDENTITY, multiply, parseTransform, type Matrix } from "./matrix";

export interface ViewBox {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** Four finite numbers with a positive width and height; null otherwise. */
export function parseViewBox(text: unknown): ViewBox | null {
  if (typeof text !== "string") return null;
  const n = text.trim().split(/[\s,]+/).map(Number);
  if (n.length !== 4 || !n.every(Number.isFinite) || n[2] <= 0 || n[3] <= 0) return null;
  return { x: n[0], y: n[1], width: n[2], height: n[3] };
}

export interface SvgMappingInput {
  viewBox?: unknown;
  preserveAspectRatio?: unknown;
  /** The `svg` element's box in the target coordinates. */
  box: Rect;
  /** Units per user unit without a viewBox: the viewport scale for host coordinates, 1 for canvas ones. */
  scale: number;
}

const ALIGN: Record<string, number> = { Min: 0, Mid: 0.5, Max: 1 };

export function svgMapping({ viewBox, preserveAspectRatio, box, scale }: SvgMappingInput): Matrix {
  const view = parseViewBox(viewBox);
  if (!view) return [scale, 0, 0, scale, box.x, box.y];
  let sx = box.width / view.width;
  let sy = box.height / view.height;
  const par = typeof preserveAspectRatio === "string" && preserveAspectRatio.trim() !== "" ? preserveAspectRatio.trim() : "xMidYMid meet";
  let ax = 0;
  let ay = 0;
  if (!par.startsWith("none")) {
    const s = /\bslice\b/.test(par) ? Math.max(sx, sy) : Math.min(sx, sy);
    sx = s;
    sy = s;
    const m = /x(Min|Mid|Max)Y(Min|Mid|Max)/.exec(par);
    ax = m ? ALIGN[m[1]] : 0.5;
    ay = m ? ALIGN[m[2]] : 0.5;
  }
  return [sx, 0, 0, sy, box.x - view.x * sx + ax * (box.width - view.width * sx), box.y - view.y * sy + ay * (box.height - view.height * sy)];
}

const literal = (el: ElementNode, name: string) => {
  const a = el.attrs.find((x) => x.name === name);
  return a && a.value.kind === "literal" ? a.value.value : undefined;
};

export const transformOf = (el: ElementNode): Matrix => {
  const t = literal(el, "transform");
  return typeof t === "string" ? parseTransform(t) : [...IDENTITY];
};

/** The nearest `svg` at or above the layer, with the elements between it and the layer, outermost first. */
export function svgChainOf(doc: DesignDocument, id: string): { svg: ElementNode; between: ElementNode[] } | null {
  const between: ElementNode[] = [];
  let node = doc.nodes.get(id);
  if (!node || node.kind !== "element") return null;
  if (node.tag === "svg") return { svg: node, between };
  for (let p = node.parentId; p !== null; ) {
    const parent = doc.nodes.get(p);
    if (!parent || parent.kind !== "element") return null;
    if (parent.tag === "svg") return { svg: parent, between: between.reverse() };
    between.push(parent);
    p = parent.parentId;
  }
  return null;
}

/** The product of the group transforms from the `svg` down to the layer, with the layer's own when asked. */
export function localToSvgMatrix(doc: DesignDocument, id: string, own: boolean): Matrix | null {
  const chain = svgChainOf(doc, id);
  if (!chain) return null;
  let m: Matrix = [...IDENTITY];
  for (const el of chain.between) m = multiply(m, transformOf(el));
  const node = doc.nodes.get(id) as ElementNode;
  if (own && node.tag !== "svg") m = multiply(m, transformOf(node));
  return m;
}

/** The mapping of the layer's `svg` into host (or canvas) coordinates, from its rendered box. */
export function svgMappingOf(ctx: TabContext, svg: ElementNode, target: "host" | "canvas"): Matrix | null {
  const el = ctx.surface.elementFor(svg.id);
  if (!el) return null;
  const { viewport } = ctx.ui.getState();
  const host = ctx.surface.hostBox(el);
  const box = target === "host" ? host : hostRectToWorld(viewport, host);
  return svgMapping({
    viewBox: literal(svg, "viewBox"), preserveAspectRatio: literal(svg, "preserveAspectRatio"),
    box, scale: target === "host" ? viewport.scale : 1,
  });
}

/** Local coordinates of a vector part to host coordinates; null when it is not drawn or not inside an `svg`. */
export function localToHostMatrix(ctx: TabContext, id: string, own: boolean, target: "host" | "canvas" = "host"): Matrix | null {
  const doc = ctx.session.store.document();
  const chain = svgChainOf(doc, id);
  const local = localToSvgMatrix(doc, id, own);
  if (!chain || !local) return null;
  const mapping = svgMappingOf(ctx, chain.svg, target);
  return mapping ? multiply(mapping, local) : null;
}
