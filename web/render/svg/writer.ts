// Render-scene nodes as one self-contained SVG document: shapes, paints, gradients, embedded
// images, strokes, shadows and blurs, clipping and text (one `text` per text node, its style
// runs as `tspan`s; the text is not laid out here).

import { absolutePosition, type Paint, type SceneGraph, type SceneNode, type Stroke } from "../scene";
import { blobToPathData, networkPaths, num } from "../geometry/blob";
import { unionBoxes, visualBounds, type Box } from "../geometry/bounds";
import { effectsFilter, nextId, opaqueText, paintValue, type ColourSpace, type WriteState } from "./paint";
import { el, printXml, type XmlElement } from "./xml";
import { capDecorations } from "./caps";

export interface SvgOptions {
  colorSpace?: ColourSpace;
  xmlDeclaration?: boolean;
}

const SVG_NS = "http://www.w3.org/2000/svg";
const XLINK_NS = "http://www.w3.org/1999/xlink";

const BLEND: Record<string, string> = {
  DARKEN: "darken", MULTIPLY: "multiply", COLOR_BURN: "color-burn", LIGHTEN: "lighten", SCREEN: "screen", COLOR_DODGE: "color-dodge",
  OVERLAY: "overlay", SOFT_LIGHT: "soft-light", HARD_LIGHT: "hard-light", DIFFERENCE: "difference", EXCLUSION: "exclusion",
  HUE: "hue", SATURATION: "saturation", COLOR: "color", LUMINOSITY: "luminosity",
};

const finite = (v: number, fallback = 0) => (Number.isFinite(v) ? v : fallback);
type Attrs = XmlElement["attrs"];

/**
 * The nodes (children of `parentId`, drawn in the parent's order) as an SVG document, or null when they have no
 * visible bounds or draw nothing.
 */
export function renderNodesToSVG(scene: SceneGraph, parentId: string | null, nodeIds: readonly string[], options: SvgOptions = {}): string | null {
  const parent = parentId !== null ? scene.nodes.get(parentId) : undefined;
  const wanted = new Set(nodeIds);
  const ordered = parent ? [...parent.childIds.filter((id) => wanted.has(id)), ...nodeIds.filter((id) => !parent.childIds.includes(id))] : [...nodeIds];
  const nodes = [...new Set(ordered)].map((id) => scene.nodes.get(id)).filter((n): n is SceneNode => n !== undefined && n.visible);
  let bounds: Box | null = null;
  for (const n of nodes) bounds = unionBoxes(bounds, visualBounds(scene, n.id));
  if (!bounds || !(bounds.width > 0) || !(bounds.height > 0)) return null;
  const state: WriteState = { colorSpace: options.colorSpace ?? "srgb", images: scene.images, defs: [], counter: 0 };
  const drawn: XmlElement[] = [];
  for (const n of nodes) {
    const at = absolutePosition(scene, n);
    const out = writeNode(scene, { ...n, x: at.x - bounds.x, y: at.y - bounds.y }, state, new Set());
    if (out) drawn.push(out);
  }
  if (drawn.length === 0) return null;
  const width = num(bounds.width);
  const height = num(bounds.height);
  const root = el("svg", [["xmlns", SVG_NS], ["xmlns:xlink", XLINK_NS], ["width", width], ["height", height], ["viewBox", `0 0 ${width} ${height}`]], [
    ...(state.defs.length > 0 ? [el("defs", [], state.defs)] : []),
    ...drawn,
  ]);
  const text = printXml(root);
  return options.xmlDeclaration === false ? text : `<?xml version="1.0" encoding="UTF-8"?>\n${text}`;
}

