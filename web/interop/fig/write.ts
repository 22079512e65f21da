// A render scene as a .fig file. A scene read from a file goes back with that file's schema, GUIDs,
// order keys and every raw field no edit invalidated; a scene made here gets our own schema and
// fresh GUIDs.

import { deflateSync } from "fflate";
import { keptRawFields } from "../../render/scene-source";
import type { SceneGraph, SceneNode } from "../../render/scene";
import { buildArchive, inflateCounted } from "./container";
import { KiwiCodec, type KiwiRecord } from "./kiwi";
import { InflateBudget } from "./limits";
import { booleanToFile, effectToFile, fileTypeOf, fontStyleName, hex, paintToFile, positionKey } from "./mapping";
import { EXTENSION_KEYS, PLOVIK_PLUGIN } from "./read";
import schemaText from "./schema.kiwi?raw";
import { writeVectorNetwork } from "./vector-blob";
import { bindingFields, componentFields, variableRecords, type GuidSource } from "./write-records";

/** One yellow pixel at half opacity: the thumbnail when no page is drawn. */
const THUMBNAIL_1X1 = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGP4f5WhAQAHAAJV12JQdAAAAABJRU5ErkJggg==";
const RAW_NOT_MERGED = new Set(["pageType", "derivedSymbolData", "derivedSymbolDataLayoutVersion", "sourceLibraryKey", "minSize", "maxSize", "variableConsumptionMap", "parameterConsumptionMap"]);
const RAW_PREFERRED = ["fillPaints", "strokePaints", "derivedTextData", "textDecorationFillPaints"];
const IDENTITY = { m00: 1, m01: 0, m02: 0, m10: 0, m11: 1, m12: 0 };

export function thumbnailPNG(): Uint8Array {
  return Uint8Array.from(atob(THUMBNAIL_1X1), (c) => c.charCodeAt(0));
}

export interface FigWriteOptions {
  /** The loaded font file of a family and style, for the digest text nodes carry. */
  fontFile?: (family: string, style: string) => Uint8Array | null | Promise<Uint8Array | null>;
  /** Told how many fields the file's own schema had no place for. */
  log?: (line: string) => void;
}

async function sha1(bytes: Uint8Array | null): Promise<Uint8Array> {
  const subtle = globalThis.crypto?.subtle;
  if (!subtle || !bytes) return new Uint8Array(20);
  return new Uint8Array(await subtle.digest("SHA-1", bytes as BufferSource));
}

function base64(bytes: Uint8Array): string {
  let s = "";
  for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000) as unknown as number[]);
  return btoa(s);
}

const GUID_TEXT = /^(\d+):(\d+)$/;

class Writer implements GuidSource {
  readonly records: KiwiRecord[] = [];
  readonly blobs: Array<{ bytes: Uint8Array }> = [];
  private readonly blobIndex = new Map<string, number>();
  private readonly guids = new Map<string, { sessionID: number; localID: number }>();
  private readonly taken = new Set<string>(["0:0"]);
  private next = 2;
  readonly fonts = new Map<string, { family: string; style: string }>();

  constructor(private readonly scene: SceneGraph) {
    const ids: string[] = [...scene.nodes.values()].map((n) => n.source?.id ?? "");
    for (const c of scene.variableCollections.values()) ids.push(c.id, ...c.modes.map((m) => m.modeId));
    for (const v of scene.variables.values()) ids.push(v.id);
    for (const node of scene.nodes.values()) for (const d of node.componentPropertyDefinitions) ids.push(d.id ?? "");
    for (const id of ids) {
      const m = GUID_TEXT.exec(id);
      if (m && (m[1] === "0" || m[1] === "1")) this.next = Math.max(this.next, Number(m[2]) + 1);
    }
  }

  guid(node: SceneNode, session: number): { sessionID: number; localID: number } {
    return this.guidFor(node.id, node.source?.id, session);
  }

  nodeGuid(node: SceneNode): { sessionID: number; localID: number } {
    return this.guid(node, node.type === "CANVAS" ? 0 : 1);
  }

