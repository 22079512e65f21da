// A render scene as a .pen file: every page's top-level nodes in page order, each node with the
// keys that differ from what a reader assumes, paths as path text (their network only when the
// text does not give it back), variables by name and the images used, by hash.

import { childrenOf, getPages, type Effect, type Paint, type SceneGraph, type SceneNode, type Stroke, type StyleRun, type VectorNetwork } from "../../render/scene";
import { deepEqual } from "../../render/instances";
import { networkToPaths, pathToNetwork, sameNetwork } from "./path";
import { camel, colourText, imageDataUrl, PEN_VERSION } from "./values";

type Json = Record<string, unknown>;
type LayoutMode = SceneNode["layoutMode"];

interface Writing {
  scene: SceneGraph;
  variableNames: Map<string, string>;
  images: Set<string>;
}

const GRADIENT_KINDS: Record<string, string> = { GRADIENT_LINEAR: "linear", GRADIENT_RADIAL: "radial", GRADIENT_ANGULAR: "angular", GRADIENT_DIAMOND: "diamond" };

function kindOf(node: SceneNode): string {
  switch (node.type) {
    case "RECTANGLE": return "rectangle";
    case "ELLIPSE": return "ellipse";
    case "TEXT": return "text";
    case "VECTOR": return "path";
    case "INSTANCE": return "ref";
    default: return "frame";
  }
}

const matrix = (t: { m00: number; m01: number; m02: number; m10: number; m11: number; m12: number }) => [t.m00, t.m01, t.m02, t.m10, t.m11, t.m12];

function paintValue(w: Writing, paint: Paint, bound: string | undefined, inList: boolean): unknown {
  const enabled = paint.visible ? {} : { enabled: false };
  if (paint.type === "SOLID") {
    const color = bound ? `$${bound}` : colourText(paint.color, paint.color.a * paint.opacity);
    if (!inList && paint.visible) return color;
    return { type: "solid", color, ...enabled };
  }
  if (paint.type in GRADIENT_KINDS) {
    const out: Json = { type: "gradient" };
    if (paint.type !== "GRADIENT_LINEAR") out.gradientType = GRADIENT_KINDS[paint.type];
    out.colors = (paint.gradientStops ?? []).map((s) => ({ color: colourText(s.color), position: s.position }));
    if (paint.opacity !== 1) out.opacity = paint.opacity;
    if (paint.gradientTransform) out.transform = matrix(paint.gradientTransform);
    return { ...out, ...enabled };
  }
  if (paint.type === "IMAGE" && paint.imageHash && w.scene.images.has(paint.imageHash)) {
    w.images.add(paint.imageHash);
    const mode = paint.imageScaleMode ?? "FILL";
    const out: Json = { type: "image" };
    if (mode !== "FILL") out.scaleMode = mode.toLowerCase();
    out.image = paint.imageHash;
    if ((mode === "CROP" || mode === "TILE") && paint.imageTransform) out.transform = matrix(paint.imageTransform);
    if (paint.opacity !== 1) out.opacity = paint.opacity;
    return { ...out, ...enabled };
  }
  return null;
}

/** One value, or a list with plain colours as solid objects; undefined when nothing is written. */
function fillsValue(w: Writing, node: SceneNode, fills: readonly Paint[], key = "fills"): unknown {
  const values = fills.map((p, i) => paintValue(w, p, w.variableNames.get(node.boundVariables[`${key}[${i}]`] ?? ""), fills.length > 1)).filter((v) => v !== null);
  if (values.length === 0) return undefined;
  return values.length === 1 ? values[0] : values;
}

function isDefaultTextFill(node: SceneNode): boolean {
  const f = node.fills;
  if (f.length !== 1) return false;
  const p = f[0];
  return p.type === "SOLID" && p.visible && p.opacity === 1 && p.color.a === 1 && p.color.r === 0 && p.color.g === 0 && p.color.b === 0 && !node.boundVariables["fills[0]"];
}