/** The node's transform, opacity, blend mode and filter. */
function nodeAttributes(node: SceneNode, state: WriteState): Attrs {
  const w = finite(node.width);
  const h = finite(node.height);
  const parts: string[] = [];
  const x = finite(node.x);
  const y = finite(node.y);
  if (x !== 0 || y !== 0) parts.push(`translate(${num(x)}, ${num(y)})`);
  // Flips come before the rotation, both about the centre, as the scene's node matrix has them.
  if (node.flipX || node.flipY) {
    parts.push(`translate(${num(node.flipX ? w : 0)}, ${num(node.flipY ? h : 0)})`);
    parts.push(`scale(${node.flipX ? -1 : 1}, ${node.flipY ? -1 : 1})`);
  }
  const rotation = finite(node.rotation);
  if (rotation !== 0) parts.push(`rotate(${num(rotation)}, ${num(w / 2)}, ${num(h / 2)})`);
  const blend = BLEND[node.blendMode];
  const filter = effectsFilter(node.effects, state);
  return [
    ["transform", parts.length > 0 ? parts.join(" ") : undefined],
    ["opacity", node.opacity < 1 ? num(Math.max(0, finite(node.opacity, 1))) : undefined],
    ["style", blend ? `mix-blend-mode: ${blend}` : undefined],
    ["filter", filter ?? undefined],
  ];
}

const hasAny = (attrs: Attrs) => attrs.some(([, v]) => v !== undefined && v !== null);

function writeNode(scene: SceneGraph, node: SceneNode, state: WriteState, seen: Set<string>): XmlElement | null {
  if (!node.visible || seen.has(node.id)) return null;
  seen.add(node.id);
  if (node.type === "TEXT") {
    const text = writeText(node, state);
    return el("g", nodeAttributes(node, state), [text]);
  }
  const own = node.type === "GROUP" ? [] : writeShape(node, state);
  const children: XmlElement[] = [];
  for (const id of node.childIds) {
    const child = scene.nodes.get(id);
    const out = child ? writeNode(scene, child, state, seen) : null;
    if (out) children.push(out);
  }
  const content = [...own];
  if (children.length > 0) {
    if (node.clipsContent) {
      const clip = nextId(state, "clip");
      state.defs.push(el("clipPath", [["id", clip]], [rectShape(node, [])]));
      content.push(el("g", [["clip-path", `url(#${clip})`]], children));
    } else content.push(...children);
  }
  if (content.length === 0) return null;
  const attrs = nodeAttributes(node, state);
  if (!hasAny(attrs) && content.length === 1) return content[0];
  return el("g", attrs, content);
}

function firstVisible<T extends { visible: boolean }>(list: readonly T[]): T | undefined {
  return list.find((p) => p.visible);
}

/** The stroke attributes of the first visible stroke. */
function strokeAttributes(stroke: Stroke | undefined, state: WriteState): Attrs {
  if (!stroke) return [];
  const cap = stroke.cap === "ROUND" ? "round" : stroke.cap === "SQUARE" ? "square" : undefined;
  const join = stroke.join === "ROUND" ? "round" : stroke.join === "BEVEL" ? "bevel" : undefined;
  const alpha = Math.min(1, Math.max(0, stroke.color.a * stroke.opacity));
  return [
    ["stroke", opaqueText(stroke.color, state.colorSpace)],
    ["stroke-width", num(finite(stroke.weight, 1))],
    ["stroke-opacity", alpha < 1 ? num(alpha) : undefined],
    ["stroke-linecap", cap],
    ["stroke-linejoin", join],
    ["stroke-dasharray", stroke.dashPattern && stroke.dashPattern.length > 0 ? stroke.dashPattern.map((d) => num(d)).join(" ") : undefined],
  ];
}

/** One shape per visible fill (the stroke on the last), or the stroke alone; nothing without either. */
function painted(make: (paint: Attrs) => XmlElement, node: SceneNode, state: WriteState, fills: readonly Paint[] = node.fills, withStroke = true): XmlElement[] {
  const stroke = withStroke ? firstVisible(node.strokes) : undefined;
  const values = fills.filter((p) => p.visible).map((p) => paintValue(p, node, state)).filter((v): v is string => v !== null);
  const strokeAttrs = strokeAttributes(stroke, state);
  if (values.length === 0) return stroke ? [make([["fill", "none"], ...strokeAttrs])] : [];
  return values.map((fill, i) => make([["fill", fill], ...(i === values.length - 1 ? strokeAttrs : [])]));
}

