import { readFileSync } from "node:fs";
import { beforeAll, describe, expect, it } from "vitest";
import { fontListLines } from "../../render/fonts/assets.mjs";
import { TEMPLATES } from "../../shell/templates";
import { createExecuteRuntime } from "../execute/runtime";
import { hostDownload } from "../execute/host-download";
import { forgetLogoList } from "../helpers/logos";
import { blankDesign, helperSession } from "../helpers/test-session";
import { ICON_NAMES_FILE, iconNamesText, packageIconSet } from "./icon-names.mjs";
import { loadSearchCatalogues, searchDesign, type SearchHit } from "./index";
import { WEB_FONTS } from "./web-fonts";

async function shop() {
  const s = helperSession();
  await s.run('AddScreen("Card", \'<article className="rounded p-4"><h3>Card</h3></article>\')');
  await s.run(`AddScreen("Pricing", '<main data-name="Page"><section data-name="Plan tiers" className="grid"><h2>Choose a plan</h2><Card /><Card /></section><button data-name="Buy">Buy now</button></main>', {width: 1440, height: 900})`);
  await s.run('AddScreen("Calendar", "<main><h1>May</h1></main>", {width: 390, height: 844})');
  return s;
}

const titles = (hits: SearchHit[]) => hits.map((h) => `${h.kind}:${h.title}`);

describe("the built-in catalogues", () => {
  it("the icon names file lists the bundled set's icons and aliases as the package has them", () => {
    const json = packageIconSet();
    const text = readFileSync(ICON_NAMES_FILE, "utf8");
    // Run `node design-api/search/icon-names.mjs` in web/ after the icon package changes.
    expect(text).toBe(iconNamesText(json));
    const lines = text.trim().split("\n");
    expect(lines).toHaveLength(Object.keys(json.icons).length);
    expect(lines).toContain("house home");
  });

  it("the 60 curated fonts are families of the online catalogue, with its variable axes", () => {
    expect(WEB_FONTS).toHaveLength(60);
    expect(new Set(WEB_FONTS.map((f) => f.family)).size).toBe(60);
    const catalogue = new Map(fontListLines().map((line: string) => [line.split(":")[0], line.split(":")[3] ?? ""]));
    for (const font of WEB_FONTS) {
      expect(catalogue.has(font.family), font.family).toBe(true);
      const axes = catalogue.get(font.family)!.split(",").filter(Boolean).map((a: string) => a.replace(/^(.{4})(-?[\d.]+)\.\.(-?[\d.]+)=.*$/, "$1 $2..$3"));
      expect(font.axes, font.family).toEqual(axes);
    }
    // Reading the catalogue's metadata takes a while on a busy machine.
  }, 180_000);

  it("are searched only once loaded", async () => {
    // This file loads them in the next block; here nothing has asked for them yet.
    expect(searchDesign({}, { query: "arrow right", kinds: ["icon"] }).hits).toEqual([]);
    expect(searchDesign({}, { query: "editorial serif" }).hits[0]).toMatchObject({ kind: "style" });
  });
});