  guidFor(key: string, ownId: string | null | undefined, session: number): { sessionID: number; localID: number } {
    let g = this.guids.get(key);
    if (g) return g;
    const m = GUID_TEXT.exec(ownId ?? "");
    const text = m ? `${Number(m[1])}:${Number(m[2])}` : null;
    if (m && text && !this.taken.has(text) && Number(m[1]) <= 4294967295 && Number(m[2]) <= 4294967295) g = { sessionID: Number(m[1]), localID: Number(m[2]) };
    else {
      while (this.taken.has(`${session}:${this.next}`)) this.next++;
      g = { sessionID: session, localID: this.next++ };
    }
    this.taken.add(`${g.sessionID}:${g.localID}`);
    this.guids.set(key, g);
    return g;
  }

  blob(bytes: Uint8Array): number {
    const key = hex(bytes);
    let i = this.blobIndex.get(key);
    if (i === undefined) {
      i = this.blobs.length;
      this.blobs.push({ bytes });
      this.blobIndex.set(key, i);
    }
    return i;
  }

  /** Raw values with their blob bytes put back into this file's blob list. */
  relink(v: unknown, depth = 0): unknown {
    if (depth > 64 || v === null || typeof v !== "object") return v;
    if (v instanceof Uint8Array) return v;
    if (Array.isArray(v)) return v.map((x) => this.relink(x, depth + 1));
    const r = v as KiwiRecord;
    const keys = Object.keys(r);
    if (keys.length === 1 && keys[0] === "blobBytes" && r.blobBytes instanceof Uint8Array) return this.blob(r.blobBytes);
    const out: KiwiRecord = Object.create(null);
    for (const k of keys) out[k] = this.relink(r[k], depth + 1);
    return out;
  }

  extension(node: SceneNode, entries: Record<string, string>): KiwiRecord[] {
    const own = (node.pluginData as KiwiRecord[]).filter((e) => (e?.pluginId ?? e?.pluginID) !== PLOVIK_PLUGIN || !EXTENSION_KEYS.has(String(e?.key)));
    return [...own, ...Object.entries(entries).map(([key, value]) => ({ pluginId: PLOVIK_PLUGIN, key, value }))];
  }

