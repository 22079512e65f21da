// One scene layer as an interim node: its sizing by role, box with auto layout, text, image element,
// rotation and children; whatever has no design form is drawn close and reported.

import { childrenOf, type SceneNode } from "../../render/scene";
import { emptyInterimStyle, layerPath, type ConversionContext, type Interim, type InterimElement, type InterimStyle, type Meta } from "./interim";
import { meaningful } from "./names";
import { cssColourOf, imageLayer, round2, round4, visiblePaint, visibleStrokes, writeEffects, writeFills, writeStrokes } from "./paint";
import { writeText } from "./text";

export type Role = "frame-root" | "component-root" | "child";

export interface ParentLayout {
  mode: "flex" | "grid" | "free";
  node: SceneNode;
  direction: "row" | "column";
  stretches: boolean;
  overflows: boolean;
  border: [number, number, number, number];
}

const BLEND: Record<string, string> = {
  DARKEN: "darken", MULTIPLY: "multiply", COLOR_BURN: "color-burn", LIGHTEN: "lighten", SCREEN: "screen", COLOR_DODGE: "color-dodge", OVERLAY: "overlay",
  SOFT_LIGHT: "soft-light", HARD_LIGHT: "hard-light", DIFFERENCE: "difference", EXCLUSION: "exclusion", HUE: "hue", SATURATION: "saturation", COLOR: "color", LUMINOSITY: "luminosity",
};

const TOLERANCE = 0.5;

export function metaOf(node: SceneNode): Meta {
  return { source: node.id, name: node.name, key: `${node.type}:${node.name}`, losses: [] };
}

function lossOf(ctx: ConversionContext, meta: Meta, node: SceneNode): (what: string) => void {
  return (what) => {
    if (!meta.losses.includes(what)) meta.losses.push(what);
    ctx.report.loss(layerPath(ctx.scene, node), what);
  };
}

function size(node: SceneNode): { width: number; height: number } {
  return node.derivedLayout ? { width: node.derivedLayout.width, height: node.derivedLayout.height } : { width: node.width, height: node.height };
}

/** How the layer sizes along an axis. */
export function sizing(node: SceneNode, axis: "x" | "y"): "FIXED" | "HUG" | "FILL" {
  if (node.type === "TEXT") {
    if (node.textAutoResize === "WIDTH_AND_HEIGHT") return "HUG";
    if (node.textAutoResize === "HEIGHT") return axis === "y" ? "HUG" : "FIXED";
    return "FIXED";
  }
  if (node.layoutMode === "NONE") return "FIXED";
  const primary = (node.layoutMode === "HORIZONTAL") === (axis === "x");
  if (node.layoutMode === "GRID") return "FIXED";
  return primary ? node.primaryAxisSizing : node.counterAxisSizing;
}

function lengthOf(ctx: ConversionContext, node: SceneNode, field: string, value: number): unknown {
  const token = ctx.tokens.get(node.boundVariables[field] ?? "");
  return token ? { token } : round2(value);
}

function writeLimits(node: SceneNode, style: InterimStyle): void {
  if (node.minWidth && node.minWidth > 0) style.props.minWidth = round2(node.minWidth);
  if (node.maxWidth && node.maxWidth > 0) style.props.maxWidth = round2(node.maxWidth);
  if (node.minHeight && node.minHeight > 0) style.props.minHeight = round2(node.minHeight);
  if (node.maxHeight && node.maxHeight > 0) style.props.maxHeight = round2(node.maxHeight);
}

