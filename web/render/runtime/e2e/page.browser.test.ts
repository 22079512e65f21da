import { writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import type { BrowserContext, Page } from "playwright-core";
import { build, type Rollup } from "vite";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { emptyDocument, type DesignDocument } from "../../../document/model";
import { writeDesign } from "../../../document/page";
import { readSource } from "../../../document/tsx";
import { haveChromium, startChromium, warnWithoutChromium } from "../../../test-support/chromium";

warnWithoutChromium("the browser tests of design pages");

const webRoot = resolve(__dirname, "../../..");
let browser: BrowserContext;
let closeBrowser: (() => Promise<void>) | undefined;
let vendor = "";

/** React, React DOM and Sucrase in one script that sets __plovikVendor, so the page needs no network. */
async function buildVendor(): Promise<string> {
  const out = (await build({
    root: webRoot,
    configFile: false,
    logLevel: "error",
    define: { "process.env.NODE_ENV": JSON.stringify("production") },
    build: { write: false, minify: false, lib: { entry: resolve(__dirname, "vendor-entry.ts"), formats: ["iife"], name: "plovikTestVendor", fileName: () => "vendor.js" } },
  })) as Rollup.RollupOutput[] | Rollup.RollupOutput;
  const output = Array.isArray(out) ? out[0] : out;
  return (output.output.find((o) => o.type === "chunk") as Rollup.OutputChunk).code;
}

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

async function open(html: string): Promise<{ page: Page; errors: string[] }> {
  const page = await browser.newPage();
  const errors: string[] = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  // The page must not reach out: everything it needs is inside it.
  await page.route("**/*", (route) => (route.request().url().startsWith("https://plovik.test/") ? route.fulfill({ body: html, contentType: "text/html" }) : route.abort()));
  await page.goto("https://plovik.test/design.html");
  return { page, errors };
}

describe.skipIf(!haveChromium)("design pages in headless Chromium", () => {
  beforeAll(async () => {
    vendor = await buildVendor();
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
