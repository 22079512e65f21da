// The find-property overlay's list: the visible fields of the panel named by their labels, and the
// ranking of a query over them.

import { ranked } from "./ranked";

export interface FoundField {
  name: string;
  /** The enclosing section's name; empty when it equals the field's. */
  section: string;
  element: HTMLElement;
}

export const MAX_FOUND = 8;

const FIELD_SELECTOR = [
  'input:not([type="hidden"])',
  "textarea",
  "select",
  '[role="combobox"]',
  '[role="slider"]',
  '[role="switch"]',
  'button[aria-haspopup="menu"]',
  "button[aria-haspopup=\"listbox\"]",
  "button[aria-expanded]",
].join(",");

const visible = (el: HTMLElement) => !el.closest("[inert],[hidden]") && !(el as HTMLInputElement).disabled;

/** The panel's fields, each named by its aria label (or text) up to the first ":", without duplicates. */
export function collectFields(panel: HTMLElement): FoundField[] {
  const out: FoundField[] = [];
  const seen = new Set<string>();
  for (const element of panel.querySelectorAll<HTMLElement>(FIELD_SELECTOR)) {
    if (!visible(element)) continue;
    const name = (element.getAttribute("aria-label") ?? element.textContent ?? "").split(":")[0].trim();
    if (!name) continue;
    const sectionName = element.closest("section[aria-label]")?.getAttribute("aria-label") ?? "";
    const section = sectionName === name ? "" : sectionName;
    const key = `${section}\u0000${name}`;
    if (seen.has(key)) continue;
    seen.add(key);
    out.push({ name, section, element });
  }
  return out;
}

/** 0 when the name starts with the query, 1 when a word of it does (split on blanks and hyphens), 2 when it contains it. */
export function fieldRank(name: string, query: string): number | null {
  const q = query.trim().toLowerCase();
  const n = name.toLowerCase();
  if (q === "") return null;
  if (n.startsWith(q)) return 0;
  if (n.split(/[\s-]+/).some((word) => word.startsWith(q))) return 1;
  if (n.includes(q)) return 2;
  return null;
}

export function findFields<F extends { name: string }>(fields: readonly F[], query: string): F[] {
  return ranked(fields, (f) => fieldRank(f.name, query)).slice(0, MAX_FOUND);
}
