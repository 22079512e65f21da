import { writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { BrowserContext, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { emptyDocument, type DesignDocument } from "../../../document/model";
import { writeDesign } from "../../../document/page";
import { readSource } from "../../../document/tsx";
import { haveChromium, startChromium, warnWithoutChromium } from "../../../test-support/chromium";
import { TWO_FRAME_PIXELS, TWO_FRAME_ROUTES, twoFramesDocument } from "../../../render/e2e/two-frames";
import { buildVendorPack } from "../vendor-pack.mjs";

warnWithoutChromium("the browser tests of design pages");

let browser: BrowserContext;
let closeBrowser: (() => Promise<void>) | undefined;
// The offline runtime pack as the web build makes it.
let vendor = "";

const SOURCE = `export function Hello({ name = 'World' }: { name?: string }) {
  return (
    <div data-note="</script> ok" style={{ padding: 10, background: 'rgb(255, 200, 0)' }}>
      Hello {name}
    </div>
  )
}

export function Wide() {
  return <div style={{ height: 50, background: 'rgb(0, 120, 255)' }} />
}

export const canvas = {
  pages: [
    { name: 'Home', items: [{ render: Hello, x: 0, y: 0, props: { name: 'Pages' } }, { render: Wide, x: 300, y: 40, width: 200, height: 80 }] },
    { name: 'Home', items: [{ render: Hello, x: 10, y: 10 }] },
  ],
}
`;

function docOf(source: string): DesignDocument {
  const r = readSource(source);
  return { ...emptyDocument(), head: { ...emptyDocument().head, title: "Browser test" }, components: r.components, order: r.order, pages: r.pages, nodes: r.nodes };
}

/** Opens the page with every request but its own refused; `outside` lists what it tried to fetch. */
async function open(html: string): Promise<{ page: Page; errors: string[]; outside: string[] }> {
  const page = await browser.newPage();
  const errors: string[] = [];
  const outside: string[] = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  await page.route("**/*", (route) => {
    const url = route.request().url();
    if (url === "https://plovik.test/design.html") return route.fulfill({ body: html, contentType: "text/html" });
    outside.push(url);
    return route.abort();
  });
  await page.goto("https://plovik.test/design.html");
  return { page, errors, outside };
}

type PageApi = { __plovik: { ready: Promise<void>; frames(): Array<{ route: string }>; showFrame(r: string): Promise<{ width: number; height: number }> } };

describe.skipIf(!haveChromium)("design pages in headless Chromium", () => {
  beforeAll(async () => {
    vendor = await buildVendorPack();
    ({ browser, close: closeBrowser } = await startChromium("plovik-design-page-", { width: 1000, height: 700 }));
  }, 120_000);

  afterAll(async () => {
    await closeBrowser?.();
  });

  it("renders every frame of a single-file page and answers the page API", async () => {
    const { html } = await writeDesign(docOf(SOURCE), { mode: "single-file", vendor });
    writeFileSync(join(tmpdir(), "plovik-design-page.html"), html);
    const { page, errors } = await open(html);
    await page.evaluate(() => (window as unknown as { __plovik: { ready: Promise<void> } }).__plovik.ready);
    const frames = await page.evaluate(() => (window as unknown as { __plovik: { frames(): unknown[] } }).__plovik.frames());
    expect(frames).toEqual([
      { page: "Home", name: "Hello", route: "#/Home/Hello", x: 0, y: 0, width: expect.any(Number), height: expect.any(Number) },
      { page: "Home", name: "Wide", route: "#/Home/Wide", x: 300, y: 40, width: 200, height: 80 },
      { page: "Home", name: "Hello", route: "#/Home~2/Hello", x: 10, y: 10, width: expect.any(Number), height: expect.any(Number) },
    ]);
    expect(await page.locator("[data-plovik-frame=Hello]").first().textContent()).toBe("Hello Pages");
    // The escaped attribute reached React as written in the source.
    expect(await page.locator("[data-note]").first().getAttribute("data-note")).toBe("</script> ok");
    const shown = await page.evaluate(() => (window as unknown as { __plovik: { showFrame(r: string): Promise<unknown> } }).__plovik.showFrame("#/Home/Wide"));
    expect(shown).toEqual({ page: "Home", name: "Wide", route: "#/Home/Wide", x: 300, y: 40, width: 200, height: 80 });
    await page.screenshot({ path: join(tmpdir(), "plovik-design-frame.png") });
    await expect(page.evaluate(() => (window as unknown as { __plovik: { showFrame(r: string): Promise<unknown> } }).__plovik.showFrame("#/Nowhere/X"))).rejects.toThrow(
      "This design has no frame at #/Nowhere/X.",
    );
    expect(errors).toEqual([]);
    await page.close();
  });

  it("shows both frames of a single-file page, styled, with no request leaving it", async () => {
    // A self-hosted font is carried in the file like the runtime.
    const fontFile = "https://fonts.example.com/brand.woff2";
    const doc = twoFramesDocument();
    doc.head.fonts = [{ family: "Brand", weights: [400], italic: false, source: { faces: [{ url: fontFile, weight: 400, style: "normal" }] } }];
    const fetched: string[] = [];
    const fetchAsset = async (address: string) => {
      fetched.push(address);
      return new Response(new Uint8Array([0x77, 0x4f, 0x46, 0x32]), { headers: { "content-type": "font/woff2" } });
    };
    const { html } = await writeDesign(doc, { mode: "single-file", vendor, fetchAsset });
    expect(fetched).toEqual([fontFile]);
    expect(html).not.toMatch(/<script[^>]*\ssrc=|<link/);
    expect(html).not.toContain(fontFile);
    const { page, errors, outside } = await open(html);
    await page.evaluate(() => (window as unknown as PageApi).__plovik.ready);
    expect(await page.evaluate(() => (window as unknown as PageApi).__plovik.frames().map((f) => f.route))).toEqual(TWO_FRAME_ROUTES);
    for (const [i, route] of TWO_FRAME_ROUTES.entries()) {
      const size = await page.evaluate((r) => (window as unknown as PageApi).__plovik.showFrame(r), route);
      expect(size).toMatchObject(i === 0 ? { width: 320, height: 200 } : { width: 240, height: 160 });
      await page.screenshot({ path: join(tmpdir(), `plovik-offline-frame-${i}.png`) });
      for (const { x, y, rgb } of TWO_FRAME_PIXELS.filter((p) => p.route === route)) {
        // The colour of the topmost element there, as the utility classes painted it.
        const painted = await page.evaluate(([px, py]) => {
          let el: Element | null = document.elementFromPoint(px, py);
          while (el && getComputedStyle(el).backgroundColor === "rgba(0, 0, 0, 0)") el = el.parentElement;
          return el ? getComputedStyle(el).backgroundColor : "none";
        }, [x, y]);
        expect(painted, `${route} at ${x},${y}`).toBe(`rgb(${rgb.join(", ")})`);
      }
    }
    expect(await page.locator("[data-plovik-frame=Welcome] h1").evaluate((h) => getComputedStyle(h).fontWeight)).toBe("700");
    expect(outside).toEqual([]);
    expect(errors).toEqual([]);
    await page.close();
  });

  it("rejects ready with the load error of a source that imports another module", async () => {
    const { html } = await writeDesign(docOf(SOURCE), { mode: "single-file", vendor });
    const bad = html.replace('<script type="text/tsx" id="plovik-source">\n', "<script type=\"text/tsx\" id=\"plovik-source\">\nimport 'lodash'\n");
    const { page } = await open(bad);
    const failure = await page.evaluate(() =>
      (window as unknown as { __plovik: { ready: Promise<void> } }).__plovik.ready.then(() => null, (e: { title: string; message: string }) => ({ title: e.title, message: e.message })),
    );
    expect(failure).toEqual({ title: "This design has an error", message: expect.stringContaining("A design can import only from react, not lodash.") });
    await page.close();
  });
});
