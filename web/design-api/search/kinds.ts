// Which kinds a search looks at: the request's kinds, else the query's kind: fields, else its kind
// words, else the design kinds when the query filters by colour, size, scope, text, class or use,
// else every kind. Servers ask it before gathering documents that cost them something to get.

import { parseQuery, type ParsedQuery } from "./query";
import { DESIGN_KINDS, SEARCH_KINDS, type SearchKind } from "./words";

/** Whether the query narrows by something only design documents have. */
export function filtersGiven(q: ParsedQuery, scope: string | null): boolean {
  return q.families.length > 0 || q.hexes.length > 0 || q.sizes.length > 0 || q.scope !== null || scope !== null || q.texts.length > 0 || q.classes.length > 0 || q.of.length > 0 || q.similar !== null;
}

/** The kinds searched first (a search that finds nothing by kind words then searches every kind). */
export function kindsToSearch(kinds: readonly SearchKind[] | null, q: ParsedQuery, scope: string | null): SearchKind[] {
  if (kinds && kinds.length) return [...kinds];
  if (q.kinds.length) return [...q.kinds];
  if (q.kindWords.length) return [...q.kindWords];
  return filtersGiven(q, scope) ? [...DESIGN_KINDS] : [...SEARCH_KINDS];
}

/** Whether a search request looks at documents of `kind`; a request whose kinds are not kinds looks at none. */
export function wantsKind(request: { query?: unknown; kinds?: unknown; scope?: unknown }, kind: SearchKind): boolean {
  const listed = request.kinds === undefined || request.kinds === null ? null : typeof request.kinds === "string" ? [request.kinds] : request.kinds;
  if (listed !== null && (!Array.isArray(listed) || listed.some((k) => !(SEARCH_KINDS as readonly unknown[]).includes(k)))) return false;
  const query = typeof request.query === "string" ? request.query : "";
  const scope = typeof request.scope === "string" && request.scope ? request.scope : null;
  return kindsToSearch(listed as SearchKind[] | null, parseQuery(query), scope).includes(kind);
}
