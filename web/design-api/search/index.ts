// The design search: MiniSearch indexes over a design's documents (built when first searched and
// kept per document value, and for the 8 most recent file versions) and over the built-in ones,
// then filters, re-ranking, grouping of instances and paging.

import type { DesignDocument, Node } from "../../document/model";
import { hasChildren } from "../../document/model";
import { ExpectedError } from "../../shell/errors";
import { Engine, type EngineWord } from "./engine";
import { fetchedLogos, type Logo } from "../helpers/logos";
import { builtInDocuments, designDocuments, finish, logoDocuments, type SearchDoc } from "./documents";
import { systemFontHint, systemFontInfo, type FontPair } from "./font-words";
import { bestHexDistance, measuredBox, passes, scopeFilter, SIZES_NEED_BOUNDS, sizedLayers, type Box, type FilterContext } from "./filters";
import { hostDocuments, type HostCapture, type HostError, type HostFile, type HostProject } from "./host-documents";
import { inlineSkillText, listsPhrase } from "./skills";
import { parseQuery, type ParsedQuery } from "./query";
import { filtersGiven as filtersOfQuery, kindsToSearch } from "./kinds";
import { conceptOf, DESIGN_KINDS, QUERY_SYNONYMS, SEARCH_KINDS, STOP_WORDS, tokenize, type SearchKind } from "./words";

export { SIZES_NEED_BOUNDS, sizedLayers, type Box };

export interface SearchSources {
  doc?: DesignDocument;
  fileId?: string;
  version?: string | number;
  selection?: string[];
  /** Ids the last changes touched, newest first. */
  recent?: string[];
  /** Measured boxes on the page by layer id (and by canvas item id for screens). */
  bounds?: ReadonlyMap<string, Box>;
  /** The person's design files, code projects, captures and recent errors, where the caller knows them. */
  files?: readonly HostFile[];
  projects?: readonly HostProject[];
  captures?: readonly HostCapture[];
  errors?: readonly HostError[];
  onZeroResults?(info: { query: string; kinds: SearchKind[]; scope: string | null }): void;
  /** Rank every hit instead of the top slice that a page needs (the tests compare the two). */
  rankEvery?: boolean;
}

export interface SearchRequest {
  query?: unknown;
  kinds?: unknown;
  scope?: unknown;
  limit?: unknown;
  cursor?: unknown;
  compact?: unknown;
}

export interface SearchHit {
  kind: SearchKind;
  id: string;
  title: string;
  score?: number;
  actions?: string[];
  subtitle?: string;
  path?: string;
  snippet?: string;
  selected?: boolean;
  count?: number;
  ids?: string[];
  /** The measured box on the page. */
  bounds?: Box;
  /** A font's pairings. */
  pairs?: FontPair[];
  /** A template's sections, at most 12. */
  sections?: string[];
  /** A whole skill section, when it is clearly the answer. */
  text?: string;
}

export interface SearchAnswer {
  query: string;
  hits: SearchHit[];
  total: number;
  facets: Partial<Record<SearchKind, number>>;
  cursor?: string;
  hints: string[];
  didYouMean: string[];
}

const FIELDS = ["title", "tags", "path", "body", "code", "id", "concepts"];
const BOOST = { title: 4, id: 3, tags: 2, code: 1.5, body: 1, path: 0.8 };
/** Each indexed field's boost; the concepts match only their own tokens ("zz…"). */
const FIELD_BOOSTS: Record<string, number> = { ...BOOST, concepts: 1.2 };
const KIND_WEIGHT: Record<SearchKind, number> = { layer: 1, screen: 1.25, component: 1.3, instance: 0.9, page: 1.2, skill: 1.1, style: 0.9, template: 1.1, file: 0.8, font: 0.7, icon: 0.6, logo: 0.8, error: 0.8, token: 1, capture: 0.9, place: 1, project: 1 };
const KIND_ORDER = new Map(SEARCH_KINDS.map((k, i) => [k, i]));
const DESIGN = new Set<SearchKind>(DESIGN_KINDS);

interface Index {
  docs: Map<string, SearchDoc>;
  /** The documents by the engine's short ids. */
  byShortId: SearchDoc[];
  mini: Engine;
  kinds: Set<SearchKind>;
  /** The documents of each distinct title with its character pairs, made when a query first falls back to names spelt alike. */
  titles?: TitleGroup[];
}

interface TitlePairs {
  counts: Map<string, number>;
  total: number;
}

interface TitleGroup {
  title: string;
  pairs: TitlePairs;
  docs: SearchDoc[];
}

/** The index options, shared with the benchmark's plain MiniSearch. */
export const INDEX_OPTIONS = {
  idField: "key",
  fields: FIELDS,
  // An id is one word: split like prose, random ids would make words such as "3".
  tokenize: (text: string, field?: string) => (field === "concepts" ? text.split(" ").filter(Boolean) : field === "id" ? [text.toLowerCase()] : tokenize(text)),
  processTerm: (term: string) => (STOP_WORDS.has(term) ? null : term),
  extractField: (doc: SearchDoc, field: string) => (field === "path" ? (doc.pathWords ?? doc.path) : (doc as unknown as Record<string, string>)[field]),
};

