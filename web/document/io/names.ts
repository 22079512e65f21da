// The names of designs and their files, and the key that tells two saved designs apart.

export type Location = { kind: "path"; path: string } | { kind: "handle"; handle: { name: string } };

/** A storage provider's record of a design. */
export interface StorageBinding {
  providerId: string;
  documentId: string;
}

/** The ending of a design's file name, in any letter case. */
export const DESIGN_EXTENSION = /\.html?$/i;

export function fileNameOf(path: string): string {
  return path.split("/").filter(Boolean).at(-1) ?? "";
}

/** A name without its ".html" or ".htm". */
export function withoutDesignExtension(name: string): string {
  return name.replace(DESIGN_EXTENSION, "");
}

/** The bare name of a design file: the last part of its path without ".html" or ".htm". */
export function designFileName(path: string): string {
  return withoutDesignExtension(fileNameOf(path));
}

/** A design's name: its file name without ".html" or ".htm", else its title, else "Untitled". */
export function designName(location: Location | null, title: string): string {
  const file = location ? (location.kind === "path" ? fileNameOf(location.path) : location.handle.name) : "";
  return withoutDesignExtension(file) || title.trim() || "Untitled";
}

/** The file name a save dialog suggests. */
export function suggestedFileName(name: string): string {
  const cleaned = name.replace(/[/\\:*?"<>|]+/g, "-").trim();
  return `${cleaned || "design"}.html`;
}

/** The identity of a saved design: "path:{path}", "{provider}:{document}", or null. */
export function identityKey(binding: { path?: string | null; storage?: StorageBinding | null }): string | null {
  if (binding.path) return `path:${binding.path}`;
  if (binding.storage) return `${binding.storage.providerId}:${binding.storage.documentId}`;
  return null;
}
