// A .pen file as a render scene: one page of the file's nodes depth-first, ids kept, sizes and
// auto layout as the file gives them, paths from their stored network or their geometry, and
// instances joined to their components once every node exists.

import { createScene, getPages, type NodeType, type SceneGraph, type SceneNode, type StyleRun, type VectorNetwork } from "../../render/scene";
import { populateInstanceChildren } from "../../render/instances";
import { regionBlob } from "../../render/geometry/blob";
import { setActiveMode } from "../../render/scene-variables";
import { networkToPaths, pathToNetwork } from "./path";
import { effectsOf, isObject, list, num, numberOf, paddingOf, paintsOf, readVariables, strokesOf, table, type Json, type Reading } from "./read-values";
import { upperSnake } from "./values";
import { OUTSIDE_FILE_LIMITS, tooLargeSentence } from "../limits";

export const PEN_LIMITS = { maxDepth: OUTSIDE_FILE_LIMITS.nesting, maxNodes: OUTSIDE_FILE_LIMITS.nodes };

export class PenLimitError extends Error {}

const AUTO_LAYOUT = new Set(["HORIZONTAL", "VERTICAL"]);

const WEIGHTS = table<number>({ thin: 100, extralight: 200, light: 300, normal: 400, regular: 400, medium: 500, semibold: 600, bold: 700, extrabold: 800, black: 900 });
const TEXT_ALIGN = table<SceneNode["textAlignHorizontal"]>({ center: "CENTER", right: "RIGHT", end: "RIGHT", justified: "JUSTIFIED", left: "LEFT" });
const TEXT_ALIGN_VERTICAL = table<SceneNode["textAlignVertical"]>({ center: "CENTER", bottom: "BOTTOM", end: "BOTTOM", top: "TOP" });
const TEXT_GROWTH = table<SceneNode["textAutoResize"]>({ auto: "WIDTH_AND_HEIGHT", "fixed-width": "HEIGHT", "fixed-width-height": "NONE" });
const JUSTIFY = table<SceneNode["primaryAxisAlign"]>({ center: "CENTER", end: "MAX", "space-between": "SPACE_BETWEEN", start: "MIN" });
const ALIGN_ITEMS = table<SceneNode["counterAxisAlign"]>({ center: "CENTER", end: "MAX", stretch: "STRETCH", start: "MIN" });

interface Pending {
  node: SceneNode;
  json: Json;
  parentLayout: SceneNode["layoutMode"];
}

interface Build extends Reading {
  name: string;
  count: number;
  /** File id → scene id (ids the scene already uses get fresh ones). */
  ids: Map<string, string>;
  instances: Pending[];
  /** Path text (after its fill rule) → its network as parsed, or null when it does not read. */
  paths: Map<string, VectorNetwork | null>;
}

function kindOf(json: Json): NodeType | null {
  switch (json.type) {
    case "frame": return json.reusable === true ? "COMPONENT" : "FRAME";
    case "rectangle": return "RECTANGLE";
    case "ellipse": return "ELLIPSE";
    case "text":
    case "icon_font": return "TEXT";
    case "path": return "VECTOR";
    case "ref": return "INSTANCE";
    case "prompt": return null;
    default: return json.reusable === true ? "COMPONENT" : "FRAME";
  }
}

function layoutOf(json: Json, type: NodeType): SceneNode["layoutMode"] {
  if (type !== "FRAME" && type !== "COMPONENT" && type !== "INSTANCE") return "NONE";
  const l = json.layout;
  if (l === undefined) return type === "INSTANCE" ? "NONE" : "HORIZONTAL";
  if (l === "row" || l === "horizontal") return "HORIZONTAL";
  if (l === "column" || l === "vertical") return "VERTICAL";
  return "NONE";
}

function weightOf(v: unknown): number | undefined {
  if (typeof v === "number" && Number.isFinite(v)) return v;
  if (typeof v !== "string") return undefined;
  if (/^\d+(\.\d+)?$/.test(v.trim())) return Number(v);
  return WEIGHTS[v.toLowerCase().replace(/[\s_-]/g, "")];
}

/** Line heights below 5 are multiples of the font size. */
const lineHeightOf = (v: unknown, fontSize: number): number | null => (typeof v === "number" && Number.isFinite(v) ? (v < 5 ? v * fontSize : v) : null);

