// Bundles the canvas surface for the browser with Vite, opens it in headless Chromium
// (offline) and times the canvas from a change to the painted frame that shows it.
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

const web = new URL("../web/", import.meta.url);
const CHROMIUM = "/usr/bin/chromium";
if (!existsSync(CHROMIUM)) {
  console.error(`The canvas benchmark needs ${CHROMIUM}.`);
  process.exit(1);
}
const { build } = await import(new URL("node_modules/vite/dist/node/index.js", web).href);
const { chromium } = await import(new URL("node_modules/playwright-core/index.mjs", web).href);

const out = await build({
  root: web.pathname,
  configFile: false,
  logLevel: "error",
  mode: "production",
  oxc: { jsx: { runtime: "automatic", development: false } },
  define: { "process.env.NODE_ENV": JSON.stringify("production") },
  build: {
    write: false,
    minify: true,
    lib: { entry: new URL("session/canvas/e2e/surface-entry.ts", web).pathname, formats: ["iife"], name: "plovikCanvasBench", fileName: () => "canvas.js" },
  },
});
const script = (Array.isArray(out) ? out[0] : out).output.find((o) => o.type === "chunk").code;
const html = `<!doctype html><html><head><meta charset="utf-8"></head><body style="margin:0">
<div id="host" style="position:absolute;inset:0"></div><script src="/canvas.js"></script></body></html>`;

const profile = mkdtempSync(join(tmpdir(), "plovik-canvas-bench-"));
const browser = await chromium.launchPersistentContext(profile, {
  executablePath: CHROMIUM,
  headless: true,
  viewport: { width: 1440, height: 900 },
  args: ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"],
});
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
  const figures = await page.evaluate(async () => {
    const T = window.plovikCanvas;
    // One frame of 333 rows (a row element, a label element, its text): 1,000 layers with the root.
    const rows = [];
    const nodes = [];
    for (let i = 0; i < 333; i++) {
      rows.push(`r${i}`);
      nodes.push({ ...T.el(`r${i}`, "Big", "root", [`l${i}`]), className: { classes: ["flex", "gap-2", "p-1"], parts: [] } });
      nodes.push({ ...T.el(`l${i}`, "Big", `r${i}`, [`t${i}`], "span"), className: { classes: ["text-sm"], parts: [] } });
      nodes.push(T.text(`t${i}`, "Big", `l${i}`, `Row ${i}`));
    }
    nodes.unshift({ ...T.el("root", "Big", null, rows), className: { classes: ["flex", "flex-col"], parts: [] } });
    const doc = T.makeDoc([T.comp("Big", "root")], nodes, [T.page("p1", [T.item("i1", "Big", 0, 0, { width: 1200 })])]);
    const store = T.createDocumentStore(doc);
    const ui = T.createUiStore();
    const surface = T.createCanvasSurface({ store }, ui);
    surface.mount(document.getElementById("host"));
    await surface.ready();
    const fdoc = surface.document;

    // Starts a change at the beginning of a frame and resolves after that frame (or a later one) painted it.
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
    // A message posted during a frame is delivered after that frame's paint.
    const postAfterPaint = (fn) => {
      const ch = new MessageChannel();
      ch.port1.onmessage = fn;
      ch.port2.postMessage(0);
    };
    const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
    const runs = 60;
    const patch = [];
    for (let i = 0; i < runs; i++) {
      const value = `Changed ${i}`;
      const id = `t${(i * 37) % 333}`;
      const label = fdoc.querySelector(`[data-pv="l${(i * 37) % 333}"]`);
      patch.push(await timed(() => store.apply({ label: "Text", origin: "user", ops: [{ op: "patch", id, set: { value } }] }), () => label.textContent === value));
    }
    const viewport = [];
    const world = fdoc.getElementById("plovik-world");
    for (let i = 0; i < runs; i++) {
      const x = 80 + (i % 2 ? 40 : -40);
      viewport.push(await timed(() => ui.setState({ viewport: { x, y: 80, scale: 0.45 + (i % 3) * 0.1 } }), () => world.style.transform.startsWith(`translate(${x}px`)));
    }
    // The peer: every layer changed at once (a new object for each node), so every layer re-renders.
    const full = [];
    for (let i = 0; i < 20; i++) {
      const cur = store.document();
      const next = { ...cur, nodes: new Map([...cur.nodes].map(([k, n]) => [k, n.kind === "text" ? { ...n, value: `Full ${i}` } : { ...n }])) };
      const label = fdoc.querySelector('[data-pv="l0"]');
      full.push(await timed(() => store.replace(next, "disk"), () => label.textContent === `Full ${i}`));
    }
    return { layers: store.document().nodes.size, patch: median(patch), viewport: median(viewport), full: median(full) };
  });
  const round = (n) => Math.round(n * 100) / 100;
  console.log(`Layers on the page: ${figures.layers}`);
  console.log(`One patch to its painted frame (median of 60): ${round(figures.patch)} ms`);
  console.log(`A viewport change to its painted frame (median of 60): ${round(figures.viewport)} ms`);
  console.log(`Every layer changed to its painted frame (median of 20): ${round(figures.full)} ms`);
  console.log(JSON.stringify({
    bench: "canvas",
    figures: {
      layers: figures.layers,
      patch_to_frame_ms: round(figures.patch),
      viewport_to_frame_ms: round(figures.viewport),
      all_layers_to_frame_ms: round(figures.full),
      patch_vs_all_layers_ratio: round(figures.patch / figures.full),
    },
    goal: "one patch and one viewport change each reach the painted frame in under 16 ms at the median on a page of 1,000 layers (headless Chromium)",
  }));
} finally {
  await browser.close();
  rmSync(profile, { recursive: true, force: true });
}
