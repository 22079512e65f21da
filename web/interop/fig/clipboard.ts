// Layers copied in the outside design tool reach the clipboard as HTML with two marked blocks: the
// copy's metadata and a base64 "fig-kiwi" container of the layers. Any page can write such HTML,
// so it is read with the same codec and limits as a file, and any failure gives nothing.

import { SceneGraph } from "../../render/scene";
import { repairInstances } from "../../render/instances";
import type { AssetSink } from "../../import/convert/assets";
import type { ImportedDesign } from "../../import/convert/document";
import { decodeContainer } from "./archive";
import { guidText, type KiwiRecord } from "./kiwi";
import { FIG_LIMITS, InflateBudget } from "./limits";
import { rec, str } from "./mapping";
import { convertFields, populateAll, type BuildContext, type PendingInstance } from "./read";

export const FIGMA_LAYERS_NAME = "Figma layers";

const NEVER_PASTED = new Set([
  "DOCUMENT", "CANVAS", "VARIABLE_SET", "VARIABLE", "VARIABLE_COLLECTION", "STYLE", "STYLE_SET", "INTERNAL_ONLY_NODE", "WIDGET", "STAMP", "STICKY",
  "SHAPE_WITH_TEXT", "CONNECTOR", "CODE_BLOCK", "TABLE_NODE", "TABLE_CELL", "SECTION_OVERLAY", "SLIDE",
]);

export interface FigmaClipboard {
  nodes: KiwiRecord[];
  meta: Record<string, unknown>;
  blobs: Uint8Array[];
}

export function isFigmaClipboardHTML(html: string): boolean {
  return html.includes("(figmeta)") && html.includes("(figma)");
}

function between(text: string, open: string, close: string): string | null {
  const start = text.indexOf(open);
  if (start < 0) return null;
  const end = text.indexOf(close, start + open.length);
  return end < 0 ? null : text.slice(start + open.length, end);
}

function fromBase64(text: string): Uint8Array {
  const clean = text.replace(/\s+/g, "");
  if (clean.length > (FIG_LIMITS.readBytes / 3) * 4 + 4) throw new Error("too large");
  const raw = atob(clean);
  const out = new Uint8Array(raw.length);
  for (let i = 0; i < raw.length; i++) out[i] = raw.charCodeAt(i);
  return out;
}

export function parseFigmaClipboard(html: string): FigmaClipboard | null {
  try {
    const metaText = between(html, "(figmeta)", "(/figmeta)");
    const layers = between(html, "(figma)", "(/figma)");
    if (metaText === null || layers === null) return null;
    const meta = JSON.parse(new TextDecoder("utf-8", { fatal: true }).decode(fromBase64(metaText)));
    if (!meta || typeof meta !== "object" || Array.isArray(meta)) return null;
    const { message } = decodeContainer(fromBase64(layers), new InflateBudget());
    const nodes = (Array.isArray(message.nodeChanges) ? message.nodeChanges : []).filter((n): n is KiwiRecord => !!n && typeof n === "object");
    const blobs = (Array.isArray(message.blobs) ? message.blobs : []).map((b) => ((b as KiwiRecord)?.bytes instanceof Uint8Array ? ((b as KiwiRecord).bytes as Uint8Array) : new Uint8Array(0)));
    return { nodes, meta, blobs };
  } catch {
    return null;
  }
}

const byPosition = (a: KiwiRecord, b: KiwiRecord) => {
  const pa = str(rec(a.parentIndex)?.position, ""), pb = str(rec(b.parentIndex)?.position, "");
  return pa < pb ? -1 : pa > pb ? 1 : 0;
};