function strokeValue(w: Writing, node: SceneNode, stroke: Stroke, index: number): Json {
  const out: Json = {};
  if (stroke.align !== "CENTER") out.align = stroke.align.toLowerCase();
  out.thickness = node.independentStrokeWeights
    ? { top: node.borderTopWeight, right: node.borderRightWeight, bottom: node.borderBottomWeight, left: node.borderLeftWeight }
    : stroke.weight;
  const bound = w.variableNames.get(node.boundVariables[`strokes[${index}]`] ?? "");
  out.fill = bound ? `$${bound}` : colourText(stroke.color, stroke.color.a * stroke.opacity);
  const join = stroke.join ?? node.strokeJoin;
  if (join === "ROUND" || join === "BEVEL") out.join = join.toLowerCase();
  const cap = stroke.cap ?? node.strokeCap;
  if (cap === "ROUND" || cap === "SQUARE") out.cap = cap.toLowerCase();
  const dash = stroke.dashPattern ?? node.dashPattern;
  if (dash.length > 0) out.dashPattern = [...dash];
  if (!stroke.visible) out.enabled = false;
  return out;
}

function effectValue(effect: Effect): Json | null {
  const enabled = effect.visible ? {} : { enabled: false };
  switch (effect.type) {
    case "LAYER_BLUR": return { type: "blur", radius: effect.radius, ...enabled };
    case "BACKGROUND_BLUR": return { type: "background_blur", radius: effect.radius, ...enabled };
    case "FOREGROUND_BLUR": return null;
    default: {
      const out: Json = { type: "shadow", color: colourText(effect.color), offset: { x: effect.offset.x, y: effect.offset.y }, blur: effect.radius, spread: effect.spread };
      if (effect.type === "INNER_SHADOW") out.shadowType = "inner";
      if (effect.showShadowBehindNode === false) out.showShadowBehindNode = false;
      return { ...out, ...enabled };
    }
  }
}

const one = <T>(list: T[]): T | T[] | undefined => (list.length === 0 ? undefined : list.length === 1 ? list[0] : list);

function cornerValue(node: SceneNode): unknown {
  if (node.independentCorners) return [node.topLeftRadius, node.topRightRadius, node.bottomRightRadius, node.bottomLeftRadius];
  return node.cornerRadius !== 0 ? node.cornerRadius : undefined;
}

function textStyleKeys(w: Writing, node: SceneNode, style: Partial<SceneNode>, out: Json): void {
  if (style.fontFamily !== undefined) out.fontFamily = style.fontFamily;
  if (style.fontSize !== undefined) out.fontSize = style.fontSize;
  if (style.fontWeight !== undefined) out.fontWeight = style.fontWeight;
  if (style.italic !== undefined) out.fontStyle = style.italic ? "italic" : "normal";
  if (style.letterSpacing !== undefined) out.letterSpacing = style.letterSpacing;
  if (style.lineHeight !== undefined && style.lineHeight !== null) out.lineHeight = style.lineHeight;
  if (style.textDecoration !== undefined) {
    out.underline = style.textDecoration === "UNDERLINE";
    out.strikethrough = style.textDecoration === "STRIKETHROUGH";
  }
  if (style.textDecorationStyle !== undefined) out.textDecorationStyle = camel(style.textDecorationStyle);
  if (style.textDecorationThickness !== undefined && style.textDecorationThickness !== null) out.textDecorationThickness = style.textDecorationThickness;
  if (style.textDecorationFills !== undefined && style.textDecorationFills.length > 0) out.textDecorationFill = fillsValue(w, node, style.textDecorationFills, "textDecorationFills");
  if (style.textUnderlineOffset !== undefined && style.textUnderlineOffset !== null) out.textUnderlineOffset = style.textUnderlineOffset;
  if (style.fontFeatures !== undefined && style.fontFeatures.length > 0) out.fontFeatures = Object.fromEntries(style.fontFeatures.map((f) => [f.tag.toLowerCase(), f.on]));
  if (style.fontVariations !== undefined && style.fontVariations.length > 0) out.fontVariations = Object.fromEntries(style.fontVariations.map((v) => [v.axis, v.value]));
}

function styleRunsValue(w: Writing, node: SceneNode, runs: readonly StyleRun[]): Json[] {
  return runs.map((run) => {
    const out: Json = { start: run.start, length: run.length };
    if (run.style.fills) {
      const fill = fillsValue(w, node, run.style.fills);
      if (fill !== undefined) out.fill = fill;
    }
    textStyleKeys(w, node, run.style, out);
    return out;
  });
}

