// The benchmark behind bench/design-api.

// The bench sits outside the page's package, so the package is reached by its path.
import MiniSearch from "../web/node_modules/minisearch/dist/es/index.js";
import type { DesignDocument } from "../web/document/model";
import { applyOps } from "../web/document/ops";
import { readDesign } from "../web/document/page/read";
import { createExecuteRuntime } from "../web/design-api/execute/runtime";
import { createRunState } from "../web/design-api/execute/state";
import { find } from "../web/design-api/helpers/find";
import { designDocuments } from "../web/design-api/search/documents";
import { designIndex, INDEX_OPTIONS, loadSearchCatalogues, searchDesign } from "../web/design-api/search/index";
import { scaleDesign } from "../web/test-support/scale-design";

const QUERIES = ["card", "new item button", "row 12 of screen", "blue button", "screen 3", "review tag", "heading", "notes for item", "avatar image", "minutes"];

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

function timings(runs: number, fn: (i: number) => void): number[] {
  for (let i = 0; i < 3; i++) fn(i);
  const out: number[] = [];
  for (let i = 0; i < runs; i++) {
    const start = performance.now();
    fn(i);
    out.push(performance.now() - start);
  }
  return out;
}

async function timeAsync(runs: number, fn: () => Promise<unknown>): Promise<number[]> {
  for (let i = 0; i < 2; i++) await fn();
  const out: number[] = [];
  for (let i = 0; i < runs; i++) {
    const start = performance.now();
    await fn();
    out.push(performance.now() - start);
  }
  return out;
}

/** The generated design, with every fourth button styled by the accent token. */
function design(): DesignDocument {
  const { file } = scaleDesign(5000);
  const { doc } = readDesign(file);
  const buttons = [...doc.nodes.values()].filter((n) => n.kind === "element" && n.tag === "button");
  const ops = buttons.filter((_, i) => i % 4 === 0).map((n) => ({ op: "patch" as const, id: n.id, set: { className: { classes: ["rounded-lg", "bg-accent", "px-4", "py-2"], parts: [] } } }));
  return applyOps(doc, ops).doc;
}

export async function main(): Promise<void> {
  const doc = design();
  const layers = doc.nodes.size;

  // Search: the first search of a document value builds its index.
  const coldStart = performance.now();
  designIndex(doc);
  const coldMs = performance.now() - coldStart;
  // Cold index of fresh document values, so the figure is not one lucky run.
  const colds = [coldMs];
  for (let i = 0; i < 4; i++) {
    const copy = { ...doc };
    const start = performance.now();
    designIndex(copy);
    colds.push(performance.now() - start);
  }
  const coldMedian = median(colds);
  // The peer: MiniSearch's own search on the same documents, with the same fields and matching,
  // timed query by query alongside ours so that both see the same load.
  // Searches in the app also read the built-in catalogues (templates, fonts, icons), as here.
  await loadSearchCatalogues();
  const plain = new MiniSearch(INDEX_OPTIONS);
  plain.addAll(designDocuments(doc));
  const plainOptions = { prefix: (t: string) => t.length >= 4, fuzzy: (t: string) => (t.length >= 5 ? 0.2 : false), boost: { title: 4, id: 3, tags: 2, code: 1.5, body: 1, path: 0.8 } };
  const ours: number[] = [];
  const theirs: number[] = [];
  const perQuery = new Map<string, { ours: number[]; theirs: number[]; hits: number }>();
  for (let i = 0; i < 30 * QUERIES.length; i++) {
    const query = QUERIES[i % QUERIES.length];
    let start = performance.now();
    const answer = searchDesign({ doc }, { query });
    const a = performance.now() - start;
    start = performance.now();
    plain.search(query, plainOptions);
    const b = performance.now() - start;
    if (i < QUERIES.length) continue;
    ours.push(a);
    theirs.push(b);
    const entry = perQuery.get(query) ?? { ours: [], theirs: [], hits: answer.total };
    entry.ours.push(a);
    entry.theirs.push(b);
    perQuery.set(query, entry);
  }
  const oursMs = median(ours);
  const theirsMs = median(theirs);
  const ratio = oursMs / theirsMs;

  // A sandboxed execute of 200 Update calls, against one of 200 calls of a helper that does nearly nothing.
  const runtime = createExecuteRuntime({ kind: "app", capabilities: { layout: false, screenshot: false, export: [], browser: false, simulator: false } });
  const ids = [...doc.nodes.values()].filter((n) => n.kind === "element" && n.tag === "li").slice(0, 200).map((n) => n.id);
  const pageId = doc.pages[0].id;
  const updates = await timeAsync(5, () => runtime.run({ source: `for (const id of ids) Update(id, {classes: "py-3"}); ids.length`, doc, pageId, globals: { ids } }));
  const crossings = await timeAsync(5, () => runtime.run({ source: "let n = 0; for (let i = 0; i < 200; i++) n += GetTokens().fonts.length; n", doc, pageId, globals: {} }));
  const empty = await timeAsync(5, () => runtime.run({ source: "1", doc, pageId, globals: {} }));
  const updateMs = median(updates);
  const crossingMs = Math.max(0, (median(crossings) - median(empty)) / 200);
  const perUpdateMs = Math.max(0, (updateMs - median(empty)) / 200);

  // Find over the whole design.
  const state = createRunState(doc, pageId, {}, fetch);
  let found = 0;
  const finds = timings(30, () => void (found = find(state, "button.bg-accent").length));
  const findMs = median(finds);

  console.log(`design: ${layers} layers, ${doc.components.size} components, ${doc.pages.reduce((n, p) => n + p.items.length, 0)} screens`);
  console.log(`search: cold index ${coldMedian.toFixed(1)} ms (median of 5), warm search median ${oursMs.toFixed(2)} ms over ${QUERIES.length} queries`);
  for (const [query, e] of perQuery) console.log(`  ${JSON.stringify(query)}: ${median(e.ours).toFixed(2)} ms, peer ${median(e.theirs).toFixed(2)} ms, ${e.hits} hits`);
  console.log(`MiniSearch's own search on the same documents (the peer): median ${theirsMs.toFixed(2)} ms; ours / peer ${ratio.toFixed(2)}×`);
  console.log(`execute of 200 Updates in the sandbox: median ${updateMs.toFixed(1)} ms (${perUpdateMs.toFixed(3)} ms per Update past an empty call of ${median(empty).toFixed(1)} ms; a bare helper crossing ${crossingMs.toFixed(3)} ms)`);
  console.log(`Find("button.bg-accent"): median ${findMs.toFixed(2)} ms, ${found} layers`);
  console.log(
    JSON.stringify({
      bench: "design-api",
      figures: {
        layers,
        search_cold_index_ms: +coldMedian.toFixed(2),
        search_warm_median_ms: +oursMs.toFixed(3),
        minisearch_search_median_ms: +theirsMs.toFixed(3),
        search_over_minisearch: +ratio.toFixed(2),
        execute_200_updates_ms: +updateMs.toFixed(2),
        update_ms_each: +perUpdateMs.toFixed(4),
        helper_crossing_ms: +crossingMs.toFixed(4),
        find_button_bg_accent_ms: +findMs.toFixed(3),
        find_hits: found,
      },
      goal: "on a 5,000-layer design: warm search median under 16 ms, cold index under 1 s, search at most 3× MiniSearch's own search on the same documents; a sandboxed execute of 200 Updates under 1 s; Find(\"button.bg-accent\") under 16 ms",
    }),
  );
}
