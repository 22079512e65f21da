// Figures for bench/export: 20 frames of 1440 x 900 and four frames with transparency and CSS
// filters at scale 2 as PNG, through the host's `render_frames` and through headless Chromium's
// element screenshots of the same designs, both given the single files the Export panel writes.
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { benchTools, renderFrames, withHost } from "./lib/render-frames.mjs";

const { chromium, bench } = await benchTools(new URL("export-page.ts", import.meta.url));

const plovik = process.argv[2];
if (!plovik) throw new Error("usage: node bench/export.mjs <path to the built plovik>");
const FRAMES = bench.FRAMES;

// Writes the pages with the pack the host serves, as the Export panel writes them (single files),
// and renders their frames there by route, as the panel asks; gives the pages back for Chromium.
async function host() {
  return withHost(plovik, async (session, pack) => {
    const single = await bench.designPage(pack, "single-file");
    const fidelity = await bench.fidelityPage(pack, "single-file");
    const render = (page, frames) => renderFrames(session, page, frames, 2, "png", true);
    // The 20 screens' files are kept for the ZIP of 20 frames: rendered, then packed as the panel packs them.
    const screens = await render(single, bench.SCREEN_ROUTES);
    if (screens.count !== FRAMES || screens.files.length !== FRAMES) throw new Error(`render_frames gave ${screens.count} frames`);
    const t = performance.now();
    const zip = bench.zipOfFrames(screens.files);
    const zipMs = screens.ms + (performance.now() - t);
    const special = await render(fidelity, bench.FIDELITY_ROUTES);
    return { ms: screens.ms + special.ms, bytes: screens.bytes + special.bytes, pngs: special.files, single, fidelity, zipMs, zipBytes: zip.length };
  });
}

// Whether the host's PNGs of the transparent frames have exactly the expected pixels.
function transparencyExact(pngs) {
  const dir = mkdtempSync(join(tmpdir(), "plovik-bench-alpha-"));
  try {
    return bench.FIDELITY_PIXELS.every(({ frame, x, y, rgba }) => {
      const file = join(dir, `${frame}.png`);
      writeFileSync(file, pngs[frame]);
      const got = execFileSync("convert", [file, "-crop", `1x1+${x}+${y}`, "-depth", "8", "rgba:-"]);
      const same = [...got].every((v, i) => v === rgba[i]);
      if (!same) console.log(`frame ${frame} at ${x},${y}: ${[...got]} where ${rgba} is right`);
      return same;
    });
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

async function chromiumScreenshots(html, fidelity) {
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
    // The page is served from an address of its own; nothing else is fetched.
    await page.route("**/*", (route) =>
      route.request().url() === "https://plovik.bench/design.html" ? route.fulfill({ body: html, contentType: "text/html" })
        : route.request().url() === "https://plovik.bench/fidelity.html" ? route.fulfill({ body: fidelity, contentType: "text/html" }) : route.abort());
    const t = performance.now();
    await page.goto("https://plovik.bench/design.html", { waitUntil: "load" });
    await page.evaluate(() => window.__plovik.ready);
    const routes = await page.evaluate(() => window.__plovik.frames().map((f) => f.route));
    let bytes = 0;
    for (const route of routes) {
      await page.evaluate((r) => window.__plovik.showFrame(r), route);
      const png = await page.locator("[data-plovik-stage]").screenshot({ type: "png" });
      bytes += png.length;
    }
    await page.goto("https://plovik.bench/fidelity.html", { waitUntil: "load" });
    await page.evaluate(() => window.__plovik.ready);
    for (const route of bench.FIDELITY_ROUTES) {
      await page.evaluate((r) => window.__plovik.showFrame(r), route);
      const png = await page.locator("[data-plovik-stage]").screenshot({ type: "png", omitBackground: true });
      bytes += png.length;
    }
    return { ms: performance.now() - t, bytes, count: routes.length + bench.FIDELITY_ROUTES.length };
  } finally {
    await browser.close();
    rmSync(profile, { recursive: true, force: true });
  }
}

const webkit = await host();
const chrome = await chromiumScreenshots(webkit.single, webkit.fidelity);
const exact = transparencyExact(webkit.pngs);
const ALL = FRAMES + bench.FIDELITY_ROUTES.length;
const figures = {
  frames: ALL,
  host_render_frames_s: +(webkit.ms / 1000).toFixed(2),
  host_frames_per_s: +(ALL / (webkit.ms / 1000)).toFixed(2),
  chromium_screenshot_s: +(chrome.ms / 1000).toFixed(2),
  chromium_frames_per_s: +(ALL / (chrome.ms / 1000)).toFixed(2),
  host_to_chromium_speed_ratio: +(chrome.ms / webkit.ms).toFixed(2),
  host_png_mib: +(webkit.bytes / 1048576).toFixed(1),
  chromium_png_mib: +(chrome.bytes / 1048576).toFixed(1),
  transparency_exact: exact,
  zip_20_frames_s: +(webkit.zipMs / 1000).toFixed(2),
  zip_20_frames_mib: +(webkit.zipBytes / 1048576).toFixed(1),
};
console.log(`render_frames: ${FRAMES} frames of 1440 x 900 and ${bench.FIDELITY_ROUTES.length} with transparency and filters at 2x in ${figures.host_render_frames_s} s (${figures.host_frames_per_s} frames/s, ${figures.host_png_mib} MiB)`);
console.log(`Chromium screenshots: ${ALL} frames in ${figures.chromium_screenshot_s} s (${figures.chromium_frames_per_s} frames/s, ${figures.chromium_png_mib} MiB)`);
console.log(`speed ratio host / Chromium: ${figures.host_to_chromium_speed_ratio}`);
console.log(`the ZIP of ${FRAMES} frames (rendered, then packed): ${figures.zip_20_frames_s} s, ${figures.zip_20_frames_mib} MiB`);
console.log(JSON.stringify({
  bench: "export",
  figures,
  goal: "exporting frames as PNG through render_frames is at least 1.5x as fast as headless Chromium's screenshots of the same pages (ratio >= 1.5), with transparency exact",
}));