  nodeRecord(node: SceneNode, parent: { sessionID: number; localID: number }, index: number): KiwiRecord {
    const kept = keptRawFields(node);
    const out: KiwiRecord = {
      guid: this.guid(node, 1),
      parentIndex: { guid: parent, position: node.source?.orderKey ?? positionKey(index) },
      type: node.type === "TEXT" && node.textPathData && node.derivedTextGlyphs ? "TEXT_PATH" : fileTypeOf(node.type),
      name: node.name, visible: node.visible, opacity: node.opacity, phase: "CREATED",
      size: kept.rawSize ?? { x: node.width, y: node.height },
      transform: kept.rawTransform ?? transformOf(node),
    };
    if (node.locked) out.locked = true;
    if (node.blendMode && node.blendMode !== "PASS_THROUGH") out.blendMode = node.blendMode;
    if (node.type === "GROUP") out.resizeToFit = true;
    const first = node.strokes[0];
    if (first) {
      out.strokeWeight = first.weight;
      out.strokeAlign = first.align;
    }
    out.strokePaints = node.strokes.map((s) => ({ type: "SOLID", color: { ...s.color }, opacity: s.opacity, visible: s.visible, blendMode: "NORMAL" }));
    out.fillPaints = node.fills.map(paintToFile).filter((p) => p !== null);
    out.cornerRadius = node.cornerRadius;
    if (node.independentCorners) {
      out.rectangleCornerRadiiIndependent = true;
      out.rectangleTopLeftCornerRadius = node.topLeftRadius;
      out.rectangleTopRightCornerRadius = node.topRightRadius;
      out.rectangleBottomRightCornerRadius = node.bottomRightRadius;
      out.rectangleBottomLeftCornerRadius = node.bottomLeftRadius;
    }
    if (node.cornerSmoothing) out.cornerSmoothing = node.cornerSmoothing;
    out.effects = node.effects.map(effectToFile);
    if (node.type !== "VECTOR") out.frameMaskDisabled = !node.clipsContent;
    if (node.horizontalConstraint !== "MIN") out.horizontalConstraint = node.horizontalConstraint;
    if (node.verticalConstraint !== "MIN") out.verticalConstraint = node.verticalConstraint;
    if (node.strokeCap !== "NONE") out.strokeCap = node.strokeCap;
    if (node.strokeJoin !== "MITER") out.strokeJoin = node.strokeJoin;
    if (node.strokeMiterLimit !== 4) out.miterLimit = node.strokeMiterLimit;
    if (node.dashPattern.length) out.dashPattern = [...node.dashPattern];
    if (node.arcData) out.arcData = { ...node.arcData };
    if (node.type === "STAR" || node.type === "POLYGON") out.count = node.pointCount;
    if (node.type === "STAR") out.starInnerScale = node.starInnerRadius;
    out.autoRename = false;
    if (node.type === "BOOLEAN_OPERATION") out.booleanOperation = booleanToFile(node.booleanOperation);
    if (node.isMask) {
      out.mask = true;
      out.maskType = node.maskType;
      out.maskIsOutline = node.maskIsOutline;
    }
    out.minSize = { value: { x: node.minWidth ?? 0, y: node.minHeight ?? 0 } };
    out.maxSize = { value: { x: node.maxWidth ?? Infinity, y: node.maxHeight ?? Infinity } };
    if (node.layoutMode === "HORIZONTAL" || node.layoutMode === "VERTICAL") {
      out.stackMode = node.layoutMode;
      out.stackSpacing = node.itemSpacing;
      out.stackVerticalPadding = node.paddingTop;
      out.stackHorizontalPadding = node.paddingLeft;
      out.stackPaddingBottom = node.paddingBottom;
      out.stackPaddingRight = node.paddingRight;
      out.stackPrimarySizing = node.primaryAxisSizing === "HUG" ? "RESIZE_TO_FIT" : "FIXED";
      out.stackCounterSizing = node.counterAxisSizing === "HUG" ? "RESIZE_TO_FIT" : "FIXED";
      out.stackPrimaryAlignItems = node.primaryAxisAlign;
      out.stackCounterAlignItems = node.counterAxisAlign === "STRETCH" ? "MIN" : node.counterAxisAlign;
      if (node.layoutWrap === "WRAP") out.stackWrap = "WRAP";
      if (node.counterAxisSpacing) out.stackCounterSpacing = node.counterAxisSpacing;
      if (node.itemReverseZIndex) out.stackReverseZIndex = true;
    }
    if (node.strokesIncludedInLayout) out.strokesIncludedInLayout = true;
    if (node.layoutPositioning === "ABSOLUTE") out.stackPositioning = "ABSOLUTE";
    if (node.layoutGrow) out.stackChildPrimaryGrow = node.layoutGrow;
    const parentNode = node.parentId ? this.scene.getNode(node.parentId) : undefined;
    if (node.layoutAlignSelf !== "AUTO") out.stackChildAlignSelf = node.layoutAlignSelf;
    else if (parentNode && parentNode.layoutMode !== "NONE" && parentNode.counterAxisAlign === "STRETCH") out.stackChildAlignSelf = "STRETCH";
    if (node.type === "TEXT") this.text(node, out);
    if (node.vectorNetwork) {
      const { blob, styles } = writeVectorNetwork(node.vectorNetwork);
      out.vectorData = { vectorNetworkBlob: this.blob(blob), normalizedSize: { x: node.width, y: node.height }, styleOverrideTable: styles };
    }
    if (node.fillGeometry.length) out.fillGeometry = node.fillGeometry.map((g) => ({ windingRule: g.windingRule === "EVENODD" ? "ODD" : "NONZERO", commandsBlob: this.blob(g.commandsBlob), styleID: 0 }));
    if (node.strokeGeometry.length) out.strokeGeometry = node.strokeGeometry.map((g) => ({ windingRule: g.windingRule === "EVENODD" ? "ODD" : "NONZERO", commandsBlob: this.blob(g.commandsBlob) }));
    if (node.type === "INSTANCE") {
      const main = this.scene.getMainComponent(node.id);
      const raw = node.source?.fig?.symbolOverrides;
      out.symbolData = {
        ...(main ? { symbolID: this.guid(main, 1) } : {}),
        symbolOverrides: this.textOverrides(node, Array.isArray(raw) ? (this.relink(raw) as KiwiRecord[]) : []),
        uniformScaleFactor: node.source?.fig?.uniformScaleFactor ?? 1,
      };
    }
    componentFields(this.scene, this, node, out);
    const bound = bindingFields(this.scene, this, node, out);
    const ext: Record<string, string> = {};
    if (node.layoutDirection !== "AUTO") ext.layoutDirection = node.layoutDirection;
    if (node.type === "TEXT" && node.textDirection !== "AUTO") ext.textDirection = node.textDirection;
    if (node.type === "COMPONENT_SET") ext.nodeType = "COMPONENT_SET";
    if (Object.keys(bound).length) ext.boundVariables = JSON.stringify(bound);
    if (node.exportSettings.length) ext.exportSettings = JSON.stringify(node.exportSettings);
    if (node.textPathBox) ext.textPathBox = JSON.stringify(node.textPathBox);
    if (node.librarySource) ext.librarySource = node.librarySource;
    out.pluginData = this.extension(node, ext);
    if (node.internalOnly) out.internalOnly = true;
    // The file's own fields come back for whatever the record does not set itself.
    for (const [k, v] of Object.entries(kept.fields)) {
      // Style ids come from the scene's own fields only: a style taken off a node stays off.
      if (RAW_NOT_MERGED.has(k) || k === "pluginData" || k.startsWith("styleIdFor")) continue;
      if (!(k in out) || (RAW_PREFERRED.includes(k) && v !== undefined)) out[k] = this.relink(v);
    }
    return out;
  }

