// The page of the anchor-drag figure of bench/drawing: one frame holding an svg with one closed
// path of 1,000 smooth anchors, shown by the canvas view with the canvas and vector editing
// installed, and the measuring loop that drags one anchor by real pointer events.
import { comp, el, item, makeDoc, page } from "../web/document/test-docs";
import type { ElementNode } from "../web/document/model";
import { showView } from "../web/session/canvas/e2e/show-view";
import { installCanvasEditing } from "../web/session/editing/install";
import { installVectorEditing } from "../web/session/vector-edit";
import { printPath, type Path } from "../web/session/geometry";

export const ANCHORS = 1000;
// Moves before the timed ones, while the page's code is still being compiled.
const WARM_UP = 30;

/** A wavy ring of smooth anchors around (500, 500) in a 1,000-unit view. */
export function ringPath(count = ANCHORS): Path {
  const anchors = [];
  for (let i = 0; i < count; i++) {
    const a = (i / count) * Math.PI * 2;
    const r = 380 + (i % 2 === 0 ? 20 : -20);
    const x = 500 + r * Math.cos(a);
    const y = 500 + r * Math.sin(a);
    const t = 1.2;
    anchors.push({ x, y, in: { x: x + t * Math.sin(a), y: y - t * Math.cos(a) }, out: { x: x - t * Math.sin(a), y: y + t * Math.cos(a) } });
  }
  return [{ closed: true, anchors }];
}

const withAttrs = (node: ElementNode, classes: string[], attrs: Record<string, string>): ElementNode => ({
  ...node, className: { classes, parts: [] }, attrs: Object.entries(attrs).map(([name, value]) => ({ name, value: { kind: "literal", value } })),
});

async function run(steps: number) {
  const nodes = [
    withAttrs(el("fr", "Drawing", null, ["sv"]), ["h-full", "bg-white", "relative"], {}),
    withAttrs(el("sv", "Drawing", "fr", ["pa"], "svg"), ["absolute", "left-[50px]", "top-[50px]", "w-[500px]", "h-[500px]", "overflow-visible"], { viewBox: "0 0 1000 1000" }),
    withAttrs(el("pa", "Drawing", "sv", [], "path"), [], { d: printPath(ringPath()), fill: "#ff9900", stroke: "#333333" }),
  ];
  const doc = makeDoc([comp("Drawing", "fr")], nodes, [page("p1", [item("i1", "Drawing", 0, 0, { width: 600, height: 600 })])]);
  const ctx = showView(doc, document.getElementById("host")!, (c) => {
    installCanvasEditing(c);
    installVectorEditing(c);
  });
  ctx.ui.setState({ viewport: { x: 40, y: 40, scale: 1 } });
  const postAfterPaint = (fn: () => void) => {
    const ch = new MessageChannel();
    ch.port1.onmessage = fn;
    ch.port2.postMessage(0);
  };
  const frame = () => new Promise<void>((r) => requestAnimationFrame(() => postAfterPaint(r)));
  const until = async (what: string, test: () => boolean) => {
    const t0 = performance.now();
    while (!test()) {
      if (performance.now() - t0 > 60_000) throw new Error(`Timed out waiting for ${what}`);
      await frame();
    }
  };
  await until("the canvas", () => !ctx.surface.covered.getState() && ctx.surface.elementFor("pa") !== null && ctx.surface.styles.engineNow() !== null);
  ctx.ui.setState({ pathEdit: { svgId: "sv", pathId: "pa", path: ringPath(), selected: [] } });
  const square = () => document.querySelector('[data-anchor="0.0"]');
  await until("the path overlay", () => square() !== null);
  const input = document.querySelector("[data-canvas-input]") as HTMLElement;
  const hostRect = input.getBoundingClientRect();
  const pointer = (type: string, x: number, y: number) => input.dispatchEvent(new PointerEvent(type, {
    bubbles: true, cancelable: true, composed: true, pointerId: 1, pointerType: "mouse", isPrimary: true,
    button: 0, buttons: type === "pointerup" ? 0 : 1, clientX: x, clientY: y, view: window,
  }));
  // Anchor 0 sits at (900, 500) in the view: host 40 + 50 + 450 across, 40 + 50 + 250 down.
  let x = hostRect.left + 540;
  let y = hostRect.top + 340;
  const timed = (send: () => void, shown: () => boolean) => new Promise<number>((resolve, reject) => {
    let start = 0;
    const t0 = performance.now();
    requestAnimationFrame(() => (start = performance.now()));
    send();
    const after = () => {
      if (start > 0 && shown()) resolve(performance.now() - start);
      else if (performance.now() - t0 > 10_000) reject(new Error("A move never reached the overlay"));
      else requestAnimationFrame(() => postAfterPaint(after));
    };
    requestAnimationFrame(() => postAfterPaint(after));
  });
  const idle: number[] = [];
  for (let i = 0; i < 20; i++) idle.push(await timed(() => {}, () => true));
  pointer("pointerdown", x, y);
  const moves: number[] = [];
  // The first moves warm up; only the later ones count.
  for (let i = 0; i < steps + WARM_UP; i++) {
    const was = square()!.getAttribute("x");
    // The first move passes the drag threshold of 3 px.
    const step = i === 0 ? 4 : 1;
    x -= step;
    y += step;
    const took = await timed(() => pointer("pointermove", x, y), () => square()?.getAttribute("x") !== was);
    if (i >= WARM_UP) moves.push(took);
  }
  const drawnD = ctx.surface.elementFor("pa")!.getAttribute("d")!.slice(0, 40);
  pointer("pointerup", x, y);
  await frame();
  const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  const edit = ctx.ui.getState().pathEdit;
  return {
    median: median(moves), idle: median(idle), max: Math.max(...moves), steps: moves.length,
    anchors: edit?.path[0]?.anchors.length ?? 0, moved: edit?.path[0]?.anchors[0] ?? null, drawnD,
    entries: ctx.session.history.steps().done.map((e) => e.label),
  };
}

(window as unknown as Record<string, unknown>).plovikAnchorBench = { run };