function writeText(w: Writing, node: SceneNode, out: Json, parentLayout: LayoutMode): void {
  out.content = node.text;
  const bound = w.variableNames.get(node.boundVariables.fontFamily ?? "");
  if (bound) out.fontFamily = `$${bound}`;
  else if (node.fontFamily !== "Inter") out.fontFamily = node.fontFamily;
  if (node.fontSize !== 14) out.fontSize = node.fontSize;
  if (node.fontWeight !== 400) out.fontWeight = node.fontWeight;
  if (node.italic) out.fontStyle = "italic";
  if (node.textAlignHorizontal !== "LEFT") out.textAlign = node.textAlignHorizontal.toLowerCase();
  if (node.textAlignVertical !== "TOP") out.textAlignVertical = node.textAlignVertical.toLowerCase();
  if (node.lineHeight !== null) out.lineHeight = node.lineHeight;
  if (node.letterSpacing !== 0) out.letterSpacing = node.letterSpacing;
  if (node.fontFeatures.length > 0) out.fontFeatures = Object.fromEntries(node.fontFeatures.map((f) => [f.tag.toLowerCase(), f.on]));
  if (node.fontVariations.length > 0) out.fontVariations = Object.fromEntries(node.fontVariations.map((v) => [v.axis, v.value]));
  if (node.textAutoResize === "WIDTH_AND_HEIGHT") {
    out.textGrowth = "auto";
    if (parentLayout !== "NONE") {
      delete out.width;
      delete out.height;
    }
  } else if (node.textAutoResize === "HEIGHT") {
    out.textGrowth = "fixed-width";
    delete out.height;
  } else out.textGrowth = "fixed-width-height";
  if (node.textDecoration === "UNDERLINE") out.underline = true;
  if (node.textDecoration === "STRIKETHROUGH") out.strikethrough = true;
  if (node.textDecorationStyle !== "SOLID") out.textDecorationStyle = camel(node.textDecorationStyle);
  if (node.textDecorationThickness !== null) out.textDecorationThickness = node.textDecorationThickness;
  if (node.textDecorationFills.length > 0) out.textDecorationFill = fillsValue(w, node, node.textDecorationFills, "textDecorationFills");
  if (node.textUnderlineOffset !== null) out.textUnderlineOffset = node.textUnderlineOffset;
  if (node.textCase !== "ORIGINAL") out.textCase = camel(node.textCase);
  if (node.textDirection !== "AUTO") out.textDirection = node.textDirection.toLowerCase();
  if (node.maxLines !== null) out.maxLines = node.maxLines;
  if (node.textTruncation === "ENDING") {
    out.truncate = true;
    out.ellipsis = true;
  }
  if (node.styleRuns.length > 0) out.styleRuns = styleRunsValue(w, node, node.styleRuns);
}

function writePath(node: SceneNode, out: Json): void {
  const network = node.vectorNetwork;
  if (!network) return;
  const { regions, open } = networkToPaths(network);
  const texts = [...regions, ...(open ? [open] : [])];
  const rules = new Set(network.regions.map((r) => r.windingRule));
  const filled = network.regions.some((r) => (r.fills?.length ?? 0) > 0);
  if (filled || rules.size > 1) {
    out.geometry = network.regions.map((r, i) => {
      const entry: Json = { d: regions[i] };
      if (r.windingRule === "EVENODD") entry.fillRule = "evenodd";
      if (r.fills && r.fills.length > 0) entry.fill = r.fills.map((p) => (p.type === "SOLID" ? colourText(p.color, p.color.a * p.opacity) : null)).filter((v) => v !== null);
      return entry;
    });
    if (open) (out.geometry as Json[]).push({ d: open });
  } else {
    out.geometry = texts.join("");
    if (network.regions[0]?.windingRule === "EVENODD") out.fillRule = "evenodd";
  }
  const xs = network.vertices.map((v) => v.x);
  const ys = network.vertices.map((v) => v.y);
  const spans = xs.length > 0 && Math.abs(Math.min(...xs)) <= 0.01 && Math.abs(Math.max(...xs) - node.width) <= 0.01
    && Math.abs(Math.min(...ys)) <= 0.01 && Math.abs(Math.max(...ys) - node.height) <= 0.01;
  if (!spans) out.viewBox = [0, 0, node.width, node.height];
  const rebuilt = rebuildNetwork(out.geometry, out.fillRule);
  if (!rebuilt || !sameNetwork(rebuilt, network)) out.vectorNetwork = networkValue(network);
}

