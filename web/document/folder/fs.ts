// Design folders on a file system: finding, checking, reading and writing them, and the
// generated files of a workspace of design folders.
import { lintDocument } from "../lint";
import { readDesign, writeDesign } from "../page";
import { classSorter } from "../page/write";
import type { DesignDocument } from "../model";
import { readSource } from "../tsx";
import { joinFiles, strip, type FolderDiagnostic } from "./join";
import { cssString, fileNames, tsString } from "./names";
import { printComponent, type PrintOptions } from "../print";
import { splitDocument } from "./split";

export interface FolderEntry {
  name: string;
  directory: boolean;
}

/** The few file operations design folders need; paths are joined with "/". */
export interface FolderFS {
  exists(path: string): Promise<boolean>;
  list(path: string): Promise<FolderEntry[]>;
  read(path: string): Promise<string>;
  write(path: string, text: string): Promise<void>;
  remove(path: string): Promise<void>;
  makeDirectory(path: string): Promise<void>;
}

export const WORKSPACE_NAME = "plovik";
export const GENERATED = "_generated";
const FOLDER_FILE = /\.(tsx|ts|css|json)$/;

const join = (...parts: string[]) => parts.filter(Boolean).join("/").replace(/\/{2,}/g, "/");
const baseName = (path: string) => path.replace(/\/+$/, "").split("/").pop() ?? "";
const parentOf = (path: string) => path.replace(/\/+$/, "").split("/").slice(0, -1).join("/");

export function isDesignFolder(fs: FolderFS, folder: string): Promise<boolean> {
  return fs.exists(join(folder, "design.json"));
}

/** The design folders of a workspace, in locale order of their names. */
export async function listDesignFolders(fs: FolderFS, workspace: string): Promise<string[]> {
  const names: string[] = [];
  for (const entry of await fs.list(workspace)) {
    if (!entry.directory || entry.name.startsWith("_") || entry.name.startsWith(".")) continue;
    if (await isDesignFolder(fs, join(workspace, entry.name))) names.push(entry.name);
  }
  return names.sort((a, b) => a.localeCompare(b));
}

export async function readFolderFiles(fs: FolderFS, folder: string): Promise<Map<string, string>> {
  return (await readFolderFilesReporting(fs, folder)).files;
}

/** The folder's files, with a diagnostic for each one that could not be read. */
async function readFolderFilesReporting(fs: FolderFS, folder: string): Promise<{ files: Map<string, string>; problems: FolderDiagnostic[] }> {
  const files = new Map<string, string>();
  const problems: FolderDiagnostic[] = [];
  if (!(await fs.exists(folder))) return { files, problems };
  const entries = (await fs.list(folder)).filter((e) => !e.directory && FOLDER_FILE.test(e.name));
  for (const e of entries) {
    try {
      files.set(e.name, await fs.read(join(folder, e.name)));
    } catch (err) {
      const message = `Plovik could not read ${e.name}: ${err instanceof Error ? err.message : String(err)}`;
      problems.push({ severity: "error", code: "folder/file", message, line: 1, column: 1, endLine: 1, endColumn: 1, file: e.name });
    }
  }
  return { files, problems };
}

export interface FolderCheck {
  diagnostics: FolderDiagnostic[];
  /** The design page, when the folder has no error. */
  html?: string;
}

const RANK = { error: 0, warning: 1, info: 2 } as const;

export async function checkFolder(fs: FolderFS, folder: string, options: { lint?: boolean } = {}): Promise<FolderCheck> {
  const { files, problems } = await readFolderFilesReporting(fs, folder);
  const { doc, diagnostics } = joinFiles(files);
  const all: FolderDiagnostic[] = [...problems, ...diagnostics];
  if (options.lint !== false) {
    for (const finding of await lintDocument(doc)) {
      const file = finding.component !== undefined ? `${finding.component}.tsx` : undefined;
      all.push(file && files.has(file) ? { ...finding, file, line: 0, column: 0, endLine: 0, endColumn: 0 } : { ...finding });
    }
  }
  const kept = all.filter((d) => d.severity !== "info").map((d, i) => ({ d, i }));
  kept.sort((a, b) => RANK[a.d.severity] - RANK[b.d.severity] || a.i - b.i);
  const sorted = kept.map((k) => k.d);
  if (sorted.some((d) => d.severity === "error")) return { diagnostics: sorted };
  return { diagnostics: sorted, html: (await writeDesign(doc)).html };
}