function writeSizing(ctx: ConversionContext, node: SceneNode, role: Role, parent: ParentLayout | null, style: InterimStyle, loss: (what: string) => void): void {
  const { width, height } = size(node);
  if (role === "frame-root") {
    style.props.width = "full";
    style.props.height = "full";
    return;
  }
  if (role === "component-root") {
    if (sizing(node, "x") !== "HUG") style.props.width = lengthOf(ctx, node, "width", width);
    if (sizing(node, "y") !== "HUG") style.props.height = lengthOf(ctx, node, "height", height);
    writeLimits(node, style);
    return;
  }
  if (!parent || parent.mode === "free" || node.layoutPositioning === "ABSOLUTE") {
    style.props.position = "absolute";
    const inset: Record<string, unknown> = {};
    if (!parent) {
      inset.left = round2(node.x);
      inset.top = round2(node.y);
      style.props.width = round2(width);
      style.props.height = round2(height);
    } else {
      const [bt, br, bb, bl] = parent.border;
      const inner = { x: size(parent.node).width - bl - br, y: size(parent.node).height - bt - bb };
      for (const axis of ["x", "y"] as const) {
        const constraint = axis === "x" ? node.horizontalConstraint : node.verticalConstraint;
        const pos = (axis === "x" ? node.x - bl : node.y - bt);
        const own = axis === "x" ? width : height;
        const hugs = sizing(node, axis) === "HUG";
        const start = axis === "x" ? "left" : "top";
        const end = axis === "x" ? "right" : "bottom";
        const sizeKey = axis === "x" ? "width" : "height";
        const room = inner[axis];
        let writeSize = !hugs;
        if (constraint === "MAX") inset[end] = round2(room - pos - own);
        else if (constraint === "STRETCH") {
          inset[start] = round2(pos);
          if (!hugs) {
            inset[end] = round2(room - pos - own);
            writeSize = false;
          }
        } else if (constraint === "CENTER") {
          inset[start] = "50%";
          const margin = hugs ? pos + own / 2 - room / 2 : pos - room / 2;
          style.props.margin = { ...(style.props.margin as object), [start]: round2(margin) };
          if (hugs) style.css.translate = axis === "x" ? "-50% 0" : "0 -50%";
        } else if (constraint === "SCALE") {
          inset[start] = room > 0 ? `${round4((pos / room) * 100)}%` : round2(pos);
          if (!hugs && room > 0) {
            style.props[sizeKey] = `${round4((own / room) * 100)}%`;
            writeSize = false;
          }
        } else inset[start] = round2(pos);
        if (writeSize) style.props[sizeKey] = lengthOf(ctx, node, sizeKey, own);
      }
    }
    style.props.inset = inset;
    writeLimits(node, style);
    return;
  }
  if (parent.mode === "grid") {
    for (const axis of ["x", "y"] as const) {
      const grows = sizing(node, axis) === "FILL" || node.layoutAlignSelf === "STRETCH";
      if (!grows && sizing(node, axis) !== "HUG") {
        style.props[axis === "x" ? "width" : "height"] = round2(axis === "x" ? width : height);
        style.css[axis === "x" ? "justify-self" : "align-self"] = "start";
      }
    }
    const g = node.gridPosition;
    if (g && g.column > 0) style.css["grid-column"] = g.columnSpan > 1 ? `${g.column} / span ${g.columnSpan}` : `${g.column}`;
    if (g && g.row > 0) style.css["grid-row"] = g.rowSpan > 1 ? `${g.row} / span ${g.rowSpan}` : `${g.row}`;
    writeLimits(node, style);
    return;
  }
  const main = parent.direction === "row" ? "x" : "y";
  const cross = main === "x" ? "y" : "x";
  const mainKey = main === "x" ? "width" : "height";
  const crossKey = main === "x" ? "height" : "width";
  const grows = node.layoutGrow > 0 || sizing(node, main) === "FILL";
  if (grows) {
    style.props.flexGrow = node.layoutGrow > 0 ? node.layoutGrow : 1;
    if (!ctx.writesBasis) style.css["flex-basis"] = "0%";
    const minKey = main === "x" ? "minWidth" : "minHeight";
    if (!(main === "x" ? node.minWidth : node.minHeight)) style.props[minKey] = 0;
  } else if (sizing(node, main) !== "HUG") style.props[mainKey] = lengthOf(ctx, node, mainKey, main === "x" ? width : height);
  if (!grows && parent.overflows) style.css["flex-shrink"] = "0";
  const stretch = node.layoutAlignSelf === "STRETCH" || sizing(node, cross) === "FILL";
  if (stretch) {
    if (!parent.stretches) style.props.alignSelf = "stretch";
  } else if (sizing(node, cross) !== "HUG") style.props[crossKey] = lengthOf(ctx, node, crossKey, cross === "x" ? width : height);
  const own: Record<string, string> = { MIN: "start", CENTER: "center", MAX: "end", BASELINE: "start" };
  if (own[node.layoutAlignSelf]) {
    style.props.alignSelf = own[node.layoutAlignSelf];
    if (node.layoutAlignSelf === "BASELINE") loss("baseline alignment of one child");
  }
  if (node.rotation !== 0) {
    const rad = (node.rotation * Math.PI) / 180;
    const rotated = Math.abs(width * Math.cos(rad)) + Math.abs(height * Math.sin(rad));
    if (Math.abs(rotated - width) > TOLERANCE) loss("rotated layer in auto layout keeps its unrotated space");
  }
  writeLimits(node, style);
}

