// Times dragging one of 1,000 sibling layers on the canvas, in two places: the canvas view
// with the editing tools, bundled by Vite, in headless Chromium (offline), and the canvas of a
// design tab in the real host window, driven through WebKitWebDriver. Both run the same
// measuring script on the same design: real pointer events go to the canvas's input layer.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { buildPageScript, importDesignModule, requireBenchTools, withHostDesign, withOfflinePage } from "./lib/canvas-pages.mjs";

requireBenchTools("editing");
const work = mkdtempSync(join(tmpdir(), "plovik-editing-bench-"));
const DRAGS = 15;
const MOVES_PER_DRAG = 8;

async function design() {
  const { siblingsDocument, siblingsDesignFile } = await importDesignModule(work, "bench/editing-design.ts");
  const doc = siblingsDocument();
  return { file: siblingsDesignFile(), records: { components: [...doc.components.values()], nodes: [...doc.nodes.values()], pages: doc.pages } };
}

/**
 * Runs in the page with a tab context: drags layers of the root's 1,000 children onto others by pointer events
 * sent to the input layer, and times each move from the start of the frame that handles it to the message after
 * that frame's paint showing its preview and guides, and each release to the painted frame after its "Move".
 */
async function measure(ctx, drags, movesPerDrag) {
  const { ui, session, surface } = ctx;
  const input = document.querySelector("[data-canvas-input]");
  const postAfterPaint = (fn) => {
    const ch = new MessageChannel();
    ch.port1.onmessage = fn;
    ch.port2.postMessage(0);
  };
  const frame = () => new Promise((r) => requestAnimationFrame(() => postAfterPaint(r)));
  const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  const timed = (send, shown) => new Promise((resolve) => {
    // The frame's callbacks run in the order asked for: the start is taken before the drag's own callback runs.
    let start = 0;
    requestAnimationFrame(() => (start = performance.now()));
    send();
    const after = () => {
      if (start > 0 && shown()) resolve(performance.now() - start);
      else requestAnimationFrame(() => postAfterPaint(after));
    };
    requestAnimationFrame(() => postAfterPaint(after));
  });
  const centre = (id) => {
    const box = surface.hostBoxOf(id);
    const r = input.getBoundingClientRect();
    return { x: r.left + box.x + box.width / 2, y: r.top + box.y + box.height / 2 };
  };
  const pointer = (type, p, target = window) => target.dispatchEvent(new PointerEvent(type, {
    bubbles: true, cancelable: true, composed: true, pointerId: 1, pointerType: "mouse", isPrimary: true,
    button: 0, buttons: type === "pointerup" ? 0 : 1, clientX: p.x, clientY: p.y, detail: 1, view: window,
  }));
  const idle = [];
  for (let i = 0; i < 20; i++) idle.push(await timed(() => {}, () => true));
  const moves = [];
  const releases = [];
  for (let d = 0; d < drags; d++) {
    const kids = session.store.document().nodes.get(session.store.document().components.get("Grid").rootId).childIds;
    const id = kids[600 + d * 7];
    const onto = kids[40 + d * 11];
    ui.setState({ selection: [id] });
    await frame();
    const from = centre(id);
    // Just inside the left edge of the other layer, where the drop goes into their parent rather than into it.
    const box = surface.hostBoxOf(onto);
    const to = { ...centre(onto), x: centre(onto).x - box.width / 2 + 1 };
    pointer("pointerdown", from, input);
    let delivered = 0;
    const off = ui.subscribe((s, p) => {
      if (s.gesture && (s.guides !== p.guides || s.dropLine !== p.dropLine || !p.gesture || s.gaps !== p.gaps)) delivered++;
    });
    for (let m = 1; m <= movesPerDrag; m++) {
      const seen = delivered;
      const p = { x: from.x + ((to.x - from.x) * m) / movesPerDrag, y: from.y + ((to.y - from.y) * m) / movesPerDrag + 0.37 * m };
      moves.push(await timed(() => pointer("pointermove", p), () => {
        const s = ui.getState();
        const marks = document.querySelector('[data-overlay="gesture-marks"]');
        return (delivered > seen || s.gesture) && marks?.getAttribute("data-guides") === String(s.guides.length) && marks.getAttribute("data-gaps") === String(s.gaps.length) &&
          marks.getAttribute("data-drop-line") === (s.dropLine ? "1" : "0");
      }));
    }
    off();
    const steps = session.history.steps().done.length;
    const element = surface.elementFor(id);
    releases.push(await timed(() => pointer("pointerup", to), () => session.history.steps().done.length > steps && surface.elementFor(id) !== null && element.style.translate === "" && !ui.getState().gesture));
    await frame();
  }
  // The snapping of a move against every sibling as a target, without the DOM.
  const doc = session.store.document();
  const kids = doc.nodes.get(doc.components.get("Grid").rootId).childIds;
  const view = ui.getState().viewport;
  const boxes = kids.map((k) => {
    const b = surface.hostBoxOf(k);
    return { x: (b.x - view.x) / view.scale, y: (b.y - view.y) / view.scale, width: b.width / view.scale, height: b.height / view.scale };
  });
  const steps = session.history.steps().done.map((s) => s.label);
  return { layers: kids.length, idle: median(idle), move: median(moves), release: median(releases), moves: moves.length, releases: releases.length, labels: [...new Set(steps)], boxes };
}

