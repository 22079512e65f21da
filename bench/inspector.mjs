// Times the inspector's two drag edits on one layer among 1,000: a scrub of the Horizontal padding field's label and a
// drag in the colour area of the layer's fill. Each step is a real pointer event to the panel, the class
// engine's write, the one merged history entry's patch, and the canvas frame painted with the new style. Both
// places run the same measuring script on the same design: the editor frame bundled by Vite in headless
// Chromium (offline), and the design tab of the real host window driven through WebKitWebDriver.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { styledPageBundle } from "./lib/page-bench.mjs";
import { importDesignModule, requireBenchTools, web, withHostDesign, withOfflinePage } from "./lib/canvas-pages.mjs";

requireBenchTools("inspector");
const work = mkdtempSync(join(tmpdir(), "plovik-inspector-bench-"));
const STEPS = 40;

async function design() {
  const { inspectorDocument, inspectorDesignFile, TARGET_INDEX } = await importDesignModule(work, "bench/inspector-design.ts");
  const doc = inspectorDocument();
  return { file: inspectorDesignFile(), target: TARGET_INDEX, records: { components: [...doc.components.values()], nodes: [...doc.nodes.values()], pages: doc.pages } };
}

/**
 * Runs in the page with a tab context: selects the target layer, then scrubs the Padding label and drags in the
 * fill's colour area by pointer events, timing each step from the move, sent at the start of a frame, to
 * the message after the paint of the frame whose canvas element shows the changed style.
 */