function textStyle(b: Build, json: Json, fontSize: number, out: Partial<SceneNode>): void {
  if (typeof json.fontFamily === "string") {
    const variable = json.fontFamily.startsWith("$") ? b.variables.get(json.fontFamily.slice(1).replace(/^--/, "")) : undefined;
    const value = variable ? Object.values(variable.valuesByMode)[0] : json.fontFamily;
    if (typeof value === "string") out.fontFamily = value;
  }
  const size = numberOf(b, json.fontSize);
  if (size !== undefined) out.fontSize = size;
  const weight = weightOf(json.fontWeight);
  if (weight !== undefined) out.fontWeight = weight;
  if (json.fontStyle !== undefined) out.italic = json.fontStyle === "italic";
  const spacing = numberOf(b, json.letterSpacing);
  if (spacing !== undefined) out.letterSpacing = spacing;
  const lh = lineHeightOf(numberOf(b, json.lineHeight), size ?? fontSize);
  if (lh !== null) out.lineHeight = lh;
  if (json.underline === true) out.textDecoration = "UNDERLINE";
  else if (json.strikethrough === true) out.textDecoration = "STRIKETHROUGH";
  else if (json.underline === false || json.strikethrough === false) out.textDecoration = "NONE";
  if (typeof json.textDecorationStyle === "string") out.textDecorationStyle = upperSnake(json.textDecorationStyle);
  if (typeof json.textDecorationThickness === "number") out.textDecorationThickness = json.textDecorationThickness;
  if (json.textDecorationFill !== undefined) out.textDecorationFills = paintsOf(b, json.textDecorationFill, "textDecorationFills").paints;
  if (typeof json.textUnderlineOffset === "number") out.textUnderlineOffset = json.textUnderlineOffset;
  if (isObject(json.fontFeatures)) out.fontFeatures = Object.entries(json.fontFeatures).map(([tag, on]) => ({ tag: tag.toUpperCase(), on: Boolean(on) }));
  if (isObject(json.fontVariations)) out.fontVariations = Object.entries(json.fontVariations).filter(([, v]) => typeof v === "number").map(([axis, value]) => ({ axis, value: value as number }));
}

function textFields(b: Build, json: Json, out: Partial<SceneNode>): void {
  out.text = typeof json.content === "string" ? json.content : json.type === "icon_font" && typeof json.iconFontName === "string" ? json.iconFontName : "";
  if (json.type === "icon_font") {
    out.fontFamily = typeof json.iconFontFamily === "string" ? json.iconFontFamily : "Material Symbols Sharp";
    const w = weightOf(json.weight);
    if (w !== undefined) out.fontWeight = w;
  }
  textStyle(b, json, 14, out);
  const align = TEXT_ALIGN[String(json.textAlign)];
  if (align) out.textAlignHorizontal = align;
  const valign = TEXT_ALIGN_VERTICAL[String(json.textAlignVertical)];
  if (valign) out.textAlignVertical = valign;
  if (typeof json.textCase === "string") out.textCase = upperSnake(json.textCase) as SceneNode["textCase"];
  if (typeof json.textDirection === "string") out.textDirection = json.textDirection.toUpperCase() as SceneNode["textDirection"];
  if (typeof json.maxLines === "number") out.maxLines = json.maxLines;
  if (json.truncate === true || json.ellipsis === true) out.textTruncation = "ENDING";
  const growth = TEXT_GROWTH[String(json.textGrowth)];
  if (growth) out.textAutoResize = growth;
  if (Array.isArray(json.styleRuns)) {
    const fontSize = out.fontSize ?? 14;
    out.styleRuns = json.styleRuns.filter(isObject).map((run): StyleRun => {
      const style: Partial<SceneNode> = {};
      if (run.fill !== undefined) style.fills = paintsOf(b, run.fill, "fills").paints;
      textStyle(b, run, fontSize, style);
      return { start: num(run.start, 0), length: num(run.length, 0), style };
    });
  }
}

/** Width and height: a number, "fill_container", "hug_content"/"fit_content", or a variable's number. */
function sideOf(b: Build, v: unknown): number | "fill" | "hug" | undefined {
  if (v === "fill_container") return "fill";
  if (v === "hug_content" || v === "fit_content") return "hug";
  return numberOf(b, v);
}