/** The network a reader makes of the written geometry. */
export function rebuildNetwork(geometry: unknown, fillRule: unknown): VectorNetwork | null {
  try {
    if (typeof geometry === "string") return pathToNetwork(geometry, fillRule === "evenodd" ? "EVENODD" : "NONZERO");
    if (!Array.isArray(geometry)) return null;
    const merged: VectorNetwork = { vertices: [], segments: [], regions: [] };
    // Each entry is parsed on its own and appended, its indices moved past those before it.
    for (const entry of geometry as Json[]) {
      if (typeof entry?.d !== "string") continue;
      const part = pathToNetwork(entry.d, entry.fillRule === "evenodd" ? "EVENODD" : "NONZERO");
      const v0 = merged.vertices.length;
      const s0 = merged.segments.length;
      merged.vertices.push(...part.vertices);
      merged.segments.push(...part.segments.map((s) => ({ ...s, start: s.start + v0, end: s.end + v0 })));
      for (const r of part.regions) merged.regions.push({ ...r, loops: r.loops.map((l) => l.map((i) => i + s0)) });
    }
    return merged;
  } catch {
    return null;
  }
}

function networkValue(network: VectorNetwork): Json {
  return {
    vertices: network.vertices.map((v) => {
      const out: Json = { x: v.x, y: v.y };
      if (v.handleMirroring === "ANGLE" || v.handleMirroring === "ANGLE_AND_LENGTH") out.handleMirroring = camel(v.handleMirroring);
      if (v.cornerRadius) out.cornerRadius = v.cornerRadius;
      if (v.strokeCap) out.strokeCap = camel(v.strokeCap);
      if (v.strokeJoin) out.strokeJoin = camel(v.strokeJoin);
      return out;
    }),
    segments: network.segments.map((s) => {
      const out: Json = { start: s.start, end: s.end };
      if (s.tangentStart.x !== 0 || s.tangentStart.y !== 0) out.tangentStart = { ...s.tangentStart };
      if (s.tangentEnd.x !== 0 || s.tangentEnd.y !== 0) out.tangentEnd = { ...s.tangentEnd };
      return out;
    }),
    regions: network.regions.map((r) => {
      const out: Json = { loops: r.loops.map((l) => [...l]) };
      if (r.windingRule === "EVENODD") out.fillRule = "evenodd";
      if (r.fills && r.fills.length > 0) out.fill = r.fills.filter((p) => p.type === "SOLID").map((p) => colourText(p.color, p.color.a * p.opacity));
      return out;
    }),
  };
}

function sizeKeys(scene: SceneGraph, node: SceneNode, parentLayout: LayoutMode, out: Json): void {
  let width: unknown = node.width;
  let height: unknown = node.height;
  const own = node.layoutMode === "HORIZONTAL" || node.layoutMode === "VERTICAL";
  if (own && node.type !== "TEXT") {
    const [primary, counter] = node.layoutMode === "HORIZONTAL" ? ["width", "height"] : ["height", "width"];
    const sides: Record<string, unknown> = { width, height };
    for (const [side, sizing] of [[primary, node.primaryAxisSizing], [counter, node.counterAxisSizing]] as const) {
      if (sizing === "FILL") sides[side] = "fill_container";
      else if (sizing === "HUG") sides[side] = undefined;
    }
    width = sides.width;
    height = sides.height;
  }
  if ((parentLayout === "HORIZONTAL" || parentLayout === "VERTICAL") && node.layoutPositioning !== "ABSOLUTE") {
    const main = parentLayout === "HORIZONTAL" ? "width" : "height";
    if (node.layoutGrow > 0) main === "width" ? (width = "fill_container") : (height = "fill_container");
    if (node.layoutAlignSelf === "STRETCH") main === "width" ? (height = "fill_container") : (width = "fill_container");
  }
  void scene;
  if (width !== undefined) out.width = width;
  if (height !== undefined) out.height = height;
}