/** Runs in the page: snapMove of a box against the targets, per call in microseconds. */
function snapTiming(snapMove, boxes, calls) {
  const start = boxes[500];
  const targets = boxes.filter((_, i) => i !== 500);
  const keys = { shiftKey: false, metaKey: false, ctrlKey: false, altKey: false };
  let sink = 0;
  for (let i = 0; i < 200; i++) sink += snapMove(keys, i % 50, (i * 3) % 40, start, targets, 1).delta.x;
  const t0 = performance.now();
  for (let i = 0; i < calls; i++) sink += snapMove(keys, (i % 97) - 48, ((i * 7) % 83) - 41, start, targets, 1).delta.x;
  return { us: ((performance.now() - t0) * 1000) / calls, sink };
}

async function inChromium(records) {
  const script = await buildPageScript("session/editing/e2e/editing-entry.tsx", "editing");
  const html = `<!doctype html><html><head><meta charset="utf-8"></head><body style="margin:0">
<div id="app" style="position:absolute;inset:0"></div><script src="/editing.js"></script></body></html>`;
  return withOfflinePage(work, html, { "/editing.js": script }, (page) => page.evaluate(async ({ records, source, snapSource, drags, movesPerDrag }) => {
    const T = window.plovikEditing;
    const ctx = T.showEditor(T.makeDoc(records.components, records.nodes, records.pages), document.getElementById("app"));
    ctx.ui.setState({ viewport: { x: 40, y: 40, scale: 1 } });
    await new Promise((r) => {
      const check = () => (!ctx.surface.covered.getState() && ctx.surface.styles.engineNow() && document.querySelector("[data-canvas-input]") ? r() : requestAnimationFrame(check));
      check();
    });
    const figures = await (0, eval)(`(${source})`)(ctx, drags, movesPerDrag);
    const snap = (0, eval)(`(${snapSource})`)(T.snapMove, figures.boxes, 3000);
    return { ...figures, boxes: undefined, snapUs: snap.us };
  }, { records, source: measure.toString(), snapSource: snapTiming.toString(), drags: DRAGS, movesPerDrag: MOVES_PER_DRAG }));
}

function inHost(file) {
  const ready = `
    const canvas = window.__plovikCanvasProbe && window.__plovikCanvasProbe.current();
    return !!canvas && !canvas.surface.covered.getState() && canvas.session.store.document().nodes.size > 999 && !!canvas.surface.styles.engineNow();`;
  return withHostDesign(file, "siblings.html", ready, async (session) => {
    const got = await session.run(`
      const ctx = window.__plovikCanvasProbe.current();
      const f = await (0, eval)("(" + args[0] + ")")(ctx, args[1], args[2]);
      return { ...f, boxes: undefined };`, measure.toString(), DRAGS, MOVES_PER_DRAG);
    if (!("value" in got)) throw new Error(`The measurement in the host window failed: ${JSON.stringify(got.rejected)}`);
    return got.value;
  });
}

try {
  const { file, records } = await design();
  const c = await inChromium(records);
  const h = await inHost(file);
  const round = (n) => Math.round(n * 100) / 100;
  for (const [name, f] of [["headless Chromium", c], ["the host window (WebKitGTK)", h]]) {
    console.log(`${name}: sibling layers: ${f.layers}; edits recorded: ${f.labels.join(", ")}`);
    console.log(`${name}: a frame that changes nothing, to its painted frame (median of 20): ${round(f.idle)} ms`);
    console.log(`${name}: one pointer move to the painted frame with its snapped preview and overlays (median of ${f.moves}): ${round(f.move)} ms`);
    console.log(`${name}: release to the painted frame after its one Move (median of ${f.releases}): ${round(f.release)} ms`);
  }
  console.log(`headless Chromium: snapMove against ${c.layers - 1} targets, per call: ${round(c.snapUs)} µs`);
  console.log(JSON.stringify({
    bench: "editing",
    figures: {
      layers: c.layers,
      move_ms_chromium: round(c.move),
      move_ms_host: round(h.move),
      release_to_frame_ms: round(c.release),
      release_to_frame_ms_host: round(h.release),
      snap_move_us: round(c.snapUs),
      unchanged_frame_ms_chromium: round(c.idle),
      unchanged_frame_ms_host: round(h.idle),
      move_vs_unchanged_frame_ratio_chromium: round(c.move / c.idle),
      move_vs_unchanged_frame_ratio_host: round(h.move / h.idle),
    },
    goal: "with 1,000 sibling layers in one frame and one dragged: per move, pointer event to snapped preview and overlays to painted frame under 4 ms at the median in headless Chromium and under 8 ms in the host window; release to one Move patch to painted frame under 16 ms; snapMove against the 1,000 targets under 1 ms per call",
  }));
} finally {
  rmSync(work, { recursive: true, force: true });
}
