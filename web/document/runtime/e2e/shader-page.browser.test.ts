import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { chromium, type BrowserContext, type Page } from "playwright-core";
import { build, type Rollup } from "vite";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { emptyDocument, type DesignDocument } from "../../model";
import { writeDesign } from "../../page";
import { SHADER_SOURCE } from "../../page/shader-fixture";
import { readSource } from "../../tsx";
import { CHROMIUM, CHROMIUM_ARGS, freshProfile, haveChromium, removeProfile, warnWithoutChromium } from "../../../test-support/chromium";
import { CDN } from "../constants";
import { buildShaderScript } from "../shaders-pack.mjs";
import { buildVendorPack } from "../vendor-pack.mjs";

warnWithoutChromium("the browser tests of written pages with shader layers");

// WebGL 2 in software: SwiftShader through ANGLE.
const WEBGL_ARGS = [...CHROMIUM_ARGS.filter((a) => a !== "--disable-gpu"), "--use-gl=angle", "--use-angle=swiftshader", "--enable-unsafe-swiftshader"];
const ADDRESS = "https://plovik.test/design.html";

let browser: BrowserContext;
let profile = "";
let vendor = "";
let shaders = "";
// The shader library as an ES module, as its pinned address serves it.
let library = "";

function shaderDocument(): DesignDocument {
  const read = readSource(SHADER_SOURCE);
  return { ...emptyDocument(), components: read.components, order: read.order, pages: read.pages, nodes: read.nodes };
}

async function libraryModule(): Promise<string> {
  const out = (await build({
    root: resolve(__dirname, "../../.."),
    configFile: false,
    logLevel: "error",
    build: { write: false, minify: true, lib: { entry: createRequire(import.meta.url).resolve("@paper-design/shaders"), formats: ["es"], fileName: () => "library.js" } },
  })) as Rollup.RollupOutput[] | Rollup.RollupOutput;
  const output = Array.isArray(out) ? out[0] : out;
  return (output.output.find((o) => o.type === "chunk") as Rollup.OutputChunk).code;
}

/**
 * Opens the page with `before` run ahead of its own scripts (as the app's export view gives its
 * packs), answering `served` addresses and refusing every other; `asked` lists what it asked for.
 */
async function open(html: string, before: string[], served: Record<string, string> = {}): Promise<{ page: Page; errors: string[]; asked: string[] }> {
  const page = await browser.newPage();
  const errors: string[] = [];
  const asked: string[] = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  for (const script of before) await page.addInitScript({ content: script });
  await page.route("**/*", (route) => {
    const url = route.request().url();
    if (url === ADDRESS) return route.fulfill({ body: html, contentType: "text/html" });
    asked.push(url);
    if (url in served) return route.fulfill({ body: served[url], contentType: "text/javascript", headers: { "access-control-allow-origin": "*" } });
    return route.abort();
  });
  await page.goto(ADDRESS);
  return { page, errors, asked };
}

/** Waits for the shader to mount and draw, and answers the colour in the middle of it and its error. */
async function drawn(page: Page, shot: string): Promise<{ rgb: number[]; error: string | null }> {
  await page.waitForFunction(() => (document.querySelector("plovik-shader") as unknown as { paperShaderMount?: { canvasElement?: Element } })?.paperShaderMount?.canvasElement?.isConnected
    || document.querySelector("plovik-shader")?.hasAttribute("data-shader-error"), undefined, { timeout: 90_000, polling: 100 });
  const error = await page.locator("plovik-shader").getAttribute("data-shader-error");
  // A few frames for the first picture to reach the screen.
  await page.evaluate(() => new Promise<void>((done) => requestAnimationFrame(() => requestAnimationFrame(() => requestAnimationFrame(() => done())))));
  const picture = await page.screenshot({ path: join(tmpdir(), shot) });
  const rgb = await page.evaluate(async (data) => {
    const image = new Image();
    image.src = `data:image/png;base64,${data}`;
    await image.decode();
    const canvas = document.createElement("canvas");
    canvas.width = image.width;
    canvas.height = image.height;
    const g = canvas.getContext("2d")!;
    g.drawImage(image, 0, 0);
    return [...g.getImageData(150, 100, 1, 1).data.slice(0, 3)];
  }, picture.toString("base64"));
  return { rgb, error };
}

// The mesh gradient of red and blue: the middle is a mix of the two, with next to no green.
const redAndBlue = (rgb: number[]) => rgb[0] + rgb[2] > 200 && rgb[1] < 60;

describe.skipIf(!haveChromium)("written pages with a shader layer in headless Chromium", () => {
  beforeAll(async () => {
    [vendor, shaders, library] = await Promise.all([buildVendorPack(), buildShaderScript("offline"), libraryModule()]);
    profile = freshProfile("plovik-shader-page-");
    browser = await chromium.launchPersistentContext(profile, { executablePath: CHROMIUM, headless: true, viewport: { width: 400, height: 300 }, args: WEBGL_ARGS });
  }, 180_000);

  afterAll(async () => {
    await browser?.close();
    removeProfile(profile);
  });

  it("draws the shader of a single-file page with no request leaving it", { timeout: 180_000 }, async () => {
    const { html } = await writeDesign(shaderDocument(), { mode: "single-file", vendor, shaders });
    const { page, errors, asked } = await open(html, []);
    const { rgb, error } = await drawn(page, "plovik-shader-page-single.png");
    expect(error).toBeNull();
    expect(redAndBlue(rgb), `the middle is ${rgb}`).toBe(true);
    expect(asked).toEqual([]);
    expect(errors).toEqual([]);
    await page.close();
  });

  it("loads the library of a page saved by default from its pinned address", { timeout: 180_000 }, async () => {
    const { html } = await writeDesign(shaderDocument());
    // React and Sucrase come from the pack, as in a browser that has them; the library from its address.
    const { page, errors, asked } = await open(html, [vendor], { [CDN.paperShaders]: library });
    const { rgb, error } = await drawn(page, "plovik-shader-page-cdn.png");
    expect(error).toBeNull();
    expect(redAndBlue(rgb), `the middle is ${rgb}`).toBe(true);
    expect(asked.filter((a) => a !== CDN.tailwindBrowser)).toEqual([CDN.paperShaders]);
    expect(errors).toEqual([]);
    await page.close();
  });

  it("draws a page saved by default from the packs the export view gives it, asking for nothing", { timeout: 180_000 }, async () => {
    const { html } = await writeDesign(shaderDocument());
    const { page, errors, asked } = await open(html, [vendor, shaders]);
    const { rgb, error } = await drawn(page, "plovik-shader-page-export-view.png");
    expect(error).toBeNull();
    expect(redAndBlue(rgb), `the middle is ${rgb}`).toBe(true);
    // The pack's element came first, so the page's own script never asked for the library; the
    // Tailwind script tag is all it asks for, which the export view refuses.
    expect(asked).toEqual([CDN.tailwindBrowser]);
    expect(errors).toEqual([]);
    await page.close();
  });
});