function writeLook(node: SceneNode, style: InterimStyle, ctx: ConversionContext): void {
  if (node.opacity < 1) style.props.opacity = round4(node.opacity);
  const blend = BLEND[node.blendMode];
  if (blend) style.props.blend = blend;
  let angle = node.flipX !== node.flipY ? -node.rotation : node.rotation;
  angle = round4(((angle % 360) + 360) % 360);
  if (angle !== 0) style.props.rotate = angle > 180 ? round4(angle - 360) : angle;
  if (node.flipX || node.flipY) style.css.scale = `${node.flipX ? -1 : 1} ${node.flipY ? -1 : 1}`;
  if (!node.visible) style.hidden = true;
  const smoothing = ctx.fontSmoothing.get(node.id);
  if (smoothing) style.props.fontSmoothing = smoothing;
}

function writeRadius(ctx: ConversionContext, node: SceneNode, style: InterimStyle, loss: (what: string) => void): void {
  if (node.type === "ELLIPSE") {
    style.props.radius = { topLeft: "50%", topRight: "50%", bottomRight: "50%", bottomLeft: "50%" };
    return;
  }
  const corners = node.independentCorners
    ? [node.topLeftRadius, node.topRightRadius, node.bottomRightRadius, node.bottomLeftRadius]
    : [node.cornerRadius, node.cornerRadius, node.cornerRadius, node.cornerRadius];
  if (corners.every((c) => c === 0)) return;
  const token = ctx.tokens.get(node.boundVariables.cornerRadius ?? "");
  style.props.radius = token && !node.independentCorners ? { token } : corners.every((c) => c === corners[0]) ? round2(corners[0]) : { topLeft: round2(corners[0]), topRight: round2(corners[1]), bottomRight: round2(corners[2]), bottomLeft: round2(corners[3]) };
  if (node.cornerSmoothing > 0) loss("smoothed corners drawn round");
}

function writeAutoLayout(ctx: ConversionContext, node: SceneNode, style: InterimStyle, attrs: Record<string, string | number | boolean>, border: [number, number, number, number] | null, loss: (what: string) => void): void {
  if (node.layoutMode === "HORIZONTAL" || node.layoutMode === "VERTICAL") {
    style.props.display = "flex";
    if (node.layoutMode === "VERTICAL") style.props.flexDirection = "column";
    const wrap = node.layoutWrap === "WRAP";
    if (wrap) style.props.flexWrap = "wrap";
    const spacing = node.primaryAxisAlign === "SPACE_BETWEEN" ? 0 : node.itemSpacing;
    if (wrap && node.counterAxisSpacing !== spacing) {
      const [column, row] = node.layoutMode === "HORIZONTAL" ? [spacing, node.counterAxisSpacing] : [node.counterAxisSpacing, spacing];
      if (column > 0) style.props.columnGap = round2(column);
      if (row > 0) style.props.rowGap = round2(row);
    } else if (spacing > 0) style.props.gap = lengthOf(ctx, node, "itemSpacing", spacing);
    const justify: Record<string, string> = { CENTER: "center", MAX: "end", SPACE_BETWEEN: "between" };
    if (justify[node.primaryAxisAlign]) style.props.justifyContent = justify[node.primaryAxisAlign];
    const align: Record<string, string> = { MIN: "start", CENTER: "center", MAX: "end", BASELINE: "baseline" };
    if (align[node.counterAxisAlign]) style.props.alignItems = align[node.counterAxisAlign];
    if (node.layoutDirection === "RTL") attrs.dir = "rtl";
  } else if (node.layoutMode === "GRID") {
    style.props.display = "grid";
    const track = (t: SceneNode["gridTemplateColumns"][number]) => (t.kind === "FIXED" ? `${round2(t.value)}px` : t.kind === "FLEX" ? `minmax(0,${round4(t.value)}fr)` : "auto");
    const tracks = (list: SceneNode["gridTemplateColumns"]) => {
      const texts = list.map(track);
      return texts.length > 0 && texts.every((t) => t === texts[0]) ? `repeat(${texts.length},${texts[0]})` : texts.join(" ");
    };
    if (node.gridTemplateColumns.length > 0) style.css["grid-template-columns"] = tracks(node.gridTemplateColumns);
    if (node.gridTemplateRows.length > 0) style.css["grid-template-rows"] = tracks(node.gridTemplateRows);
    if (node.gridColumnGap > 0 && node.gridColumnGap === node.gridRowGap) style.props.gap = round2(node.gridColumnGap);
    else {
      if (node.gridColumnGap > 0) style.props.columnGap = round2(node.gridColumnGap);
      if (node.gridRowGap > 0) style.props.rowGap = round2(node.gridRowGap);
    }
    if (node.layoutDirection === "RTL") attrs.dir = "rtl";
  } else return;
  const padding: Record<string, unknown> = {};
  const sides = [node.paddingTop, node.paddingRight, node.paddingBottom, node.paddingLeft];
  (["top", "right", "bottom", "left"] as const).forEach((side, i) => {
    let value = sides[i] - (border ? border[i] : 0);
    if (value < -1.01) loss("border wider than the padding moves the content");
    value = Math.max(0, value);
    if (value === 0) return;
    const field = `padding${side.charAt(0).toUpperCase()}${side.slice(1)}`;
    padding[side] = border ? round2(value) : lengthOf(ctx, node, field, value);
  });
  if (Object.keys(padding).length > 0) style.props.padding = padding;
}

