// The "Open" job for files of the importers' kinds: each file read and imported, all of them placed
// side by side in one new design that opens in a tab of its own.

import type { DesignDocument, Item } from "../document/model";
import { writeDesign } from "../document/page";
import { readFile, stat } from "../shell/host/fs";
import type { PendingOpenFile } from "../shell/services";
import { importDesign, importFormatOf, type ImportedDesign, type ImportReport } from ".";
import { unique } from "./convert/names";
import { OUTSIDE_FILE_LIMITS, tooLargeSentence } from "../interop/limits";

const GAP = 80;

/** Keeps assets inside the design itself, so that the single-file design needs nothing beside it. */
export async function inlineSink(bytes: Uint8Array, mimeType: string): Promise<string> {
  let binary = "";
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return `data:${mimeType};base64,${btoa(binary)}`;
}

function baseName(path: string): string {
  return path.split("/").filter(Boolean).at(-1) ?? path;
}

function title(name: string): string {
  const dot = name.lastIndexOf(".");
  return dot > 0 ? name.slice(0, dot) : name;
}

/** Several imported designs as one: components renamed where they collide, first pages side by side. */
export function combineImports(designs: ImportedDesign[], name: string): ImportedDesign {
  if (designs.length === 1) return designs[0];
  const first = designs[0].doc;
  const components = new Map(first.components);
  const nodes = new Map(first.nodes);
  const order = [...first.order];
  const items: Item[] = [...(first.pages[0]?.items ?? [])];
  let x = Math.max(0, ...items.map((i) => i.x + (i.width ?? 400))) + GAP;
  const taken = new Set(components.keys());
  const report: ImportReport = { lossy: [...designs[0].report.lossy], detached: [...designs[0].report.detached] };
  for (const { doc, report: r } of designs.slice(1)) {
    const renamed = new Map<string, string>();
    for (const key of doc.components.keys()) renamed.set(key, unique(key, taken));
    for (const [key, c] of doc.components) components.set(renamed.get(key)!, { ...c, name: renamed.get(key)! });
    for (const [id, n] of doc.nodes) nodes.set(id, { ...n, component: renamed.get(n.component) ?? n.component, ...(n.kind === "instance" ? { of: renamed.get(n.of) ?? n.of } : {}) } as typeof n);
    for (const entry of doc.order) order.push(entry.kind === "component" ? { kind: "component", name: renamed.get(entry.name) ?? entry.name } : entry);
    for (const item of doc.pages[0]?.items ?? []) {
      items.push({ ...item, component: renamed.get(item.component) ?? item.component, x: x + item.x });
    }
    x = Math.max(x, ...items.map((i) => i.x + (i.width ?? 400))) + GAP;
    report.lossy.push(...r.lossy);
    report.detached.push(...r.detached);
  }
  const doc: DesignDocument = { ...first, head: { ...first.head, title: name }, components, nodes, order, pages: [{ ...first.pages[0], items }, ...first.pages.slice(1)] };
  return { doc, report };
}

const fileSize = async (path: string) => (await stat(path)).size;

/**
 * Reads and imports the files; answers the design and its page text, or rejects with the first
 * failure. A file larger than an outside file may be is refused before anything is read.
 */
export async function importFilesAsDesign(
  files: PendingOpenFile[],
  step: (index: number) => void,
  read: (path: string) => Promise<Uint8Array> = readFile,
  sizeOf: ((path: string) => Promise<number>) | null = read === readFile ? fileSize : null,
): Promise<{ imported: ImportedDesign; html: string; name: string }> {
  step(0);
  if (sizeOf) {
    const sizes = await Promise.all(files.map((f) => sizeOf(f.path)));
    const large = files.find((_, i) => sizes[i] > OUTSIDE_FILE_LIMITS.readBytes);
    if (large) throw new Error(tooLargeSentence(baseName(large.path)));
  }
  const read_ = await Promise.all(files.map(async (f) => ({ name: baseName(f.path), bytes: await read(f.path) })));
  step(1);
  const designs: ImportedDesign[] = [];
  for (const file of read_) {
    const format = importFormatOf(file.name);
    if (!format) throw new Error(`Importing ${file.name} is not available yet.`);
    designs.push(await importDesign(file.bytes, format, inlineSink, { title: title(file.name), name: file.name }));
  }
  const name = files.length === 1 ? title(read_[0].name) : "Imported design";
  const imported = combineImports(designs, name);
  const { html } = await writeDesign(imported.doc);
  return { imported, html, name };
}