async function measure(ctx, at, steps) {
  const { ui, session, surface } = ctx;
  // Read from the design file, the layers get new ids: the target is found by its place among the siblings.
  const grid = session.store.document().components.get("Grid").rootId;
  const target = session.store.document().nodes.get(grid).childIds[at];
  const postAfterPaint = (fn) => {
    const ch = new MessageChannel();
    ch.port1.onmessage = fn;
    ch.port2.postMessage(0);
  };
  const frame = () => new Promise((r) => requestAnimationFrame(() => postAfterPaint(r)));
  const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  const until = async (what, test, ms = 60_000) => {
    const t0 = performance.now();
    for (;;) {
      const got = test();
      if (got) return got;
      if (performance.now() - t0 > ms) throw new Error(`Timed out waiting for ${what}; the panel shows: ${aside()?.innerText.replace(/\s+/g, " ").slice(0, 400)}`);
      await frame();
    }
  };
  // A step is timed from its pointer event to the painted frame that shows it. The event is sent at the start
  // of a frame, where a browser hands real input to the page, so the time holds the handler, the engine's write,
  // the renders and the frame's style, layout and paint, and no wait for a frame to begin.
  const timed = (send, shown) => new Promise((resolve, reject) => {
    requestAnimationFrame(() => {
      const start = performance.now();
      send();
      const after = () => {
        if (shown()) resolve(performance.now() - start);
        else if (performance.now() - start > 10_000) reject(new Error(`A step never reached the canvas: ${state()}`));
        else requestAnimationFrame(() => postAfterPaint(after));
      };
      // Posted from within the frame, the message is handled once that frame is painted.
      postAfterPaint(after);
    });
  });
  // Where the pointer lock is granted a move reports only its movement, so every move carries both.
  let last = { x: 0, y: 0 };
  const pointer = (type, el, x, y) => {
    const movementX = type === "pointermove" ? x - last.x : 0;
    const movementY = type === "pointermove" ? y - last.y : 0;
    last = { x, y };
    return el.dispatchEvent(new PointerEvent(type, {
      bubbles: true, cancelable: true, composed: true, pointerId: 1, pointerType: "mouse", isPrimary: true,
      button: 0, buttons: type === "pointerup" ? 0 : 1, clientX: x, clientY: y, movementX, movementY, detail: 1, view: window,
    }));
  };
  const canvasStyle = () => {
    const el = surface.elementFor(target);
    return el ? el.ownerDocument.defaultView.getComputedStyle(el) : null;
  };
  const aside = () => document.querySelector('[aria-label="Design properties"]');
  const state = () => `entries ${session.history.steps().done.map((e) => e.label).join(", ") || "none"}; classes ${session.store.document().nodes.get(target)?.className.classes.join(" ")}; canvas padding ${canvasStyle()?.paddingLeft}, fill ${canvasStyle()?.backgroundColor}; pointer lock ${document.pointerLockElement?.outerHTML.slice(0, 80)}`;

  ui.setState({ selection: [target] });
  await until("the canvas element of the layer", () => canvasStyle());
  const idle = [];
  for (let i = 0; i < 20; i++) idle.push(await timed(() => {}, () => true));
  const common = () => {
    const doc = session.store.document();
    return {
      layers: doc.nodes.get(doc.components.get("Grid").rootId).childIds.length,
      idle: median(idle), direct: median(direct), steps, labels: [...new Set(session.history.steps().done.map((s) => s.label))],
    };
  };

  // The peer: padding steps written by the class engine straight into the history, without the panel. Its values
  // lie between the scrub's (8.5, 9.5 …), so both pay for style rules the canvas has not seen yet and neither
  // grows the layer past its width, which would move the 1,000 siblings.
  const engine = surface.styles.engineNow();
  const direct = [];
  // Untimed steps first, so neither loop pays for the engine's and the style compiler's first runs.
  for (let i = 1; i <= 10 + steps; i++) {
    const was = canvasStyle().paddingLeft;
    const node = session.store.document().nodes.get(target);
    const px = i > 10 ? 7.5 + (i - 10) : 0.25 + i / 8;
    const classes = engine.write(node.className.classes, { padding: { left: px, right: px } });
    const ops = [{ op: "patch", id: target, set: { className: { ...node.className, classes } } }];
    const took = await timed(() => session.history.apply({ label: "Change style", origin: "user", ops }, { key: "bench-direct" }), () => canvasStyle()?.paddingLeft !== was);
    if (i > 10) direct.push(took);
  }
  session.history.undo();
  await until("the padding written back", () => canvasStyle().paddingLeft === "8px");

  // The padding scrub: 2 px of movement per step on the label of the Horizontal padding field.
  const label = await until("the Horizontal padding field's label", () => aside()?.querySelector('[title="Horizontal padding"]'));
  const entriesBefore = session.history.steps().done.length;
  const paddingBefore = canvasStyle().paddingLeft;
  const r = label.getBoundingClientRect();
  let x = r.left + r.width / 2;
  const y = r.top + r.height / 2;
  pointer("pointerdown", label, x, y);
  const scrub = [];
  for (let i = 0; i < steps; i++) {
    const was = canvasStyle().paddingLeft;
    x += 2;
    scrub.push(await timed(() => pointer("pointermove", label, x, y), () => canvasStyle()?.paddingLeft !== was));
  }
  pointer("pointerup", label, x, y);
  const paddingAfter = canvasStyle().paddingLeft;
  const scrubEntries = session.history.steps().done.length - entriesBefore;

  const scrubbed = { scrub: median(scrub), scrubEntries, paddingBefore, paddingAfter };
  // The colour-area drag of the fill's picker: opened from the fill's swatch.
  const swatch = await until("the fill's swatch", () => aside()?.querySelector('[aria-label="Fill colour"]'), 20_000).catch(() => null);
  if (!swatch) return { ...common(), ...scrubbed, drag: null, missing: "the fill's colour swatch is not in the panel" };
  swatch.click();
  const area = await until("the colour area", () => document.querySelector('[aria-label="Saturation and brightness"]'));
  const colourBefore = canvasStyle().backgroundColor;
  const entriesBeforeDrag = session.history.steps().done.length;
  const a = area.getBoundingClientRect();
  let ax = a.left + a.width * 0.2;
  let ay = a.top + a.height * 0.2;
  pointer("pointerdown", area, ax, ay);
  const drag = [];
  for (let i = 0; i < steps; i++) {
    const was = canvasStyle().backgroundColor;
    ax += (a.width * 0.6) / steps;
    ay += (a.height * 0.5) / steps;
    drag.push(await timed(() => pointer("pointermove", area, ax, ay), () => canvasStyle()?.backgroundColor !== was));
  }
  pointer("pointerup", area, ax, ay);
  const dragEntries = session.history.steps().done.length - entriesBeforeDrag;

  return { ...common(), ...scrubbed, drag: median(drag), dragEntries, colourBefore, colourAfter: canvasStyle().backgroundColor };
}