/** A childless layer whose only visible fill is a fitting image becomes an img. */
function imageElement(ctx: ConversionContext, node: SceneNode, parent: ParentLayout | null, style: InterimStyle, meta: Meta, loss: (what: string) => void): InterimElement | null {
  if (node.childIds.length > 0 || node.type === "TEXT") return null;
  const fills = node.fills.filter(visiblePaint);
  if (fills.length !== 1 || fills[0].type !== "IMAGE") return null;
  const paint = fills[0];
  const t = paint.imageTransform;
  const identity = !t || (t.m00 === 1 && t.m11 === 1 && t.m01 === 0 && t.m10 === 0 && t.m02 === 0 && t.m12 === 0);
  const fit = paint.imageScaleMode === "FIT" ? "contain" : paint.imageScaleMode === "CROP" && identity ? "fill" : (paint.imageScaleMode ?? "FILL") === "FILL" ? "cover" : null;
  if (!fit) return null;
  const bytes = paint.imageHash ? ctx.scene.images.get(paint.imageHash) : undefined;
  if (!bytes || !paint.imageHash) return null;
  const src = imageLayer(ctx, node, { ...paint, opacity: 1 }, loss);
  if (!src) return null;
  style.props.objectFit = fit;
  if (paint.opacity < 1) style.props.opacity = round4(node.opacity * paint.opacity);
  if (parent) {
    const inner = size(parent.node).width - parent.border[1] - parent.border[3];
    if (size(node).width > inner + TOLERANCE) style.props.maxWidth = round2(size(node).width);
  }
  return { kind: "element", tag: "img", style, parts: [], attrs: { src: src.image.slice(4, -1), alt: meaningful(node.name) ? node.name : "" }, children: [], meta };
}

function layoutOf(node: SceneNode, border: [number, number, number, number] | null): ParentLayout {
  const flex = node.layoutMode === "HORIZONTAL" || node.layoutMode === "VERTICAL";
  return {
    mode: flex ? "flex" : node.layoutMode === "GRID" ? "grid" : "free",
    node,
    direction: node.layoutMode === "VERTICAL" ? "column" : "row",
    stretches: node.counterAxisAlign === "STRETCH",
    overflows: false,
    border: border ?? [0, 0, 0, 0],
  };
}

function convertChildren(ctx: ConversionContext, node: SceneNode, layout: ParentLayout): Interim[] {
  const out: Interim[] = [];
  let afterAbsolute = false;
  const kids = childrenOf(ctx.scene, node);
  kids.forEach((child, index) => {
    const converted = convertLayer(ctx, child, "child", layout);
    if (converted.kind === "element") {
      const absolute = converted.style.props.position === "absolute";
      if (afterAbsolute && !absolute && converted.style.props.position === undefined) converted.style.props.position = "relative";
      if (absolute) afterAbsolute = true;
      if (node.itemReverseZIndex && layout.mode !== "free") converted.style.props.zIndex = kids.length - index;
    }
    out.push(converted);
  });
  return out;
}