function buildIndex(docs: SearchDoc[]): Index {
  const index: Index = { docs: new Map(), byShortId: [], mini: new Engine(INDEX_OPTIONS), kinds: new Set() };
  addDocuments(index, docs);
  return index;
}

/** Adds the documents whose keys the index lacks (the first of equal keys wins). */
function addDocuments(index: Index, docs: readonly SearchDoc[]): void {
  const fresh: SearchDoc[] = [];
  for (const d of docs) if (!index.docs.has(d.key)) (index.docs.set(d.key, d), fresh.push(d));
  if (!fresh.length) return;
  index.mini.addAll(fresh);
  index.byShortId = index.mini.byShortId(index.docs);
  for (const d of fresh) index.kinds.add(d.kind);
  index.titles = undefined;
}

const byValue = new WeakMap<DesignDocument, Index>();
const byVersion = new Map<string, { doc: DesignDocument; index: Index }>();
let builtIn: Index | null = null;

/** The design's index, built on first use and kept for the document value and its file version. */
export function designIndex(doc: DesignDocument, fileId?: string, version?: string | number): Index {
  const cached = byValue.get(doc);
  if (cached) return cached;
  const key = fileId !== undefined && version !== undefined ? `${fileId}@${version}` : null;
  const kept = key ? byVersion.get(key) : undefined;
  const index = kept && kept.doc === doc ? kept.index : buildIndex(designDocuments(doc));
  byValue.set(doc, index);
  if (key) {
    byVersion.delete(key);
    byVersion.set(key, { doc, index });
    while (byVersion.size > 8) byVersion.delete(byVersion.keys().next().value!);
  }
  return index;
}

// The built-in catalogues that load apart from the app's start, and the logo list last indexed.
let catalogues: SearchDoc[] | null = null;
let loadingCatalogues: Promise<void> | null = null;
let cataloguesIndexed = false;
let logosIndexed: readonly Logo[] | null = null;

/** Loads the templates, fonts and icon names into the built-in index, once per page; a failed load is tried again next time. */
export function loadSearchCatalogues(): Promise<void> {
  if (!loadingCatalogues) {
    const loading = import("./catalogues").then((m) => void (catalogues ??= m.catalogueDocuments()));
    loadingCatalogues = loading;
    loading.catch(() => {
      if (loadingCatalogues === loading) loadingCatalogues = null;
    });
  }
  return loadingCatalogues;
}

let builtInFrom: SearchDoc[] | null = null;

/**
 * The built-in index: built on first use and again once the skill documents have loaded, with the
 * catalogues once loaded and the logos once fetched.
 */
function builtInIndex(): Index {
  const docs = builtInDocuments();
  if (!builtIn || builtInFrom !== docs) {
    builtIn = buildIndex(docs);
    builtInFrom = docs;
    cataloguesIndexed = false;
    logosIndexed = null;
  }
  if (catalogues && !cataloguesIndexed) (addDocuments(builtIn, catalogues), (cataloguesIndexed = true));
  const logos = fetchedLogos();
  if (logos && logos !== logosIndexed) (addDocuments(builtIn, logoDocuments(logos)), (logosIndexed = logos));
  return builtIn;
}

function pairsOf(text: string): TitlePairs {
  const t = text.toLowerCase();
  const counts = new Map<string, number>();
  for (let i = 0; i < t.length - 1; i++) {
    const g = t.slice(i, i + 2);
    counts.set(g, (counts.get(g) ?? 0) + 1);
  }
  return { counts, total: Math.max(0, t.length - 1) };
}

/** Character pairs shared (each pair as often as both have it), as a share of both texts' pairs. */
function pairSimilarity(a: TitlePairs, b: TitlePairs): number {
  if (a.total + b.total === 0) return 0;
  let common = 0;
  for (const [g, n] of b.counts) common += Math.min(n, a.counts.get(g) ?? 0);
  return (2 * common) / (a.total + b.total);
}

function titleGroups(index: Index): TitleGroup[] {
  if (!index.titles) {
    const groups = new Map<string, TitleGroup>();
    for (const d of index.docs.values()) {
      let g = groups.get(d.title);
      if (!g) groups.set(d.title, (g = { title: d.title, pairs: pairsOf(d.title), docs: [] }));
      g.docs.push(d);
    }
    index.titles = [...groups.values()];
  }
  return index.titles;
}

function trigrams(s: string): Set<string> {
  const t = `  ${s.toLowerCase()} `;
  const out = new Set<string>();
  for (let i = 0; i < t.length - 2; i++) out.add(t.slice(i, i + 3));
  return out;
}
const jaccard = <T>(a: Set<T>, b: Set<T>) => {
  if (a.size === 0 && b.size === 0) return 1;
  let common = 0;
  for (const x of a) if (b.has(x)) common++;
  return common / (a.size + b.size - common);
};

