import { describe, expect, it } from "vitest";
import type { DesignDocument, Node } from "../../document/model";
import type { ExecuteHost } from "../execute/runtime";
import { blankDesign, helperSession } from "../helpers/test-session";
import type { Box, Measurer, ShotTarget } from "../pictures/types";
import { searchDesign, searchReadsSizes, SIZES_NEED_BOUNDS, sizedLayers, type SearchAnswer, type SearchHit } from "./index";

const SCREENS = [
  `AddScreen("Pricing", '<main data-name="Page"><button data-name="Buy">Buy now</button><button data-name="Cancel">Cancel</button></main>', {width: 1440, height: 900})`,
  `AddScreen("Phone", '<main data-name="Feed"><h1>Feed</h1></main>', {width: 390, height: 844})`,
  `AddScreen("Loose", '<main data-name="Long" />', {width: 1200})`,
  `Define('export function Card() { return <article data-name="Card root" className="p-4">Card</article> }')`,
  `Place("Card")`,
];

// What a layout engine makes of them: the phone's feed runs past its set height, the loose screen
// is as tall as its content; boxes from the screen's top left.
const LAID_OUT: Record<string, Box> = {
  Page: { x: 0, y: 0, width: 1440, height: 900 },
  Buy: { x: 40, y: 40, width: 120, height: 44 },
  Cancel: { x: 180, y: 40, width: 80, height: 44 },
  Feed: { x: 0, y: 0, width: 390, height: 1300 },
  Long: { x: 0, y: 0, width: 1200, height: 3000 },
  "Card root": { x: 0, y: 0, width: 320, height: 200 },
};
const SCREEN_HEIGHTS: Record<string, number> = { Phone: 1300, Loose: 3000, Card: 200 };

const nameOf = (n: Node | undefined) => {
  const a = n?.kind === "element" ? n.attrs.find((x) => x.name === "data-name") : undefined;
  return a && a.value.kind === "literal" ? String(a.value.value) : undefined;
};

/** Boxes by layer name; a screen is its set width and its content's height. */
function engine(): Measurer & { calls: number } {
  const m = {
    calls: 0,
    measure(doc: DesignDocument, targets: readonly ShotTarget[]) {
      m.calls++;
      const out = new Map<string, Box>();
      for (const t of targets) {
        const item = doc.pages.flatMap((p) => p.items).find((i) => i.id === t.item)!;
        if (t.node === null) out.set(t.key, { x: 0, y: 0, width: item.width ?? 320, height: SCREEN_HEIGHTS[item.component] ?? item.height ?? 0 });
        else {
          const box = LAID_OUT[nameOf(doc.nodes.get(t.node)) ?? ""];
          if (box) out.set(t.key, box);
        }
      }
      return Promise.resolve(out);
    },
  };
  return m;
}

async function design(measurer: Measurer | null = null) {
  const host: ExecuteHost = { kind: "app", capabilities: { layout: measurer !== null, screenshot: false, export: [], browser: false, simulator: false }, ...(measurer ? { measurer } : {}), boundsLimitMs: 2000 };
  const s = helperSession(blankDesign(), host);
  for (const line of SCREENS) await s.run(line);
  return s;
}

/** The measured boxes the search command hands over: screens by item id, layers by id, on the page. */
async function boundsOf(doc: DesignDocument): Promise<Map<string, Box>> {
  const items = new Map(doc.pages.flatMap((p) => p.items).map((i) => [i.id, i]));
  const targets: ShotTarget[] = sizedLayers(doc).map(({ id }) => {
    const item = items.get(id) ?? doc.pages.flatMap((p) => p.items).find((i) => i.component === doc.nodes.get(id)!.component)!;
    return { key: id, item: item.id, node: items.has(id) ? null : id };
  });
  const boxes = await engine().measure(doc, targets);
  const out = new Map<string, Box>();
  for (const t of targets) {
    const b = boxes.get(t.key);
    const item = items.get(t.item)!;
    if (b) out.set(t.key, { x: item.x + b.x, y: item.y + b.y, width: b.width, height: b.height });
  }
  return out;
}

const titles = (a: SearchAnswer) => a.hits.map((h: SearchHit) => `${h.kind}:${h.title}`).sort();