function sizeFields(b: Build, json: Json, type: NodeType, layout: SceneNode["layoutMode"], parentLayout: SceneNode["layoutMode"], out: Partial<SceneNode>): void {
  const w = sideOf(b, json.width);
  const h = sideOf(b, json.height);
  out.width = typeof w === "number" ? w : type === "TEXT" ? 10000 : 100;
  out.height = typeof h === "number" ? h : type === "TEXT" ? 20 : 100;
  const inLayout = AUTO_LAYOUT.has(parentLayout) && json.layoutPosition !== "absolute";
  if (AUTO_LAYOUT.has(layout)) {
    out.primaryAxisSizing = sizingOf(layout === "HORIZONTAL" ? w : h, inLayout);
    out.counterAxisSizing = sizingOf(layout === "HORIZONTAL" ? h : w, inLayout);
  }
  if (inLayout) {
    const across = parentLayout === "HORIZONTAL";
    if ((across ? w : h) === "fill") out.layoutGrow = 1;
    if ((across ? h : w) === "fill") out.layoutAlignSelf = "STRETCH";
  }
}

function sizingOf(side: number | "fill" | "hug" | undefined, inLayout: boolean): SceneNode["primaryAxisSizing"] {
  return side === undefined || side === "hug" ? "HUG" : side === "fill" ? (inLayout ? "FILL" : "FIXED") : "FIXED";
}

function cornerFields(b: Build, v: unknown, out: Partial<SceneNode>): void {
  if (Array.isArray(v)) {
    const [tl, tr, br, bl] = [0, 1, 2, 3].map((i) => numberOf(b, v[i]) ?? 0);
    Object.assign(out, { independentCorners: true, topLeftRadius: tl, topRightRadius: tr, bottomRightRadius: br, bottomLeftRadius: bl, cornerRadius: tl });
  } else {
    const r = numberOf(b, v);
    if (r !== undefined) {
      out.cornerRadius = r;
      out.topLeftRadius = r;
      out.topRightRadius = r;
      out.bottomRightRadius = r;
      out.bottomLeftRadius = r;
    }
  }
}

function themeModes(b: Build, v: unknown): Record<string, string> | null {
  if (!isObject(v) || !b.collectionId) return null;
  const collection = b.scene.variableCollections.get(b.collectionId)!;
  for (const name of Object.values(v)) {
    const mode = typeof name === "string" ? collection.modes.find((m) => m.name.toLowerCase() === name.toLowerCase()) : undefined;
    if (mode) return { [collection.id]: mode.modeId };
  }
  return null;
}

