// Figures for bench/export: 20 frames of 1440 x 900 at scale 2 as PNG, through the host's
// `render_frames` and through headless Chromium's element screenshots of the same page.
import { mkdtempSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { makeHome, startHost } from "../src/framework/e2e/harness.mjs";

const require = createRequire(new URL("../web/package.json", import.meta.url));
const { chromium } = require("playwright-core");

const plovik = process.argv[2];
if (!plovik) throw new Error("usage: node bench/export.mjs <path to the built plovik>");
const FRAMES = 20;

// A design page with 20 screens of text, cards and gradients; its runtime is a small stand-in
// for the page API (frames, showFrame), so both contenders run the same page.
function designPage() {
  const frames = Array.from({ length: FRAMES }, (_, i) => {
    const cards = Array.from({ length: 12 }, (_, k) => `<div class="card" style="background:hsl(${(i * 37 + k * 23) % 360} 70% 85%)">
        <h3>Card ${k + 1}</h3><p>Screen ${i + 1} shows a grid of cards with a title, a line of text and a button.</p><button>Open</button></div>`).join("");
    return `<section class="frame" data-route="#/Bench/Screen%20${i + 1}">
      <header><strong>Plovik</strong><nav><a>Home</a><a>Designs</a><a>Team</a></nav></header>
      <main><h1>Screen ${i + 1}</h1><div class="grid">${cards}</div></main></section>`;
  }).join("\n");
  return `<!doctype html><html lang="en"><head><meta charset="utf-8"><title>Export bench</title><style>
    html, body { margin: 0; font: 16px/1.4 sans-serif; }
    .frame { display: none; width: 1440px; height: 900px; overflow: hidden; background: linear-gradient(135deg, #f8fafc, #e0e7ff); }
    .frame.shown { display: block; }
    header { display: flex; justify-content: space-between; padding: 20px 40px; background: #111827; color: white; }
    nav a { margin-left: 24px; }
    main { padding: 24px 40px; }
    .grid { display: grid; grid-template-columns: repeat(4, 1fr); gap: 20px; }
    .card { border-radius: 16px; padding: 16px; box-shadow: 0 4px 12px rgb(0 0 0 / 0.15); height: 150px; }
    button { border: 0; border-radius: 8px; padding: 6px 14px; background: #4f46e5; color: white; }
  </style></head><body>
  ${frames}
  <script>
    window.__plovik = {
      version: "bench-fixture",
      ready: Promise.resolve(),
      frames: () => Array.from(document.querySelectorAll(".frame"), (el) => ({ route: el.dataset.route })),
      async showFrame(route) {
        let shown = null;
        for (const el of document.querySelectorAll(".frame")) {
          el.classList.toggle("shown", el.dataset.route === route);
          if (el.dataset.route === route) shown = el;
        }
        if (!shown) throw new Error("This design has no frame at " + route + ".");
        const box = shown.getBoundingClientRect();
        return { route, width: box.width, height: box.height };
      },
      showCanvas() {},
    };
  </script></body></html>`;
}

async function host(html) {
  const home = makeHome();
  const session = await startHost({ plovik, home, env: { PLOVIK_TEST_COMMANDS: "0" } });
  try {
    await session.request("POST", "/timeouts", { script: 600000 });
    const got = await session.run(`const t = performance.now();
      const buf = await window.__PLOVIK_INTERNALS__.invoke("render_frames", { request: { html: args[0], frames: [], scale: 2, format: "png" } });
      return { ms: performance.now() - t, bytes: buf.byteLength, count: new DataView(buf).getUint32(4, true) };`, html);
    if (!got.value) throw new Error(`render_frames failed: ${JSON.stringify(got.rejected)}`);
    if (got.value.count !== FRAMES) throw new Error(`render_frames gave ${got.value.count} frames`);
    return got.value;
  } finally {
    await session.stop();
    home.remove();
  }
}

async function chromiumScreenshots(html) {
  const profile = mkdtempSync(join(tmpdir(), "plovik-bench-chromium-"));
  const browser = await chromium.launchPersistentContext(profile, {
    executablePath: "/usr/bin/chromium",
    headless: true,
    viewport: { width: 1440, height: 900 },
    deviceScaleFactor: 2,
    args: ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync"],
  });
  try {
    const page = browser.pages()[0] ?? (await browser.newPage());
    const t = performance.now();
    await page.setContent(html, { waitUntil: "load" });
    const routes = await page.evaluate(() => window.__plovik.frames().map((f) => f.route));
    let bytes = 0;
    for (const route of routes) {
      await page.evaluate((r) => window.__plovik.showFrame(r), route);
      const png = await page.locator(".frame.shown").screenshot({ type: "png" });
      bytes += png.length;
    }
    return { ms: performance.now() - t, bytes, count: routes.length };
  } finally {
    await browser.close();
    rmSync(profile, { recursive: true, force: true });
  }
}

const html = designPage();
const webkit = await host(html);
const chrome = await chromiumScreenshots(html);
const figures = {
  frames: FRAMES,
  host_render_frames_s: +(webkit.ms / 1000).toFixed(2),
  host_frames_per_s: +(FRAMES / (webkit.ms / 1000)).toFixed(2),
  chromium_screenshot_s: +(chrome.ms / 1000).toFixed(2),
  chromium_frames_per_s: +(FRAMES / (chrome.ms / 1000)).toFixed(2),
  host_to_chromium_speed_ratio: +(chrome.ms / webkit.ms).toFixed(2),
  host_png_mib: +(webkit.bytes / 1048576).toFixed(1),
  chromium_png_mib: +(chrome.bytes / 1048576).toFixed(1),
};
console.log(`render_frames: ${FRAMES} frames of 1440 x 900 at 2x in ${figures.host_render_frames_s} s (${figures.host_frames_per_s} frames/s, ${figures.host_png_mib} MiB)`);
console.log(`Chromium screenshots: ${FRAMES} frames in ${figures.chromium_screenshot_s} s (${figures.chromium_frames_per_s} frames/s, ${figures.chromium_png_mib} MiB)`);
console.log(`speed ratio host / Chromium: ${figures.host_to_chromium_speed_ratio}`);
console.log(JSON.stringify({
  bench: "export",
  figures,
  goal: "exporting frames as PNG through render_frames is at least as fast as headless Chromium's screenshots of the same page (ratio >= 1)",
}));
