// The marks of a gesture (snap guides, gap marks and the drop line) drawn into one canvas
// over the input layer. A drag writes new ones on every move, often dozens of gap marks
// along a row of equal gaps: one bitmap redrawn in the same call costs a fraction of the
// elements that would be built, styled and painted for each mark, and leaves the page's
// layout untouched while the overlays measure the moved layers.

import { useLayoutEffect, useRef, type CSSProperties } from "react";
import type { Gap, Guide, Line, UiState, UiStore } from "../ui-store";
import type { Viewport } from "../viewport";
import { CAP_SIZE } from "./geometry";

// The editor's theme colours, with the values of the dark theme when a page does not define them.
const ERROR = { name: "--canvas-error", fallback: "#f24822" };
const PRIMARY = { name: "--canvas-primary", fallback: "#0d99ff" };
const LABEL_FONT = "500 10px Inter, system-ui, sans-serif";
const LABEL_HEIGHT = 14;
const LABEL_PADDING = 3;
const LABEL_RADIUS = 2;

/** A filled box in host pixels. */
export interface MarkBox {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** What one mark paints: its boxes (the line and its caps) and the label centred on its middle. */
export interface MarkPaint {
  boxes: MarkBox[];
  label: { text: string; x: number; y: number } | null;
}

/** A guide: a line one pixel wide along its axis, from `from` to `to`, in host pixels. */
export function guidePaint(guide: Guide, v: Viewport): MarkPaint {
  const s = v.scale;
  const lo = Math.min(guide.from, guide.to);
  const length = Math.abs(guide.to - guide.from) * s;
  const box = guide.axis === "x"
    ? { x: guide.at * s + v.x - 0.5, y: lo * s + v.y, width: 1, height: length }
    : { x: lo * s + v.x, y: guide.at * s + v.y - 0.5, width: length, height: 1 };
  return { boxes: [box], label: null };
}

/** A gap: its line, its end caps across the line when the gap equals another, and its rounded length. */
export function gapPaint(gap: Gap, v: Viewport): MarkPaint {
  const s = v.scale;
  const lo = Math.min(gap.from, gap.to) * s;
  const length = Math.abs(gap.to - gap.from) * s;
  const boxes: MarkBox[] = [];
  let mid;
  if (gap.axis === "x") {
    const x = lo + v.x;
    const y = gap.at * s + v.y;
    boxes.push({ x, y: y - 0.5, width: length, height: 1 });
    if (gap.equal) {
      boxes.push({ x: x - 0.5, y: y - CAP_SIZE / 2, width: 1, height: CAP_SIZE });
      boxes.push({ x: x + length - 0.5, y: y - CAP_SIZE / 2, width: 1, height: CAP_SIZE });
    }
    mid = { x: x + length / 2, y };
  } else {
    const x = gap.at * s + v.x;
    const y = lo + v.y;
    boxes.push({ x: x - 0.5, y, width: 1, height: length });
    if (gap.equal) {
      boxes.push({ x: x - CAP_SIZE / 2, y: y - 0.5, width: CAP_SIZE, height: 1 });
      boxes.push({ x: x - CAP_SIZE / 2, y: y + length - 0.5, width: CAP_SIZE, height: 1 });
    }
    mid = { x, y: y + length / 2 };
  }
  return { boxes, label: { text: String(Math.round(gap.to - gap.from)), ...mid } };
}

/** The drop line: two pixels thick across its own direction, in host pixels already. */
export function dropLinePaint(line: Line): MarkPaint {
  const horizontal = Math.abs(line.x2 - line.x1) >= Math.abs(line.y2 - line.y1);
  const x = Math.min(line.x1, line.x2);
  const y = Math.min(line.y1, line.y2);
  const box = horizontal
    ? { x, y: y - 1, width: Math.abs(line.x2 - line.x1), height: 2 }
    : { x: x - 1, y, width: 2, height: Math.abs(line.y2 - line.y1) };
  return { boxes: [box], label: null };
}

// A box's edges on whole device pixels, as the page's own boxes are drawn, so that a one pixel line stays sharp.
function snapped(b: MarkBox, ratio: number): MarkBox {
  const edge = (n: number) => Math.round(n * ratio) / ratio;
  const x = edge(b.x);
  const y = edge(b.y);
  return { x, y, width: Math.max(edge(b.x + b.width) - x, 1 / ratio), height: Math.max(edge(b.y + b.height) - y, 1 / ratio) };
}

/** Paints one mark; gives the boxes it covered. */
function paintMark(g: CanvasRenderingContext2D, mark: MarkPaint, ratio: number, colour: string, textWidth: (text: string) => number): MarkBox[] {
  g.fillStyle = colour;
  const covered: MarkBox[] = [];
  for (const b of mark.boxes) {
    const s = snapped(b, ratio);
    g.fillRect(s.x, s.y, s.width, s.height);
    covered.push(s);
  }
  const label = mark.label;
  if (!label) return covered;
  const width = textWidth(label.text) + LABEL_PADDING * 2;
  const box = snapped({ x: label.x - width / 2, y: label.y - LABEL_HEIGHT / 2, width, height: LABEL_HEIGHT }, ratio);
  g.beginPath();
  g.roundRect(box.x, box.y, box.width, box.height, LABEL_RADIUS);
  g.fill();
  g.fillStyle = "#fff";
  g.fillText(label.text, box.x + box.width / 2, box.y + box.height / 2);
  covered.push(box);
  return covered;
}

interface MarksPainter {
  /** The canvas's size in host pixels changed. */
  resize(width: number, height: number): void;
  draw(guides: readonly Guide[], gaps: readonly Gap[], dropLine: Line | null, viewport: Viewport): void;
}

function createMarksPainter(canvas: HTMLCanvasElement): MarksPainter {
  let width = 0;
  let height = 0;
  let ratio = 0;
  let colours: { error: string; primary: string } | null = null;
  let shown = "";
  // What the last drawing covered: only that is cleared before the next one. Clearing the whole bitmap costs a
  // paint over all of it.
  let painted: MarkBox[] = [];
  // The labels' widths: a drag shows the same few lengths over and over.
  const widths = new Map<string, number>();

  // A bitmap of the canvas's size, and the context's state, which a new bitmap puts back to its defaults. Setting
  // the font resolves it against the page's style, which can take many milliseconds: this happens when the canvas
  // is sized, not at a gesture's first move.
  const fit = (g: CanvasRenderingContext2D) => {
    ratio = canvas.ownerDocument.defaultView?.devicePixelRatio || 1;
    canvas.width = Math.max(1, Math.round(width * ratio));
    canvas.height = Math.max(1, Math.round(height * ratio));
    g.setTransform(ratio, 0, 0, ratio, 0, 0);
    g.font = LABEL_FONT;
    g.textAlign = "center";
    g.textBaseline = "middle";
    painted = [];
    widths.clear();
  };

  return {
    resize(w, h) {
      width = w;
      height = h;
      const g = canvas.getContext("2d");
      if (g) fit(g);
    },
    draw(guides, gaps, dropLine, viewport) {
      const g = canvas.getContext("2d");
      // Not sized yet: the first size draws what there is.
      if (!g || ratio === 0) return;
      if ((canvas.ownerDocument.defaultView?.devicePixelRatio || 1) !== ratio) fit(g);
      // One device pixel around each box, for the edges of the labels' rounded corners and text.
      const margin = 1 / ratio;
      for (const b of painted) g.clearRect(b.x - margin, b.y - margin, b.width + 2 * margin, b.height + 2 * margin);
      painted = [];
      if (guides.length > 0 || gaps.length > 0 || dropLine) {
        if (!colours) {
          const style = canvas.ownerDocument.defaultView?.getComputedStyle(canvas);
          const colour = (c: { name: string; fallback: string }) => style?.getPropertyValue(c.name).trim() || c.fallback;
          colours = { error: colour(ERROR), primary: colour(PRIMARY) };
        }
        const textWidth = (text: string) => {
          let tw = widths.get(text);
          if (tw === undefined) widths.set(text, (tw = g.measureText(text).width));
          return tw;
        };
        for (const guide of guides) painted.push(...paintMark(g, guidePaint(guide, viewport), ratio, colours.error, textWidth));
        for (const gap of gaps) painted.push(...paintMark(g, gapPaint(gap, viewport), ratio, colours.error, textWidth));
        if (dropLine) painted.push(...paintMark(g, dropLinePaint(dropLine), ratio, colours.primary, textWidth));
      } else {
        // The next gesture asks for the theme's colours again.
        colours = null;
      }
      // What is painted, for whoever checks the canvas against the state it shows.
      const now = `${guides.length} ${gaps.length} ${dropLine ? 1 : 0}`;
      if (now !== shown) {
        shown = now;
        canvas.dataset.guides = String(guides.length);
        canvas.dataset.gaps = String(gaps.length);
        canvas.dataset.dropLine = String(dropLine ? 1 : 0);
      }
    },
  };
}

const STYLE: CSSProperties = { position: "absolute", left: 0, top: 0, width: "100%", height: "100%", pointerEvents: "none" };

const changed = (s: UiState, p: UiState) =>
  s.guides !== p.guides || s.gaps !== p.gaps || s.dropLine !== p.dropLine || (s.viewport !== p.viewport && (s.guides.length > 0 || s.gaps.length > 0));

/** The marks follow the store in the very call that changes them, so they are painted with the preview they belong to. */
export function GestureMarks({ ui }: { ui: UiStore }) {
  const ref = useRef<HTMLCanvasElement>(null);
  useLayoutEffect(() => {
    const canvas = ref.current;
    const win = canvas?.ownerDocument.defaultView;
    if (!canvas || !win) return;
    const painter = createMarksPainter(canvas);
    const draw = () => {
      const s = ui.getState();
      painter.draw(s.guides, s.gaps, s.dropLine, s.viewport);
    };
    const off = ui.subscribe((s, p) => {
      if (changed(s, p)) draw();
    });
    // Its first call, right after mounting, gives the first size.
    const observer = win.ResizeObserver ? new win.ResizeObserver((entries) => {
      const box = entries[entries.length - 1].contentRect;
      painter.resize(box.width, box.height);
      draw();
    }) : null;
    observer?.observe(canvas);
    return () => {
      off();
      observer?.disconnect();
    };
  }, [ui]);
  return <canvas ref={ref} data-overlay="gesture-marks" style={STYLE} />;
}
