import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import type { BrowserContext, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { buildTestBundle, openTestPage } from "../../../test-support/bundle";
import { haveChromium, startChromium, warnWithoutChromium } from "../../../test-support/chromium";

warnWithoutChromium("the browser test of Home");

let browser: BrowserContext;
let closeBrowser: (() => Promise<void>) | undefined;
let bundle = { script: "", css: "" };
const publicDir = resolve(__dirname, "../../../public");

async function open(designs: number, files: number): Promise<{ page: Page; errors: string[] }> {
  const errors: string[] = [];
  const html = `<!doctype html><html class="dark"><head><meta charset="utf-8"><style>${bundle.css}</style></head>
<body style="margin:0;background:#0b0b0b"><div id="app" style="position:fixed;inset:0;display:flex"></div><script src="/home.js"></script></body></html>`;
  const page = await openTestPage(browser, html, { "/home.js": bundle.script }, errors);
  // The template pictures are the app's own assets.
  await page.route(/^https:\/\/plovik\.test\/templates\/[a-z-]+\.jpg$/, (route) =>
    route.fulfill({ path: join(publicDir, new URL(route.request().url()).pathname), contentType: "image/jpeg" }),
  );
  await page.evaluate(([d, f]) => (window as any).plovikHome.show(d, f), [designs, files]);
  await page.getByRole("region", { name: "Recent designs" }).getByRole("listitem").first().waitFor({ timeout: 30_000 });
  return { page, errors };
}

const names = (page: Page, region: string) => page.getByRole("region", { name: region }).getByRole("listitem").evaluateAll((cards) => cards.map((c) => c.getAttribute("aria-label")));

describe.skipIf(!haveChromium)("Home in headless Chromium", () => {
  beforeAll(async () => {
    bundle = await buildTestBundle(resolve(__dirname, "home-entry.tsx"), "plovikHomeTest", true);
    ({ browser, close: closeBrowser } = await startChromium("plovik-home-profile-", { width: 1280, height: 800 }));
  }, 120_000);

  afterAll(async () => {
    await closeBrowser?.();
  });

  it("lays out templates in one row with More…, the designs newest first, and the local files", async () => {
    const { page, errors } = await open(12, 3);
    const templates = page.getByRole("region", { name: "Templates" });
    await templates.getByText("Landing page").waitFor();
    // Six templates are not hidden; the row holds fewer at this width, so the rest wait behind More….
    const shown = await templates.locator("button[aria-busy]").count();
    expect(shown).toBeGreaterThan(1);
    expect(shown).toBeLessThan(6);
    const rows = await templates.locator("button[aria-busy]").evaluateAll((b) => new Set(b.map((e) => Math.round(e.getBoundingClientRect().top))).size);
    expect(rows).toBe(1);
    await templates.getByRole("button", { name: "More…" }).click();
    expect(await templates.locator("button[aria-busy]").count()).toBe(6);
    // Every picture shown is a real image of its template.
    await expect.poll(() => templates.locator("img").evaluateAll((imgs) => imgs.map((i) => (i as HTMLImageElement).naturalWidth > 0))).toEqual([true, true, true, true, true, true]);
    expect((await names(page, "Recent designs")).slice(0, 3)).toEqual(["Landing 1.html", "Checkout 2.html", "Pricing 3.html"]);
    expect(await names(page, "Local files")).toEqual(["file-1.html", "file-2.html", "file-3.html"]);
    // A design without a picture shows the file icon: a box holding the icon's picture.
    const icon = await page
      .getByRole("region", { name: "Recent designs" })
      .getByRole("listitem")
      .first()
      .evaluate((card) => {
        const box = card.querySelector("button > span")!;
        const { width, height } = box.getBoundingClientRect();
        return { picture: getComputedStyle(box).backgroundImage, width, height };
      });
    expect(icon).toMatchObject({ width: 24, height: 24 });
    expect(icon.picture).toMatch(/^url\("data:image\/svg\+xml,/);
    await page.screenshot({ path: join(tmpdir(), "plovik-home.png") });

    await page.getByRole("searchbox", { name: "Search" }).fill("pricing");
    await expect.poll(() => names(page, "Recent designs")).toEqual(["Pricing 3.html", "Pricing 8.html"]);
    expect(await page.getByRole("region", { name: "Templates" }).count()).toBe(0);
    await page.getByRole("button", { name: "List view" }).click();
    await page.getByRole("button", { name: "Grid view" }).waitFor();
    await page.screenshot({ path: join(tmpdir(), "plovik-home-list.png") });
    expect(errors).toEqual([]);
    await page.close();
  }, 120_000);

  it("mounts only the cards near the screen of a long list, in the columns of the short one, and reaches its end by scrolling", async () => {
    const { page, errors } = await open(500, 12);
    // The view is kept between pages: the test before leaves the list view on.
    const toGrid = page.getByRole("button", { name: "Grid view" });
    if (await toGrid.count()) await toGrid.click();
    await page.getByRole("button", { name: "List view" }).waitFor();
    const recent = page.getByRole("region", { name: "Recent designs" });
    const mounted = await names(page, "Recent designs");
    expect(mounted.length).toBeGreaterThan(3);
    expect(mounted.length).toBeLessThan(120);
    expect(mounted.slice(0, 3)).toEqual(["Landing 1.html", "Checkout 2.html", "Pricing 3.html"]);
    expect(await recent.getByRole("list").getAttribute("data-count")).toBe("500");
    expect(await recent.getByRole("listitem").first().getAttribute("aria-setsize")).toBe("500");
    // The windowed grid has the columns and card width of the whole grid the CSS lays out.
    const rowOf = (region: string) =>
      page.getByRole("region", { name: region }).getByRole("listitem").evaluateAll((cards) => {
        const top = Math.round(cards[0].getBoundingClientRect().top);
        const row = cards.filter((c) => Math.round(c.getBoundingClientRect().top) === top);
        return { columns: row.length, width: Math.round(row[0].getBoundingClientRect().width) };
      });
    const windowed = await rowOf("Recent designs");
    await page.getByRole("searchbox", { name: "Search" }).fill("file-");
    const whole = await rowOf("Local files");
    expect(windowed.columns).toBeGreaterThan(1);
    expect(windowed).toEqual(whole);
    // A search keeps the list and the cards it still shows, whether it makes the list long (windowed) or short (whole).
    const search = page.getByRole("searchbox", { name: "Search" });
    await search.fill("pricing");
    await recent.getByRole("listitem", { name: "Pricing 13.html" }).waitFor();
    await page.evaluate(() => {
      const region = document.querySelector('[aria-label="Recent designs"]')!;
      (window as any).kept = [region.querySelector('[role="list"]'), region.querySelector('[aria-label="Pricing 13.html"]')];
    });
    await search.fill("pricing 1");
    await expect.poll(() => recent.getByRole("list").getAttribute("data-count")).toBe("22");
    expect(
      await page.evaluate(() => {
        const region = document.querySelector('[aria-label="Recent designs"]')!;
        const [list, card] = (window as any).kept;
        return [list === region.querySelector('[role="list"]'), card === region.querySelector('[aria-label="Pricing 13.html"]')];
      }),
    ).toEqual([true, true]);
    expect(await recent.getByRole("listitem", { name: "Pricing 13.html" }).getAttribute("aria-posinset")).toBe("1");
    await page.getByRole("searchbox", { name: "Search" }).fill("");
    // Scrolling Home's main area to the end brings the last design in; the first leave.
    await recent.getByRole("listitem").first().waitFor();
    await page.evaluate(() => {
      const main = document.querySelector('[aria-label="Recent designs"]')!.closest("main, [class*=overflow-y-auto]") as HTMLElement;
      main.scrollTop = main.scrollHeight;
    });
    await expect.poll(() => names(page, "Recent designs").then((n) => n.includes("Dashboard 500.html") && !n.includes("Landing 1.html"))).toBe(true);
    const last = recent.getByRole("listitem", { name: "Dashboard 500.html" });
    expect(await last.getAttribute("aria-posinset")).toBe("500");
    expect(await last.isVisible()).toBe(true);
    await page.screenshot({ path: join(tmpdir(), "plovik-home-long.png") });
    // A search narrows the whole list, not only the mounted part.
    await page.getByRole("searchbox", { name: "Search" }).fill("495");
    await expect.poll(() => names(page, "Recent designs")).toEqual(["Dashboard 495.html"]);
    expect(errors).toEqual([]);
    await page.close();
  }, 120_000);

  it("draws the missing thumbnails in the background and again from the card's menu", async () => {
    const { page, errors } = await open(3, 0);
    const toGrid = page.getByRole("button", { name: "Grid view" });
    if (await toGrid.count()) await toGrid.click();
    await page.getByRole("button", { name: "List view" }).waitFor();
    await page.evaluate(() => (window as any).plovikHome.startThumbnails());
    const recent = page.getByRole("region", { name: "Recent designs" });
    // Each card comes to show its drawn picture: 720 × 400, the frame on the dark ground.
    const pictures = () => recent.getByRole("listitem").evaluateAll((cards) => cards.map((c) => {
      const img = c.querySelector("img");
      return img && img.complete ? `${img.naturalWidth}x${img.naturalHeight}` : null;
    }));
    await expect.poll(pictures, { timeout: 120_000 }).toEqual(["720x400", "720x400", "720x400"]);
    const ground = await recent.getByRole("listitem").first().locator("img").evaluate((img: HTMLImageElement) => {
      const canvas = document.createElement("canvas");
      canvas.width = 720;
      canvas.height = 400;
      const ctx = canvas.getContext("2d")!;
      ctx.drawImage(img, 0, 0);
      const [r, g, b] = ctx.getImageData(2, 2, 1, 1).data;
      return [r, g, b];
    });
    for (const [value, want] of ground.map((v, i) => [v, [0x1a, 0x1a, 0x1a][i]])) expect(Math.abs(value - want)).toBeLessThan(6);
    expect(await page.evaluate(() => (window as any).plovikHome.thumbnails())).toMatchObject({ drawn: 3, failed: 0 });
    await page.screenshot({ path: join(tmpdir(), "plovik-home-thumbnails.png") });
    await recent.getByRole("listitem", { name: "Checkout 2.html" }).click({ button: "right" });
    await page.getByRole("menuitem", { name: "Regenerate Thumbnail" }).click();
    await page.getByText("Made the thumbnail").waitFor({ timeout: 120_000 });
    expect(await page.evaluate(() => (window as any).plovikHome.thumbnails())).toMatchObject({ drawn: 4, failed: 0 });
    // The design's own web fonts cannot load in this page without a network: nothing else may fail.
    expect(errors.filter((e) => !e.startsWith("Failed to load resource"))).toEqual([]);
    await page.close();
  }, 240_000);
});