/** The design page of a folder; fails on its first error, naming the file and place. */
export async function readFolderDesign(fs: FolderFS, folder: string): Promise<string> {
  const { diagnostics, html } = await checkFolder(fs, folder, { lint: false });
  const error = diagnostics.find((d) => d.severity === "error");
  if (error || html === undefined) {
    const name = baseName(folder);
    const d = error!;
    if (!d.file) throw new Error(`${name}: ${d.message}`);
    throw new Error(d.line > 0 ? `${name}/${d.file}:${d.line}:${d.column}: ${d.message}` : `${name}/${d.file}: ${d.message}`);
  }
  return html;
}

/**
 * A folder's export name: runs of "-" before a lower-case letter or digit become that
 * character in upper case. Characters that cannot stand in a name are treated as "-" first,
 * so any folder name gives a valid identifier.
 */
export function folderExportName(name: string): string {
  let out = name.replace(/[^A-Za-z0-9_$-]/g, "-").replace(/-+([a-z0-9])/g, (_, c: string) => c.toUpperCase()).replace(/-/g, "");
  if (!/^[A-Za-z_$]/.test(out)) out = "design" + out;
  return out;
}

/** The two generated files of a workspace holding these design folders. */
export function workspaceFiles(folders: string[]): { index: string; theme: string } {
  const ordered = [...folders].sort((a, b) => a.localeCompare(b));
  const used = new Set<string>();
  const exportNames = ordered.map((f) => {
    const base = folderExportName(f);
    let name = base;
    // Two folder names can give the same export name; the later ones are numbered.
    for (let n = 2; used.has(name); n++) name = `${base}${n}`;
    used.add(name);
    return name;
  });
  const index = [
    "// Generated by Plovik. Do not edit: `plovik dev` writes it again.",
    ...ordered.map((f, i) => `export * as ${exportNames[i]} from ${tsString(`../${f}`)}`),
    "",
    `export const designs = [${ordered.map(tsString).join(", ")}] as const`,
  ];
  const theme = [
    "/* Generated by Plovik. Do not edit: `plovik dev` writes it again. */",
    ...ordered.map((f) => `@import ${cssString(`../${f}/theme.css`)};`),
  ];
  return { index: index.join("\n") + "\n", theme: theme.join("\n") + "\n" };
}

async function readIfExists(fs: FolderFS, path: string): Promise<string | undefined> {
  return (await fs.exists(path)) ? fs.read(path) : undefined;
}

const META_KEYS = new Set(["title", "lang", "fonts", "extra", "files"]);

/** The keys of design.json that this app does not write, kept as the user left them. */
function otherMetaKeys(text: string | undefined): Record<string, unknown> {
  if (text === undefined) return {};
  try {
    const meta = JSON.parse(text) as unknown;
    if (!meta || typeof meta !== "object" || Array.isArray(meta)) return {};
    return Object.fromEntries(Object.entries(meta).filter(([k]) => !META_KEYS.has(k)));
  } catch {
    return {};
  }
}

/**
 * Whether a file the app wrote before, and no longer writes, is now the user's: it holds code the
 * design still has, and no component the design let go (which would come back on the next open).
 */
function becameUsers(text: string, doc: DesignDocument): boolean {
  const read = readSource(strip(text).lines.join("\n") + "\n");
  if (read.order.some((e) => e.kind === "component" && !doc.components.has(e.name))) return false;
  const raws = new Set(doc.order.flatMap((e) => (e.kind === "raw" ? [e.source.trim()] : [])));
  return read.order.some((e) => (e.kind === "raw" ? raws.has(e.source.trim()) : doc.components.has(e.name)));
}