  /** The kept overrides, with one text override per text inside the instance that differs from its source. */
  private textOverrides(instance: SceneNode, kept: KiwiRecord[]): KiwiRecord[] {
    const out = [...kept];
    const pathKey = (o: KiwiRecord) => JSON.stringify((o.guidPath as KiwiRecord | undefined)?.guids ?? null);
    for (const { node } of this.scene.flattenTree(instance.id)) {
      if (node.type !== "TEXT" || !node.componentId) continue;
      const source = this.scene.getNode(node.componentId);
      if (!source || source.text === node.text) continue;
      const guids = [this.guid(source, 1)];
      const key = JSON.stringify(guids);
      const at = out.findIndex((o) => pathKey(o) === key && (o.textData as KiwiRecord | undefined)?.characters !== undefined);
      const override: KiwiRecord = { guidPath: { guids }, textData: { characters: node.text } };
      if (at >= 0) out[at] = override;
      else out.push(override);
    }
    return out;
  }

  private text(node: SceneNode, out: KiwiRecord): void {
    const style = fontStyleName(node.fontWeight, node.italic);
    this.fonts.set(`${node.fontFamily}\u0000${style}`, { family: node.fontFamily, style });
    out.fontSize = node.fontSize;
    out.fontName = { family: node.fontFamily, style, postscript: "" };
    const ids = new Array<number>(node.text.length).fill(0);
    const table: KiwiRecord[] = [];
    node.styleRuns.forEach((run, i) => {
      for (let c = run.start; c < run.start + run.length && c < ids.length; c++) ids[c] = i + 1;
      const s = run.style;
      const entry: KiwiRecord = { styleID: i + 1 };
      if (s.fontSize !== undefined) entry.fontSize = s.fontSize;
      if (s.fontFamily !== undefined || s.fontWeight !== undefined || s.italic !== undefined) {
        const runStyle = fontStyleName(s.fontWeight ?? node.fontWeight, s.italic ?? node.italic);
        const family = s.fontFamily ?? node.fontFamily;
        this.fonts.set(`${family}\u0000${runStyle}`, { family, style: runStyle });
        entry.fontName = { family, style: runStyle, postscript: "" };
      }
      if (s.fills) entry.fillPaints = s.fills.map(paintToFile).filter((p) => p !== null);
      if (typeof s.lineHeight === "number") entry.lineHeight = { value: s.lineHeight, units: "PIXELS" };
      if (typeof s.letterSpacing === "number") entry.letterSpacing = { value: s.letterSpacing, units: "PIXELS" };
      if (s.textDecoration) entry.textDecoration = s.textDecoration;
      if (s.textCase) entry.textCase = s.textCase;
      table.push(entry);
    });
    out.textData = { characters: node.text, characterStyleIDs: node.styleRuns.length ? ids : [], styleOverrideTable: table };
    out.textAutoResize = node.textAutoResize;
    out.textAlignHorizontal = node.textAlignHorizontal;
    out.textAlignVertical = node.textAlignVertical;
    out.textUserLayoutVersion = 4;
    out.textExplicitLayoutVersion = 1;
    out.textBidiVersion = 1;
    out.textDecorationSkipInk = node.textDecorationSkipInk;
    out.fontVariantCommonLigatures = true;
    out.fontVariantContextualLigatures = true;
    out.fontVersion = "";
    out.emojiImageSet = "APPLE";
    if (node.textCase !== "ORIGINAL") out.textCase = node.textCase;
    if (node.textDecoration !== "NONE") out.textDecoration = node.textDecoration;
    if (node.lineHeight !== null) out.lineHeight = { value: node.lineHeight, units: "PIXELS" };
    out.letterSpacing = { value: node.letterSpacing, units: "PIXELS" };
  }
}

