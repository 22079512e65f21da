// Times the canvas from a change to the painted frame that shows it, on a design of
// 1,000 layers, in two places: the canvas surface bundled by Vite in headless Chromium
// (offline), and the canvas of a design tab in the real host window, driven through
// WebKitWebDriver. Both run the same measuring script on the same design.
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { hostAndTools, launchChromium, nodeModule, pageHtml, pageScript } from "./lib/page-bench.mjs";
import { join } from "node:path";

const repo = new URL("../", import.meta.url);
const web = new URL("web/", repo);
const hostBinary = hostAndTools(repo, "canvas");
const { build } = await import(new URL("node_modules/vite/dist/node/index.js", web).href);
const { chromium } = await import(new URL("node_modules/playwright-core/index.mjs", web).href);
const harness = await import(new URL("src/framework/e2e/harness.mjs", repo).href);

const work = mkdtempSync(join(tmpdir(), "plovik-canvas-bench-"));

/** The design, as a file for the host and as plain records for the page. */
async function design() {
  const { bigDocument, bigDesignFile } = await nodeModule(build, web, new URL("bench/canvas-design.ts", repo).pathname, work);
  const doc = bigDocument();
  return {
    file: bigDesignFile(),
    records: { components: [...doc.components.values()], nodes: [...doc.nodes.values()], pages: doc.pages },
  };
}

/**
 * Runs in the page: times `runs` text patches and viewport changes from the start of a frame to the first painted
 * frame that shows them, and, as the peer, every layer changed at once. Text layers are found through the store,
 * so the ids the design got when it was read do not matter.
 */
async function measure(store, ui, fdoc, runs) {
  // A message posted during a frame is delivered after that frame's paint.
  const postAfterPaint = (fn) => {
    const ch = new MessageChannel();
    ch.port1.onmessage = fn;
    ch.port2.postMessage(0);
  };
  const timed = (change, shown) => new Promise((resolve) => {
    requestAnimationFrame(() => {
      const start = performance.now();
      change();
      const after = () => {
        if (shown()) resolve(performance.now() - start);
        else requestAnimationFrame(() => postAfterPaint(after));
      };
      postAfterPaint(after);
    });
  });
  const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  // The floor of the figures below: a frame that changes nothing, from its start to the message after its paint.
  const idle = [];
  for (let i = 0; i < runs; i++) idle.push(await timed(() => {}, () => true));
  const texts = [...store.document().nodes.values()].filter((n) => n.kind === "text");
  const patch = [];
  for (let i = 0; i < runs; i++) {
    const value = `Changed ${i}`;
    const t = texts[(i * 37) % texts.length];
    const label = fdoc.querySelector(`[data-pv="${t.parentId}"]`);
    patch.push(await timed(() => store.apply({ label: "Text", origin: "user", ops: [{ op: "patch", id: t.id, set: { value } }] }), () => label.textContent === value));
  }
  const viewport = [];
  const world = fdoc.getElementById("plovik-world");
  for (let i = 0; i < runs; i++) {
    const x = 80 + (i % 2 ? 40 : -40);
    viewport.push(await timed(() => ui.setState({ viewport: { x, y: 80, scale: 0.45 + (i % 3) * 0.1 } }), () => world.style.transform.startsWith(`translate(${x}px`)));
  }
  const full = [];
  const first = fdoc.querySelector(`[data-pv="${texts[0].parentId}"]`);
  for (let i = 0; i < Math.ceil(runs / 3); i++) {
    const cur = store.document();
    const next = { ...cur, nodes: new Map([...cur.nodes].map(([k, n]) => [k, n.kind === "text" ? { ...n, value: `Full ${i}` } : { ...n }])) };
    full.push(await timed(() => store.replace(next, "disk"), () => first.textContent === `Full ${i}`));
  }
  return { layers: store.document().nodes.size, idle: median(idle), patch: median(patch), viewport: median(viewport), full: median(full) };
}

const RUNS = 60;

