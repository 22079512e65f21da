// Figures for bench/scene-render: per frame, Chromium's element screenshot and the scene renderer's
// export of the captured frame (capture timed apart), the share of pixels off by more than 32 in a
// channel between the two PNGs, and the same share between rsvg-convert's drawing of the frame's
// SVG and the renderer's PNG.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { benchTools } from "./lib/render-frames.mjs";

const web = new URL("../web/", import.meta.url);
const require = createRequire(new URL("package.json", web));
const { chromium, bench } = await benchTools(new URL("export-page.ts", import.meta.url));
const { build } = await import(new URL("node_modules/vite/dist/node/index.js", web).href);
const CanvasKitInit = require("canvaskit-wasm/full");
const WASM = require.resolve("canvaskit-wasm/bin/full/canvaskit.wasm");
const { SHIPPED_FACES: FACES, fontAssets } = await import(new URL("render/fonts/assets.mjs", web).href);
const SCALE = 2;
const THRESHOLD = 32;
const RSVG = "/usr/bin/rsvg-convert";

// The shipped faces as the page build serves them: TrueType decoded from the packages' WOFF2 files.
const decompress = require("wawoff2/decompress.js");
const ttf = new Map();
for (const [path, source] of Object.entries(FACES)) ttf.set(path, Buffer.from(await decompress(readFileSync(require.resolve(source)))));
const ck = await CanvasKitInit({ locateFile: () => WASM });

// What the desktop host tells the page of the machine's fonts, answered here through the same
// fontconfig Chromium draws with: the family each generic name resolves to, and the file of
// exactly a family and style (no substitutes; a normal-width face before a condensed one that
// also carries the family's name).
const GENERIC_NAMES = ["sans-serif", "serif", "monospace", "system-ui", "cursive", "fantasy"];
const genericFamilies = Object.fromEntries(GENERIC_NAMES.map((name) => [name, execFileSync("fc-match", ["-f", "%{family[0]}", name], { encoding: "utf8" }).trim()]).filter(([, family]) => family));
// fontconfig's weights on the OpenType scale, as fontconfig converts them.
const FC_WEIGHTS = [[0, 100], [40, 200], [50, 300], [55, 350], [75, 380], [80, 400], [100, 500], [180, 600], [200, 700], [205, 800], [210, 900], [215, 950]];
const STYLE_BY_WEIGHT = { 100: "Thin", 200: "ExtraLight", 300: "Light", 400: "Regular", 500: "Medium", 600: "SemiBold", 700: "Bold", 800: "ExtraBold", 900: "Black" };
function styleOf(fcWeight, italic) {
  let weight = 400;
  for (let i = 0; i < FC_WEIGHTS.length; i++) {
    const [fc, ot] = FC_WEIGHTS[i];
    if (fcWeight <= fc) {
      const [pfc, pot] = FC_WEIGHTS[Math.max(0, i - 1)];
      weight = fc === pfc ? ot : pot + ((fcWeight - pfc) * (ot - pot)) / (fc - pfc);
      break;
    }
    weight = ot;
  }
  const hundred = Math.min(900, Math.max(100, Math.round(weight / 100) * 100));
  const name = STYLE_BY_WEIGHT[hundred];
  return italic ? (name === "Regular" ? "Regular Italic" : `${name} Italic`) : name;
}
const installed = execFileSync("fc-list", ["-f", "%{family}\t%{weight}\t%{slant}\t%{width}\t%{index}\t%{file}\n"], { encoding: "utf8" }).split("\n").filter(Boolean).map((line) => {
  const [families, weight, slant, width, index, file] = line.split("\t");
  return { families: families.split(","), style: styleOf(Number(weight), Number(slant) > 0), width: Number(width) || 100, index: Number(index), file };
});
function systemFont(family, style) {
  const faces = installed.filter((f) => f.families.includes(family) && f.style === style && f.index === 0);
  faces.sort((a, b) => Math.abs(a.width - 100) - Math.abs(b.width - 100));
  const bytes = faces.length > 0 ? readFileSync(faces[0].file) : Buffer.alloc(0);
  // A collection's fonts are not read, as in the host.
  return bytes.subarray(0, 4).toString("latin1") === "ttcf" ? Buffer.alloc(0) : bytes;
}
function pixels(png) {
  const image = ck.MakeImageFromEncoded(png);
  if (!image) throw new Error("a PNG does not decode");
  const width = image.width();
  const height = image.height();
  const data = image.readPixels(0, 0, { width, height, colorType: ck.ColorType.RGBA_8888, alphaType: ck.AlphaType.Unpremul, colorSpace: ck.ColorSpace.SRGB });
  image.delete();
  return { width, height, data };
}