function rectShape(node: SceneNode, paint: Attrs): XmlElement {
  const w = Math.max(0, finite(node.width));
  const h = Math.max(0, finite(node.height));
  if (node.independentCorners) {
    const limit = (r: number) => Math.max(0, Math.min(finite(r), w / 2, h / 2));
    const tl = limit(node.topLeftRadius);
    const tr = limit(node.topRightRadius);
    const br = limit(node.bottomRightRadius);
    const bl = limit(node.bottomLeftRadius);
    const arc = (r: number, x: number, y: number) => (r > 0 ? ` A${num(r)} ${num(r)} 0 0 1 ${num(x)} ${num(y)}` : "");
    const d = `M${num(tl)} 0 L${num(w - tr)} 0${arc(tr, w, tr)} L${num(w)} ${num(h - br)}${arc(br, w - br, h)} L${num(bl)} ${num(h)}${arc(bl, 0, h - bl)} L0 ${num(tl)}${arc(tl, tl, 0)} Z`;
    return el("path", [["d", d], ...paint]);
  }
  const r = Math.max(0, finite(node.cornerRadius));
  return el("rect", [["width", num(w)], ["height", num(h)], ["rx", r > 0 ? num(r) : undefined], ["ry", r > 0 ? num(r) : undefined], ...paint]);
}

/** The polygon or star outline: points on the inscribed ellipse from the top, clockwise. */
export function outlinePoints(node: SceneNode): [number, number][] {
  const w = Math.max(0, finite(node.width));
  const h = Math.max(0, finite(node.height));
  const corners = Math.max(3, Math.floor(finite(node.pointCount, 5)));
  const star = node.type === "STAR";
  const count = star ? corners * 2 : corners;
  const inner = finite(node.starInnerRadius, 0.38);
  return Array.from({ length: count }, (_, i) => {
    const a = -Math.PI / 2 + (i * 2 * Math.PI) / count;
    const k = star && i % 2 === 1 ? inner : 1;
    return [w / 2 + (w / 2) * k * Math.cos(a), h / 2 + (h / 2) * k * Math.sin(a)] as [number, number];
  });
}

function ellipseShape(node: SceneNode, paint: Attrs): XmlElement {
  const w = Math.max(0, finite(node.width));
  const h = Math.max(0, finite(node.height));
  const rx = w / 2;
  const ry = h / 2;
  const arc = node.arcData;
  const start = arc ? finite(arc.startingAngle) : 0;
  const end = arc ? finite(arc.endingAngle) : 2 * Math.PI;
  const inner = arc ? Math.max(0, Math.min(1, finite(arc.innerRadius))) : 0;
  const span = end - start;
  const full = Math.abs(span) >= 2 * Math.PI - 1e-9;
  if (!arc || (full && inner === 0)) return el("ellipse", [["cx", num(rx)], ["cy", num(ry)], ["rx", num(rx)], ["ry", num(ry)], ...paint]);
  const point = (k: number, a: number) => `${num(rx + rx * k * Math.cos(a))} ${num(ry + ry * k * Math.sin(a))}`;
  const r = (k: number) => `${num(rx * k)} ${num(ry * k)}`;
  if (full) {
    // A whole ring: the outer ellipse and the inner one, cut out by the even-odd rule.
    const ring = (k: number) => `M${point(k, 0)} A${r(k)} 0 1 1 ${point(k, Math.PI)} A${r(k)} 0 1 1 ${point(k, 0)} Z`;
    return el("path", [["d", `${ring(1)} ${ring(inner)}`], ["fill-rule", "evenodd"], ...paint]);
  }
  const large = Math.abs(span) > Math.PI ? 1 : 0;
  const sweep = span > 0 ? 1 : 0;
  const outer = `M${point(1, start)} A${r(1)} 0 ${large} ${sweep} ${point(1, end)}`;
  const d = inner > 0
    ? `${outer} L${point(inner, end)} A${r(inner)} 0 ${large} ${sweep ? 0 : 1} ${point(inner, start)} Z`
    : `${outer} L${num(rx)} ${num(ry)} Z`;
  return el("path", [["d", d], ...paint]);
}

