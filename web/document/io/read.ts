// Reading the text of a design page for an open, and renaming design files.

import type { DesignDocument } from "../model";
import { readDesign } from "../page";
import { DESIGN_EXTENSION, fileNameOf, withoutDesignExtension } from "./names";

export const NOT_A_DESIGN = "This HTML file is not a Plovik design. Importing web pages comes later.";

export type ReadOutcome = { ok: true; doc: DesignDocument } | { ok: false; message: string };

/** The document of a design page; an ordinary web page or read errors fail with a sentence, one line per error. */
export function readDesignText(text: string, title?: string): ReadOutcome {
  const { doc, diagnostics, kind } = readDesign(text);
  if (kind.kind !== "design") return { ok: false, message: NOT_A_DESIGN };
  const errors = diagnostics.filter((d) => d.severity === "error");
  if (errors.length > 0) return { ok: false, message: errors.map((d) => `${d.line}:${d.column} ${d.code}: ${d.message}`).join("\n") };
  if (title !== undefined && title !== doc.head.title) return { ok: true, doc: { ...doc, head: { ...doc.head, title } } };
  return { ok: true, doc };
}

export const FILE_TYPE = { description: "Plovik design", mimeType: "text/html", extensions: ["html", "htm"] } as const;

export const renameTexts = {
  handle: "The browser cannot rename this file. Rename it in your file manager",
  exists: (name: string) => `There is already a file called “${name}” there.`,
  failed: "Could not rename the design",
  moveOnlyFiles: "Move To is for designs saved as files on this Mac. Save As keeps a copy in a folder",
  moveTitle: (file: string) => `Move “${file}” to`,
  moved: (folder: string) => `Moved to ${folder}`,
  moveFailed: "Could not move the design",
} as const;

export type RenameTarget = { kind: "none" } | { kind: "path"; path: string } | { kind: "error"; message: string };

/** A rename or move refused because a file of the new name is there already; nothing changed. */
export class FileExistsError extends Error {
  constructor(readonly path: string) {
    super(`There is already a file at ${path}.`);
    this.name = "FileExistsError";
  }
}

/** Moves a file, never over another one: rejects with `FileExistsError` when the new name is taken. */
export type RenameNoReplace = (from: string, to: string) => Promise<void>;

/**
 * Where a design file goes when renamed: the same folder, the cleaned name and the
 * old extension in its own letter case; null when the name does not change.
 */
export function renameTarget(oldPath: string, newName: string): string | null {
  const cleaned = newName.replace(/[/\\:*?"<>|]+/g, "-").trim();
  const file = fileNameOf(oldPath);
  const ext = DESIGN_EXTENSION.exec(file)?.[0] ?? ".html";
  if (!cleaned || cleaned === withoutDesignExtension(file)) return null;
  return `${oldPath.slice(0, oldPath.length - file.length)}${cleaned}${ext}`;
}

/**
 * Renames a design file in its folder. File names differ by case on Linux, so only a
 * file of exactly the new name is in the way, and it is never replaced: the host's
 * rename refuses rather than anything being looked up first, which another program
 * could race. Other failures are thrown.
 */
export async function renameDesignFile(oldPath: string, newName: string, rename: RenameNoReplace): Promise<RenameTarget> {
  const target = renameTarget(oldPath, newName);
  if (target === null || target === oldPath) return { kind: "none" };
  try {
    await rename(oldPath, target);
  } catch (e) {
    if (e instanceof FileExistsError) return { kind: "error", message: renameTexts.exists(fileNameOf(target)) };
    throw e;
  }
  return { kind: "path", path: target };
}

/** The question asked when a tab with unsaved changes closes. */
export function closePrompt(name: string, desktop: boolean): { title: string; message?: string; buttons: string[] } {
  if (!desktop) return { title: `Discard the unsaved changes to “${name}”?`, buttons: ["Discard", "Cancel"] };
  return { title: `Do you want to save the changes you made to “${name}”?`, message: "Your changes will be lost if you don’t save them.", buttons: ["Save", "Don’t Save", "Cancel"] };
}
