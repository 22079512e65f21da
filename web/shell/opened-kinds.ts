// The kinds of file the app opens when the system or a link hands it one: design pages, and the
// files the importers turn into a new design.

export const DESIGN_EXTENSIONS = ["html", "htm"] as const;

/** Extensions the importers take; such a file becomes a new design instead of being read as one. */
export const IMPORTED_EXTENSIONS = ["fig", "pen", "svg", "png", "jpg", "jpeg", "gif", "webp", "avif"] as const;

/** The extension of a path's file name, in lower case; empty when it has none. */
export function extensionOf(path: string): string {
  const name = (path.split("/").filter(Boolean).at(-1) ?? path).toLowerCase();
  const dot = name.lastIndexOf(".");
  return dot > 0 ? name.slice(dot + 1) : "";
}

export function isOpenedKind(path: string): boolean {
  const extension = extensionOf(path);
  return (DESIGN_EXTENSIONS as readonly string[]).includes(extension) || (IMPORTED_EXTENSIONS as readonly string[]).includes(extension);
}
