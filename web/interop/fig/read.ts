// Node changes of a .fig message to a render scene: pages, nodes in position order, their fields,
// the Plovik extension data, and instances populated from their components.

import { SceneGraph, type NodeType, type PathGeometry, type SceneNode, type StyleRun } from "../../render/scene";
import type { FigArchive } from "./archive";
import { FIG_LIMITS } from "./limits";
import { guidText, type KiwiRecord } from "./kiwi";
import {
  booleanFromFile, colourOf, constraintFromFile, counterFromFile, effectFromFile, fontStyleOf, list, num, paintFromFile, primaryFromFile,
  rec, sceneTypeOf, selfFromFile, sizingFromFile, str,
} from "./mapping";
import { componentFieldsOf, definitionsOf, holdsVariants } from "./read-components";
import { bindingsOf, modesOf, readVariables } from "./read-variables";
import { readVectorNetwork } from "./vector-blob";
import { populateAll } from "./population";
import type { BuildContext, PendingInstance } from "./build-context";

export { populateAll };
export type { BuildContext, PendingInstance };

export const PLOVIK_PLUGIN = "plovik";
const NO_NODE = new Set(["DOCUMENT", "VARIABLE", "VARIABLE_SET"]);
/** Fields the scene holds itself; everything else of a record is kept as it was. */
const CONVERTED = new Set(["guid", "parentIndex", "phase", "type", "size", "transform"]);

export interface BlobRef {
  blobBytes: Uint8Array;
}

export type PopulateMode = "all" | "none";

export interface FigReadOptions {
  populate?: PopulateMode;
}

const byPosition = (a: KiwiRecord, b: KiwiRecord) => {
  const pa = str(rec(a.parentIndex)?.position, ""), pb = str(rec(b.parentIndex)?.position, "");
  return pa < pb ? -1 : pa > pb ? 1 : 0;
};

/** Raw fields with blob indices swapped for the blob bytes, so they survive a new blob list. */
function keepRaw(node: KiwiRecord, blobs: Uint8Array[]): Record<string, unknown> {
  const swap = (v: unknown, key: string, depth: number): unknown => {
    if (depth > 64) return v;
    if (typeof v === "number" && /Blob$/.test(key)) return blobs[v] ? ({ blobBytes: blobs[v] } satisfies BlobRef) : v;
    if (Array.isArray(v)) return v.map((x) => swap(x, key, depth + 1));
    const r = rec(v);
    if (!r) return v;
    const out: Record<string, unknown> = Object.create(null);
    for (const k of Object.keys(r)) out[k] = swap(r[k], k, depth + 1);
    return out;
  };
  const out: Record<string, unknown> = {};
  for (const k of Object.keys(node)) if (!CONVERTED.has(k)) out[k] = swap(node[k], k, 0);
  return out;
}

function pluginEntries(node: KiwiRecord): Map<string, string> {
  const out = new Map<string, string>();
  for (const e of list(node.pluginData)) {
    const r = rec(e);
    if (r && (r.pluginId ?? r.pluginID) === PLOVIK_PLUGIN && typeof r.key === "string") out.set(r.key, str(r.value, ""));
  }
  return out;
}