describe("sizes in search: measured boxes first, set sizes else", () => {
  it.each([
    // Set sizes alone: only screens with both a width and a height.
    ["screens wider than 1000", false, ["screen:Pricing"]],
    ["screens taller than 1000", false, []],
    ["390x844", false, ["screen:Phone"]],
    // Measured: the loose screen has a height, the phone's content runs past its set height.
    ["screens wider than 1000", true, ["screen:Loose", "screen:Pricing"]],
    ["screens taller than 1000", true, ["screen:Loose", "screen:Phone"]],
    ["390x844", true, []],
    ["390x1300", true, ["component:Phone", "layer:Feed", "screen:Phone"]],
    // Layers have a size only when measured.
    ["button wider than 100", false, []],
    ["button wider than 100", true, ["layer:Buy"]],
    ["button width < 100", true, ["layer:Cancel"]],
    // A component is as big as its root.
    ["card wider than 300", true, ["component:Card", "layer:Card root", "screen:Card"]],
    ["kind:component narrower than 1000", true, ["component:Card", "component:Phone"]],
    ["kind:component narrower than 1000", false, []],
  ])("%j (measured: %s) keeps %j", async (query, measured, expected) => {
    const s = await design();
    const bounds = measured ? await boundsOf(s.doc) : undefined;
    expect(titles(searchDesign({ doc: s.doc, ...(bounds ? { bounds } : {}) }, { query, limit: 100 }))).toEqual(expected);
  });

  it("says layers need a renderer only when layers were searched without boxes", async () => {
    const s = await design();
    expect(searchDesign({ doc: s.doc }, { query: "button wider than 100" }).hints).toContain(SIZES_NEED_BOUNDS);
    expect(searchDesign({ doc: s.doc }, { query: "screens wider than 1000" }).hints).not.toContain(SIZES_NEED_BOUNDS);
    expect(searchDesign({ doc: s.doc, bounds: await boundsOf(s.doc) }, { query: "button wider than 100" }).hints).not.toContain(SIZES_NEED_BOUNDS);
  });

  it("a size search that finds nothing still gets the advice, then the note on sizes", async () => {
    const s = await design();
    const a = searchDesign({ doc: s.doc }, { query: "button wider than 5000" });
    expect(a.hits).toEqual([]);
    expect(a.hints[0]).toMatch(/^Searched only: layer, screen, component, instance, page, token\.$/);
    expect(a.hints[1]).toContain("drop the colour or size");
    expect(a.hints.at(-1)).toBe(SIZES_NEED_BOUNDS);
  });

  it("a measured hit carries its box on the page", async () => {
    const s = await design();
    const bounds = await boundsOf(s.doc);
    const buy = searchDesign({ doc: s.doc, bounds }, { query: "buy wider than 100" }).hits[0];
    const pricing = s.doc.pages[0].items.find((i) => i.component === "Pricing")!;
    expect(buy).toMatchObject({ title: "Buy", bounds: { x: pricing.x + 40, y: pricing.y + 40, width: 120, height: 44 } });
  });

  it.each([
    [{ query: "wider than 100" }, true],
    [{ query: "screens 390x844" }, true],
    [{ query: "wider than 100", kinds: ["font"] }, false],
    [{ query: "blue button" }, false],
    [{ query: "wider than 100", cursor: "bad" }, false],
  ])("%j reads sizes: %s", (req, reads) => {
    expect(searchReadsSizes(req)).toBe(reads);
  });
});

describe("the Search helper with sizes", () => {
  it("measures on the host's layout engine and answers a promise", async () => {
    const m = engine();
    const s = await design(m);
    const r = await s.run('const a = await Search("button wider than 100"); a.hits.map((h) => h.title)');
    expect(r.value).toEqual(["Buy"]);
    expect(m.calls).toBe(1);
    expect(r.activity).toContain("Searched for “button wider than 100”");
    // A query without a size answers at once, measuring nothing.
    expect((await s.run('Search("buy").hits[0].title')).value).toBe("Buy");
    expect(m.calls).toBe(1);
  });

  it("without a layout engine keeps set sizes and says so", async () => {
    const s = await design(null);
    const r = await s.run('const a = Search("wider than 1000"); [a.hits.map((h) => h.title), a.hints]');
    const [hits, hints] = r.value as [string[], string[]];
    expect(hits).toEqual(["Pricing"]);
    expect(hints).toContain(SIZES_NEED_BOUNDS);
  });

  it("a layout engine that fails leaves set sizes, with a warning", async () => {
    const failing: Measurer = { measure: () => Promise.reject(new Error("the canvas is gone")) };
    const s = await design(failing);
    const r = await s.run('(await Search("wider than 1000")).hits.map((h) => h.title)');
    expect(r.value).toEqual(["Pricing"]);
    expect(r.warnings).toContain("Search: the sizes could not be measured, so only set sizes were read: the canvas is gone");
  });
});