function request(req: SearchRequest): { query: string; kinds: SearchKind[] | null; scope: string | null; limit: number; offset: number; compact: boolean } {
  const query = req.query === undefined || req.query === null ? "" : req.query;
  if (typeof query !== "string") throw new ExpectedError('Search takes the query as text, such as Search("pricing card")');
  let kinds: SearchKind[] | null = null;
  if (req.kinds !== undefined && req.kinds !== null) {
    const list = typeof req.kinds === "string" ? [req.kinds] : req.kinds;
    if (!Array.isArray(list) || list.some((k) => typeof k !== "string" || !(SEARCH_KINDS as readonly string[]).includes(k))) throw new ExpectedError(`kinds is a list of these kinds: ${SEARCH_KINDS.join(", ")}`);
    kinds = list.length ? (list as SearchKind[]) : null;
  }
  if (req.scope !== undefined && req.scope !== null && typeof req.scope !== "string") throw new ExpectedError("scope is the id or name of a page, screen, component or layer");
  let limit = 20;
  if (req.limit !== undefined && req.limit !== null) {
    if (typeof req.limit !== "number" || !Number.isFinite(req.limit)) throw new ExpectedError("limit is a number of hits from 1 to 100, such as {limit: 20}");
    limit = Math.max(1, Math.min(100, Math.floor(req.limit)));
  }
  let offset = 0;
  if (req.cursor !== undefined && req.cursor !== null) {
    const m = typeof req.cursor === "string" ? /^c(\d{1,7})$/.exec(req.cursor) : null;
    if (!m) throw new ExpectedError(`Unknown cursor "${String(req.cursor)}"; pass the cursor from the previous response`);
    offset = Number(m[1]);
  }
  if (req.compact !== undefined && typeof req.compact !== "boolean") throw new ExpectedError("compact is true or false");
  return { query, kinds, scope: typeof req.scope === "string" && req.scope ? req.scope : null, limit, offset, compact: req.compact === true };
}

interface Scored {
  doc: SearchDoc;
  raw: number;
  /** Share of the terms matched; through a synonym only, the share matched that way. */
  coverage: number;
  viaConcept: number;
}

function popcount(x: number): number {
  let n = 0;
  for (let v = x; v; v &= v - 1) n++;
  return n;
}

/** Every query term with its expansions at half weight, for MiniSearch. */
function expand(terms: string[]): { words: string[]; weight: Map<string, number>; origin: Map<string, string> } {
  const weight = new Map<string, number>();
  const origin = new Map<string, string>();
  for (const t of terms) (weight.set(t, 1), origin.set(t, t));
  for (const t of terms) for (const s of QUERY_SYNONYMS[t] ?? []) if (!weight.has(s)) (weight.set(s, 0.5), origin.set(s, t));
  return { words: [...weight.keys()], weight, origin };
}

/** What the engine found for the query's words in one index, for every kind: worked out once per query. */
function retrieveAll(index: Index, q: ParsedQuery): Scored[] {
  const { weight, origin } = expand(q.terms);
  // Prefixes and slips are matched for the agent's own words; expansions match as they are. The
  // concept tokens ("zz…", found in the `concepts` field only) add up with the words as a second
  // query over that field would.
  const concepts = [...new Set(q.terms.map(conceptOf).filter((c): c is string => !!c).map((c) => `zz${c}`))];
  const termBit = new Map(q.terms.map((t, i) => [t, i]));
  const words: EngineWord[] = [];
  for (const [term, w] of weight) words.push({ term, prefix: w === 1 && term.length >= 4, fuzzy: w === 1 && term.length >= 5 ? 0.2 : 0, boost: w, bit: termBit.get(origin.get(term)!)!, direct: w === 1 });
  for (const term of concepts) words.push({ term, prefix: false, fuzzy: 0, boost: 1, bit: -1, direct: false });
  const out: Scored[] = [];
  const n = Math.max(1, q.terms.length);
  const byShortId = index.byShortId;
  // Each matched word sets the bit of the agent's term it stands for, directly or through an expansion.
  index.mini.each(words, FIELD_BOOSTS, (shortId, score, direct, through) => {
    const doc = byShortId[shortId];
    if (direct === 0 && through === 0) {
      // Found through a concept only.
      out.push({ doc, raw: score * (0.25 + 0.6) ** 2, coverage: 0.6, viaConcept: 1 });
      return;
    }
    const coverage = (popcount(direct) + 0.6 * popcount(through & ~direct)) / n;
    out.push({ doc, raw: score * (0.25 + coverage) ** 2, coverage, viaConcept: popcount(through) / n });
  });
  return out;
}

const q1 = (s: string) => JSON.stringify(s);
const round2 = (n: number) => Math.round(n * 100) / 100;

