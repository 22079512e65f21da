// SearchLogos and InsertLogo: brand logos from the public brand-logo service, as inline SVG layers.

import type { Ref } from "../execute/boundary";
import { HelperError } from "../execute/errors";
import { record, type RunState } from "../execute/state";
import { insert } from "./make";
import { download, downloadJson, IMAGE_LIMIT } from "./outside";
import { logoServiceAddress } from "./services";
import { optionsOf } from "./shared";
import { svgToTsx } from "./svg-tsx";

type Route = string | { light: string; dark: string };

export interface Logo {
  id: string;
  title: string;
  category: string[];
  route: Route;
  wordmark?: Route;
  url?: string;
}

const LIST_TIMEOUT_MS = 15_000;
const SVG_TIMEOUT_MS = 20_000;

// The service's list, fetched at first use and kept for the page; a failed fetch is not kept.
let list: Promise<Logo[]> | null = null;
let fetched: Logo[] | null = null;

/** The service's list once a fetch has brought it (the design search indexes it then); null before. */
export const fetchedLogos = (): readonly Logo[] | null => fetched;

function readList(value: unknown): Logo[] {
  if (!Array.isArray(value)) throw new HelperError("SearchLogos: the logo service answered something that is not a list of logos");
  const routeOf = (r: unknown): Route | undefined => (typeof r === "string" ? r : r && typeof r === "object" && typeof (r as { light?: unknown }).light === "string" && typeof (r as { dark?: unknown }).dark === "string" ? { light: (r as { light: string }).light, dark: (r as { dark: string }).dark } : undefined);
  const out: Logo[] = [];
  for (const entry of value) {
    if (!entry || typeof entry !== "object") continue;
    const e = entry as Record<string, unknown>;
    const route = routeOf(e.route);
    if (typeof e.title !== "string" || !route) continue;
    const category = Array.isArray(e.category) ? e.category.filter((c): c is string => typeof c === "string") : typeof e.category === "string" ? [e.category] : [];
    out.push({ id: String(e.id ?? e.title), title: e.title, category, route, wordmark: routeOf(e.wordmark), url: typeof e.url === "string" ? e.url : undefined });
  }
  return out;
}

function logoList(state: RunState, helper: string): Promise<Logo[]> {
  if (!list) {
    const loading = downloadJson(state, helper, logoServiceAddress, LIST_TIMEOUT_MS).then(readList);
    list = loading;
    loading.then((logos) => {
      if (list === loading) fetched = logos;
    }, () => undefined);
    loading.catch(() => {
      if (list === loading) list = null;
    });
  }
  return list;
}

/** Forgets the kept list (tests start from nothing). */
export function forgetLogoList(): void {
  list = null;
  fetched = null;
}

const norm = (s: string) => s.toLowerCase().replace(/[^a-z0-9]+/g, "");

function ranked(logos: Logo[], query: string): Logo[] {
  const q = norm(query);
  const scored = logos
    .map((logo, at) => {
      const t = norm(logo.title);
      const rank = t === q || norm(logo.id) === q ? 0 : t.startsWith(q) ? 1 : t.includes(q) ? 2 : logo.category.some((c) => norm(c).includes(q)) ? 3 : -1;
      return { logo, rank, at };
    })
    .filter((s) => s.rank >= 0);
  scored.sort((a, b) => a.rank - b.rank || a.at - b.at);
  return scored.map((s) => s.logo);
}

const hasDark = (r: Route | undefined) => !!r && typeof r !== "string";

export async function searchLogos(state: RunState, query: unknown, options: unknown = undefined): Promise<Array<{ id: string; title: string; category: string[]; light: boolean; dark: boolean; wordmark: boolean; url?: string }>> {
  const opts = optionsOf("SearchLogos", options);
  if (typeof query !== "string" || !query.trim()) throw new HelperError('SearchLogos takes a brand name, such as SearchLogos("stripe")');
  const limit = opts.limit ?? 8;
  if (typeof limit !== "number" || !Number.isInteger(limit) || limit < 1 || limit > 30) throw new HelperError("SearchLogos: limit is a whole number from 1 to 30, such as {limit: 8}");
  const logos = ranked(await logoList(state, "SearchLogos"), query).slice(0, limit);
  return logos.map((l) => ({ id: l.id, title: l.title, category: l.category, light: true, dark: hasDark(l.route), wordmark: l.wordmark !== undefined, ...(l.url ? { url: l.url } : {}) }));
}

export async function insertLogo(state: RunState, parent: unknown, brand: unknown, options: unknown = undefined): Promise<Ref> {
  const opts = optionsOf("InsertLogo", options);
  if (opts.theme !== undefined && opts.theme !== "light" && opts.theme !== "dark") throw new HelperError('InsertLogo: theme is "light" or "dark", the background the logo sits on');
  if (opts.wordmark !== undefined && typeof opts.wordmark !== "boolean") throw new HelperError("InsertLogo: wordmark is true (the name written out) or false (the mark)");
  for (const key of ["className", "name"] as const) {
    if (opts[key] !== undefined && typeof opts[key] !== "string") throw new HelperError(`InsertLogo: ${key} is text, such as {${key}: "${key === "name" ? "Brand" : "h-6 w-auto"}"}`);
  }
  let logo: Logo;
  if (typeof brand === "string" && brand.trim()) {
    const hits = ranked(await logoList(state, "InsertLogo"), brand);
    if (hits.length === 0) throw new HelperError(`InsertLogo: the logo service has no logo for "${brand}". SearchLogos("${brand.split(/\s+/)[0]}") lists the brands it has.`);
    logo = hits[0];
  } else if (brand && typeof brand === "object" && typeof (brand as Logo).title === "string") {
    const [read] = readList([brand]);
    if (!read) throw new HelperError("InsertLogo takes a brand name or a logo that SearchLogos returned");
    logo = read;
    // A logo from SearchLogos carries no addresses: look it up by its title.
    if (!("route" in (brand as object))) logo = ranked(await logoList(state, "InsertLogo"), logo.title)[0] ?? logo;
  } else {
    throw new HelperError('InsertLogo takes a brand name or a logo that SearchLogos returned, such as InsertLogo(parent, "stripe")');
  }
  const route = opts.wordmark === true ? logo.wordmark : logo.route;
  if (!route) throw new HelperError(`InsertLogo: the ${logo.title} logo has no wordmark; leave out wordmark for its mark`);
  const address = typeof route === "string" ? route : opts.theme === "dark" ? route.dark : route.light;
  const { bytes } = await download(state, "InsertLogo", address, { timeoutMs: SVG_TIMEOUT_MS, maxBytes: IMAGE_LIMIT, expect: "image" });
  const text = new TextDecoder().decode(bytes);
  const tsx = svgToTsx(text, { className: (opts.className as string | undefined) ?? "h-8 w-auto", dataName: (opts.name as string | undefined) ?? logo.title, ariaLabel: logo.title });
  if (tsx === null) throw new HelperError(`InsertLogo: the ${logo.title} logo is not SVG markup`);
  const ref = insert(state, parent, tsx, opts.index === undefined ? undefined : { index: opts.index });
  const scope = state.doc.nodes.get(ref.id)?.component ?? "";
  // One line for the person watching: the logo, not the layers it is made of.
  state.entries.pop();
  record(state, `Inserted the ${logo.title} logo from svgl`, scope);
  return ref;
}