function layoutKeys(node: SceneNode, out: Json): void {
  if (node.layoutMode === "HORIZONTAL") out.layout = "row";
  else if (node.layoutMode === "VERTICAL") out.layout = "column";
  else {
    out.layout = "none";
    return;
  }
  if (node.itemSpacing !== 0) out.gap = node.itemSpacing;
  const p = [node.paddingTop, node.paddingRight, node.paddingBottom, node.paddingLeft];
  if (p.some((v) => v !== 0)) out.padding = p.every((v) => v === p[0]) ? p[0] : p;
  const justify = { CENTER: "center", MAX: "end", SPACE_BETWEEN: "space-between", MIN: null }[node.primaryAxisAlign];
  if (justify) out.justifyContent = justify;
  const align = { CENTER: "center", MAX: "end", STRETCH: "stretch", MIN: null, BASELINE: null }[node.counterAxisAlign];
  if (align) out.alignItems = align;
}

function themeOf(w: Writing, modes: Record<string, string>): Json | undefined {
  const out: Json = {};
  for (const [collectionId, modeId] of Object.entries(modes)) {
    const collection = w.scene.variableCollections.get(collectionId);
    const mode = collection?.modes.find((m) => m.modeId === modeId);
    if (collection && mode) out[collection.name] = mode.name;
  }
  return Object.keys(out).length > 0 ? out : undefined;
}

function commonKeys(w: Writing, node: SceneNode, parentLayout: LayoutMode, out: Json): void {
  out.type = kindOf(node);
  out.id = node.id;
  if (node.type === "COMPONENT") out.reusable = true;
  out.name = node.name;
  if (!node.visible) out.enabled = false;
  if (node.opacity !== 1) out.opacity = node.opacity;
  if (node.rotation !== 0) out.rotation = node.rotation;
  if (node.flipX) out.flipX = true;
  if (node.flipY) out.flipY = true;
  if (node.clipsContent && node.type !== "INSTANCE") out.clip = true;
  const placed = parentLayout === "NONE" || parentLayout === "GRID" || node.layoutPositioning === "ABSOLUTE";
  if (placed && node.x !== 0) out.x = node.x;
  if (placed && node.y !== 0) out.y = node.y;
  sizeKeys(w.scene, node, parentLayout, out);
  if (node.layoutPositioning === "ABSOLUTE" && parentLayout !== "NONE") out.layoutPosition = "absolute";
  if (node.blendMode !== "PASS_THROUGH" && node.blendMode !== "NORMAL") out.blendMode = camel(node.blendMode);
  if (node.isMask) out.mask = camel(node.maskType);
  if (node.type === "ELLIPSE" && node.arcData && node.arcData.innerRadius > 0) out.innerRadius = node.arcData.innerRadius;
  const theme = themeOf(w, node.variableModes);
  if (theme) out.theme = theme;
  if (node.comparedToId) out.comparedTo = node.comparedToId;
  if (node.compareSourceId) out.compareSource = node.compareSourceId;
}

function paintKeys(w: Writing, node: SceneNode, out: Json): void {
  if (!(node.type === "TEXT" && isDefaultTextFill(node))) {
    const fill = fillsValue(w, node, node.fills);
    if (fill !== undefined) out.fill = fill;
  }
  const stroke = one(node.strokes.map((s, i) => strokeValue(w, node, s, i)));
  if (stroke !== undefined) out.stroke = stroke;
  const effect = one(node.effects.map(effectValue).filter((e): e is Json => e !== null));
  if (effect !== undefined) out.effect = effect;
  const corner = cornerValue(node);
  if (corner !== undefined && node.type !== "TEXT") out.cornerRadius = corner;
}

function writeRef(w: Writing, node: SceneNode, parentLayout: LayoutMode): Json {
  const component = node.componentId ? w.scene.nodes.get(node.componentId) : undefined;
  const full: Json = {};
  commonKeys(w, node, parentLayout, full);
  paintKeys(w, node, full);
  const out: Json = {};
  for (const [k, v] of Object.entries(full)) {
    if (["layout", "gap", "padding", "justifyContent", "alignItems", "clip"].includes(k)) continue;
    if (component && ["width", "height", "fill", "stroke", "effect", "cornerRadius"].includes(k)) {
      const theirs: Json = {};
      commonKeys(w, component, parentLayout, theirs);
      paintKeys(w, component, theirs);
      if (deepEqual(theirs[k], v)) continue;
    }
    out[k] = v;
  }
  if (component) out.ref = component.id;
  const descendants: Json = {};
  const walk = (at: SceneNode) => {
    for (const child of childrenOf(w.scene, at)) {
      const source = child.componentId ? w.scene.nodes.get(child.componentId) : undefined;
      if (source) {
        const entry: Json = {};
        if (child.type === "TEXT" && child.text !== source.text) entry.content = child.text;
        if (child.name !== source.name) entry.name = child.name;
        if (child.visible !== source.visible) entry.enabled = child.visible;
        if (!deepEqual(child.fills, source.fills)) entry.fill = fillsValue(w, child, child.fills) ?? [];
        if (!deepEqual(child.styleRuns, source.styleRuns)) entry.styleRuns = styleRunsValue(w, child, child.styleRuns);
        if (Object.keys(entry).length > 0) descendants[source.id] = entry;
      }
      if (child.type !== "INSTANCE") walk(child);
    }
  };
  walk(node);
  if (Object.keys(descendants).length > 0) out.descendants = descendants;
  return out;
}