function actionsOf(d: SearchDoc): string[] {
  switch (d.kind) {
    case "layer": return [`Get(${q1(d.id)})`, `Update(${q1(d.id)}, {classes: "…"})`];
    case "instance": return [`Get(${q1(d.id)})`, `Update(${q1(d.id)}, {props: {…}})`];
    case "screen": return [`Get(${q1(d.id)})`, `Screenshot(${q1(d.id)})`];
    case "component": return [`Get(${q1(d.id)})`, `Place(${q1(d.id)})`, `Insert(parentId, "<${d.id} />")`];
    case "page": return [`Tree(${q1(d.id)})`];
    case "style": return [`GetStyle(${q1(d.id)})`];
    case "token": return ["GetTokens()", ...(d.token?.example ? [`Find(${q1(`.${d.token.example}`)})`] : []), `SetTokens({${q1(d.id)}: "…"})`];
    case "place": return [`LinkTo(${q1(d.id)})`];
    case "skill": return [`ReadSkill(${q1(d.id)})`];
    case "template": return [`InsertTemplate(${q1(d.id)})`, `ListTemplates({kind: ${q1(d.subtitle ?? "website")}})`];
    case "font": return [`SetTokens({"--font-sans": ${q1(d.font?.stack ?? d.id)}})`];
    case "icon": return [`InsertIcon(parentId, ${q1(d.id)}, {className: "size-6"})`];
    case "logo": return [`InsertLogo(parentId, ${q1(d.title)}, {className: "h-8 w-auto"})`, `SearchLogos(${q1(d.title)})`];
    case "file": return [...(d.file?.archived ? [`UnarchiveDesign(${q1(d.id)})`] : []), `execute({document_id: ${q1(d.id)}, input: "…"})`];
    case "project": return [`OpenProject(${q1(d.other?.folder ?? d.id)})`];
    case "capture": return [`Get(${q1(d.id)})`, `Screenshot(${q1(d.id)})`];
    case "error": return [`GetErrors()`, `ResolveError(${q1(d.id)})`];
    default: return [];
  }
}

function snippetOf(d: SearchDoc, terms: string[]): string | undefined {
  const text = d.body.trim();
  if (!text) return undefined;
  const lower = text.toLowerCase();
  const at = terms.map((t) => lower.indexOf(t)).filter((i) => i >= 0).sort((a, b) => a - b)[0] ?? 0;
  const from = Math.max(0, at - 80);
  const piece = text.slice(from, from + 220);
  return piece.length > 0 ? piece : undefined;
}

const SIZED = new Set<SearchKind>(["layer", "instance", "component", "screen"]);

/**
 * Whether a search would read measured sizes: its query has a size and it searches layers,
 * instances, components or screens. A request that does not read answers false (the search says why).
 */
export function searchReadsSizes(req: SearchRequest): boolean {
  let r: ReturnType<typeof request>;
  try {
    r = request(req);
  } catch {
    return false;
  }
  const q = parseQuery(r.query, r.kinds?.includes("font") === true);
  return q.sizes.length > 0 && kindsToSearch(r.kinds, q, r.scope).some((k) => SIZED.has(k));
}

/** The index of the caller's lists and of a system font the query names, made for this query; none when both are empty. */
function hostIndex(sources: SearchSources, q: ParsedQuery): Index | null {
  const docs = hostDocuments(sources);
  if (q.systemFont) {
    const f = q.systemFont;
    docs.push(finish({ key: `font:${f.family}`, kind: "font", id: f.family, title: f.family, subtitle: "system font", tags: `font system ${f.kind}`, path: "fonts", body: `${f.family}, a ${f.kind} system font: no web font to link.`, code: "", order: docs.length, font: systemFontInfo(f) }));
  }
  return docs.length ? buildIndex(docs) : null;
}