/** The share of pixels whose channels differ by more than the threshold (over the larger picture; missing ones differ). */
function offShare(a, b) {
  const w = Math.max(a.width, b.width);
  const h = Math.max(a.height, b.height);
  let off = 0;
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      if (x >= a.width || y >= a.height || x >= b.width || y >= b.height) { off++; continue; }
      const i = (y * a.width + x) * 4;
      const j = (y * b.width + x) * 4;
      for (let c = 0; c < 4; c++) if (Math.abs(a.data[i + c] - b.data[j + c]) > THRESHOLD) { off++; break; }
    }
  }
  return off / (w * h);
}

const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2; };
const sum = (xs) => xs.reduce((n, x) => n + x, 0);
const pct = (x) => +(x * 100).toFixed(2);

// One ES module (the layout engine starts with a top-level await), dynamic imports inlined.
const built = await build({
  root: web.pathname, configFile: false, logLevel: "error", mode: "production", plugins: [fontAssets()],
  define: { "process.env.NODE_ENV": JSON.stringify("production") },
  build: { write: false, minify: true, lib: { entry: new URL("scene-render-page.ts", import.meta.url).pathname, formats: ["es"], fileName: () => "page.js" }, rollupOptions: { output: { codeSplitting: false } } },
});
const script = (Array.isArray(built) ? built[0] : built).output.find((o) => o.type === "chunk").code;
// The runtime pack the page build makes (and the host serves) goes into the single-file page.
const vendor = readFileSync(new URL("dist/runtime/vendor-1.0.0.js", web), "utf8");
const html = await bench.designPage(vendor, "single-file");
const work = mkdtempSync(join(tmpdir(), "plovik-scene-render-"));
const browser = await chromium.launchPersistentContext(join(work, "profile"), {
  executablePath: "/usr/bin/chromium", headless: true, viewport: { width: 1440, height: 900 }, deviceScaleFactor: SCALE,
  args: ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"],
});
try {
  const page = browser.pages()[0] ?? (await browser.newPage());
  const wasm = readFileSync(WASM);
  await page.route("**/*", (route) => {
    const url = new URL(route.request().url());
    if (url.origin !== "https://plovik.bench") return route.abort();
    if (url.pathname === "/design.html") return route.fulfill({ body: html, contentType: "text/html" });
    if (url.pathname === "/canvaskit.wasm") return route.fulfill({ body: wasm, contentType: "application/wasm" });
    if (ttf.has(url.pathname)) return route.fulfill({ body: ttf.get(url.pathname), contentType: "font/ttf" });
    if (url.pathname === "/system-font") return route.fulfill({ body: systemFont(url.searchParams.get("family") ?? "", url.searchParams.get("style") ?? ""), contentType: "application/octet-stream" });
    return route.abort();
  });
  await page.goto("https://plovik.bench/design.html", { waitUntil: "load", timeout: 120_000 });
  await page.evaluate(() => window.__plovik.ready);
  await page.addScriptTag({ content: script, type: "module" });
  await page.waitForFunction(() => !!window.plovikSceneBench, null, { timeout: 120_000 });
  await page.evaluate(() => window.plovikSceneBench.start("/canvaskit.wasm", "/system-font"));
  console.log(`generic families: ${Object.entries(genericFamilies).map(([k, v]) => `${k} -> ${v}`).join(", ")}`);
  const routes = await page.evaluate(() => window.__plovik.frames().map((f) => f.route));
  const rows = [];
  for (const [i, route] of routes.entries()) {
    await page.evaluate((r) => window.__plovik.showFrame(r), route);
    const t = performance.now();
    const shot = await page.locator("[data-plovik-world] > :not(.plovik-out)").screenshot({ type: "png" });
    const chromiumMs = performance.now() - t;
    const ours = await page.evaluate((k) => window.plovikSceneBench.renderShown(k.scale, k.generic), { scale: SCALE, generic: genericFamilies });
    const png = Buffer.from(ours.png, "base64");
    const svgFile = join(work, `frame-${i}.svg`);
    writeFileSync(svgFile, ours.svg);
    const rsvg = execFileSync(RSVG, ["--format", "png", "--zoom", String(SCALE), svgFile], { maxBuffer: 256 << 20 });
    const mine = pixels(png);
    if (i === 0 && process.env.PLOVIK_BENCH_KEEP) {
      writeFileSync(join(process.env.PLOVIK_BENCH_KEEP, "scene-render-chromium.png"), shot);
      writeFileSync(join(process.env.PLOVIK_BENCH_KEEP, "scene-render-renderer.png"), png);
      writeFileSync(join(process.env.PLOVIK_BENCH_KEEP, "scene-render-rsvg.png"), rsvg);
    }
    rows.push({
      chromiumMs, captureMs: ours.captureMs, sceneMs: ours.sceneMs, renderMs: ours.renderMs,
      offChromium: offShare(mine, pixels(shot)), offRsvg: offShare(mine, pixels(rsvg)),
      size: `${mine.width}x${mine.height}`,
    });
    console.log(`frame ${i + 1}: Chromium ${rows[i].chromiumMs.toFixed(0)} ms; capture ${ours.captureMs.toFixed(0)} ms, scene ${ours.sceneMs.toFixed(0)} ms, raster ${ours.renderMs.toFixed(0)} ms (${rows[i].size}); off against Chromium ${pct(rows[i].offChromium)} %, against rsvg-convert ${pct(rows[i].offRsvg)} %`);
  }
  const ourMs = rows.map((r) => r.sceneMs + r.renderMs);
  const figures = {
    frames: rows.length,
    chromium_ms_per_frame: +(sum(rows.map((r) => r.chromiumMs)) / rows.length).toFixed(1),
    capture_ms_per_frame: +(sum(rows.map((r) => r.captureMs)) / rows.length).toFixed(1),
    renderer_ms_per_frame: +(sum(ourMs) / rows.length).toFixed(1),
    renderer_to_chromium_time_ratio: +(sum(ourMs) / sum(rows.map((r) => r.chromiumMs))).toFixed(2),
    median_off_vs_chromium_pct: pct(median(rows.map((r) => r.offChromium))),
    worst_off_vs_chromium_pct: pct(Math.max(...rows.map((r) => r.offChromium))),
    median_off_svg_rsvg_vs_renderer_pct: pct(median(rows.map((r) => r.offRsvg))),
    worst_off_svg_rsvg_vs_renderer_pct: pct(Math.max(...rows.map((r) => r.offRsvg))),
  };
  console.log(`per frame: Chromium ${figures.chromium_ms_per_frame} ms, renderer ${figures.renderer_ms_per_frame} ms (capture apart: ${figures.capture_ms_per_frame} ms), ratio ${figures.renderer_to_chromium_time_ratio}`);
  console.log(`pixels off by more than ${THRESHOLD}: against Chromium median ${figures.median_off_vs_chromium_pct} %, worst ${figures.worst_off_vs_chromium_pct} %; SVG through rsvg-convert against the PNG median ${figures.median_off_svg_rsvg_vs_renderer_pct} %, worst ${figures.worst_off_svg_rsvg_vs_renderer_pct} %`);
  console.log(JSON.stringify({
    bench: "scene-render",
    figures,
    goal: "capture -> scene -> raster export takes at most 2x Chromium's screenshot time per frame (capture apart), with the median share of pixels off by more than 32 at most 2 % and the worst at most 5 %",
  }));
} finally {
  await browser.close();
  rmSync(work, { recursive: true, force: true });
}
