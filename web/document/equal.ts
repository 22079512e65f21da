// Deep equality of document values, where a field holding undefined counts as missing.

import type { DesignDocument } from "./model";

function isMapLike(v: object): v is ReadonlyMap<unknown, unknown> {
  return v instanceof Map || (typeof (v as ReadonlyMap<unknown, unknown>).get === "function" &&
    typeof (v as ReadonlyMap<unknown, unknown>).has === "function" &&
    typeof (v as ReadonlyMap<unknown, unknown>).size === "number" &&
    typeof (v as ReadonlyMap<unknown, unknown>).entries === "function");
}

export function deepEqual(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (typeof a !== "object" || typeof b !== "object" || a === null || b === null) {
    return typeof a === "number" && typeof b === "number" && Number.isNaN(a) && Number.isNaN(b);
  }
  if (Array.isArray(a) || Array.isArray(b)) {
    if (!Array.isArray(a) || !Array.isArray(b) || a.length !== b.length) return false;
    for (let i = 0; i < a.length; i++) if (!deepEqual(a[i], b[i])) return false;
    return true;
  }
  const am = isMapLike(a);
  if (am || isMapLike(b)) {
    if (!am || !isMapLike(b) || a.size !== b.size) return false;
    for (const [k, v] of a.entries()) {
      if (!b.has(k) || !deepEqual(v, b.get(k))) return false;
    }
    return true;
  }
  const ao = a as Record<string, unknown>;
  const bo = b as Record<string, unknown>;
  for (const k of Object.keys(ao)) {
    if (ao[k] === undefined) continue;
    if (!deepEqual(ao[k], bo[k])) return false;
  }
  for (const k of Object.keys(bo)) {
    if (bo[k] !== undefined && ao[k] === undefined) return false;
  }
  return true;
}

/** Whether two documents hold the same head, theme, order, pages, components and nodes. */
export function equalDocuments(a: DesignDocument, b: DesignDocument): boolean {
  if (a === b) return true;
  return (
    a.format === b.format &&
    deepEqual(a.head, b.head) &&
    deepEqual(a.theme, b.theme) &&
    deepEqual(a.order, b.order) &&
    deepEqual(a.pages, b.pages) &&
    deepEqual(a.components, b.components) &&
    deepEqual(a.nodes, b.nodes)
  );
}