function writeNode(w: Writing, node: SceneNode, parentLayout: LayoutMode): Json {
  if (node.type === "INSTANCE") return writeRef(w, node, parentLayout);
  const out: Json = {};
  commonKeys(w, node, parentLayout, out);
  if (kindOf(node) === "frame") layoutKeys(node, out);
  paintKeys(w, node, out);
  if (node.type === "TEXT") writeText(w, node, out, parentLayout);
  if (node.type === "VECTOR") writePath(node, out);
  const children = childrenOf(w.scene, node);
  if (children.length > 0 && node.type !== "TEXT") out.children = children.map((c) => writeNode(w, c, node.layoutMode));
  return out;
}

function variableValue(value: unknown): unknown {
  if (value && typeof value === "object" && "r" in value) return colourText(value as never);
  return value;
}

function writeVariables(w: Writing): Json | undefined {
  const out: Json = {};
  for (const variable of w.scene.variables.values()) {
    const type = variable.type === "COLOR" ? "color" : variable.type === "FLOAT" ? "number" : variable.type === "STRING" ? "string" : null;
    if (!type) continue;
    const collection = w.scene.variableCollections.get(variable.collectionId);
    const defaultMode = collection?.defaultModeId ?? Object.keys(variable.valuesByMode)[0];
    const plain = variable.valuesByMode[defaultMode];
    if (plain === undefined || (typeof plain === "object" && "aliasId" in plain)) continue;
    const themed: Json[] = [];
    for (const mode of collection?.modes ?? []) {
      if (mode.modeId === defaultMode) continue;
      const v = variable.valuesByMode[mode.modeId];
      if (v === undefined || (typeof v === "object" && "aliasId" in v) || deepEqual(v, plain)) continue;
      themed.push({ value: variableValue(v), theme: { [collection!.name]: mode.name } });
    }
    out[variable.name] = { type, value: themed.length > 0 ? [{ value: variableValue(plain) }, ...themed] : variableValue(plain) };
  }
  return Object.keys(out).length > 0 ? out : undefined;
}

export function serializePenFile(scene: SceneGraph): string {
  const w: Writing = { scene, variableNames: new Map([...scene.variables.values()].map((v) => [v.id, v.name])), images: new Set() };
  const children: Json[] = [];
  for (const page of getPages(scene)) for (const node of childrenOf(scene, page)) children.push(writeNode(w, node, "NONE"));
  const out: Json = { version: PEN_VERSION, children };
  const active: Json = {};
  for (const [collectionId, modeId] of scene.activeMode) {
    const collection = scene.variableCollections.get(collectionId);
    const mode = collection?.modes.find((m) => m.modeId === modeId);
    if (collection && mode && modeId !== collection.defaultModeId) active[collection.name] = mode.name;
  }
  if (Object.keys(active).length > 0) out.theme = active;
  const themed = [...scene.variableCollections.values()].find((c) => c.modes.length > 1);
  if (themed) out.themes = { [themed.name]: themed.modes.map((m) => m.name) };
  const variables = writeVariables(w);
  if (variables) out.variables = variables;
  if (w.images.size > 0) out.images = Object.fromEntries([...w.images].map((hash) => [hash, imageDataUrl(scene.images.get(hash)!)]));
  const comparisons: Json = {};
  for (const [id, record] of scene.comparisons) {
    const node = scene.nodes.get(id);
    if (node && node.comparedToId !== null && node.comparedToId === record.baseId) comparisons[id] = record;
  }
  if (Object.keys(comparisons).length > 0) out.comparisons = comparisons;
  return JSON.stringify(out, null, 2);
}