export function searchDesign(sources: SearchSources, req: SearchRequest): SearchAnswer {
  const r = request(req);
  const q = parseQuery(r.query, r.kinds?.includes("font") === true);
  const hints: string[] = [];
  const doc = sources.doc;
  const filtersGiven = filtersOfQuery(q, r.scope);
  const fromWords = !r.kinds && !q.kinds.length && q.kindWords.length > 0;
  let kinds: SearchKind[] = kindsToSearch(r.kinds, q, r.scope);
  const scope = r.scope ?? q.scope;
  const scoped = scope ? scopeFilter(doc, scope) : null;
  const every = kinds.length === SEARCH_KINDS.length;
  if (!doc && kinds.some((k) => DESIGN.has(k))) hints.push("No design is open, so there are no design hits.");
  const bounds = sources.bounds;
  const filter: FilterContext = {
    scoped,
    sizeOf: (d) => {
      const box = measuredBox(d, doc, bounds);
      if (box) return box;
      const w = d.design?.width;
      const h = d.design?.height;
      return w !== undefined && h !== undefined ? { width: w, height: h } : null;
    },
  };
  // Notes on what was read, after the advice for a search that found nothing.
  const notes: string[] = [];
  if (q.sizes.length && !bounds && kinds.some((k) => k === "layer" || k === "instance" || k === "component")) notes.push(SIZES_NEED_BOUNDS);
  if (q.systemFont && kinds.includes("font")) notes.push(systemFontHint(q.systemFont));
  const host = hostIndex(sources, q);
  const indexes = () => [...(doc ? [designIndex(doc, sources.fileId, sources.version)] : []), ...(host ? [host] : []), builtInIndex()];

  let scored: Scored[] = [];
  // The engine's matches of every kind, once per query: a search again over every kind reuses them.
  const found = new Map<Index, Scored[]>();
  const run = (wanted: SearchKind[]): Scored[] => {
    const set = new Set(wanted);
    if (q.similar !== null) return similarTo(doc, q.similar, hints, sources);
    if (q.terms.length === 0) {
      if (wanted.length === SEARCH_KINDS.length && !filtersGiven && q.names.length === 0 && q.phrases.length === 0) return [];
      return indexes().flatMap((index) => [...index.docs.values()].filter((d) => set.has(d.kind)).map((d) => ({ doc: d, raw: q.hexes.length ? 2 - 5 * bestHexDistance(d, q.hexes) : 1, coverage: 1, viaConcept: 0 })));
    }
    const out: Scored[] = [];
    for (const index of indexes()) {
      if (![...set].some((k) => index.kinds.has(k))) continue;
      let list = found.get(index);
      if (!list) found.set(index, (list = retrieveAll(index, q)));
      for (const x of list) if (set.has(x.doc.kind)) out.push(x);
    }
    return out;
  };
  if (q.terms.length === 0 && every && !filtersGiven && q.similar === null && q.names.length === 0 && q.phrases.length === 0 && !q.looksLikeId) {
    hints.push('Give search a query: a layer name, "components", "pricing screen", "blue button", "wider than 1000", or fields such as name:Hero kind:screen.');
  } else {
    scored = run(kinds).filter((s) => passes(s.doc, q, filter));
    if (scored.length === 0 && fromWords) {
      kinds = [...SEARCH_KINDS];
      scored = run(kinds).filter((s) => passes(s.doc, q, filter));
      if (scored.length) hints.push(`Nothing of kind ${q.kindWords.join(", ")} matched, so every kind was searched.`);
    }
    if (scored.length === 0 && q.terms.length > 0 && q.similar === null) {
      const words = q.terms.join(" ");
      const set = new Set(kinds);
      const loose = { ...q, names: [], texts: [], phrases: [] };
      const alike: Array<Scored & { from: number }> = [];
      const wanted = pairsOf(words);
      indexes().forEach((index, from) => {
        // Titles repeat across a design, so each is compared once.
        for (const group of titleGroups(index)) {
          const title = group.title;
          if (title.length > 3 * words.length || words.length > 3 * title.length) continue;
          let raw = -1;
          for (const d of group.docs) {
            if (!set.has(d.kind)) continue;
            if (raw < 0) raw = pairSimilarity(group.pairs, wanted);
            if (raw < 0.5) break;
            if (passes(d, loose, filter)) alike.push({ doc: d, raw, coverage: 0, viaConcept: 0, from });
          }
        }
      });
      // The closest first, then as the indexes list them.
      alike.sort((a, b) => b.raw - a.raw || a.from - b.from || a.doc.order - b.doc.order);
      alike.splice(50);
      if (alike.length) (scored = alike, hints.push("No word matched, so these are names spelt alike."));
    }
  }
  if (q.looksLikeId && doc) {
    const id = r.query.trim();
    const have = new Set(scored.map((s) => s.doc));
    for (const index of indexes()) {
      // Only the kinds searched: a page of layers holds no template of the same id.
      for (const kind of kinds) {
        const d = index.docs.get(`${kind}:${id}`);
        if (d && !have.has(d)) scored.push({ doc: d, raw: 1, coverage: 1, viaConcept: 0 });
      }
    }
  }

  const grouping = !(q.of.length || q.similar !== null);
  const { total, facets, sizes } = counted(scored, grouping);
  const grouped = topGroups(scored, q, r.query, sources, r.offset + r.limit, grouping ? sizes : null);
  const page = grouped.slice(r.offset, r.offset + r.limit);
  const selected = new Set(sources.selection ?? []);
  const hits: SearchHit[] = page.map((g) => {
    const d = g.doc;
    const title = g.ids && g.count > 1 ? `${d.title} ×${g.count}` : d.title;
    if (r.compact) return { kind: d.kind, id: d.id, title };
    const hit: SearchHit = { kind: d.kind, id: d.id, title, score: Math.round(g.score * 100) / 100, actions: actionsOf(d) };
    if (g.ids && g.count > 1) (hit.count = g.count, hit.ids = g.ids.slice(0, 10), hit.actions!.push(`Search("kind:instance of:${d.title}")`));
    if (d.subtitle) hit.subtitle = d.subtitle;
    if (d.path) hit.path = d.path;
    const box = measuredBox(d, doc, bounds);
    if (box) hit.bounds = { x: round2(box.x), y: round2(box.y), width: round2(box.width), height: round2(box.height) };
    if (d.font?.pairs.length) hit.pairs = d.font.pairs.map((p) => ({ ...p }));
    if (d.template?.sections.length) hit.sections = d.template.sections.slice(0, 12);
    const snippet = snippetOf(d, q.terms);
    if (snippet) hit.snippet = snippet;
    if (selected.has(d.id)) hit.selected = true;
    return hit;
  });
  inlineSkillText(hits, grouped.slice(r.offset), r.offset, r.compact);
  const answer: SearchAnswer = { query: r.query, hits, total, facets, hints, didYouMean: [] };
  if (r.offset + r.limit < total) answer.cursor = `c${r.offset + r.limit}`;
  if (total === 0 && hints.length === 0) {
    const tries: string[] = [];
    if (r.kinds || q.kinds.length) tries.push("leave out kinds and kind:");
    if (scope) tries.push(`leave out the scope (${scope})`);
    const filters = [...q.names.map((x) => `name:${x}`), ...q.texts.map((x) => `text:${x}`), ...q.classes.map((x) => `class:${x}`), ...q.of.map((x) => `of:${x}`), ...q.phrases.map((x) => `"${x}"`)];
    if (filters.length) tries.push(`drop a filter (${filters.join(", ")}) or write its words without quotes`);
    if (q.families.length || q.hexes.length || q.sizes.length) tries.push("drop the colour or size");
    if (q.terms.length > 2) tries.push(`use fewer words, such as "${q.terms.slice(0, 2).join(" ")}"`);
    if (!doc) tries.push("open a design (or pass fileId) to search its layers");
    tries.push('use a plainer word: "button", "card", "header", "pricing"');
    hints.push(kinds.length === SEARCH_KINDS.length ? "Searched every kind." : `Searched only: ${kinds.join(", ")}.`, `Try: ${tries.join("; ")}`);
    if (q.terms.length) {
      const suggestions = new Set<string>();
      for (const index of indexes()) {
        if (suggestions.size >= 3) break;
        for (const s of index.mini.autoSuggest(q.terms.join(" "), { fuzzy: 0.4, prefix: true })) if (suggestions.size < 3) suggestions.add(s.suggestion);
      }
      answer.didYouMean = [...suggestions];
    }
    sources.onZeroResults?.({ query: r.query, kinds, scope });
  }
  hints.push(...notes);
  return answer;
}