/** The transform of the node's rotation and horizontal flip about its centre. */
function transformOf(node: SceneNode): KiwiRecord {
  const t = (node.rotation * Math.PI) / 180;
  const f = node.flipX ? -1 : 1;
  const w = node.width, h = node.height;
  const m00 = Math.cos(t) * f, m01 = -Math.sin(t) * f, m10 = Math.sin(t), m11 = Math.cos(t);
  return { m00, m01, m02: node.x + w / 2 - (m00 * w) / 2 - (m01 * h) / 2, m10, m11, m12: node.y + h / 2 - (m10 * w) / 2 - (m11 * h) / 2 };
}

let ownCodec: KiwiCodec | null = null;

/** Our own schema, for scenes made here. */
export function plovikFigCodec(): KiwiCodec {
  return (ownCodec ??= KiwiCodec.fromText(schemaText));
}

/** The message and the schema a scene is written with. */
export async function encodeFigMessage(scene: SceneGraph, options: FigWriteOptions = {}): Promise<{ codec: KiwiCodec; schemaDeflated: Uint8Array; message: KiwiRecord; kiwiData: Uint8Array }> {
  let codec: KiwiCodec;
  let schemaDeflated: Uint8Array;
  if (scene.figSchemaDeflated) {
    schemaDeflated = scene.figSchemaDeflated;
    codec = KiwiCodec.fromBinary(inflateCounted(schemaDeflated, new InflateBudget()));
  } else {
    codec = plovikFigCodec();
    schemaDeflated = deflateSync(codec.binarySchema());
  }
  const w = new Writer(scene);
  const root = scene.getNode(scene.rootId)!;
  const documentGuid = { sessionID: 0, localID: 0 };
  const rootKept = keptRawFields(root).fields;
  const document: KiwiRecord = {
    guid: documentGuid, type: "DOCUMENT", name: "Document", visible: true, opacity: 1, phase: "CREATED", transform: { ...IDENTITY },
    strokeWeight: 1, strokeAlign: "CENTER", strokeJoin: "MITER", documentColorProfile: scene.documentColorSpace === "display-p3" ? "DISPLAY_P3" : "SRGB",
  };
  for (const [k, v] of Object.entries(rootKept)) if (!(k in document) && !RAW_NOT_MERGED.has(k) && k !== "pluginData") document[k] = w.relink(v);
  const libraries = [...scene.enabledLibraries.values()];
  document.pluginData = w.extension(root, libraries.length ? { enabledLibraries: JSON.stringify(libraries) } : {});
  w.records.push(document);
  const pages = scene.getPages(true).sort((a, b) => Number(b.internalOnly) - Number(a.internalOnly));
  pages.forEach((page, i) => {
    const bg = page.fills[0];
    const kept = keptRawFields(page).fields;
    const record: KiwiRecord = {
      guid: w.guid(page, 0), parentIndex: { guid: documentGuid, position: page.source?.orderKey ?? positionKey(i) }, type: "CANVAS", name: page.name,
      visible: page.visible, opacity: 1, phase: "CREATED", transform: { ...IDENTITY }, pageType: "DESIGN", backgroundOpacity: 1,
      backgroundColor: bg ? { ...bg.color, a: bg.opacity } : { r: 0.96, g: 0.96, b: 0.96, a: 1 }, backgroundEnabled: true,
    };
    if (page.internalOnly) record.internalOnly = true;
    for (const [k, v] of Object.entries(kept)) if (!(k in record) && !RAW_NOT_MERGED.has(k)) record[k] = w.relink(v);
    w.records.push(record);
  });
  // Shared styles and variables live on an internal canvas, added when the scene has none.
  const styles = [...scene.nodes.values()].filter((n) => n.sharedStyleType && n.internalOnly && n.type !== "CANVAS" && scene.getNode(n.parentId ?? "") !== undefined);
  let internal = pages.find((p) => p.internalOnly);
  let internalGuid = internal ? w.guid(internal, 0) : null;
  if (!internalGuid && (scene.variables.size > 0 || scene.variableCollections.size > 0 || styles.length > 0)) {
    internalGuid = w.guidFor("internal canvas", null, 0);
    w.records.push({
      guid: internalGuid, parentIndex: { guid: documentGuid, position: positionKey(pages.length) }, type: "CANVAS", name: "Internal Only Canvas",
      visible: true, opacity: 1, phase: "CREATED", transform: { ...IDENTITY }, pageType: "DESIGN", backgroundOpacity: 1,
      backgroundColor: { r: 0.96, g: 0.96, b: 0.96, a: 1 }, backgroundEnabled: true, internalOnly: true,
    });
  }
  for (const page of pages) {
    const walk = (parent: SceneNode, depth: number) => {
      if (depth > 256) return;
      const parentGuid = w.guid(parent, parent.type === "CANVAS" ? 0 : 1);
      scene.getChildren(parent.id).forEach((child, i) => {
        if (child.internalOnly) return;
        w.records.push(w.nodeRecord(child, parentGuid, i));
        if (child.type !== "INSTANCE") walk(child, depth + 1);
      });
    };
    walk(page, 0);
  }
  if (internalGuid) {
    const offset = internal ? scene.getChildren(internal.id).length : 0;
    styles.forEach((style, i) => w.records.push(w.nodeRecord(style, internalGuid!, offset + i)));
    w.records.push(...variableRecords(scene, w, internalGuid, offset + styles.length));
  }
  // Font digests for every family and style the texts use.
  const fontMeta: KiwiRecord[] = [];
  for (const { family, style } of w.fonts.values()) {
    const file = options.fontFile ? await options.fontFile(family, style) : null;
    fontMeta.push({ key: { family, style, postscript: "" }, fontDigest: await sha1(file ?? null) });
  }
  if (fontMeta.length) {
    for (const r of w.records) {
      if (r.type !== "TEXT" && r.type !== "TEXT_PATH") continue;
      const font = r.fontName as KiwiRecord;
      const own = fontMeta.filter((m) => (m.key as KiwiRecord).family === font.family);
      if (!r.derivedTextData) r.derivedTextData = { fontMetaData: own };
    }
  }
  const message: KiwiRecord = { type: "NODE_CHANGES", sessionID: 0, ackID: 0, nodeChanges: w.records };
  if (w.blobs.length) message.blobs = w.blobs;
  if (scene.figSchemaDeflated) {
    const known = new Set(codec.fieldNames("NodeChange"));
    let lacking = 0;
    for (const r of w.records) for (const k of Object.keys(r)) if (!known.has(k)) lacking++;
    if (lacking) (options.log ?? console.info)(`Left out ${lacking} fields the file's schema has no place for.`);
  }
  return { codec, schemaDeflated, message, kiwiData: codec.encode(message) };
}

/** The scene as .fig bytes; a thumbnail is drawn by a renderer only, else the 1 × 1 one is stored. */
export async function exportFigFile(scene: SceneGraph, _canvasKit?: unknown, _renderer?: unknown, _pageId?: string, _allowHeadless = false, options: FigWriteOptions = {}): Promise<Uint8Array> {
  const { schemaDeflated, kiwiData } = await encodeFigMessage(scene, options);
  return buildArchive({
    schemaDeflated, kiwiData, thumbnailPNG: thumbnailPNG(),
    metaJSON: JSON.stringify({ version: 1, app: "Plovik", createdAt: new Date().toISOString() }),
    images: scene.images, figKiwiVersion: scene.figKiwiVersion ?? 101,
  });
}

export { base64 };