function parseJSON(text: string | undefined): unknown {
  if (text === undefined) return undefined;
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

/** Geometry of a record: size, and position, rotation and flip from its transform. */
export function geometryOf(node: KiwiRecord): Pick<SceneNode, "x" | "y" | "width" | "height" | "rotation" | "flipX" | "flipY"> {
  const size = rec(node.size);
  const w = num(size?.x, 100), h = num(size?.y, 100);
  const m = rec(node.transform) ?? {};
  const m00 = num(m.m00, 1), m01 = num(m.m01, 0), m02 = num(m.m02, 0), m10 = num(m.m10, 0), m11 = num(m.m11, 1), m12 = num(m.m12, 0);
  const flipped = m00 * m11 - m01 * m10 < 0;
  const rotation = (Math.atan2(m10, flipped ? m11 : m00) * 180) / Math.PI;
  const cx = m02 + (m00 * w) / 2 + (m01 * h) / 2, cy = m12 + (m10 * w) / 2 + (m11 * h) / 2;
  return { x: cx - w / 2, y: cy - h / 2, width: w, height: h, rotation: Math.abs(rotation) < 1e-9 ? 0 : rotation, flipX: flipped, flipY: false };
}

function textFields(r: KiwiRecord, fontSizeDefault: number): Partial<SceneNode> {
  const out: Partial<SceneNode> = {};
  const fontSize = num(r.fontSize, fontSizeDefault);
  if (r.fontSize !== undefined) out.fontSize = fontSize;
  const font = rec(r.fontName);
  if (font) {
    out.fontFamily = str(font.family, "Inter") || "Inter";
    const style = fontStyleOf(str(font.style, "Regular"));
    out.fontWeight = style.weight;
    out.italic = style.italic;
  }
  const lh = rec(r.lineHeight);
  if (lh) {
    const v = num(lh.value, 0);
    out.lineHeight = lh.units === "PIXELS" ? v : lh.units === "PERCENT" ? (v / 100) * fontSize : v * fontSize;
  }
  const ls = rec(r.letterSpacing);
  if (ls) out.letterSpacing = ls.units === "PERCENT" ? (num(ls.value, 0) / 100) * fontSize : num(ls.value, 0);
  if (typeof r.textDecoration === "string") out.textDecoration = r.textDecoration as SceneNode["textDecoration"];
  if (typeof r.textCase === "string") out.textCase = r.textCase as SceneNode["textCase"];
  if (Array.isArray(r.fillPaints)) out.fills = r.fillPaints.map(paintFromFile).filter((p) => p !== null);
  return out;
}


/** The scene fields of one record (no children, no parent). */
export function convertFields(r: KiwiRecord, ctx: BuildContext): Partial<SceneNode> & { type: NodeType } {
  const fileType = str(r.type, "RECTANGLE");
  const type = sceneTypeOf(fileType, r);
  const f: Partial<SceneNode> & { type: NodeType } = { type, ...geometryOf(r) };
  f.name = str(r.name, "") || f.type.charAt(0) + f.type.slice(1).toLowerCase();
  if (r.visible === false) f.visible = false;
  if (r.locked === true) f.locked = true;
  f.opacity = num(r.opacity, 1);
  if (typeof r.blendMode === "string") f.blendMode = r.blendMode;
  f.fills = list(r.fillPaints).map(paintFromFile).filter((p) => p !== null);
  const weight = num(r.strokeWeight, 1);
  const align = r.strokeAlign === "INSIDE" || r.strokeAlign === "OUTSIDE" ? r.strokeAlign : "CENTER";
  f.strokes = list(r.strokePaints).map(paintFromFile).filter((p) => p !== null && p.type === "SOLID")
    .map((p) => ({ color: p!.color, opacity: p!.opacity, visible: p!.visible, weight, align }));
  if (typeof r.strokeCap === "string") f.strokeCap = r.strokeCap;
  if (typeof r.strokeJoin === "string") f.strokeJoin = r.strokeJoin;
  if (typeof r.miterLimit === "number") f.strokeMiterLimit = r.miterLimit;
  if (Array.isArray(r.dashPattern)) f.dashPattern = r.dashPattern.map((n) => num(n, 0));
  f.effects = list(r.effects).map(effectFromFile).filter((e) => e !== null);
  const radius = num(r.cornerRadius, 0);
  f.cornerRadius = radius;
  if (r.rectangleCornerRadiiIndependent === true) {
    f.independentCorners = true;
    f.topLeftRadius = num(r.rectangleTopLeftCornerRadius, radius);
    f.topRightRadius = num(r.rectangleTopRightCornerRadius, radius);
    f.bottomRightRadius = num(r.rectangleBottomRightCornerRadius, radius);
    f.bottomLeftRadius = num(r.rectangleBottomLeftCornerRadius, radius);
  } else f.topLeftRadius = f.topRightRadius = f.bottomRightRadius = f.bottomLeftRadius = radius;
  if (typeof r.cornerSmoothing === "number") f.cornerSmoothing = r.cornerSmoothing;
  f.clipsContent = r.frameMaskDisabled === false && r.resizeToFit !== true;
  f.isMask = r.mask === true;
  if (typeof r.maskType === "string") f.maskType = r.maskType as SceneNode["maskType"];
  if (r.maskIsOutline === true) f.maskIsOutline = true;
  const min = rec(rec(r.minSize)?.value), max = rec(rec(r.maxSize)?.value);
  if (min && num(min.x, 0) > 0) f.minWidth = num(min.x, 0);
  if (min && num(min.y, 0) > 0) f.minHeight = num(min.y, 0);
  if (max && num(max.x, -1) >= 0 && Number.isFinite(max.x)) f.maxWidth = num(max.x, 0);
  if (max && num(max.y, -1) >= 0 && Number.isFinite(max.y)) f.maxHeight = num(max.y, 0);
  f.horizontalConstraint = constraintFromFile(r.horizontalConstraint);
  f.verticalConstraint = constraintFromFile(r.verticalConstraint);
  if (r.booleanOperation !== undefined || type === "BOOLEAN_OPERATION") f.booleanOperation = booleanFromFile(r.booleanOperation);
  // Auto layout
  f.layoutMode = r.stackMode === "HORIZONTAL" || r.stackMode === "VERTICAL" ? r.stackMode : "NONE";
  f.itemSpacing = num(r.stackSpacing, 0);
  const pad = num(r.stackPadding, 0);
  f.paddingTop = num(r.stackVerticalPadding, pad);
  f.paddingLeft = num(r.stackHorizontalPadding, pad);
  f.paddingBottom = num(r.stackPaddingBottom, f.paddingTop);
  f.paddingRight = num(r.stackPaddingRight, f.paddingLeft);
  f.primaryAxisSizing = sizingFromFile(r.stackPrimarySizing);
  f.counterAxisSizing = sizingFromFile(r.stackCounterSizing);
  f.primaryAxisAlign = primaryFromFile(r.stackPrimaryAlignItems ?? r.stackJustify);
  f.counterAxisAlign = counterFromFile(r.stackCounterAlignItems ?? r.stackCounterAlign);
  if (r.stackWrap === "WRAP") f.layoutWrap = "WRAP";
  f.counterAxisSpacing = num(r.stackCounterSpacing, 0);
  f.layoutPositioning = r.stackPositioning === "ABSOLUTE" ? "ABSOLUTE" : "AUTO";
  f.layoutGrow = num(r.stackChildPrimaryGrow, 0);
  f.layoutAlignSelf = selfFromFile(r.stackChildAlignSelf);
  if (r.stackReverseZIndex === true) f.itemReverseZIndex = true;
  if (r.strokesIncludedInLayout === true) f.strokesIncludedInLayout = true;
  // Text
  if (type === "TEXT") {
    Object.assign(f, textFields(r, 14));
    f.fontSize = num(r.fontSize, 14);
    const data = rec(r.textData);
    f.text = str(data?.characters, "");
    if (typeof r.textAlignHorizontal === "string") f.textAlignHorizontal = r.textAlignHorizontal as SceneNode["textAlignHorizontal"];
    if (typeof r.textAlignVertical === "string") f.textAlignVertical = r.textAlignVertical as SceneNode["textAlignVertical"];
    if (typeof r.textAutoResize === "string") f.textAutoResize = r.textAutoResize as SceneNode["textAutoResize"];
    const ids = list(data?.characterStyleIDs);
    const table = new Map<number, KiwiRecord>();
    for (const s of list(data?.styleOverrideTable)) {
      const sr = rec(s);
      if (sr && typeof sr.styleID === "number") table.set(sr.styleID, sr);
    }
    const runs: StyleRun[] = [];
    for (let i = 0; i < ids.length; ) {
      const id = num(ids[i], 0);
      let j = i + 1;
      while (j < ids.length && ids[j] === id) j++;
      const style = table.get(id);
      if (id !== 0 && style) runs.push({ start: i, length: j - i, style: textFields(style, f.fontSize) as StyleRun["style"] });
      i = j;
    }
    f.styleRuns = runs;
  }
  // Geometry
  const vector = rec(r.vectorData);
  if (vector && typeof vector.vectorNetworkBlob === "number") {
    const styles = new Map<number, KiwiRecord>();
    for (const s of list(vector.styleOverrideTable)) {
      const sr = rec(s);
      if (sr && typeof sr.styleID === "number") styles.set(sr.styleID, sr);
    }
    const blob = ctx.blobs[vector.vectorNetworkBlob];
    if (blob) f.vectorNetwork = readVectorNetwork(blob, styles);
  }
  const geometry = (v: unknown): PathGeometry[] => list(v).flatMap((g) => {
    const gr = rec(g);
    const blob = gr && typeof gr.commandsBlob === "number" ? ctx.blobs[gr.commandsBlob] : undefined;
    return blob ? [{ windingRule: gr!.windingRule === "ODD" || gr!.windingRule === "EVENODD" ? "EVENODD" : "NONZERO", commandsBlob: blob }] : [];
  });
  f.fillGeometry = geometry(r.fillGeometry);
  f.strokeGeometry = geometry(r.strokeGeometry);
  const arc = rec(r.arcData);
  if (arc) f.arcData = { startingAngle: num(arc.startingAngle, 0), endingAngle: num(arc.endingAngle, 2 * Math.PI), innerRadius: num(arc.innerRadius, 0) };
  if (typeof r.count === "number") f.pointCount = r.count;
  if (typeof r.starInnerScale === "number") f.starInnerRadius = r.starInnerScale;
  if (r.internalOnly === true) f.internalOnly = true;
  // Extension data
  const ext = pluginEntries(r);
  for (const key of ["layoutDirection", "textDirection"] as const) {
    const v = ext.get(key);
    if (v === "LTR" || v === "RTL" || v === "AUTO") f[key] = v;
  }
  if (ext.get("nodeType") === "COMPONENT_SET" && f.type === "FRAME") f.type = "COMPONENT_SET";
  const bound = rec(parseJSON(ext.get("boundVariables")));
  if (bound) f.boundVariables = Object.fromEntries(Object.entries(bound).filter(([, v]) => typeof v === "string")) as Record<string, string>;
  const exports = parseJSON(ext.get("exportSettings"));
  if (Array.isArray(exports)) f.exportSettings = exports.filter((e) => rec(e) && ["png", "jpg", "webp", "svg", "pdf"].includes(String(rec(e)!.format)));
  const box = rec(parseJSON(ext.get("textPathBox")));
  if (box && num(box.width, 0) > 0 && num(box.height, 0) > 0) f.textPathBox = { x: num(box.x, 0), y: num(box.y, 0), width: num(box.width, 0), height: num(box.height, 0) };
  if (ext.has("librarySource") && rec(parseJSON(ext.get("librarySource")))) f.librarySource = ext.get("librarySource")!;
  if (Array.isArray(r.pluginData)) f.pluginData = r.pluginData.filter((e) => (rec(e)?.pluginId ?? rec(e)?.pluginID) !== PLOVIK_PLUGIN || !EXTENSION_KEYS.has(str(rec(e)?.key, "")));
  // Where the node came from
  const id = guidText(r.guid);
  const raw = keepRaw(r, ctx.blobs);
  const symbol = rec(raw.symbolData);
  f.source = {
    format: "fig", id, orderKey: str(rec(r.parentIndex)?.position, "") || null, editedFields: [],
    fig: { rawSize: r.size, rawTransform: r.transform, rawNodeFields: raw },
  };
  if (symbol && Array.isArray(symbol.symbolOverrides)) f.source.fig!.symbolOverrides = symbol.symbolOverrides;
  if (symbol && typeof symbol.uniformScaleFactor === "number") f.source.fig!.uniformScaleFactor = symbol.uniformScaleFactor;
  return f;
}

export const EXTENSION_KEYS = new Set(["layoutDirection", "textDirection", "nodeType", "boundVariables", "exportSettings", "textPathBox", "librarySource", "enabledLibraries", "okhcl"]);

/** The render scene of an opened archive. */
export function buildScene(archive: FigArchive, options: FigReadOptions = {}): SceneGraph {
  const scene = new SceneGraph();
  const firstPage = scene.getPages()[0];
  scene.figKiwiVersion = archive.figKiwiVersion;
  scene.figSchemaDeflated = archive.figSchemaDeflated;
  for (const [hash, data] of archive.images) scene.images.set(hash, data);
  const live = new Map<string, KiwiRecord>();
  for (const n of archive.nodeChanges) {
    const id = guidText(n.guid);
    if (id && n.phase !== "REMOVED" && !live.has(id)) live.set(id, n);
  }
  const children = new Map<string, KiwiRecord[]>();
  for (const [id, n] of live) {
    const parent = guidText(rec(n.parentIndex)?.guid);
    if (!parent || parent === id) continue;
    let kids = children.get(parent);
    if (!kids) children.set(parent, (kids = []));
    kids.push(n);
  }
  for (const kids of children.values()) kids.sort(byPosition);
  const ctx: BuildContext = { scene, blobs: archive.blobs, ids: new Map() };
  const doc = [...live.values()].find((n) => n.type === "DOCUMENT");
  const root = scene.getNode(scene.rootId)!;
  if (doc) {
    scene.documentColorSpace = doc.documentColorProfile === "DISPLAY_P3" ? "display-p3" : "srgb";
    root.pluginData = list(doc.pluginData);
    root.source = { format: "fig", id: guidText(doc.guid), orderKey: null, editedFields: [], fig: { rawNodeFields: keepRaw(doc, archive.blobs) } };
    const libraries = pluginEntries(doc).get("enabledLibraries");
    if (libraries !== undefined) {
      const parsed = parseJSON(libraries);
      if (!Array.isArray(parsed)) console.warn("Ignored malformed Plovik library metadata");
      else for (const l of parsed) {
        const r = rec(l);
        if (r && typeof r.libraryId === "string") scene.enabledLibraries.set(r.libraryId, { libraryId: r.libraryId, revisionId: str(r.revisionId, ""), enabled: r.enabled !== false });
      }
    }
  } else scene.documentColorSpace = "srgb";
  const variables = readVariables(scene, live.values());
  const definitions = definitionsOf(live.values());
  const built: Array<[string, KiwiRecord]> = [];
  let count = 0;
  const made = new Set<string>();
  const create = (r: KiwiRecord, parentId: string, depth: number) => {
    const guid = guidText(r.guid)!;
    if (made.has(guid) || NO_NODE.has(str(r.type, ""))) return;
    made.add(guid);
    if (++count > FIG_LIMITS.nodes || depth > FIG_LIMITS.nesting) return;
    const fields = convertFields(r, ctx);
    if (fields.type === "FRAME" && holdsVariants(r, children.get(guid) ?? [])) fields.type = "COMPONENT_SET";
    if (typeof r.styleType === "string" && r.styleType !== "NONE") fields.internalOnly = true;
    fields.boundVariables = { ...bindingsOf(r, variables), ...(fields.boundVariables ?? {}) };
    fields.variableModes = modesOf(r, variables);
    const id = scene.getNode(guid) ? scene.freshId() : guid;
    ctx.ids.set(guid, id);
    built.push([id, r]);
    const symbol = guidText(rec(r.symbolData)?.symbolID);
    // Components are joined once every node exists.
    fields.componentId = null;
    const node = scene.createNodeWithId(id, fields.type, parentId, fields);
    if (!node) return;
    if (symbol && fields.type === "INSTANCE") pendingInstances.push({ id, symbol, overrides: list(rec(r.symbolData)?.symbolOverrides) });
    for (const child of children.get(guid) ?? []) create(child, id, depth + 1);
  };
  const pendingInstances: PendingInstance[] = [];
  const pages: SceneNode[] = [];
  if (doc) {
    const docId = guidText(doc.guid)!;
    made.add(docId);
    const strays: KiwiRecord[] = [];
    for (const child of children.get(docId) ?? []) {
      if (child.type !== "CANVAS") {
        strays.push(child);
        continue;
      }
      const guid = guidText(child.guid)!;
      made.add(guid);
      const page = scene.addPage(str(child.name, "") || "Page");
      const fields = convertFields(child, ctx);
      page.source = fields.source!;
      page.internalOnly = child.internalOnly === true;
      page.fills = child.backgroundColor ? [{ type: "SOLID", color: colourOf(child.backgroundColor), opacity: num(child.backgroundOpacity, 1), visible: child.backgroundEnabled !== false }] : [];
      ctx.ids.set(guid, page.id);
      pages.push(page);
      for (const kid of children.get(guid) ?? []) create(kid, page.id, 1);
    }
    const first = pages.find((p) => !p.internalOnly) ?? pages[0];
    for (const stray of strays) if (first) create(stray, first.id, 1);
  } else {
    const page = scene.addPage("Page 1");
    pages.push(page);
    for (const [id, n] of live) {
      const parent = guidText(rec(n.parentIndex)?.guid);
      if (!parent || !live.has(parent) || parent === id) create(n, page.id, 1);
    }
  }
  if (pages.length > 0) scene.deleteNode(firstPage.id);
  // Instances point at their components by scene id, then take their content.
  for (const p of pendingInstances) {
    const componentId = ctx.ids.get(p.symbol);
    if (componentId) scene.preserveSourceMetadataDuring(() => scene.updateNode(p.id, { componentId }));
  }
  // Component properties, variant values and style ids, whose GUIDs now name scene nodes.
  const nodeId = (guid: string) => ctx.ids.get(guid) ?? guid;
  for (const [id, r] of built) {
    const node = scene.getNode(id);
    if (!node) continue;
    const patch = componentFieldsOf(r, node, scene, definitions, nodeId);
    if (Object.keys(patch).length) scene.preserveSourceMetadataDuring(() => scene.withoutOverrideTracking(() => scene.updateNode(id, patch)));
  }
  if (options.populate !== "none") populateAll(scene, pendingInstances, ctx);
  if (scene.getPages(true).length === 0) scene.addPage("Page 1");
  return scene;
}