/** Every field a node's own keys give, written into `out` (a new node's record or an empty patch). */
function fieldsOf(b: Build, json: Json, type: NodeType, parentLayout: SceneNode["layoutMode"], out: Partial<SceneNode> = {}): Partial<SceneNode> {
  if (typeof json.name === "string") out.name = json.name;
  if (json.enabled === false) out.visible = false;
  const opacity = numberOf(b, json.opacity);
  if (opacity !== undefined) out.opacity = opacity;
  const rotation = numberOf(b, json.rotation);
  if (rotation !== undefined) out.rotation = rotation;
  if (json.flipX === true) out.flipX = true;
  if (json.flipY === true) out.flipY = true;
  if (json.clip === true) out.clipsContent = true;
  out.x = numberOf(b, json.x) ?? 0;
  out.y = numberOf(b, json.y) ?? 0;
  const layout = layoutOf(json, type);
  out.layoutMode = layout;
  if (json.layoutPosition === "absolute") out.layoutPositioning = "ABSOLUTE";
  sizeFields(b, json, type, layout, parentLayout, out);
  if (AUTO_LAYOUT.has(layout)) {
    out.itemSpacing = numberOf(b, json.gap) ?? 0;
    [out.paddingTop, out.paddingRight, out.paddingBottom, out.paddingLeft] = paddingOf(b, json.padding);
    const justify = JUSTIFY[String(json.justifyContent)];
    if (justify) out.primaryAxisAlign = justify;
    const align = ALIGN_ITEMS[String(json.alignItems)];
    if (align) out.counterAxisAlign = align;
  }
  let bindings: Record<string, string> | null = null;
  if (json.fill !== undefined) {
    const fills = paintsOf(b, json.fill, "fills");
    out.fills = fills.paints;
    if (hasKeys(fills.bindings)) bindings = Object.assign(bindings ?? {}, fills.bindings);
  }
  if (json.stroke !== undefined) {
    const s = strokesOf(b, json.stroke);
    out.strokes = s.strokes;
    if (hasKeys(s.bindings)) bindings = Object.assign(bindings ?? {}, s.bindings);
    if (s.sides) Object.assign(out, { independentStrokeWeights: true, borderTopWeight: s.sides.top, borderRightWeight: s.sides.right, borderBottomWeight: s.sides.bottom, borderLeftWeight: s.sides.left });
    if (s.cap) out.strokeCap = s.cap;
    if (s.join) out.strokeJoin = s.join;
    if (s.dash) out.dashPattern = s.dash;
  }
  if (json.effect !== undefined) out.effects = effectsOf(b, json.effect);
  if (json.cornerRadius !== undefined) cornerFields(b, json.cornerRadius, out);
  if (typeof json.blendMode === "string") out.blendMode = upperSnake(json.blendMode);
  if (typeof json.mask === "string") {
    out.isMask = true;
    out.maskType = (upperSnake(json.mask) as SceneNode["maskType"]) ?? "ALPHA";
  }
  if (type === "ELLIPSE" && typeof json.innerRadius === "number") out.arcData = { startingAngle: 0, endingAngle: Math.PI * 2, innerRadius: json.innerRadius };
  const modes = themeModes(b, json.theme);
  if (modes) out.variableModes = modes;
  if (typeof json.comparedTo === "string") out.comparedToId = json.comparedTo;
  if (typeof json.compareSource === "string") out.compareSourceId = json.compareSource;
  if (type === "TEXT") {
    textFields(b, json, out);
    const fam = typeof json.fontFamily === "string" ? b.variables.get(json.fontFamily.slice(1).replace(/^--/, "")) : undefined;
    if (fam && json.fontFamily!.toString().startsWith("$")) (bindings ??= {}).fontFamily = fam.id;
  }
  if (bindings) out.boundVariables = bindings;
  return out;
}

function hasKeys(record: Record<string, unknown>): boolean {
  for (const key in record) if (Object.hasOwn(record, key)) return true;
  return false;
}

function idOf(b: Build, fileId: unknown): string {
  const key = typeof fileId === "string" || typeof fileId === "number" ? String(fileId) : "";
  if (key === "") return b.scene.freshId();
  const known = b.ids.get(key);
  if (known !== undefined && !b.scene.nodes.has(known)) return known;
  const id = b.scene.nodes.has(key) ? b.scene.freshId() : key;
  // Only ids that changed are kept: a file id missing from the map is its own scene id.
  if (id !== key || known !== undefined) b.ids.set(key, id);
  return id;
}

function readNode(b: Build, json: unknown, parentId: string, parentLayout: SceneNode["layoutMode"], depth: number): void {
  if (!isObject(json)) return;
  if (depth > PEN_LIMITS.maxDepth || ++b.count > PEN_LIMITS.maxNodes) throw new PenLimitError(tooLargeSentence(b.name));
  const type = kindOf(json);
  if (!type) return;
  // The fields are written into the new record before it joins the scene. Paths and texts are finished
  // there too: their fields depend only on their own keys and the parent's layout.
  const node = b.scene.createNodeWritten(idOf(b, json.id), type, parentId, (fields) => {
    fieldsOf(b, json, type, parentLayout, fields);
    if (type === "VECTOR") pathFields(b, json, fields.width, fields.height, fields);
    if (type === "TEXT") textSize(json, parentLayout, fields);
  });
  if (!node) return;
  if (type === "INSTANCE") b.instances.push({ node, json, parentLayout });
  if (type !== "TEXT" && Array.isArray(json.children)) for (const child of json.children) readNode(b, child, node.id, node.layoutMode, depth + 1);
}

