// Small readings of a design or a source that tool servers share.

import type { DesignDocument } from "../../document/model";

/** The first canvas page, else the first page. */
export function defaultPageId(doc: DesignDocument): string {
  const page = doc.pages.find((p) => p.kind === "canvas") ?? doc.pages[0];
  if (!page) throw new Error('The design has no pages. AddPage("Page 1") makes one.');
  return page.id;
}

/** The names of the components a source defines with `export function`, at most 200. */
export function componentNamesIn(source: string): string[] {
  const names: string[] = [];
  for (const m of source.matchAll(/export\s+function\s+([A-Za-z_$][\w$]*)/g)) {
    if (!names.includes(m[1])) names.push(m[1]);
    if (names.length === 200) break;
  }
  return names;
}