/** Imports pasted node changes under the parent; the ids of the pasted top-level nodes. */
export function importClipboardNodes(nodes: KiwiRecord[], scene: SceneGraph, parentId: string, dx = 0, dy = 0, blobs: Uint8Array[] = []): string[] {
  const byGuid = new Map<string, KiwiRecord>();
  for (const n of nodes) {
    const id = guidText(n.guid);
    if (id && n.phase !== "REMOVED" && !byGuid.has(id)) byGuid.set(id, n);
  }
  if (byGuid.size > FIG_LIMITS.nodes) return [];
  const parentOf = (n: KiwiRecord) => guidText(rec(n.parentIndex)?.guid);
  const children = new Map<string, KiwiRecord[]>();
  for (const [id, n] of byGuid) {
    const p = parentOf(n);
    if (!p || p === id) continue;
    let kids = children.get(p);
    if (!kids) children.set(p, (kids = []));
    kids.push(n);
  }
  for (const kids of children.values()) kids.sort(byPosition);
  const pastedKind = (n: KiwiRecord) => !NEVER_PASTED.has(str(n.type, ""));
  const underInternal = (n: KiwiRecord): boolean => {
    const seen = new Set<string>();
    for (let at: KiwiRecord | undefined = n; at; at = byGuid.get(parentOf(at) ?? "")) {
      const id = guidText(at.guid)!;
      if (seen.has(id)) return false;
      seen.add(id);
      if (at.type === "CANVAS" && at.internalOnly === true) return true;
    }
    return false;
  };
  const tops = [...byGuid.values()].filter((n) => {
    if (!pastedKind(n)) return false;
    const parent = byGuid.get(parentOf(n) ?? "");
    return !parent || !pastedKind(parent);
  });
  const internalTops = tops.filter(underInternal);
  const otherTops = tops.filter((n) => !underInternal(n));
  const ctx: BuildContext = { scene, blobs, ids: new Map() };
  const pending: PendingInstance[] = [];
  const made = new Set<string>();
  const create = (r: KiwiRecord, under: string, top: boolean, depth: number): string | null => {
    const guid = guidText(r.guid)!;
    if (made.has(guid) || depth > FIG_LIMITS.nesting || !pastedKind(r)) return null;
    made.add(guid);
    const fields = convertFields(r, ctx);
    if (top) {
      fields.x = (fields.x ?? 0) + dx;
      fields.y = (fields.y ?? 0) + dy;
    }
    const id = scene.freshId();
    ctx.ids.set(guid, id);
    const node = scene.createNodeWithId(id, fields.type, under, { ...fields, componentId: null });
    if (!node) return null;
    const symbol = guidText(rec(r.symbolData)?.symbolID);
    if (symbol && fields.type === "INSTANCE") pending.push({ id, symbol, overrides: Array.isArray(rec(r.symbolData)?.symbolOverrides) ? (rec(r.symbolData)!.symbolOverrides as unknown[]) : [] });
    for (const child of children.get(guid) ?? []) create(child, id, false, depth + 1);
    return id;
  };
  const internalIds = internalTops.map((n) => create(n, parentId, true, 0)).filter((id): id is string => id !== null);
  const pastedIds = otherTops.map((n) => create(n, parentId, true, 0)).filter((id): id is string => id !== null);
  scene.preserveSourceMetadataDuring(() => {
    for (const p of pending) {
      const componentId = ctx.ids.get(p.symbol);
      if (componentId) scene.updateNode(p.id, { componentId });
    }
  });
  populateAll(scene, pending, ctx);
  for (const id of internalIds) scene.deleteNode(id);
  repairInstances(scene, pastedIds);
  return pastedIds.filter((id) => scene.getNode(id));
}

/** Pasted layers as a design with its import report, or nothing. */
export async function figmaClipboardToDocument(html: string, sink: AssetSink, options: { title?: string } = {}): Promise<ImportedDesign | null> {
  if (!isFigmaClipboardHTML(html)) return null;
  const parsed = parseFigmaClipboard(html);
  if (!parsed || parsed.nodes.length === 0) return null;
  const scene = new SceneGraph();
  const doc = parsed.nodes.find((n) => n.type === "DOCUMENT");
  scene.documentColorSpace = doc?.documentColorProfile === "DISPLAY_P3" ? "display-p3" : "srgb";
  const page = scene.getPages()[0];
  let ids: string[];
  try {
    ids = importClipboardNodes(parsed.nodes, scene, page.id, 0, 0, parsed.blobs);
  } catch {
    return null;
  }
  if (ids.length === 0) return null;
  const { sceneGraphToDocument } = await import("../../import/convert/document");
  try {
    return await sceneGraphToDocument(scene, { sink, title: options.title ?? "Figma", source: "fig" });
  } catch {
    return null;
  }
}