function writeShape(node: SceneNode, state: WriteState): XmlElement[] {
  const w = Math.max(0, finite(node.width));
  const h = Math.max(0, finite(node.height));
  switch (node.type) {
    case "ELLIPSE":
      return painted((p) => ellipseShape(node, p), node, state);
    case "LINE": {
      const stroke = firstVisible(node.strokes);
      return stroke ? [el("line", [["x1", "0"], ["y1", "0"], ["x2", num(w)], ["y2", num(h)], ["fill", "none"], ...strokeAttributes(stroke, state)])] : [];
    }
    case "STAR":
    case "POLYGON": {
      const points = outlinePoints(node).map(([x, y]) => `${num(x)},${num(y)}`).join(" ");
      return painted((p) => el("polygon", [["points", points], ...p]), node, state);
    }
    case "VECTOR":
      return writeVector(node, state);
    default:
      return painted((p) => rectShape(node, p), node, state);
  }
}

const fillRule = (rule: string) => (rule === "EVENODD" ? "evenodd" : undefined);

function writeVector(node: SceneNode, state: WriteState): XmlElement[] {
  const stroke = firstVisible(node.strokes);
  const network = node.vectorNetwork;
  const out: XmlElement[] = [];
  // A centre stroke with nothing precomputed is drawn from the network itself, with its end decorations.
  if (network && stroke && stroke.align === "CENTER" && node.strokes.filter((s) => s.visible).length === 1 && node.strokeGeometry.length === 0) {
    const paths = networkPaths(network);
    paths.regions.forEach((d, i) => {
      const region = network.regions[i];
      const fills = region.fills && region.fills.length > 0 ? region.fills : node.fills;
      out.push(...painted((p) => el("path", [["d", d], ["fill-rule", fillRule(region.windingRule)], ...p]), node, state, fills, false));
    });
    const all = [...paths.regions, paths.open ?? ""].filter((d) => d !== "").join(" ");
    const attrs = strokeAttributes(stroke, state).filter(([k]) => k !== "stroke-opacity");
    const opacity = Math.min(1, Math.max(0, stroke.color.a * stroke.opacity));
    out.push(el("g", [["opacity", opacity < 1 ? num(opacity) : undefined]], [
      el("path", [["d", all], ["fill", "none"], ...attrs]),
      ...capDecorations(node, network, stroke, state),
    ]));
    return out;
  }
  if (network && network.regions.length > 0 && (node.fillGeometry.length === 0 || node.fillGeometry.length === network.regions.length)) {
    const paths = networkPaths(network);
    paths.regions.forEach((d, i) => {
      const region = network.regions[i];
      const fills = region.fills && region.fills.length > 0 ? region.fills : node.fillGeometry[i]?.fills?.length ? node.fillGeometry[i].fills! : node.fills;
      out.push(...painted((p) => el("path", [["d", d], ["fill-rule", fillRule(region.windingRule)], ...p]), node, state, fills, node.strokeGeometry.length === 0));
    });
    if (paths.open) out.push(...painted((p) => el("path", [["d", paths.open!], ...p]), node, state, [], true));
  } else if (node.fillGeometry.length > 0) {
    for (const g of node.fillGeometry) {
      const fills = g.fills && g.fills.length > 0 ? g.fills : node.fills;
      out.push(...painted((p) => el("path", [["d", blobToPathData(g.commandsBlob)], ["fill-rule", fillRule(g.windingRule)], ...p]), node, state, fills, node.strokeGeometry.length === 0));
    }
  } else if (network) {
    const paths = networkPaths(network);
    for (const d of [...paths.regions, paths.open ?? ""].filter((x) => x !== "")) out.push(...painted((p) => el("path", [["d", d], ...p]), node, state, node.fills, node.strokeGeometry.length === 0));
  }
  if (stroke) {
    const alpha = Math.min(1, Math.max(0, stroke.color.a * stroke.opacity));
    for (const g of node.strokeGeometry) {
      out.push(el("path", [["d", blobToPathData(g.commandsBlob)], ["fill-rule", fillRule(g.windingRule)], ["fill", opaqueText(stroke.color, state.colorSpace)], ["fill-opacity", alpha < 1 ? num(alpha) : undefined]]));
    }
  }
  if (out.length === 0) out.push(...painted((p) => rectShape(node, p), node, state));
  return out;
}