/** The stored network when every index is in range, every number finite and its text matches the geometry. */
function storedNetwork(v: unknown, texts: string[]): VectorNetwork | null {
  if (!isObject(v) || !Array.isArray(v.vertices) || !Array.isArray(v.segments)) return null;
  const finite = (n: unknown) => typeof n === "number" && Number.isFinite(n);
  const vec = (t: unknown) => (isObject(t) && finite(t.x) && finite(t.y) ? { x: t.x as number, y: t.y as number } : t === undefined ? { x: 0, y: 0 } : null);
  const vertices = [];
  for (const raw of v.vertices) {
    if (!isObject(raw) || !finite(raw.x) || !finite(raw.y)) return null;
    const vertex: VectorNetwork["vertices"][number] = { x: raw.x as number, y: raw.y as number };
    if (typeof raw.handleMirroring === "string") vertex.handleMirroring = upperSnake(raw.handleMirroring);
    if (finite(raw.cornerRadius)) vertex.cornerRadius = raw.cornerRadius as number;
    if (typeof raw.strokeCap === "string") vertex.strokeCap = upperSnake(raw.strokeCap);
    if (typeof raw.strokeJoin === "string") vertex.strokeJoin = upperSnake(raw.strokeJoin);
    vertices.push(vertex);
  }
  const segments = [];
  for (const raw of v.segments) {
    if (!isObject(raw)) return null;
    const { start, end } = raw;
    const t1 = vec(raw.tangentStart);
    const t2 = vec(raw.tangentEnd);
    if (!Number.isInteger(start) || !Number.isInteger(end) || (start as number) < 0 || (end as number) < 0 || (start as number) >= vertices.length || (end as number) >= vertices.length || !t1 || !t2) return null;
    segments.push({ start: start as number, end: end as number, tangentStart: t1, tangentEnd: t2 });
  }
  const regions = [];
  for (const raw of list(v.regions)) {
    if (!isObject(raw) || !Array.isArray(raw.loops)) return null;
    const loops = raw.loops.map((l) => (Array.isArray(l) ? l : []));
    if (!loops.every((l) => l.every((i) => Number.isInteger(i) && i >= 0 && i < segments.length))) return null;
    regions.push({ windingRule: raw.fillRule === "evenodd" ? ("EVENODD" as const) : ("NONZERO" as const), loops: loops as number[][] });
  }
  const network = { vertices, segments, regions };
  const printed = networkToPaths(network);
  const all = [...printed.regions, ...(printed.open ? [printed.open] : [])];
  if (texts.length === 1 ? all.join("") !== texts[0] : all.length !== texts.length || all.some((t, i) => t !== texts[i])) return null;
  return network;
}

/** The network of the path text, or null when it does not read. Files repeat their icons: each text is parsed once a reading. */
function parsedPath(b: Build, d: string, rule: "NONZERO" | "EVENODD"): VectorNetwork | null {
  const key = `${rule} ${d}`;
  let parsed = b.paths.get(key);
  if (parsed === undefined) {
    try {
      parsed = pathToNetwork(d, rule, { strict: true });
    } catch {
      parsed = null;
    }
    b.paths.set(key, parsed);
  }
  return parsed;
}

/** The node's network and, without rounded vertices, its outlines, written into `out`. */
function pathFields(b: Build, json: Json, width: number, height: number, out: Partial<SceneNode>): void {
  const geometry = json.geometry;
  const entries = typeof geometry === "string" ? [{ d: geometry, fillRule: json.fillRule }] : list(geometry).filter(isObject);
  const texts = entries.map((e) => (typeof e.d === "string" ? e.d : ""));
  let network = storedNetwork(json.vectorNetwork, texts);
  if (!network) {
    network = { vertices: [], segments: [], regions: [] };
    for (const entry of entries) {
      if (typeof entry.d !== "string") continue;
      const part = parsedPath(b, entry.d, entry.fillRule === "evenodd" ? "EVENODD" : "NONZERO");
      if (!part) continue;
      // The parse is shared by every node with this text: each node gets its own copy, its indices after the parts before it.
      const v0 = network.vertices.length;
      const s0 = network.segments.length;
      for (const v of part.vertices) network.vertices.push({ ...v });
      for (const s of part.segments) network.segments.push({ ...s, start: s.start + v0, end: s.end + v0, tangentStart: { ...s.tangentStart }, tangentEnd: { ...s.tangentEnd } });
      for (const r of part.regions) {
        const fills = entry.fill !== undefined ? paintsOf(b, entry.fill, "fills").paints : undefined;
        network.regions.push({ windingRule: r.windingRule, loops: r.loops.map((l) => l.map((i) => i + s0)), ...(fills ? { fills } : {}) });
      }
    }
  } else if (Array.isArray(geometry)) {
    network.regions.forEach((r, i) => {
      const entry = entries[i];
      if (entry?.fill !== undefined) r.fills = paintsOf(b, entry.fill, "fills").paints;
    });
  }
  scaleNetwork(network, json.viewBox, width, height);
  out.vectorNetwork = network;
  if (!network.vertices.some((v) => v.cornerRadius)) out.fillGeometry = network.regions.map((r) => ({ windingRule: r.windingRule, commandsBlob: regionBlob(network!, r), ...(r.fills ? { fills: r.fills } : {}) }));
}

