import { describe, expect, it } from "vitest";
import { helperSession } from "../helpers/test-session";
import { readDesign } from "../../document/page/read";
import { scaleDesign } from "../../test-support/scale-design";
import { designIndex, searchDesign, type SearchHit } from "./index";

async function shop() {
  const s = helperSession();
  await s.run('SetTokens({"--color-accent": "#2563eb", "--color-danger": "#dc2626"})');
  await s.run('AddScreen("Card", \'<article className="rounded p-4"><h3>Card</h3></article>\')');
  await s.run(`AddScreen("Pricing", '<main data-name="Page"><section data-name="Plan tiers" className="grid"><h2>Choose a plan</h2><Card /><Card /><Card /><Card /><Card /></section><button data-name="Buy" className="bg-accent text-white">Buy now</button><button data-name="Cancel" className="bg-blue-600">Cancel</button><a data-name="Delete" className="bg-[#2a66e8] px-4">Delete</a><p className="text-red-600">Terms apply</p></main>', {width: 1440, height: 900})`);
  await s.run('AddScreen("Phone", "<main><h1>Small</h1></main>", {width: 390, height: 844}); AddScreen("Loose", "<main />", {width: 1200})');
  return s;
}

const titles = (hits: SearchHit[]) => hits.map((h) => `${h.kind}:${h.title}`);

