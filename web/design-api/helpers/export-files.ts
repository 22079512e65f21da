// Export as files: screens as PNG, JPEG, PDF or SVG files and layers as PNG files, which the host
// draws and writes after the snippet, into a folder that the host checks first.

import { PAPER_SIZES } from "../../document/paper";
import { frameRoutes } from "../../render/share";
import { frameFileName } from "../../render/export/tables";
import { HelperError } from "../execute/errors";
import type { DesignDocument } from "../../document/model";
import { asScreen, describeNode, findItem, record, resolveTarget, targetLabel, warn, type RunState } from "../execute/state";
import type { FileTarget } from "../pictures/types";
import { HOSTED_NO_RENDER } from "../repair/hosted";
import { scaleOption, type ShotHost } from "./screenshot";
import { optionsOf } from "./shared";

export const FILE_FORMATS = ["png", "jpg", "pdf", "svg"] as const;
type FileFormat = (typeof FILE_FORMATS)[number];
export const isFileFormat = (format: unknown): format is FileFormat => FILE_FORMATS.includes(format as FileFormat);

const joined = (items: readonly string[]) => (items.length <= 1 ? items.join("") : `${items.slice(0, -1).join(", ")} and ${items[items.length - 1]}`);

/** Layers are cut from their screen's picture, so they come only as PNG; fails naming them for any other format. */
export function checkLayerExport(doc: DesignDocument, ids: readonly string[], format: string): void {
  if (format === "png") return;
  const layers = ids.filter((id) => doc.nodes.has(id));
  if (layers.length === 0) return;
  throw new Error(`${format.toUpperCase()} works on screens; export ${joined(layers.map((id) => targetLabel(doc, id)))} as png`);
}

/** The scale the frame export draws at: the asked one rounded to 1, 2 or 3. */
export const exportScale = (scale: number): 1 | 2 | 3 => (scale >= 2.5 ? 3 : scale >= 1.5 ? 2 : 1);

/** A layer's file name: its label with everything but letters, digits, ".", "_" and "-" made "-". */
export function layerFileName(label: string): string {
  const clean = label.replace(/[^\p{L}\p{N}._-]/gu, "-");
  return `${clean || "layer"}.png`;
}

function pageOption(value: unknown, format: string): { width: number; height: number; name?: string } | undefined {
  if (value === undefined) return undefined;
  if (format !== "pdf") throw new HelperError(`Export: page sets the paper of a PDF, and this export is ${format}. Leave it out, or export "pdf": Export(screen, "pdf", undefined, {page: "A4"})`);
  if (typeof value === "string") {
    const paper = PAPER_SIZES.find((p) => p.name.toLowerCase() === value.toLowerCase());
    if (paper) return { width: paper.width, height: paper.height, name: paper.name };
  } else if (value && typeof value === "object" && !Array.isArray(value)) {
    const { width, height } = value as { width?: unknown; height?: unknown };
    const size = (v: unknown) => typeof v === "number" && Number.isFinite(v) && v >= 50 && v <= 20_000;
    if (size(width) && size(height)) return { width: Math.round(width as number), height: Math.round(height as number) };
  }
  throw new HelperError('Export: page is "A4", "A5", "Letter" or a size in CSS pixels, such as {page: "A4"} or {page: {width: 800, height: 1200}}');
}

/** Export(targets, "png" | "jpg" | "pdf" | "svg", path?, {scale, page}): the files come after the snippet; SVG has no scale. */
export function exportFiles(state: RunState, host: ShotHost, targets: unknown, format: FileFormat, path: unknown, options: unknown): Promise<{ folder: string; files: string[] }> | null {
  const opts = optionsOf("Export", options);
  for (const key of Object.keys(opts)) if (key !== "scale" && key !== "page") throw new HelperError(`Export: ${key} is not one of its options; it takes scale and page, such as Export(screen, "png", undefined, {scale: 2})`);
  const scale = exportScale(scaleOption("Export", opts.scale));
  const page = pageOption(opts.page, format);
  if (path !== undefined && path !== null && (typeof path !== "string" || !path.trim())) throw new HelperError('Export: path is a folder, such as Export(screen, "png", "Exports") for a folder in Downloads');
  const list = Array.isArray(targets) ? targets : [targets];
  if (list.length === 0) throw new HelperError('Export takes the screens or layers to export, such as Export(screen, "png")');
  const routes = frameRoutes(state.doc);
  const chosen: FileTarget[] = [];
  const names: string[] = [];
  const pageNames = new Map(state.doc.pages.map((p, i) => [p.id, p.name || `Page ${i + 1}`]));
  const addScreen = (itemId: string) => {
    const found = findItem(state.doc, itemId)!;
    chosen.push({ key: itemId, item: itemId, node: null, label: found.item.name ?? found.item.component });
    names.push(frameFileName({ route: routes.get(itemId)!, page: pageNames.get(found.page.id)! }, format === "svg" ? 1 : scale, format));
  };
  for (const t of list) {
    const r = asScreen(state, resolveTarget(state, "Export", t));
    if (r.kind === "page") r.page.items.forEach((i) => addScreen(i.id));
    else if (r.kind === "screen") addScreen(r.item.id);
    else if (r.kind === "component") throw new HelperError(`Export: ${r.component.name} has no screen to draw. Place one with Place("${r.component.name}"), or export its code with Export("${r.component.name}", "tsx").`);
    else {
      const item = state.doc.pages.flatMap((p) => p.items).find((i) => i.component === r.node.component);
      if (!item) throw new HelperError(`Export: ${describeNode(state.doc, r.node)} is in ${r.node.component}, which no screen shows, so it cannot be drawn`);
      const label = describeNode(state.doc, r.node).replace(/[“”]/g, "");
      chosen.push({ key: r.node.id, item: item.id, node: r.node.id, label });
      names.push(layerFileName(label));
    }
  }
  const layers = chosen.filter((t) => t.node !== null).map((t) => t.node!);
  try {
    checkLayerExport(state.doc, layers, format);
  } catch (error) {
    throw new HelperError(`Export: ${(error as Error).message}, such as Export(${JSON.stringify(layers[0])}, "png")`);
  }
  const available = Array.isArray(host.capabilities.export) ? (host.capabilities.export as string[]) : [];
  if (!available.includes(format) || !host.pictures || host.pictures.noRender() !== null) {
    const reason =
      host.pictures?.noRender() ??
      (typeof host.capabilities.noRender === "string" ? host.capabilities.noRender : host.pictures ? `this host makes no ${format} files` : HOSTED_NO_RENDER.offline);
    // Host reasons are whole sentences; the warning gives them its own full stop.
    warn(state, `Export: no ${format} file was made, because ${reason.replace(/[.\s]+$/, "")}. Export(targets, "tsx") gives code.`);
    return null;
  }
  const pictures = host.pictures;
  const doc = state.doc;
  return pictures.exportFolder(typeof path === "string" ? path : undefined).then((folder) => {
    record(state, `Exported ${names.length} ${format.toUpperCase()} file${names.length === 1 ? "" : "s"} to ${folder}`, "");
    state.deferred.push({
      helper: "Export",
      task: async () => {
        const started = performance.now();
        try {
          const files = await pictures.exportFiles({ doc, targets: chosen, format, scale, page, folder });
          pictures.health.record({ kind: "export", ms: performance.now() - started, ok: true });
          state.exports.push(...files);
        } catch (error) {
          pictures.health.record({ kind: "export", ms: performance.now() - started, ok: false, reason: error instanceof Error ? error.message : String(error) });
          throw error;
        }
      },
    });
    return { folder, files: names };
  });
}
