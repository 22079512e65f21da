// Times the Layers panel over 5,000 layers, every row expanded: from the frame that applies one patch
// (a layer hidden or shown again), one selection change, or one keystroke in the search field, to the
// message after the paint that shows it. The peer in the same run is a frame that changes nothing.
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { CHROMIUM } from "./lib/browser-and-host.mjs";
import { offlinePage, styledPageBundle } from "./lib/page-bench.mjs";

const web = new URL("../web/", import.meta.url);
const RUNS = 21;

if (!existsSync(CHROMIUM)) {
  console.error(`The layers benchmark needs ${CHROMIUM}.`);
  process.exit(1);
}

async function measure({ runs }) {
  const B = window.plovikLayersBench;
  const { session, ui } = B.context;
  const postAfterPaint = (fn) => {
    const ch = new MessageChannel();
    ch.port1.onmessage = fn;
    ch.port2.postMessage(0);
  };
  const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  const timed = (start, shown) => new Promise((resolve, reject) => {
    const t0 = performance.now();
    requestAnimationFrame(() => {
      const began = performance.now();
      start();
      const after = () => {
        if (shown()) resolve(performance.now() - began);
        else if (performance.now() - t0 > 20_000) reject(new Error(`The panel never showed the change: ${document.body.innerText.slice(0, 300)}`));
        else requestAnimationFrame(() => postAfterPaint(after));
      };
      requestAnimationFrame(() => postAfterPaint(after));
    });
  });
  const tree = () => document.querySelector('[role="tree"]');
  const row = (id) => document.querySelector(`[role="treeitem"][data-layer-id="${id}"]`);
  const height = () => tree()?.firstElementChild?.getBoundingClientRect().height ?? 0;
  await timed(() => {}, () => height() >= B.layers * 28);
  const rows = Math.round(height() / 28);
  const idle = [];
  for (let i = 0; i < runs; i++) idle.push(await timed(() => {}, () => true));

  // Rows in view: the frame's first group and its first layers.
  const patch = [];
  for (let i = 0; i < runs; i++) {
    const id = `g0n${i % 10}`;
    const node = session.store.document().nodes.get(id);
    const hidden = node.className.classes.includes("hidden");
    const classes = hidden ? node.className.classes.filter((c) => c !== "hidden") : [...node.className.classes, "hidden"];
    patch.push(await timed(
      () => session.history.apply({ label: "Show or hide", origin: "user", ops: [{ op: "patch", id, set: { className: { ...node.className, classes } } }] }),
      () => (row(id)?.getAttribute("aria-label") ?? "").endsWith(", hidden") !== hidden,
    ));
  }
  const selection = [];
  for (let i = 0; i < runs; i++) {
    const id = `g0n${(i * 3) % 12}`;
    selection.push(await timed(() => ui.setState({ selection: [id] }), () => row(id)?.getAttribute("aria-selected") === "true"));
  }
  const field = document.querySelector('input[aria-label="Search layers"]');
  const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
  const type = (text) => {
    setValue.call(field, text);
    field.dispatchEvent(new Event("input", { bubbles: true }));
  };
  // One keystroke each way: "Label 12" matches 111 layers, "Label 123" 11.
  type("Label 12");
  await timed(() => {}, () => height() < rows * 28);
  const wide = Math.round(height() / 28);
  const keystroke = [];
  for (let i = 0; i < runs; i++) {
    keystroke.push(await timed(() => type("Label 123"), () => Math.round(height() / 28) < wide));
    keystroke.push(await timed(() => type("Label 12"), () => Math.round(height() / 28) === wide));
  }
  return { rows, idle: median(idle), patch: median(patch), selection: median(selection), keystroke: median(keystroke) };
}

const work = mkdtempSync(join(tmpdir(), "plovik-layers-bench-"));
try {
  const { script, css } = await styledPageBundle(web, "panels/layers/e2e/layers-bench-entry.tsx", "plovikLayersBench");
  const { chromium } = await import(new URL("node_modules/playwright-core/index.mjs", web).href);
  const html = `<!doctype html><html class="dark"><head><meta charset="utf-8"><style>${css}</style></head><body style="margin:0"><div id="app" style="position:fixed;inset:0;display:flex"></div><script src="/layers.js"></script></body></html>`;
  const f = await offlinePage(chromium, work, html, { "/layers.js": script }, (page) => page.evaluate(measure, { runs: RUNS }));
  const round = (n) => Math.round(n * 100) / 100;
  console.log(`headless Chromium: ${f.rows} rows expanded (pages, frames and 5,000 layers)`);
  console.log(`a frame that changes nothing, to its painted frame (median of ${RUNS}): ${round(f.idle)} ms`);
  console.log(`one patch to the painted panel (median of ${RUNS}): ${round(f.patch)} ms`);
  console.log(`one selection change to the painted panel (median of ${RUNS}): ${round(f.selection)} ms`);
  console.log(`one search keystroke to the painted result (median of ${RUNS * 2}): ${round(f.keystroke)} ms`);
  console.log(JSON.stringify({
    bench: "layers",
    figures: {
      rows: f.rows,
      patch_to_painted_panel_ms: round(f.patch),
      selection_to_painted_panel_ms: round(f.selection),
      search_keystroke_ms: round(f.keystroke),
      unchanged_frame_ms: round(f.idle),
      patch_vs_unchanged_frame_ratio: round(f.patch / f.idle),
      selection_vs_unchanged_frame_ratio: round(f.selection / f.idle),
      keystroke_vs_unchanged_frame_ratio: round(f.keystroke / f.idle),
    },
    goal: "Layers panel over a 5,000-layer design with every row expanded: one patch, one selection change and one search keystroke, each to the painted frame under 16 ms median in headless Chromium",
  }));
} finally {
  rmSync(work, { recursive: true, force: true });
}