// Right to left: Hebrew, Arabic, Syriac, Thaana, NKo (and the Arabic supplements and forms), Adlam.
const RTL = /[\u0590-\u08FF\uFB1D-\uFDFF\uFE70-\uFEFF\u{1E900}-\u{1E95F}]/u;
const LTR = /[A-Za-z\u00C0-\u024F\u0370-\u03FF\u0400-\u052F\u1E00-\u1FFF]/u;

/** The direction of a text: its own, else that of its first strong Latin, Greek, Cyrillic or right-to-left letter. */
export function textDirection(node: SceneNode): "ltr" | "rtl" {
  if (node.textDirection === "RTL") return "rtl";
  if (node.textDirection === "LTR") return "ltr";
  for (const ch of node.text) {
    if (RTL.test(ch)) return "rtl";
    if (LTR.test(ch)) return "ltr";
  }
  return "ltr";
}

const decoration = (d: string | undefined) => (d === "UNDERLINE" ? "underline" : d === "STRIKETHROUGH" ? "line-through" : undefined);

function writeText(node: SceneNode, state: WriteState): XmlElement {
  const w = Math.max(0, finite(node.width));
  const direction = textDirection(node);
  const align = node.textAlignHorizontal;
  // The anchor follows the text's direction (the end of right-to-left text is its left side), so the
  // position follows the alignment alone: left-aligned right-to-left text ends at 0, not at the width.
  const side = align === "JUSTIFIED" ? (direction === "rtl" ? "RIGHT" : "LEFT") : align;
  const endAligned = (side === "RIGHT" && direction === "ltr") || (side === "LEFT" && direction === "rtl");
  const x = side === "CENTER" ? w / 2 : side === "RIGHT" ? w : 0;
  const anchor = side === "CENTER" ? "middle" : endAligned ? "end" : undefined;
  const fill = firstVisible(node.fills);
  const attrs: Attrs = [
    ["x", num(x)],
    ["y", num(node.fontSize > 0 ? node.fontSize : 14)],
    ["text-anchor", anchor],
    ["font-family", node.fontFamily],
    ["font-size", num(finite(node.fontSize, 14))],
    ["font-weight", node.fontWeight !== 400 ? String(node.fontWeight) : undefined],
    ["font-style", node.italic ? "italic" : undefined],
    ["fill", fill ? paintValue(fill, node, state) ?? undefined : undefined],
    ["direction", direction === "rtl" ? "rtl" : undefined],
    ["text-decoration", decoration(node.textDecoration)],
    ["letter-spacing", node.letterSpacing ? num(node.letterSpacing) : undefined],
  ];
  const runs = [...node.styleRuns].filter((r) => r.length > 0).sort((a, b) => a.start - b.start);
  if (runs.length === 0) return el("text", attrs, node.text === "" ? [] : [node.text]);
  const parts: XmlElement[] = [];
  let at = 0;
  for (const run of runs) {
    if (run.start < at) continue; // overlaps an earlier run
    if (run.start > at) parts.push(el("tspan", [], [node.text.slice(at, run.start)]));
    const s = run.style;
    const solid = s.fills?.find((p) => p.visible && p.type === "SOLID");
    parts.push(el("tspan", [
      ["font-family", s.fontFamily],
      ["font-size", s.fontSize !== undefined ? num(s.fontSize) : undefined],
      ["font-weight", s.fontWeight !== undefined ? String(s.fontWeight) : undefined],
      ["font-style", s.italic === undefined ? undefined : s.italic ? "italic" : "normal"],
      ["letter-spacing", s.letterSpacing !== undefined ? num(s.letterSpacing) : undefined],
      ["text-decoration", s.textDecoration !== undefined ? decoration(s.textDecoration) ?? "none" : undefined],
      ["fill", solid ? paintValue(solid, node, state) ?? undefined : undefined],
    ], [node.text.slice(run.start, run.start + run.length)]));
    at = run.start + run.length;
  }
  if (at < node.text.length) parts.push(el("tspan", [], [node.text.slice(at)]));
  return el("text", attrs, parts);
}