/** What ranking reads of a document, worked out once. */
interface Prepared {
  titleLower: string;
  titleTokens: string[];
  titleSet: Set<string>;
  titleConcepts: Set<string>;
  titleJoined: string;
  textLower: string;
  textSet: Set<string>;
  /** The title's trigrams, made when first compared. */
  titleGrams?: Set<string>;
}
function prepare(d: SearchDoc): Prepared {
  let p = d.ranking as Prepared | undefined;
  if (!p) {
    const titleTokens = tokenize(d.title);
    const textLower = (d.design?.text ?? "").toLowerCase();
    p = {
      titleLower: d.title.toLowerCase(), titleTokens, titleSet: new Set(titleTokens), titleJoined: titleTokens.join(" "),
      titleConcepts: new Set(titleTokens.map(conceptOf).filter((c): c is string => !!c)), textLower, textSet: new Set(tokenize(textLower)),
    };
    d.ranking = p;
  }
  return p;
}

interface Ranked {
  doc: SearchDoc;
  score: number;
}

/** What instances are grouped by: the component they are of. */
const groupOf = (d: SearchDoc) => d.design?.of ?? d.title;

/** The number of hits after grouping, per kind, and the size of each instance group. */
function counted(scored: Scored[], grouping: boolean): { total: number; facets: Partial<Record<SearchKind, number>>; sizes: Map<string, number> } {
  const facets: Partial<Record<SearchKind, number>> = {};
  const sizes = new Map<string, number>();
  let total = 0;
  for (const s of scored) {
    const d = s.doc;
    if (grouping && d.kind === "instance") {
      const of = groupOf(d);
      const n = sizes.get(of) ?? 0;
      sizes.set(of, n + 1);
      if (n > 0) continue;
    }
    total++;
    facets[d.kind] = (facets[d.kind] ?? 0) + 1;
  }
  return { total, facets, sizes };
}

/** A hit's score in two parts: `sure`, everything but the title's likeness to the query, and `room`, at most what that likeness may add. */
interface Scoring {
  doc: SearchDoc;
  prep: Prepared;
  sure: number;
  /** The most the likeness of the titles may add; 0 when it is not compared. */
  room: number;
  /** What is added after the likeness: an equal title, the selection, a recent change. */
  after: number;
  /** The most the hit may reach once its likeness is compared. */
  reach: number;
  /** The whole score, once finished. */
  score: number;
}

const EXACT_ID_KINDS = new Set<SearchKind>(["layer", "screen", "instance", "page", "file", "error", "capture", "token", "skill"]);

/** Ranking: the engine's score within its kind, then the words in the title (also through their concept), a title spelt like the query, the text, an exact name, the selection and recent changes. */
class Ranker {
  private readonly bestOfKind = new Map<SearchKind, number>();
  private best = 0;
  /** A score below zero (a colour far off) makes the bounds of the top slice unsafe. */
  readonly exactOnly: boolean;
  private readonly selected: Set<string>;
  private readonly recent: string[];
  private readonly main: string;
  private readonly mainTokens: string;
  private readonly archivedWanted: boolean;
  private readonly terms: string[];
  private readonly termsLength: number;
  private readonly queryGrams: Set<string>;
  private readonly termConcepts: Array<string | undefined>;
  private readonly alike = new Map<string, number>();
  private readonly id: string | null;
  /** The main phrase and the whole query as typed, for the skill sections that list a phrase. */
  private readonly mainPhrase: string;
  private readonly query: string;