/** From the vertex bounds (or the view box) to the node's size, unless within 1 % of 1; degenerate bounds are left alone. */
function scaleNetwork(network: VectorNetwork, viewBox: unknown, width: number, height: number): void {
  let x = 0;
  let y = 0;
  let w = 0;
  let h = 0;
  if (Array.isArray(viewBox) && viewBox.length === 4 && viewBox.every((n) => typeof n === "number" && Number.isFinite(n))) [x, y, w, h] = viewBox as number[];
  else if (network.vertices.length > 0) {
    const xs = network.vertices.map((v) => v.x);
    const ys = network.vertices.map((v) => v.y);
    x = Math.min(...xs);
    y = Math.min(...ys);
    w = Math.max(...xs) - x;
    h = Math.max(...ys) - y;
  } else return;
  const sx = w < 0.01 ? 1 : width / w;
  const sy = h < 0.01 ? 1 : height / h;
  const fx = Math.abs(sx - 1) <= 0.01 ? 1 : sx;
  const fy = Math.abs(sy - 1) <= 0.01 ? 1 : sy;
  if (fx === 1 && fy === 1) return;
  const ox = fx === 1 ? 0 : x;
  const oy = fy === 1 ? 0 : y;
  for (const v of network.vertices) {
    v.x = (v.x - ox) * fx;
    v.y = (v.y - oy) * fy;
  }
  for (const s of network.segments) {
    s.tangentStart = { x: s.tangentStart.x * fx, y: s.tangentStart.y * fy };
    s.tangentEnd = { x: s.tangentEnd.x * fx, y: s.tangentEnd.y * fy };
  }
}

const roughWidth = (text: string, fontSize: number) => Math.max(0, ...text.split("\n").map((l) => [...l].length)) * fontSize * 0.65;
const roughHeight = (text: string, fontSize: number, lineHeight: number | null) => (lineHeight ?? 1.2 * fontSize) * text.split("\n").length;

/** A text's size from its own keys and its parent's layout, written into its fields (which hold its text and width). */
function textSize(json: Json, parentLayout: SceneNode["layoutMode"], fields: Partial<SceneNode>): void {
  const text = fields.text ?? "";
  const fontSize = fields.fontSize ?? 14;
  const growth = json.textGrowth;
  if (!AUTO_LAYOUT.has(parentLayout) && json.width === undefined && (growth === undefined || growth === "auto")) {
    fields.width = roughWidth(text, fontSize);
    fields.height = roughHeight(text, fontSize, fields.lineHeight ?? null);
    if (growth === undefined) fields.textAutoResize = "NONE";
  }
  const width = fields.width ?? 10000;
  if (width < 2 * fontSize && text.length > 1) {
    const chars = [...text].length;
    if (chars > 1) fields.width = chars * fontSize * 0.65;
  }
}

/** Where a descendants entry lands: by source id inside the instance, else a unique node of that name and kind within three levels. */
function findTarget(b: Build, instance: SceneNode, key: string, entry: Json): SceneNode | null {
  const sourceId = b.ids.get(key) ?? key;
  const inside: Array<{ node: SceneNode; depth: number }> = b.scene.flattenTree(instance.id, 1);
  for (const { node } of inside) {
    for (let at: SceneNode | undefined = node, i = 0; at?.componentId && i < 8; at = b.scene.nodes.get(at.componentId), i++) if (at.componentId === sourceId) return node;
  }
  const kind = typeof entry.type === "string" ? kindOf(entry) : null;
  const named = inside.filter(({ node, depth }) => depth <= 3 && typeof entry.name === "string" && node.name === entry.name && (!kind || node.type === kind));
  return named.length === 1 ? named[0].node : null;
}

