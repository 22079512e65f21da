// Figures for bench/export-pdf: a drop-shadow heading, a bordered card with a list and a 120 x 40
// half-transparent badge as PDF from the host and from Chromium's printing of the same page at the
// same size; sizes, the text pdftotext finds, and the pixels of each page at 96 dpi against the
// host's PNG of the frame.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { benchTools, renderFrames, withHost } from "./lib/render-frames.mjs";

const { chromium, bench } = await benchTools(new URL("export-pdf-page.ts", import.meta.url));

const plovik = process.argv[2];
if (!plovik) throw new Error("usage: node bench/export-pdf.mjs <path to the built plovik>");
const NAMES = ["Shadow", "Card", "Badge"];
const SIZES = { Shadow: [480, 200], Card: [400, 520], Badge: [120, 40] };
const out = mkdtempSync(join(tmpdir(), "plovik-bench-pdf-"));

async function host() {
  return withHost(plovik, async (session, pack) => {
    const html = await bench.designPage(pack, "cdn");
    const render = (format, scale) => renderFrames(session, html, NAMES.map(bench.route), scale, format, true);
    const pdf = await render("pdf", 2);
    const png = await render("png", 1);
    return { pdf, png, single: await bench.designPage(pack, "single-file") };
  });
}

async function chromiumPdfs(html) {
  const profile = mkdtempSync(join(tmpdir(), "plovik-bench-chromium-"));
  const browser = await chromium.launchPersistentContext(profile, {
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"],
  });
  try {
    const page = browser.pages()[0] ?? (await browser.newPage());
    await page.route("**/*", (route) =>
      route.request().url() === "https://plovik.bench/design.html" ? route.fulfill({ body: html, contentType: "text/html" }) : route.abort());
    const t = performance.now();
    await page.goto("https://plovik.bench/design.html", { waitUntil: "load" });
    await page.evaluate(() => window.__plovik.ready);
    const files = [];
    for (const name of NAMES) {
      const [w, h] = SIZES[name];
      await page.setViewportSize({ width: w, height: h });
      await page.evaluate((r) => window.__plovik.showFrame(r), bench.route(name));
      files.push(await page.pdf({ width: `${w}px`, height: `${h}px`, printBackground: true, margin: { top: "0", right: "0", bottom: "0", left: "0" }, pageRanges: "1" }));
    }
    return { ms: performance.now() - t, files };
  } finally {
    await browser.close();
    rmSync(profile, { recursive: true, force: true });
  }
}

const rgba = (file) => execFileSync("convert", [file, "-depth", "8", "rgba:-"], { maxBuffer: 1 << 28 });
function differing(a, b) {
  if (a.length !== b.length) return 1;
  let n = 0;
  for (let at = 0; at < a.length; at += 4) if ([0, 1, 2, 3].some((c) => Math.abs(a[at + c] - b[at + c]) > 26)) n++;
  return n / (a.length / 4);
}

try {
  const webkit = await host();
  const chrome = await chromiumPdfs(webkit.single);
  let hostBytes = 0, chromeBytes = 0, textFound = true, diffs = [], chromeDiffs = [];
  for (const [i, name] of NAMES.entries()) {
    const pdf = join(out, `${name}.pdf`), png = join(out, `${name}.png`), page = join(out, `${name}-page`);
    writeFileSync(pdf, webkit.pdf.files[i]);
    writeFileSync(png, webkit.png.files[i]);
    writeFileSync(join(out, `${name}-chromium.pdf`), chrome.files[i]);
    hostBytes += webkit.pdf.files[i].length;
    chromeBytes += chrome.files[i].length;
    const text = execFileSync("pdftotext", [pdf, "-"]).toString().replace(/\s+/g, " ");
    const missing = bench.FRAME_TEXT[name].filter((words) => !text.includes(words));
    if (missing.length) textFound = false;
    execFileSync("pdftocairo", ["-r", "96", "-png", "-transp", "-singlefile", pdf, page]);
    const diff = differing(rgba(`${page}.png`), rgba(png));
    diffs.push(diff);
    // Chromium's own PDF against the same PNG, for scale: text is smoothed differently in print.
    const chromePage = join(out, `${name}-chromium-page`);
    execFileSync("pdftocairo", ["-r", "96", "-png", "-transp", "-singlefile", join(out, `${name}-chromium.pdf`), chromePage]);
    chromeDiffs.push(differing(rgba(`${chromePage}.png`), rgba(png)));
    console.log(`${name}: host ${webkit.pdf.files[i].length} bytes, Chromium ${chrome.files[i].length} bytes, ` +
      `${(diff * 100).toFixed(2)} % of pixels differ from the PNG${missing.length ? `, text missing: ${missing.join("; ")}` : ""}`);
  }
  const figures = {
    frames: NAMES.length,
    host_pdf_bytes: hostBytes,
    chromium_pdf_bytes: chromeBytes,
    pdf_bytes_over_chromium: +(hostBytes / chromeBytes).toFixed(2),
    pdf_text_found: textFound,
    pdf_pixel_diff_percent: +(Math.max(...diffs) * 100).toFixed(2),
    chromium_pdf_pixel_diff_percent: +(Math.max(...chromeDiffs) * 100).toFixed(2),
    host_pdf_s: +(webkit.pdf.ms / 1000).toFixed(2),
    chromium_pdf_s: +(chrome.ms / 1000).toFixed(2),
  };
  console.log(JSON.stringify({
    bench: "export-pdf",
    figures,
    goal: "PDFs of the frames are at most 1.5x the bytes of Chromium's, keep every text (pdftotext), and differ from the PNG in at most 3 % of pixels at 96 dpi",
  }));
} finally {
  if (!process.env.PLOVIK_KEEP_EXPORTS) rmSync(out, { recursive: true, force: true });
  else console.log(`files kept in ${out}`);
}