function box(ctx: ConversionContext, node: SceneNode, role: Role, parent: ParentLayout | null): InterimElement {
  const meta = metaOf(node);
  const loss = lossOf(ctx, meta, node);
  const style = emptyInterimStyle();
  const attrs: Record<string, string | number | boolean> = {};
  writeSizing(ctx, node, role, parent, style, loss);
  writeLook(node, style, ctx);
  const image = imageElement(ctx, node, parent, style, meta, loss);
  if (image) {
    writeStrokes(ctx, node, style, loss);
    writeRadius(ctx, node, style, loss);
    writeEffects(ctx, node, style, false, false, loss);
    return image;
  }
  const border = writeStrokes(ctx, node, style, loss);
  writeRadius(ctx, node, style, loss);
  writeAutoLayout(ctx, node, style, attrs, border, loss);
  writeFills(ctx, node, style, loss);
  const hasFill = node.fills.some(visiblePaint);
  writeEffects(ctx, node, style, node.type === "GROUP" || (!hasFill && node.childIds.length > 0), false, loss);
  const children = convertChildren(ctx, node, layoutOf(node, border));
  if (node.clipsContent && node.childIds.length > 0 && node.type !== "GROUP") style.props.overflow = "hidden";
  if (children.some((c) => c.kind === "element" && c.style.props.position === "absolute") && style.props.position !== "absolute") style.props.position = "relative";
  if (meaningful(node.name)) attrs["data-name"] = node.name;
  return { kind: "element", tag: "div", style, parts: [], attrs, children, meta };
}

function lineBox(ctx: ConversionContext, node: SceneNode, role: Role, parent: ParentLayout | null): InterimElement {
  const meta = metaOf(node);
  const loss = lossOf(ctx, meta, node);
  const style = emptyInterimStyle();
  writeSizing(ctx, { ...node, height: 0 } as SceneNode, role, parent, style, loss);
  const stroke = visibleStrokes(node).at(-1);
  const weight = stroke?.weight ?? 1;
  style.props.height = round2(weight);
  if (stroke) {
    const colour = cssColourOf(stroke.color, stroke.opacity, ctx.colourSpace);
    if ((stroke.dashPattern ?? node.dashPattern).some((d) => d > 0)) {
      style.props.height = 0;
      style.props.borderWidth = { top: round2(weight) };
      style.props.borderStyle = "dashed";
      style.props.borderColour = colour;
    } else style.props.background = colour;
  }
  writeLook(node, style, ctx);
  writeEffects(ctx, node, style, false, false, loss);
  return { kind: "element", tag: "div", style, parts: [], attrs: meaningful(node.name) ? { "data-name": node.name } : {}, children: [], meta };
}

const VECTOR_TYPES = new Set(["VECTOR", "STAR", "POLYGON", "BOOLEAN_OPERATION", "CONNECTOR", "SHAPE_WITH_TEXT"]);

/** Converts one layer in its role; never fails. */
export function convertLayer(ctx: ConversionContext, node: SceneNode, role: Role, parent: ParentLayout | null): Interim {
  if (role === "child" && (node.type === "INSTANCE" || node.type === "COMPONENT")) {
    const bound = ctx.instance(node, (style) => writeSizing(ctx, node, "child", parent, style, lossOf(ctx, metaOf(node), node)));
    if (bound) return bound;
  }
  if (node.type === "TEXT") {
    const meta = metaOf(node);
    const loss = lossOf(ctx, meta, node);
    const style = emptyInterimStyle();
    writeSizing(ctx, node, role, parent, style, loss);
    writeLook(node, style, ctx);
    return writeText(ctx, node, style, meta, loss);
  }
  const caps = visibleStrokes(node).some((s) => s.cap && s.cap !== "NONE");
  if (node.type === "LINE" && !caps) return lineBox(ctx, node, role, parent);
  if (VECTOR_TYPES.has(node.type) || node.type === "LINE") {
    // Vector layers are drawn by the SVG writer, which this build does not have yet.
    const meta = metaOf(node);
    const loss = lossOf(ctx, meta, node);
    const style = emptyInterimStyle();
    writeSizing(ctx, node, role, parent, style, loss);
    loss("vector the SVG exporter could not draw");
    return { kind: "element", tag: "div", style, parts: [], attrs: meaningful(node.name) ? { "data-name": node.name } : {}, children: [], meta };
  }
  return box(ctx, node, role, parent);
}