function applyDescendants(b: Build, instance: SceneNode, descendants: unknown): void {
  if (!isObject(descendants)) return;
  for (const [key, entry] of Object.entries(descendants)) {
    if (!isObject(entry)) continue;
    const target = findTarget(b, instance, key, entry);
    if (!target) {
      const type = typeof entry.type === "string" && entry.id !== undefined ? kindOf(entry) : null;
      if (type) readNode(b, entry, instance.id, instance.layoutMode, 1);
      continue;
    }
    if (Array.isArray(entry.children)) {
      for (const child of [...target.childIds]) b.scene.deleteNode(child);
      for (const child of entry.children) readNode(b, child, target.id, target.layoutMode, 1);
    }
    const fields = fieldsOf(b, entry, target.type, "NONE");
    const patch: Record<string, unknown> = {};
    const keys: Array<[string, string[]]> = [
      ["fill", ["fills"]], ["x", ["x"]], ["y", ["y"]], ["enabled", ["visible"]], ["width", ["width"]], ["height", ["height"]], ["rotation", ["rotation"]], ["name", ["name"]],
      ["blendMode", ["blendMode"]], ["mask", ["isMask", "maskType"]], ["content", ["text"]],
    ];
    for (const [key2, targets] of keys) if (entry[key2] !== undefined) for (const t of targets) patch[t] = (fields as Record<string, unknown>)[t];
    if (entry.enabled !== undefined) patch.visible = entry.enabled !== false;
    if (target.type === "TEXT") {
      for (const k of ["fontFamily", "fontSize", "fontWeight", "italic", "letterSpacing", "lineHeight", "textDecoration", "textAlignHorizontal", "textAlignVertical", "styleRuns", "textAutoResize"] as const) {
        if (fields[k] !== undefined && (k !== "fontFamily" || entry.fontFamily !== undefined)) patch[k] = fields[k];
      }
    }
    delete patch.undefined;
    b.scene.updateNode(target.id, patch as Partial<SceneNode>);
  }
}

const SYNCED_FROM_COMPONENT: Array<[string, Array<keyof SceneNode>]> = [
  ["width", ["width"]], ["height", ["height"]], ["layout", ["layoutMode", "primaryAxisSizing", "counterAxisSizing", "itemSpacing", "paddingTop", "paddingRight", "paddingBottom", "paddingLeft", "primaryAxisAlign", "counterAxisAlign", "clipsContent"]],
  ["fill", ["fills"]], ["stroke", ["strokes"]], ["effect", ["effects"]], ["cornerRadius", ["cornerRadius", "topLeftRadius", "topRightRadius", "bottomRightRadius", "bottomLeftRadius", "independentCorners"]],
];

function finishInstances(b: Build): void {
  const done = new Set<string>();
  const byNode = new Map(b.instances.map((p) => [p.node.id, p]));
  const finish = (p: Pending, stack: Set<string>) => {
    if (done.has(p.node.id) || stack.has(p.node.id)) return;
    stack.add(p.node.id);
    const ref = p.json.ref;
    const componentId = typeof ref === "string" || typeof ref === "number" ? (b.ids.get(String(ref)) ?? String(ref)) : null;
    const component = componentId ? b.scene.nodes.get(componentId) : undefined;
    if (component && component.type === "COMPONENT" && !b.scene.isDescendant(p.node.id, component.id)) {
      // Instances inside the component are joined first, so that copies carry their content.
      for (const { node } of b.scene.flattenTree(component.id)) {
        const inner = byNode.get(node.id);
        if (inner) finish(inner, stack);
      }
      const patch: Record<string, unknown> = { componentId: component.id };
      for (const [key, fields] of SYNCED_FROM_COMPONENT) if (p.json[key] === undefined) for (const f of fields) patch[f] = structuredClone(component[f]);
      if (p.json.width !== undefined && p.node.width === 100) patch.width = component.width;
      if (p.json.height !== undefined && p.node.height === 100) patch.height = component.height;
      patch.layoutGrow = p.json.width === "fill_container" || p.json.height === "fill_container" ? p.node.layoutGrow || component.layoutGrow : component.layoutGrow;
      if (p.node.layoutAlignSelf === "AUTO") patch.layoutAlignSelf = component.layoutAlignSelf;
      b.scene.updateNode(p.node.id, patch as Partial<SceneNode>);
      b.scene.unindexInstance(p.node);
      b.scene.indexInstance(p.node);
      if (p.node.childIds.length === 0) populateInstanceChildren(b.scene, p.node.id, component.id);
      applyDescendants(b, p.node, p.json.descendants);
    }
    stack.delete(p.node.id);
    done.add(p.node.id);
  };
  for (const p of b.instances) finish(p, new Set());
}