  constructor(scored: Scored[], q: ParsedQuery, query: string, sources: SearchSources) {
    let negative = false;
    for (const s of scored) {
      const kind = s.doc.kind;
      const known = this.bestOfKind.get(kind);
      if (known === undefined || s.raw > known) this.bestOfKind.set(kind, Math.max(known ?? 0, s.raw));
      if (s.raw > this.best) this.best = s.raw;
      if (!(s.raw >= 0)) negative = true;
    }
    this.exactOnly = negative || q.looksLikeId;
    this.selected = new Set(sources.selection ?? []);
    this.recent = sources.recent ?? [];
    this.main = q.main.toLowerCase();
    this.mainTokens = tokenize(q.main).join(" ");
    this.archivedWanted = /\barchived?\b/i.test(query);
    this.terms = q.terms;
    this.termsLength = q.terms.join(" ").length;
    this.queryGrams = trigrams(q.terms.join(" "));
    this.termConcepts = q.terms.map(conceptOf);
    this.id = q.looksLikeId ? query.trim() : null;
    this.mainPhrase = q.main;
    this.query = query;
  }

  private similarity(p: Prepared): number {
    let similarity = this.alike.get(p.titleLower);
    if (similarity === undefined) {
      const grams = (p.titleGrams ??= trigrams(p.titleLower));
      let common = 0;
      for (const g of this.queryGrams) if (grams.has(g)) common++;
      similarity = common / Math.max(1, this.queryGrams.size + grams.size - common);
      this.alike.set(p.titleLower, similarity);
    }
    return similarity;
  }

  private factor(d: SearchDoc): number {
    return (d.design?.archived && !this.archivedWanted ? 0.5 : 1) * (d.kind === "place" ? 0.4 : 1);
  }

  /** Everything but the likeness of the titles, and the most that may add. */
  score(s: Scored): Scoring {
    const d = s.doc;
    const p = prepare(d);
    const kindBest = this.bestOfKind.get(d.kind) || 1;
    const best = this.best;
    let sure = (s.raw / kindBest) * KIND_WEIGHT[d.kind] * Math.sqrt(best > 0 ? s.raw / best : 1);
    let likeness = false;
    const terms = this.terms;
    const n = terms.length;
    if (n) {
      let inTitle = 0;
      let byConcept = 0;
      for (let i = 0; i < n; i++) {
        const t = terms[i];
        if (p.titleSet.has(t) || (t.length >= 4 && startsOne(p.titleTokens, t))) inTitle++;
        else {
          const c = this.termConcepts[i];
          if (c !== undefined && p.titleConcepts.has(c)) byConcept++;
        }
      }
      const design = DESIGN.has(d.kind);
      sure += 0.5 * (inTitle / n);
      sure += (design ? 0.7 : 0.4) * (byConcept / n);
      // Trigram similarity is at most the ratio of the two lengths, so long titles are passed over;
      // equal titles are compared once.
      const lengths = (p.titleLower.length + 1) / (this.termsLength + 1);
      likeness = d.kind !== "icon" && lengths < 2.2 && lengths > 0.45;
      if (design && p.textLower) {
        if (this.main && p.textLower === this.main) sure += 0.6;
        else {
          let inText = 0;
          for (let i = 0; i < n; i++) if (p.textSet.has(terms[i])) inText++;
          sure += 0.4 * (inText / n);
        }
      }
    }
    let after = 0;
    if (this.main && p.titleLower === this.main) after += 1.3;
    else if (this.mainTokens && p.titleJoined === this.mainTokens) after += 1;
    if (listsPhrase(d, this.mainPhrase) || listsPhrase(d, this.query)) after += 3;
    if (this.selected.has(d.id)) after += 0.3;
    if (this.recent.length) {
      const r = this.recent.indexOf(d.id);
      if (r >= 0) after += 0.3 * (1 - r / Math.max(1, this.recent.length));
    }
    const factor = this.factor(d);
    const room = likeness ? 0.4 * factor : 0;
    return { doc: d, prep: p, sure, room, after, reach: (sure + after) * factor + room, score: 0 };
  }

  /** The hit's whole score, kept in it. */
  finish(x: Scoring): Scoring {
    const d = x.doc;
    let total = x.sure;
    if (x.room > 0) {
      const similarity = this.similarity(x.prep);
      if (similarity > 0.45) total += 0.4 * similarity;
    }
    total += x.after;
    if (d.design?.archived && !this.archivedWanted) total *= 0.5;
    if (this.id !== null && d.id === this.id) total = EXACT_ID_KINDS.has(d.kind) ? 1000 : total + 1;
    if (d.kind === "place") total *= 0.4;
    x.score = total;
    return x;
  }
}

