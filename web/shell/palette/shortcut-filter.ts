// The keyboard shortcuts dialog's rows and its word filter.

export interface ShortcutRow {
  label: string;
  /** Display notation ("MOD+SHIFT+Z"); formatted for the platform when shown. */
  keys: string;
}

export interface ShortcutSection {
  title: string;
  rows: ShortcutRow[];
}

/** Keeps the rows whose section title and label hold every word of the query; sections left empty go. */
export function filterShortcutSections(sections: readonly ShortcutSection[], query: string): ShortcutSection[] {
  const words = query.toLowerCase().split(/\s+/).filter((w) => w !== "");
  if (words.length === 0) return [...sections];
  return sections.flatMap((section) => {
    const rows = section.rows.filter((row) => {
      const text = `${section.title} ${row.label}`.toLowerCase();
      return words.every((w) => text.includes(w));
    });
    return rows.length > 0 ? [{ title: section.title, rows }] : [];
  });
}
