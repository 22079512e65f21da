// A frame of boxes, corners, borders, gradients, shadows and Inter text, as headless Chromium
// draws it and as the scene renderer draws its capture, in the same page, compared pixel by pixel
// and left side by side for a person to look at.

import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import type { BrowserContext } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { build, type Rollup } from "vite";
import { haveChromium, startChromium, warnWithoutChromium } from "../../../test-support/chromium";
import decompress from "wawoff2/decompress.js";
import { fontAssets } from "../../fonts/assets.mjs";

const require = createRequire(import.meta.url);
warnWithoutChromium("the scene renderer against Chromium");

const FRAME = `<!doctype html><html><head><meta charset="utf-8"><style>
@font-face { font-family: Inter; src: url(/InterVariable.ttf) format("truetype"); font-weight: 100 900; }
body { margin: 0; background: #fff; }
#frame { position: relative; width: 360px; height: 220px; background: linear-gradient(135deg, #f8fafc, #c7d2fe); overflow: hidden; font-family: Inter; }
.card { position: absolute; left: 20px; top: 20px; width: 150px; height: 90px; border-radius: 14px; background: #fff; box-shadow: 0 6px 16px rgba(0,0,0,.25); border: 2px solid #4f46e5; }
.pill { position: absolute; left: 200px; top: 30px; width: 130px; height: 40px; border-radius: 20px; background: #16a34a; }
.ring { position: absolute; left: 210px; top: 100px; width: 90px; height: 90px; border-radius: 50%; background: radial-gradient(circle, #f59e0b, #b91c1c); }
h1 { position: absolute; left: 24px; top: 124px; margin: 0; font-size: 28px; font-weight: 700; color: #111827; }
p { position: absolute; left: 24px; top: 168px; margin: 0; font-size: 14px; color: #374151; }
</style></head><body><div id="frame"><div class="card"></div><div class="pill"></div><div class="ring"></div><h1>Plovik</h1><p>Scene renderer</p></div></body></html>`;

let browser: BrowserContext;
let close: (() => Promise<void>) | undefined;
let script = "";

async function bundle(): Promise<string> {
  const out = (await build({
    root: resolve(__dirname, "../../.."), configFile: false, logLevel: "error", mode: "production", plugins: [fontAssets()],
    define: { "process.env.NODE_ENV": JSON.stringify("production") },
    build: { write: false, minify: false, lib: { entry: resolve(__dirname, "side-by-side-entry.ts"), formats: ["es"], fileName: () => "entry.js" }, rollupOptions: { output: { codeSplitting: false } } },
  })) as Rollup.RollupOutput[] | Rollup.RollupOutput;
  return ((Array.isArray(out) ? out[0] : out).output.find((o) => o.type === "chunk") as Rollup.OutputChunk).code;
}

describe.skipIf(!haveChromium)("the scene renderer against Chromium", () => {
  beforeAll(async () => {
    script = await bundle();
    ({ browser, close } = await startChromium("plovik-renderer-profile-", { width: 800, height: 600 }));
  }, 240_000);

  afterAll(async () => {
    await close?.();
  });

  it("draws a captured frame as Chromium does", async () => {
    const page = await browser.newPage();
    const errors: string[] = [];
    page.on("pageerror", (e) => errors.push(String(e)));
    const wasm = readFileSync(require.resolve("canvaskit-wasm/bin/full/canvaskit.wasm"));
    // The page serves Inter as TrueType, decoded from its WOFF2 as the page build does.
    const inter = Buffer.from(await decompress(readFileSync(require.resolve("inter-ui/variable/InterVariable.woff2"))));
    await page.route("**/*", (route) => {
      const path = new URL(route.request().url()).pathname;
      if (path === "/") return route.fulfill({ body: FRAME, contentType: "text/html" });
      if (path === "/canvaskit.wasm") return route.fulfill({ body: wasm, contentType: "application/wasm" });
      if (path === "/InterVariable.ttf") return route.fulfill({ body: inter, contentType: "font/ttf" });
      return route.abort();
    });
    await page.goto("https://plovik.test/", { timeout: 120_000 });
    await page.evaluate(() => document.fonts.ready.then(() => true));
    const chromium = await page.locator("#frame").screenshot({ type: "png" });
    await page.addScriptTag({ content: script, type: "module" });
    await page.waitForFunction(() => !!(window as unknown as { plovikRenderer?: unknown }).plovikRenderer, null, { timeout: 120_000 });
    const ours = await page.evaluate(() => (window as unknown as { plovikRenderer: { renderElement(s: string, k: number): Promise<string> } }).plovikRenderer.renderElement("#frame", 1));
    expect(errors).toEqual([]);
    // Both pictures side by side on a sheet, and the share of pixels off by more than 32 in a channel.
    const result = await page.evaluate(async ([a, b]) => {
      const load = (src: string) => new Promise<HTMLImageElement>((ok, fail) => { const i = new Image(); i.onload = () => ok(i); i.onerror = () => fail(new Error("no image")); i.src = src; });
      const mine = await load(`data:image/png;base64,${a}`);
      const theirs = await load(`data:image/png;base64,${b}`);
      const w = theirs.naturalWidth;
      const h = theirs.naturalHeight;
      const read = (img: HTMLImageElement) => { const c = document.createElement("canvas"); c.width = w; c.height = h; const g = c.getContext("2d")!; g.drawImage(img, 0, 0); return g.getImageData(0, 0, w, h).data; };
      const x = read(mine);
      const y = read(theirs);
      let off = 0;
      for (let p = 0; p < x.length; p += 4) if (Math.max(Math.abs(x[p] - y[p]), Math.abs(x[p + 1] - y[p + 1]), Math.abs(x[p + 2] - y[p + 2]), Math.abs(x[p + 3] - y[p + 3])) > 32) off++;
      const sheet = document.createElement("canvas");
      sheet.width = w * 2 + 20;
      sheet.height = h;
      sheet.id = "sheet";
      const g = sheet.getContext("2d")!;
      g.fillStyle = "#888";
      g.fillRect(0, 0, sheet.width, sheet.height);
      g.drawImage(theirs, 0, 0);
      g.drawImage(mine, w + 20, 0);
      document.body.replaceChildren(sheet);
      return { size: [mine.naturalWidth, mine.naturalHeight, w, h], off: off / (w * h) };
    }, [ours, chromium.toString("base64")]);
    await page.locator("#sheet").screenshot({ path: join(tmpdir(), "plovik-renderer-vs-chromium.png"), scale: "css" });
    await page.close();
    console.log(`scene renderer against Chromium: ${(result.off * 100).toFixed(2)} % of pixels differ`);
    expect(result.size).toEqual([360, 220, 360, 220]);
    // Edges, shadows and glyph rasterisation differ a little; a shape or text left out is several per cent.
    expect(result.off).toBeLessThan(0.03);
  }, 240_000);
});