function applyBoundColours(scene: SceneGraph): void {
  for (const node of scene.nodes.values()) {
    if (!hasKeys(node.boundVariables)) continue;
    const patch: Partial<SceneNode> = {};
    for (const [key, variableId] of Object.entries(node.boundVariables)) {
      const m = /^(fills|strokes)\[(\d+)\]$/.exec(key);
      const variable = scene.variables.get(variableId);
      if (!m || !variable) continue;
      const collection = scene.variableCollections.get(variable.collectionId);
      let mode = collection?.defaultModeId;
      for (let at: SceneNode | undefined = node; at; at = at.parentId ? scene.nodes.get(at.parentId) : undefined) {
        if (collection && at.variableModes[collection.id]) {
          mode = at.variableModes[collection.id];
          break;
        }
      }
      if (collection && !Object.values(node.variableModes).length && scene.activeMode.has(collection.id) && mode === collection.defaultModeId) mode = scene.activeMode.get(collection.id);
      const value = mode ? variable.valuesByMode[mode] : undefined;
      if (!value || typeof value !== "object" || !("r" in value)) continue;
      const i = Number(m[2]);
      if (m[1] === "fills" && node.fills[i]) (patch.fills ??= structuredClone(node.fills))[i].color = { ...value };
      if (m[1] === "strokes" && node.strokes[i]) (patch.strokes ??= structuredClone(node.strokes))[i].color = { ...value };
    }
    if (Object.keys(patch).length > 0) scene.updateNode(node.id, patch);
  }
}

function restoreComparisons(b: Build, v: unknown): void {
  if (!isObject(v)) return;
  const mapId = (id: unknown) => {
    const key = String(id);
    const mapped = b.ids.get(key) ?? key;
    return b.scene.nodes.has(mapped) ? mapped : `gone:${key}`;
  };
  for (const [id, record] of Object.entries(v)) {
    if (!isObject(record)) continue;
    b.scene.comparisons.set(mapId(id), structuredClone(record));
  }
  for (const node of b.scene.nodes.values()) {
    if (node.comparedToId !== null) node.comparedToId = mapId(node.comparedToId);
    if (node.compareSourceId !== null) node.compareSourceId = mapId(node.compareSourceId);
  }
}

/** Parses a .pen text into a render scene; malformed JSON fails with the parser's message. */
export function readPenFile(text: string, name = "a .pen file"): SceneGraph {
  const file: unknown = JSON.parse(text);
  if (!isObject(file)) throw new Error(`${name} is not a .pen file.`);
  const scene = createScene();
  const b: Build = { scene, variables: new Map(), collectionId: null, images: new Map(), name, count: 0, ids: new Map(), instances: [], paths: new Map() };
  if (isObject(file.images)) for (const [k, v] of Object.entries(file.images)) if (typeof v === "string") b.images.set(k, v);
  readVariables(b, file);
  const page = getPages(scene)[0] ?? scene.addPage("Page 1");
  for (const child of list(file.children)) readNode(b, child, page.id, "NONE", 1);
  finishInstances(b);
  if (b.collectionId) {
    const modes = themeModes(b, file.theme);
    if (modes) for (const [collectionId, modeId] of Object.entries(modes)) setActiveMode(scene, collectionId, modeId);
  }
  restoreComparisons(b, file.comparisons);
  applyBoundColours(scene);
  if (getPages(scene).length === 0) scene.addPage("Page 1");
  return scene;
}

/** After reading: a fixed text box outside auto layout whose size is the rough measure sizes itself. */
export function settleTextSizes(scene: SceneGraph): void {
  for (const node of scene.nodes.values()) {
    if (node.type !== "TEXT" || node.textAutoResize !== "NONE") continue;
    const parent = node.parentId ? scene.nodes.get(node.parentId) : undefined;
    if (parent && AUTO_LAYOUT.has(parent.layoutMode)) continue;
    const w = roughWidth(node.text, node.fontSize);
    const h = roughHeight(node.text, node.fontSize, node.lineHeight);
    if (Math.abs(node.width - w) <= 0.01 && Math.abs(node.height - h) <= 0.01) scene.updateNode(node.id, { textAutoResize: "WIDTH_AND_HEIGHT" });
  }
}
