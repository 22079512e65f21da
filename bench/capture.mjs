// Times the page capture on generated pages of 1,250, 5,000 and 20,000 elements with text in
// headless Chromium and in the host's web view (the same bundled capture script in both), and the
// conversion of each capture into a design in Node.
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { CHROMIUM, requireBrowserAndHost } from "./lib/browser-and-host.mjs";

const repo = new URL("../", import.meta.url);
const web = new URL("web/", repo);
const hostBinary = requireBrowserAndHost("capture");
const { build } = await import(new URL("node_modules/vite/dist/node/index.js", web).href);
const { chromium } = await import(new URL("node_modules/playwright-core/index.mjs", web).href);
const harness = await import(new URL("src/framework/e2e/harness.mjs", repo).href);
const work = mkdtempSync(join(tmpdir(), "plovik-capture-bench-"));
const SIZES = [1250, 5000, 20000];
const RUNS = 3;

async function captureScript() {
  const out = await build({
    root: web.pathname,
    configFile: false,
    logLevel: "error",
    mode: "production",
    build: { write: false, minify: true, lib: { entry: new URL("import/capture/e2e/entry.ts", web).pathname, formats: ["iife"], name: "PlovikCapture", fileName: () => "capture.js" } },
  });
  return (Array.isArray(out) ? out[0] : out).output.find((o) => o.type === "chunk").code;
}

async function converter() {
  await build({
    root: web.pathname,
    configFile: false,
    logLevel: "error",
    ssr: { noExternal: true },
    build: { ssr: new URL("bench/capture-convert.ts", repo).pathname, outDir: join(work, "convert"), emptyOutDir: true, minify: false, target: "node20", rollupOptions: { output: { entryFileNames: "convert.mjs" } } },
  });
  return import(join(work, "convert", "convert.mjs"));
}

/** A page of `n` elements: cards of a box and a paragraph in rows of four, grouped in sections of forty. */
function page(n) {
  const cards = Math.floor(n / 2);
  const sections = [];
  for (let s = 0; s < cards; s += 40) {
    const inner = [];
    for (let i = s; i < Math.min(cards, s + 40); i++) inner.push(`<div class="c"><p>Card ${i}: a short line of text that wraps onto a second line here</p></div>`);
    sections.push(`<section>${inner.join("")}</section>`);
  }
  return `<!doctype html><html><head><title>Generated</title><style>body{margin:0;font:14px/20px sans-serif}section{display:grid;grid-template-columns:repeat(4,1fr);gap:8px;padding:8px}.c{background:#eef;border-radius:6px;padding:8px;box-shadow:0 1px 2px rgba(0,0,0,.2)}p{margin:0}</style></head><body>${sections.join("")}</body></html>`;
}

/** Runs in the page: loads the page into a frame that the captures below read. */
const LOAD = `
const frame = document.createElement("iframe");
frame.id = "bench-page";
frame.style.cssText = "position:fixed;left:0;top:0;width:1200px;height:800px;border:0";
const loaded = new Promise((r) => { frame.onload = r; });
frame.srcdoc = args[0];
document.body.append(frame);
await loaded;
return true;`;

/** Times one capture of the loaded page; answers its time, and the capture itself when asked (what the conversion reads). */
const ONE = `
const frame = document.getElementById("bench-page");
const start = performance.now();
const capture = PlovikCapture.capturePage({}, frame.contentWindow);
const ms = performance.now() - start;
return JSON.stringify({ ms, nodes: capture.nodeCount, capture: args[0] ? capture : null });`;

const DROP = `document.getElementById("bench-page").remove(); return true;`;

/** The median of `RUNS` captures, each run on its own so that no one call to the page runs long on a loaded machine. */
async function measure(run, n, keep) {
  await run(LOAD, page(n));
  const times = [];
  let last;
  for (let i = 0; i < RUNS; i++) {
    last = JSON.parse(await run(ONE, keep && i === RUNS - 1));
    times.push(last.ms);
  }
  await run(DROP);
  times.sort((a, b) => a - b);
  return { ms: times[Math.floor(times.length / 2)], nodes: last.nodes, capture: last.capture };
}

async function inChromium(script) {
  const profile = join(work, "chromium");
  mkdirSync(profile);
  const browser = await chromium.launchPersistentContext(profile, { executablePath: CHROMIUM, headless: true, viewport: { width: 1280, height: 900 }, args: ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"] });
  try {
    const tab = await browser.newPage();
    await tab.route("**/*", (route) => (route.request().url() === "https://plovik.test/" ? route.fulfill({ body: "<!doctype html><body></body>", contentType: "text/html" }) : route.abort()));
    await tab.goto("https://plovik.test/");
    const out = {};
    await tab.evaluate(`${script}; window.PlovikCapture = PlovikCapture;`);
    const run = (body, ...args) => tab.evaluate(`(async (args) => { ${body} })(${JSON.stringify(args)})`);
    for (const n of SIZES) out[n] = await measure(run, n, true);
    return out;
  } finally {
    await browser.close();
  }
}

async function inHost(script) {
  const home = harness.makeHome();
  const session = await harness.startHost({ plovik: hostBinary, home, env: { PLOVIK_TEST_COMMANDS: "0" } });
  try {
    await session.request("POST", "/timeouts", { script: 600_000 });
    await session.waitFor("return !!document.body;", 120_000);
    const loaded = await session.run(`${script}; window.PlovikCapture = PlovikCapture; return true;`);
    if (!("value" in loaded)) throw new Error(`The capture script did not load in the host: ${JSON.stringify(loaded.rejected)}`);
    const run = async (body, ...args) => {
      const got = await session.run(body, ...args);
      if (!("value" in got)) throw new Error(`The capture in the host failed: ${JSON.stringify(got.rejected)}`);
      return got.value;
    };
    const out = {};
    for (const n of SIZES) out[n] = await measure(run, n, false);
    return out;
  } finally {
    await session.stop();
    home.remove();
  }
}

try {
  const script = await captureScript();
  const { convert } = await converter();
  const chrome = await inChromium(script);
  const host = await inHost(script);
  const converted = {};
  for (const n of SIZES) {
    const times = [];
    for (let i = 0; i < RUNS; i++) times.push((await convert(chrome[n].capture)).ms);
    converted[n] = times.sort((a, b) => a - b)[Math.floor(RUNS / 2)];
  }
  const round = (x) => Math.round(x * 10) / 10;
  for (const n of SIZES) {
    console.log(`${n} elements (${chrome[n].nodes} captured): capture in headless Chromium ${round(chrome[n].ms)} ms, in the host's web view ${round(host[n].ms)} ms, conversion to a design ${round(converted[n])} ms`);
  }
  const total = (n) => chrome[n].ms + converted[n];
  const growth = Math.max(chrome[20000].ms / chrome[1250].ms, host[20000].ms / host[1250].ms, converted[20000] / converted[1250]);
  console.log(`growth from 1,250 to 20,000 elements (16 times the elements): ${round(growth)} times the time (the largest of the three)`);
  console.log(JSON.stringify({
    bench: "capture",
    figures: {
      capture_ms_chromium: round(chrome[5000].ms),
      capture_ms_host: round(host[5000].ms),
      convert_ms: round(converted[5000]),
      growth_16x: round(growth),
      capture_and_convert_16x: round(total(20000) / total(1250)),
    },
    goal: "at 5,000 elements a capture takes under 500 ms in headless Chromium and in the host's web view and its conversion into a design under 1 s, with cost growing at most linearly from 1,250 to 20,000 elements (growth_16x at most 20)",
  }));
} finally {
  rmSync(work, { recursive: true, force: true });
}