describe("the design search", () => {
  it("a kind word keeps that kind, and a size keeps the screens with a set size that fits", async () => {
    const s = await shop();
    const a = searchDesign({ doc: s.doc }, { query: "screens wider than 1000" });
    expect(titles(a.hits)).toEqual(["screen:Pricing"]);
    expect(titles(searchDesign({ doc: s.doc }, { query: "390x844" }).hits)).toEqual(["screen:Phone"]);
  });

  it("an exact colour keeps layers and tokens within reach of it; a colour word keeps its family", async () => {
    const s = await shop();
    const exact = searchDesign({ doc: s.doc }, { query: "#2563eb button" });
    expect(titles(exact.hits).sort()).toEqual(["layer:Buy", "layer:Delete"]);
    const tokens = searchDesign({ doc: s.doc }, { query: "#2563eb", kinds: ["token"] });
    expect(titles(tokens.hits)).toEqual(["token:--color-accent"]);
    const blue = searchDesign({ doc: s.doc }, { query: "blue button" });
    expect(titles(blue.hits).sort()).toEqual(["layer:Buy", "layer:Cancel", "layer:Delete"]);
    expect(titles(searchDesign({ doc: s.doc }, { query: "red" }).hits).sort()).toEqual(["layer:p “Terms apply”", "token:--color-danger"]);
  });

  it("a query equal to an id answers that layer first with score 1000", async () => {
    const s = await shop();
    const id = (await s.run('Find("Buy")[0].id')).value as string;
    const hit = searchDesign({ doc: s.doc }, { query: id }).hits[0];
    expect(hit).toMatchObject({ kind: "layer", id, title: "Buy", score: 1000 });
    expect(hit.actions).toEqual([`Get("${id}")`, `Update("${id}", {classes: "…"})`]);
  });

  it("groups five instances of a component into one hit with their ids", async () => {
    const s = await shop();
    const a = searchDesign({ doc: s.doc }, { query: "card", kinds: ["instance"] });
    expect(a.hits).toHaveLength(1);
    expect(a.hits[0]).toMatchObject({ kind: "instance", title: "Card ×5", count: 5 });
    expect(new Set(a.hits[0].ids).size).toBe(5);
    expect(a.hits[0].actions).toContain('Search("kind:instance of:Card")');
    expect(searchDesign({ doc: s.doc }, { query: "kind:instance of:Card" }).hits).toHaveLength(5);
  });

  it("finds words through their concept, and ranks an exact title first", async () => {
    const s = await shop();
    const a = searchDesign({ doc: s.doc }, { query: "pricing" });
    expect(titles(a.hits).slice(0, 2).sort()).toEqual(["component:Pricing", "screen:Pricing"]);
    expect(titles(a.hits)).toContain("layer:Plan tiers");
    expect(titles(searchDesign({ doc: s.doc }, { query: "subscription tier" }).hits)).toContain("layer:Plan tiers");
  });

  it("filters by name, text, class, scope and phrase", async () => {
    const s = await shop();
    expect(titles(searchDesign({ doc: s.doc }, { query: "class:bg-accent" }).hits)).toEqual(["layer:Buy"]);
    expect(titles(searchDesign({ doc: s.doc }, { query: 'text:"Buy now"' }).hits)).toEqual(["layer:Buy"]);
    expect(titles(searchDesign({ doc: s.doc }, { query: "h1", scope: "Phone" }).hits)).toEqual(["layer:h1 “Small”"]);
    expect(titles(searchDesign({ doc: s.doc }, { query: '"terms apply"' }).hits)).toEqual(["layer:p “Terms apply”"]);
    expect(titles(searchDesign({ doc: s.doc }, { query: "name:Cancel kind:layer" }).hits)).toEqual(["layer:Cancel"]);
  });

  it("searches the style presets and the app's places too", async () => {
    const s = await shop();
    expect(searchDesign({ doc: s.doc }, { query: "editorial serif" }).hits[0]).toMatchObject({ kind: "style", id: "Editorial Serif", actions: ['GetStyle("Editorial Serif")'] });
    expect(searchDesign({}, { query: "keyboard shortcuts", kinds: ["place"] }).hits[0]).toMatchObject({ kind: "place", id: "shortcuts", actions: ['LinkTo("shortcuts")'] });
  });

  it("pages with a cursor, at most 100 hits a page", async () => {
    const s = helperSession();
    const rows = Array.from({ length: 130 }, (_, i) => `<li data-name="Row ${i}">Item</li>`).join("");
    await s.run(`AddScreen("List", '<ul>${rows}</ul>')`);
    const first = searchDesign({ doc: s.doc }, { query: "name:row", limit: 500 });
    expect(first.hits).toHaveLength(100);
    expect(first.total).toBe(130);
    expect(first.cursor).toBe("c100");
    const next = searchDesign({ doc: s.doc }, { query: "name:row", limit: 500, cursor: first.cursor });
    expect(next.hits).toHaveLength(30);
    expect(next.cursor).toBeUndefined();
    expect(new Set([...first.hits, ...next.hits].map((h) => h.id)).size).toBe(130);
    expect(searchDesign({ doc: s.doc }, { query: "name:row", compact: true }).hits[0]).toEqual({ kind: "layer", id: expect.any(String), title: expect.stringMatching(/^Row \d+$/) });
  });

  it("answers no query, no hit and spelling slips with hints", async () => {
    const s = await shop();
    expect(searchDesign({ doc: s.doc }, { query: "" })).toMatchObject({ hits: [], hints: ['Give search a query: a layer name, "components", "pricing screen", "blue button", "wider than 1000", or fields such as name:Hero kind:screen.'] });
    const seen: unknown[] = [];
    const none = searchDesign({ doc: s.doc, onZeroResults: (info) => seen.push(info) }, { query: "zebra", kinds: ["layer"] });
    expect(none.hits).toEqual([]);
    expect(none.hints).toEqual(["Searched only: layer.", 'Try: leave out kinds and kind:; use a plainer word: "button", "card", "header", "pricing"']);
    expect(seen).toEqual([{ query: "zebra", kinds: ["layer"], scope: null }]);
    const slip = searchDesign({ doc: s.doc }, { query: "Pricnig" });
    expect(titles(slip.hits)).toContain("screen:Pricing");
    const nothing = searchDesign({ doc: s.doc }, { query: "screens wider than 5000" });
    expect(nothing.hits).toEqual([]);
    expect(nothing.hints[0]).toBe("Searched every kind.");
    expect(nothing.hints[1]).toContain("drop the colour or size");
  });

  it.each([
    [{ query: "x", cursor: "next" }, 'Unknown cursor "next"; pass the cursor from the previous response'],
    [{ query: "x", scope: "Nowhere" }, 'The scope "Nowhere" is not a page, screen, component or layer of the open design.'],
    [{ query: "x", kinds: ["layers"] }, "kinds is a list of these kinds: layer, screen,"],
    [{ query: 3 }, "Search takes the query as text"],
  ])("refuses %j", async (req, message) => {
    const s = await shop();
    expect(() => searchDesign({ doc: s.doc }, req)).toThrow(message);
  });

  it("keeps one index per document value and builds a new one after a change", async () => {
    const s = await shop();
    const doc = s.doc;
    expect(designIndex(doc)).toBe(designIndex(doc));
    await s.run('Update("Buy", {name: "Purchase"})');
    expect(designIndex(s.doc)).not.toBe(designIndex(doc));
    expect(titles(searchDesign({ doc: s.doc }, { query: "purchase" }).hits)[0]).toEqual("layer:Purchase");
    expect(titles(searchDesign({ doc }, { query: "purchase", kinds: ["layer"] }).hits)).toEqual([]);
  });

  it("the Search helper searches the call's copy and records what it looked for", async () => {
    const s = await shop();
    const r = await s.run('Insert("Page", "<footer data-name=\\"Legal\\">Fine print</footer>"); Search("legal").hits[0].title');
    expect(r.value).toEqual("Legal");
    expect(r.activity).toContain("Searched for “legal”");
    expect(await s.failure('Search("x", {cursor: 5})')).toContain('Search: Unknown cursor "5"');
    expect(await s.failure("Search(5)")).toContain("Search takes the query as text");
  });

  describe("broad queries rank only the slice a page shows", () => {
    const { doc } = readDesign(scaleDesign(2000).file);
    const queries = ["new item button", "row 12 of screen", "notes for item", "card", "screen", "button", "item row", "heading text", "avatar image", "minutes"];
    it.each(queries.flatMap((query) => [[query, 20, undefined], [query, 5, "c15"], [query, 100, undefined]] as const))("%j (limit %i, cursor %s) answers what ranking every hit answers", (query, limit, cursor) => {
      const sliced = searchDesign({ doc }, { query, limit, cursor });
      const every = searchDesign({ doc, rankEvery: true }, { query, limit, cursor });
      expect(sliced).toEqual(every);
    });
    it("the broad queries above do find more hits than one slice", () => {
      expect(searchDesign({ doc }, { query: "new item button" }).total).toBeGreaterThan(400);
    });
  });

  it("a query no word matches falls back to names spelt alike, the same with one title or many", async () => {
    const s = await shop();
    const answer = searchDesign({ doc: s.doc }, { query: "Pricnig" });
    expect(answer.hints).toContain("No word matched, so these are names spelt alike.");
    expect(titles(answer.hits).slice(0, 2).sort()).toEqual(["component:Pricing", "screen:Pricing"]);
  });
});