describe("searching the catalogues", () => {
  beforeAll(() => loadSearchCatalogues());

  it.each([
    ["Inter", { kind: "font", id: "Inter", title: "Inter", actions: ['SetTokens({"--font-sans": "\'Inter\', ui-sans-serif, system-ui, sans-serif"})'] }],
    ["Source Serif 4", { kind: "font", id: "Source Serif 4", actions: ['SetTokens({"--font-sans": "\'Source Serif 4\', ui-serif, Georgia, serif"})'] }],
    ["arrow right", { kind: "icon", id: "arrow-right", actions: ['InsertIcon(parentId, "arrow-right", {className: "size-6"})'] }],
    ["home icon", { kind: "icon", id: "house", subtitle: "also home" }],
    ["keyboard shortcuts", { kind: "place", id: "shortcuts", actions: ['LinkTo("shortcuts")'] }],
    ["editorial serif", { kind: "style", id: "Editorial Serif", actions: ['GetStyle("Editorial Serif")'] }],
    ["dashboard template", { kind: "template", id: "dashboard", title: "Dashboard", actions: ['InsertTemplate("dashboard")', 'ListTemplates({kind: "app"})'] }],
  ])("%j answers its entry first with its actions", async (query, first) => {
    const s = await shop();
    expect(searchDesign({ doc: s.doc }, { query }).hits[0]).toMatchObject(first);
  });

  it('"starter" is the kind word of templates: every template and nothing else', async () => {
    const s = await shop();
    const a = searchDesign({ doc: s.doc }, { query: "starters", limit: 100 });
    expect(a.hits.map((h) => h.id)).toEqual(TEMPLATES.map((t) => t.id));
    expect(a.facets).toEqual({ template: TEMPLATES.length });
  });

  it("a font kind word keeps the fonts, and the words pick among them", async () => {
    const s = await shop();
    const a = searchDesign({ doc: s.doc }, { query: "serif typeface" });
    expect(Object.keys(a.facets)).toEqual(["font"]);
    expect(a.hits.slice(0, 3).every((h) => h.subtitle === "serif")).toBe(true);
  });

  // The built-in index holds few documents with the word, so its best match scores higher than the
  // design's best; the square root of each hit's share of the overall best then carries that over.
  it.each([
    ["pricing", ["template:Pricing", "component:Pricing", "screen:Pricing"]],
    ["card", ["component:Card", "screen:Card"]],
    ["calendar", ["icon:calendar", "component:Calendar", "screen:Calendar"]],
    ["buy now", ["layer:Buy"]],
    ["landing page", ["template:Landing page"]],
  ])("ranks %j as %j first", async (query, order) => {
    const s = await shop();
    expect(titles(searchDesign({ doc: s.doc }, { query }).hits).slice(0, order.length)).toEqual(order);
  });

  it("a query that looks like an id adds that id's document only of the kinds searched", async () => {
    const s = await shop();
    expect(titles(searchDesign({ doc: s.doc }, { query: "pricing", kinds: ["screen", "component"] }).hits)).toEqual(["component:Pricing", "screen:Pricing"]);
    expect(searchDesign({ doc: s.doc }, { query: "pricing", kinds: ["template"] }).hits[0]).toMatchObject({ kind: "template", id: "pricing" });
  });
});

describe("logos in search", () => {
  const LIST = [
    { id: 7, title: "Stripe", category: ["Payment"], route: { light: "https://svgl.example/stripe.svg", dark: "https://svgl.example/stripe-dark.svg" }, wordmark: "https://svgl.example/stripe-word.svg" },
    { id: 8, title: "Vercel", category: "Hosting", route: "https://svgl.example/vercel.svg" },
  ];

  it("are searched once the list has been fetched, with InsertLogo and SearchLogos", async () => {
    forgetLogoList();
    expect(searchDesign({}, { query: "stripe", kinds: ["logo"] }).hits).toEqual([]);
    const invoke = async () => new TextEncoder().encode(`${JSON.stringify({ status: 200, contentType: "application/json", location: "" })}\n${JSON.stringify(LIST)}`).buffer as ArrayBuffer;
    const runtime = createExecuteRuntime({ kind: "app", capabilities: { layout: false, screenshot: false, export: [], browser: false, simulator: false }, fetch: hostDownload(invoke), fetchChecksAddresses: true });
    await runtime.run({ source: 'await SearchLogos("stripe")', doc: blankDesign(), pageId: "web", globals: {} });
    const hit = searchDesign({}, { query: "stripe" }).hits[0];
    expect(hit).toMatchObject({ kind: "logo", id: "7", title: "Stripe", subtitle: "Payment", actions: ['InsertLogo(parentId, "Stripe", {className: "h-8 w-auto"})', 'SearchLogos("Stripe")'] });
    expect(titles(searchDesign({}, { query: "hosting logo" }).hits)).toEqual(["logo:Vercel"]);
  });
});
