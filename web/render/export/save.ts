// Saving the files of an export: through the desktop app's save dialog or into a given folder,
// and in a browser as a download (several files as one ZIP).

import { zipSync } from "fflate";
import { hostPresent } from "../../shell/env";
import { showInFinder } from "../../shell/bridge";
import { save as saveDialog } from "../../shell/host/dialog";
import { exists, mkdir, remove, writeFile } from "../../shell/host/fs";
import { basename, dirname } from "../../shell/host/path";

/** One file an export makes: a relative file name or path, its bytes and its type. */
export interface ExportFile {
  path: string;
  bytes: Uint8Array;
  mimeType: string;
}

/** What an export says when it is done, with the action that shows its file. */
export interface ExportNotice {
  message: string;
  show?: () => void;
  label?: string;
}

export const SAVE_TEXTS = {
  showInFinder: "Show in Finder",
  exportedOne: (name: string, folder: string) => `Exported ${name} to ${folder}`,
  exportedMany: (count: number, folder: string) => `Exported ${count} files to ${folder}`,
  exported: (name: string) => `Exported ${name}`,
  downloaded: (name: string) => `Downloaded ${name}`,
  badPath: (path: string) => `${path} is not a path inside the export's folder.`,
} as const;

/** Download links stay usable this long. */
export const REVOKE_AFTER_MS = 10_000;

/**
 * A relative path that stays inside its folder: no "..", no "." segment, no empty segment, not
 * absolute, no backslash. Anything else is refused before a byte is written.
 */
export function checkRelativePath(path: string): void {
  const parts = path.split("/");
  if (!path || path.startsWith("/") || path.includes("\\") || parts.some((p) => p === "" || p === "." || p === "..")) {
    throw new Error(SAVE_TEXTS.badPath(path));
  }
}

/** The extension of a file name, lower-cased; "bin" when it has none. */
export function extensionOf(name: string): string {
  const base = name.slice(name.lastIndexOf("/") + 1);
  const dot = base.lastIndexOf(".");
  return dot > 0 ? base.slice(dot + 1).toLowerCase() : "bin";
}

/** "name (n).ext": the n-th free name of a file that is taken. */
export function numberedName(path: string, n: number): string {
  if (n < 2) return path;
  const slash = path.lastIndexOf("/");
  const dot = path.lastIndexOf(".");
  return dot > slash + 1 ? `${path.slice(0, dot)} (${n})${path.slice(dot)}` : `${path} (${n})`;
}

const joined = (folder: string, path: string) => `${folder.replace(/\/+$/, "")}/${path}`;

async function ensureFolderOf(path: string): Promise<void> {
  await mkdir(dirname(path), { recursive: true });
}

/** Writes over whatever was at the path: the file there is removed first. */
async function replaceFile(path: string, bytes: Uint8Array): Promise<void> {
  await ensureFolderOf(path);
  if (await exists(path)) await remove(path);
  await writeFile(path, bytes);
}

/** Writes a new file, never over another: a taken name gets " (2)", " (3)" … before its extension. */
async function writeBeside(path: string, bytes: Uint8Array): Promise<string> {
  await ensureFolderOf(path);
  for (let n = 1; ; n++) {
    const candidate = numberedName(path, n);
    try {
      await writeFile(candidate, bytes, { createNew: true });
      return candidate;
    } catch (failure) {
      if (!(await exists(candidate))) throw failure;
    }
  }
}

function savedNotice(paths: readonly string[]): ExportNotice {
  const first = paths[0];
  const folder = basename(dirname(first));
  return {
    message: paths.length === 1 ? SAVE_TEXTS.exportedOne(basename(first), folder) : SAVE_TEXTS.exportedMany(paths.length, folder),
    show: () => void showInFinder(first),
    label: SAVE_TEXTS.showInFinder,
  };
}

async function saveInHost(files: readonly ExportFile[], folder: string | undefined): Promise<ExportNotice | undefined> {
  const [first, ...rest] = files;
  for (const file of rest) checkRelativePath(file.path);
  if (folder) {
    checkRelativePath(first.path);
    // No one chose these names: files already there stay, the new ones are numbered.
    const written: string[] = [];
    for (const file of rest) written.push(await writeBeside(joined(folder, file.path), file.bytes));
    written.unshift(await writeBeside(joined(folder, first.path), first.bytes));
    return savedNotice(written);
  }
  const name = basename(first.path);
  const chosen = await saveDialog({ defaultPath: name, filters: [{ name, extensions: [extensionOf(name)] }] });
  if (!chosen) return undefined;
  const place = dirname(chosen);
  const written: string[] = [];
  for (const file of rest) {
    const path = joined(place, file.path);
    await replaceFile(path, file.bytes);
    written.push(path);
  }
  await replaceFile(chosen, first.bytes);
  return savedNotice([chosen, ...written]);
}

/** A ZIP of the files, stored without compression. */
export function zipFiles(files: readonly ExportFile[]): Uint8Array {
  const entries: Record<string, [Uint8Array, { level: 0 }]> = {};
  for (const file of files) {
    checkRelativePath(file.path);
    entries[file.path] = [file.bytes, { level: 0 }];
  }
  return zipSync(entries);
}

function download(bytes: Uint8Array, name: string, type: string): void {
  const url = URL.createObjectURL(new Blob([bytes as BlobPart], { type }));
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  link.style.display = "none";
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), REVOKE_AFTER_MS);
}

interface SavePickerWindow {
  showSaveFilePicker?: (options: { suggestedName: string }) => Promise<{ name: string; createWritable(): Promise<{ write(data: BlobPart): Promise<void>; close(): Promise<void> }> }>;
}

async function saveInBrowser(files: readonly ExportFile[], zipName: string): Promise<ExportNotice | undefined> {
  if (files.length > 1) {
    download(zipFiles(files), zipName, "application/zip");
    return { message: SAVE_TEXTS.downloaded(zipName) };
  }
  const [file] = files;
  const name = basename(file.path);
  const picker = (window as unknown as SavePickerWindow).showSaveFilePicker;
  if (picker) {
    let handle;
    try {
      handle = await picker.call(window, { suggestedName: name });
    } catch (failure) {
      if (failure instanceof DOMException && failure.name === "AbortError") return undefined;
      throw failure;
    }
    const writable = await handle.createWritable();
    await writable.write(file.bytes as BlobPart);
    await writable.close();
    return { message: SAVE_TEXTS.exported(handle.name) };
  }
  download(file.bytes, name, file.mimeType);
  return { message: SAVE_TEXTS.downloaded(name) };
}

/**
 * Saves an export's files; the notice to show when done, nothing when there were no files or the
 * person cancelled. Inside the desktop app the first file's place is asked for (or given as a
 * folder) and the others go beside it by their relative paths.
 */
export async function saveExportFiles(files: readonly ExportFile[], zipName: string, folder?: string): Promise<ExportNotice | undefined> {
  if (files.length === 0) return undefined;
  return hostPresent ? saveInHost(files, folder) : saveInBrowser(files, zipName);
}
