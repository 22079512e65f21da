// Opens generated designs of growing size in the real host window (WebKitWebDriver, under Xvfb
// when there is no display) and times each from the host's start to the painted frames, with the
// resident memory of the host and its web process; times the reader alone on each size; and opens
// the 20,000-layer design on the canvas surface in headless Chromium as the peer.
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { hostAndTools, nodeModule, offlinePage, pageHtml, pageScript } from "./lib/page-bench.mjs";
import { join } from "node:path";

const repo = new URL("../", import.meta.url);
const web = new URL("web/", repo);
const hostBinary = hostAndTools(repo, "open-scale");
const { build } = await import(new URL("node_modules/vite/dist/node/index.js", web).href);
const { chromium } = await import(new URL("node_modules/playwright-core/index.mjs", web).href);
const harness = await import(new URL("src/framework/e2e/harness.mjs", repo).href);

const SIZES = [1000, 5000, 20000];
/** An open that takes longer than this fails the benchmark rather than keep it running. */
const OPEN_LIMIT_MS = 150_000;
const READ_SIZES = [20000, 50000];
const work = mkdtempSync(join(tmpdir(), "plovik-open-scale-"));

/** The fastest of `runs` reads of `file` by the open path's reader, in ms. */
function readTime(readDesignText, file, runs) {
  let best = Infinity;
  for (let i = 0; i < runs; i++) {
    globalThis.gc?.();
    const start = performance.now();
    const got = readDesignText(file);
    const took = performance.now() - start;
    if (!got.ok) throw new Error(`The generated design does not open: ${got.message}`);
    best = Math.min(best, took);
  }
  return best;
}

/** Resident memory of a process and all its descendants, in MB. */
function treeRssMb(pid) {
  const children = new Map();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(entry));
    } catch {}
  }
  let kb = 0;
  const walk = (p) => {
    try {
      const status = readFileSync(`/proc/${p}/status`, "utf8");
      kb += Number(/VmRSS:\s+(\d+)/.exec(status)?.[1] ?? 0);
    } catch {}
    for (const c of children.get(p) ?? []) walk(c);
  };
  walk(pid);
  return kb / 1024;
}

/** The host process WebKitWebDriver started for a session. */
function hostPid(driverPid) {
  const out = execFileSync("pgrep", ["-P", String(driverPid), "-x", "plovik"]).toString().trim();
  return Number(out.split("\n")[0]);
}

// Runs in the page: watches, off the driver's request, until the canvas holds the whole design
// and has painted its frames, and notes the wall-clock time of the first painted frame after that.
const WATCH_FRAMES = `
  const layers = args[0];
  const painted = () => new Promise((r) => requestAnimationFrame(() => { const ch = new MessageChannel(); ch.port1.onmessage = () => r(); ch.port2.postMessage(0); }));
  (async () => {
    for (;;) {
      const c = window.__plovikCanvasProbe && window.__plovikCanvasProbe.current();
      const doc = c && c.surface.document;
      if (c && !c.surface.covered.getState() && c.session.store.document().nodes.size >= layers && doc && doc.querySelector("[data-pv-item]")) break;
      await new Promise((r) => setTimeout(r, 20));
    }
    await painted();
    window.__openScaleDrawn = performance.timeOrigin + performance.now();
  })();`;

async function openInHost(file, layers) {
  const home = harness.makeHome();
  const folder = join(home.root, "designs");
  mkdirSync(folder);
  const path = join(folder, `scale-${layers}.html`);
  writeFileSync(path, file);
  // The host imports the PATH of the login shell before anything else; a plain shell keeps this
  // machine's own profile (which may be slow) out of what is measured.
  const session = await harness.startHost({ plovik: hostBinary, home, args: [path], env: { PLOVIK_TEST_COMMANDS: "0", SHELL: "/bin/sh" } });
  try {
    await session.run(WATCH_FRAMES, layers);
    const drawn = await session.waitFor("return window.__openScaleDrawn || null;", OPEN_LIMIT_MS);
    const rss = treeRssMb(hostPid(session.driver.pid));
    return { openMs: drawn - session.startedAt, rssMb: rss };
  } finally {
    await session.stop();
    home.remove();
  }
}

async function openInChromium(file, layers) {
  const script = await pageScript(build, web, new URL("bench/open-scale-page.ts", repo).pathname, "plovikOpenBench");
  const html = pageHtml("open.js");
  const started = Date.now();
  const files = { "/open.js": script, "/design.html": { body: file, type: "text/plain" } };
  const end = await offlinePage(chromium, work, html, files, (page) =>
    page.evaluate(async (n) => {
      const text = await (await fetch("/design.html")).text();
      await window.plovikOpen.open(text, document.getElementById("host"), n);
      return performance.timeOrigin + performance.now();
    }, layers),
  );
  return end - started;
}

const round = (n) => Math.round(n);
try {
  const { scaleDesign, readDesignText } = await nodeModule(build, web, new URL("bench/open-scale-entry.ts", repo).pathname, work);
  const figures = {};
  const designs = new Map();
  for (const size of [...new Set([...SIZES, ...READ_SIZES])]) designs.set(size, scaleDesign(size));
  const reads = {};
  for (const size of READ_SIZES) {
    const { file, layers } = designs.get(size);
    reads[size] = readTime(readDesignText, file, 3);
    console.log(`reader alone, ${layers} layers (${(file.length / 1e6).toFixed(1)} MB): ${reads[size].toFixed(0)} ms (fastest of 3)`);
  }
  figures.read_ms_50000_over_20000 = Math.round((reads[50000] / reads[20000]) * 100) / 100;
  for (const size of SIZES) {
    const { file, layers } = designs.get(size);
    const { openMs, rssMb } = await openInHost(file, layers);
    console.log(`host: ${layers} layers (${(file.length / 1e6).toFixed(1)} MB): start to painted frames ${openMs.toFixed(0)} ms, host + web process RSS ${rssMb.toFixed(0)} MB`);
    figures[`open_ms_${size}`] = round(openMs);
    if (size === 20000) figures.rss_mb_20000 = round(rssMb);
  }
  const { file, layers } = designs.get(20000);
  const chromiumMs = await openInChromium(file, layers);
  console.log(`headless Chromium: ${layers} layers, browser start to painted frames on the canvas surface: ${chromiumMs.toFixed(0)} ms`);
  figures.chromium_open_ms_20000 = round(chromiumMs);
  console.log(JSON.stringify({
    bench: "open-scale",
    figures,
    goal: "a 20,000-layer design opens in the host in at most 5 s (5,000 layers in 2.5 s) within 1,200 MB, and the reader grows linearly (50,000 layers read in at most 3 times the time of 20,000)",
  }));
} finally {
  rmSync(work, { recursive: true, force: true });
}