function startsOne(tokens: string[], prefix: string): boolean {
  for (const x of tokens) if (x.startsWith(prefix)) return true;
  return false;
}

const byRank = (a: Ranked, b: Ranked) => b.score - a.score || KIND_ORDER.get(a.doc.kind)! - KIND_ORDER.get(b.doc.kind)! || a.doc.order - b.doc.order;

interface Group {
  doc: SearchDoc;
  score: number;
  ids?: string[];
  count: number;
}

function groupInstances(ranked: Ranked[], sizes: Map<string, number> | null): Group[] {
  const out: Group[] = [];
  if (!sizes) {
    for (const r of ranked) out.push({ doc: r.doc, score: r.score, count: 1 });
    return out;
  }
  const first = new Map<string, Group>();
  for (const r of ranked) {
    if (r.doc.kind !== "instance") {
      out.push({ doc: r.doc, score: r.score, count: 1 });
      continue;
    }
    const of = groupOf(r.doc);
    const lead = first.get(of);
    if (lead) lead.ids!.push(r.doc.id);
    else {
      const entry: Group = { doc: r.doc, score: r.score, ids: [r.doc.id], count: sizes.get(of) ?? 1 };
      first.set(of, entry);
      out.push(entry);
    }
  }
  return out;
}

/** Whether the first `need` groups are whole: each group with every id it shows (at most 10). */
function pageFilled(ranked: Ranked[], sizes: Map<string, number> | null, need: number): boolean {
  const groups = groupInstances(ranked, sizes);
  if (groups.length < need) return false;
  for (let i = 0; i < need; i++) {
    const g = groups[i];
    if (g.ids && g.ids.length < Math.min(10, g.count)) return false;
  }
  return true;
}

const SLICE_FROM = 600;
const SLICE_STEP = 64;

/**
 * The first `need` hits after grouping, in rank order. Broad queries find thousands of hits and a page
 * shows a few, so hits are scored in the order of what they may reach, and scoring stops once the
 * hits already scored above what the rest may reach fill the page (each group with the ids it shows).
 */
function topGroups(scored: Scored[], q: ParsedQuery, query: string, sources: SearchSources, need: number, sizes: Map<string, number> | null): Group[] {
  const ranker = new Ranker(scored, q, query, sources);
  if (scored.length <= SLICE_FROM || ranker.exactOnly || sources.rankEvery) {
    const all: Ranked[] = [];
    for (const s of scored) all.push(ranker.finish(ranker.score(s)));
    return groupInstances(all.sort(byRank), sizes);
  }
  const parts: Scoring[] = [];
  for (const s of scored) parts.push(ranker.score(s));
  parts.sort((a, b) => b.reach - a.reach);
  const done: Ranked[] = [];
  // The slice doubles each time it falls short, so the checks stay few.
  for (let at = 0, step = SLICE_STEP; at < parts.length; step *= 2) {
    const end = Math.min(parts.length, at + step);
    for (; at < end; at++) done.push(ranker.finish(parts[at]));
    if (at >= parts.length) break;
    const ceiling = parts[at].reach;
    const sure = done.filter((x) => x.score > ceiling).sort(byRank);
    if (pageFilled(sure, sizes, need)) return groupInstances(sure, sizes);
  }
  return groupInstances(done.sort(byRank), sizes);
}

function similarTo(doc: DesignDocument | undefined, id: string, hints: string[], sources: SearchSources): Scored[] {
  const target: Node | undefined = doc ? (doc.nodes.get(id) ?? (() => {
    const item = doc.pages.flatMap((p) => p.items).find((i) => i.id === id);
    const root = doc.components.get(item?.component ?? id)?.rootId;
    return root ? doc.nodes.get(root) : undefined;
  })()) : undefined;
  if (!doc || !target || (target.kind !== "element" && target.kind !== "instance")) {
    hints.push(`similar:${id} names no layer, screen or component of the open design.`);
    return [];
  }
  const shape = (n: Node) => (n.kind === "element" ? n.tag : n.kind === "instance" ? `<${n.of}>` : "");
  const classes = (n: Node) => new Set(n.kind === "element" ? n.className.classes : []);
  const childTags = (n: Node) => (hasChildren(n) ? n.childIds.map((c) => shape(doc.nodes.get(c)!)).filter(Boolean) : []);
  const wantTags = childTags(target);
  const wantClasses = classes(target);
  const index = designIndex(doc, sources.fileId, sources.version);
  const out: Scored[] = [];
  for (const n of doc.nodes.values()) {
    if (n.id === target.id || shape(n) !== shape(target)) continue;
    const tags = childTags(n);
    const same = tags.length === wantTags.length && tags.every((t, i) => t === wantTags[i]);
    const score = 0.3 + 0.4 * jaccard(classes(n), wantClasses) + 0.3 * (same ? 1 : jaccard(new Set(tags), new Set(wantTags)));
    const d = index.docs.get(`${n.kind === "instance" ? "instance" : "layer"}:${n.id}`);
    if (score >= 0.6 && d) out.push({ doc: d, raw: score * 2, coverage: 1, viaConcept: 0 });
  }
  return out;
}