async function inChromium(records) {
  const script = await pageScript(build, web, new URL("session/canvas/e2e/surface-entry.ts", web).pathname, "plovikCanvasBench");
  const html = pageHtml("canvas.js");
  const browser = await launchChromium(chromium, work);
  try {
    const page = await browser.newPage();
    page.on("pageerror", (e) => console.error(String(e)));
    await page.route("**/*", (route) => {
      const url = route.request().url();
      if (url === "https://plovik.test/") return route.fulfill({ body: html, contentType: "text/html" });
      if (url === "https://plovik.test/canvas.js") return route.fulfill({ body: script, contentType: "text/javascript" });
      return route.abort();
    });
    await page.goto("https://plovik.test/");
    return await page.evaluate(async ({ records, source, runs }) => {
      const T = window.plovikCanvas;
      const doc = T.makeDoc(records.components, records.nodes, records.pages);
      const store = T.createDocumentStore(doc);
      const ui = T.createUiStore();
      const surface = T.createCanvasSurface({ store }, ui);
      surface.mount(document.getElementById("host"));
      await surface.ready();
      return (0, eval)(`(${source})`)(store, ui, surface.document, runs);
    }, { records, source: measure.toString(), runs: RUNS });
  } finally {
    await browser.close();
  }
}

async function inHost(file) {
  const home = harness.makeHome();
  const folder = join(home.root, "designs");
  mkdirSync(folder);
  const path = join(folder, "big.html");
  writeFileSync(path, file);
  const session = await harness.startHost({ plovik: hostBinary, home, args: [path], env: { PLOVIK_TEST_COMMANDS: "0" } });
  try {
    await session.request("POST", "/timeouts", { script: 600_000 });
    await session.waitFor(`
      const canvas = window.__plovikCanvasProbe && window.__plovikCanvasProbe.current();
      return !!canvas && !canvas.surface.covered.getState() && canvas.session.store.document().nodes.size > 999;`, 120_000);
    const got = await session.run(`
      const { session, ui, surface } = window.__plovikCanvasProbe.current();
      return await (0, eval)("(" + args[0] + ")")(session.store, ui, surface.document, args[1]);`, measure.toString(), RUNS);
    if (!("value" in got)) throw new Error(`The measurement in the host window failed: ${JSON.stringify(got.rejected)}`);
    return got.value;
  } finally {
    await session.stop();
    home.remove();
  }
}

try {
  const { file, records } = await design();
  const chromiumFigures = await inChromium(records);
  const hostFigures = await inHost(file);
  const round = (n) => Math.round(n * 100) / 100;
  for (const [name, f] of [["headless Chromium", chromiumFigures], ["the host window (WebKitGTK)", hostFigures]]) {
    console.log(`${name}: layers on the page: ${f.layers}`);
    console.log(`${name}: a frame that changes nothing, to its painted frame (median of ${RUNS}): ${round(f.idle)} ms`);
    console.log(`${name}: one patch to its painted frame (median of ${RUNS}): ${round(f.patch)} ms`);
    console.log(`${name}: a viewport change to its painted frame (median of ${RUNS}): ${round(f.viewport)} ms`);
    console.log(`${name}: every layer changed to its painted frame (median of ${Math.ceil(RUNS / 3)}): ${round(f.full)} ms`);
  }
  const figures = (prefix, f) => ({
    [`${prefix}unchanged_frame_ms`]: round(f.idle),
    [`${prefix}patch_to_frame_ms`]: round(f.patch),
    [`${prefix}viewport_to_frame_ms`]: round(f.viewport),
    [`${prefix}all_layers_to_frame_ms`]: round(f.full),
    [`${prefix}patch_vs_all_layers_ratio`]: round(f.patch / f.full),
  });
  console.log(JSON.stringify({
    bench: "canvas",
    figures: { layers: chromiumFigures.layers, host_layers: hostFigures.layers, ...figures("", chromiumFigures), ...figures("host_", hostFigures) },
    goal: "one patch and one viewport change each reach the painted frame in under one frame (16 ms) at the median on a design of 1,000 layers, both in headless Chromium and in the host window",
  }));
} finally {
  rmSync(work, { recursive: true, force: true });
}