/** A component that a user's file holds and that the design changed, which a save would lose. */
function editedUserComponent(
  doc: DesignDocument, tsx: ReadonlyMap<string, string>, userFiles: ReadonlyMap<string, string>, options: PrintOptions,
): { name: string; file: string } | undefined {
  if (!userFiles.size) return undefined;
  const onDisk = joinFiles(tsx).doc;
  for (const [file, text] of userFiles) {
    for (const name of fileNames(text).declared) {
      if (!doc.components.has(name) || !onDisk.components.has(name)) continue;
      if (printComponent(doc, name, options) !== printComponent(onDisk, name, options)) return { name, file };
    }
  }
  return undefined;
}

/**
 * Writes a design page as a folder. Only files that differ are written. A TSX file is the
 * app's when the previous save listed it in design.json; every other one is the user's: it is
 * never written, and nothing it declares or holds is written again into the app's files. An
 * app file is removed only when the design no longer has anything it holds; one that still holds
 * the user's code stays, as the user's.
 */
export async function writeFolderDesign(fs: FolderFS, folder: string, html: string): Promise<string[]> {
  const { doc } = readDesign(html);
  const sortClasses = await classSorter(doc);
  const changed: string[] = [];
  if (!(await fs.exists(folder))) await fs.makeDirectory(folder);
  let written: string[] = [];
  const oldMeta = await readIfExists(fs, join(folder, "design.json"));
  if (oldMeta !== undefined) {
    try {
      const listed = (JSON.parse(oldMeta) as { files?: unknown }).files;
      if (Array.isArray(listed)) written = listed.filter((f): f is string => typeof f === "string" && f.endsWith(".tsx") && !f.includes("/"));
    } catch {
      written = [];
    }
  }
  const present = (await fs.list(folder)).filter((e) => !e.directory).map((e) => e.name);
  const tsx = present.filter((name) => name.endsWith(".tsx"));
  const texts = new Map(await Promise.all(tsx.map(async (name) => [name, await fs.read(join(folder, name))] as const)));
  const userFiles = new Map([...texts].filter(([name]) => name !== "canvas.tsx" && !written.includes(name)));
  const previous = new Map([...texts].filter(([name]) => !userFiles.has(name)));
  const edited = editedUserComponent(doc, texts, userFiles, { sortClasses });
  if (edited) {
    throw new Error(`${edited.name} is written in ${edited.file}, a file of your own that Plovik does not change, so this change to it cannot be saved. Make it in ${edited.file}, or move ${edited.name} into ${edited.name}.tsx.`);
  }
  let files = splitDocument(doc, { sortClasses }, { userFiles, previous });
  // An app file the design no longer produces but whose code the design still has became the user's.
  const adopted = written.filter((name) => texts.has(name) && !files.has(name) && becameUsers(texts.get(name)!, doc));
  if (adopted.length) {
    for (const name of adopted) {
      userFiles.set(name, texts.get(name)!);
      previous.delete(name);
    }
    files = splitDocument(doc, { sortClasses }, { userFiles, previous });
  }
  const other = otherMetaKeys(oldMeta);
  if (Object.keys(other).length) files.set("design.json", JSON.stringify({ ...JSON.parse(files.get("design.json")!), ...other }, null, 2) + "\n");
  for (const [name, text] of files) {
    const path = join(folder, name);
    if ((await readIfExists(fs, path)) === text) continue;
    await fs.write(path, text);
    changed.push(path);
  }
  for (const name of tsx) {
    if (files.has(name) || !written.includes(name) || userFiles.has(name)) continue;
    const path = join(folder, name);
    await fs.remove(path);
    changed.push(path);
  }
  const workspace = parentOf(folder);
  if (baseName(workspace) === WORKSPACE_NAME) {
    const generated = workspaceFiles(await listDesignFolders(fs, workspace));
    const dir = join(workspace, GENERATED);
    if (!(await fs.exists(dir))) await fs.makeDirectory(dir);
    for (const [name, text] of [["index.ts", generated.index], ["theme.css", generated.theme]] as const) {
      const path = join(dir, name);
      if ((await readIfExists(fs, path)) === text) continue;
      await fs.write(path, text);
      changed.push(path);
    }
  }
  return changed;
}