async function inChromium(records, target) {
  const { script, css } = await styledPageBundle(web, "panels/inspector/e2e/inspector-entry.tsx", "plovikInspectorBench");
  const html = `<!doctype html><html class="dark"><head><meta charset="utf-8"><style>${css}</style></head><body style="margin:0">
<div id="app" style="position:fixed;inset:0;display:flex"></div><script src="/inspector.js"></script></body></html>`;
  return withOfflinePage(work, html, { "/inspector.js": script }, (page) => page.evaluate(async ({ records, source, target, steps }) => {
    const T = window.plovikInspector;
    const ctx = T.showEditor(T.makeDoc(records.components, records.nodes, records.pages), document.getElementById("app"));
    ctx.ui.setState({ viewport: { x: 40, y: 40, scale: 1 } });
    await new Promise((r) => {
      const check = () => (!ctx.surface.covered.getState() && ctx.surface.styles.engineNow() ? r() : requestAnimationFrame(check));
      check();
    });
    return (0, eval)(`(${source})`)(ctx, target, steps);
  }, { records, source: measure.toString(), target, steps: STEPS }));
}

function inHost(file, target) {
  const ready = `
    const canvas = window.__plovikCanvasProbe && window.__plovikCanvasProbe.current();
    return !!canvas && !canvas.surface.covered.getState() && canvas.session.store.document().nodes.size > 999 && !!canvas.surface.styles.engineNow();`;
  return withHostDesign(file, "inspector.html", ready, async (session) => {
    // The measurement outlasts one driver request, so it runs on in the page and its result is polled for.
    await session.run(`
      const ctx = window.__plovikCanvasProbe.current();
      window.__inspectorBench = null;
      (0, eval)("(" + args[0] + ")")(ctx, args[1], args[2]).then(
        (value) => (window.__inspectorBench = { value }),
        (error) => (window.__inspectorBench = { error: String((error && error.message) || error) }));`, measure.toString(), target, STEPS);
    const got = await session.waitFor("return window.__inspectorBench;", 600_000);
    if (got.error) throw new Error(`The measurement in the host window failed: ${got.error}`);
    return got.value;
  });
}

const round = (n) => Math.round(n * 100) / 100;
function print(name, f) {
  console.log(`${name}: sibling layers: ${f.layers}; edits recorded: ${f.labels.join(", ")}`);
  console.log(`${name}: a frame that changes nothing, to its painted frame (median of 20): ${round(f.idle)} ms`);
  console.log(`${name}: a padding step written straight into the history, to the painted canvas frame (median of ${f.steps}): ${round(f.direct)} ms`);
  console.log(`${name}: padding scrub ${f.paddingBefore} → ${f.paddingAfter} in ${f.scrubEntries} history entry; one step to the painted canvas frame (median of ${f.steps}): ${round(f.scrub)} ms`);
  if (f.drag === null) console.log(`${name}: colour-area drag not measured: ${f.missing}`);
  else console.log(`${name}: colour-area drag ${f.colourBefore} → ${f.colourAfter} in ${f.dragEntries} history entry; one step to the painted canvas frame (median of ${f.steps}): ${round(f.drag)} ms`);
}

try {
  const { file, target, records } = await design();
  const c = await inChromium(records, target);
  print("headless Chromium", c);
  let h = null;
  try {
    h = await inHost(file, target);
    print("the host window (WebKitGTK)", h);
  } catch (error) {
    console.log(`the host window (WebKitGTK): not measured: ${error.message}`);
  }
  const figures = {
    layers: c.layers,
    padding_scrub_step_ms_chromium: round(c.scrub),
    ...(c.drag === null ? {} : { colour_drag_step_ms_chromium: round(c.drag) }),
    unchanged_frame_ms_chromium: round(c.idle),
    direct_write_step_ms_chromium: round(c.direct),
    scrub_vs_direct_write_ratio_chromium: round(c.scrub / c.direct),
    history_entries_per_gesture_chromium: Math.max(c.scrubEntries, c.dragEntries ?? 0),
  };
  if (h) {
    Object.assign(figures, {
      padding_scrub_step_ms_host: round(h.scrub),
      ...(h.drag === null ? {} : { colour_drag_step_ms_host: round(h.drag) }),
      unchanged_frame_ms_host: round(h.idle),
      direct_write_step_ms_host: round(h.direct),
      scrub_vs_direct_write_ratio_host: round(h.scrub / h.direct),
    });
  }
  console.log(JSON.stringify({
    bench: "inspector",
    figures,
    goal: "with 1,000 sibling layers in one frame, a padding scrub and a colour-area drag on one of them: per step, pointer move to class engine write to patch to painted canvas frame, median under 16 ms in headless Chromium and in the host window",
  }));
} finally {
  rmSync(work, { recursive: true, force: true });
}