describe("the search engine", () => {
  it("scores each match as MiniSearch's own OR search does, prefixes, slips and word boosts included", async () => {
    const s = await shop();
    const { mini, byShortId } = designIndex(s.doc);
    const words = [
      { term: "pricing", prefix: true, fuzzy: 0.2, boost: 1 },
      { term: "buy", prefix: false, fuzzy: 0, boost: 1 },
      { term: "plan", prefix: false, fuzzy: 0, boost: 0.5 },
      { term: "cancl", prefix: true, fuzzy: 0.2, boost: 1 },
      { term: "zzpricing", prefix: false, fuzzy: 0, boost: 1 },
    ].map((w, bit) => ({ ...w, bit, direct: true }));
    const boosts = { title: 4, id: 3, tags: 2, code: 1.5, body: 1, path: 0.8, concepts: 1.2 };
    const ours = new Map<string, { score: number; terms: string[] }>();
    mini.each(words, boosts, (shortId, score, direct) => ours.set(byShortId[shortId].key, { score, terms: words.filter((w) => direct & (1 << w.bit)).map((w) => w.term).sort() }));
    const theirs = mini.search(
      { combineWith: "OR", queries: words.map((w) => ({ queries: [w.term], prefix: w.prefix, fuzzy: w.fuzzy || false, boostTerm: () => w.boost })) },
      { fields: Object.keys(boosts), boost: boosts, tokenize: (t) => [t], processTerm: (t) => t },
    );
    expect(theirs.length).toBeGreaterThan(5);
    expect(theirs.some((r) => r.queryTerms.includes("cancl"))).toBe(true);
    expect(ours.size).toBe(theirs.length);
    for (const r of theirs) {
      const mine = ours.get(r.id as string)!;
      expect(mine.terms).toEqual([...r.queryTerms].sort());
      expect(mine.score).toBeCloseTo(r.score, 9);
    }
    // The tables start clean for the next query.
    const again = new Map<string, number>();
    mini.each(words, boosts, (shortId, score) => again.set(byShortId[shortId].key, score));
    for (const [key, m] of ours) expect(again.get(key)).toBeCloseTo(m.score, 9);
  });
});
