// The anchors and handles of a path being drawn with the pen (canvas units, through the
// viewport) or edited in path-edit mode (through the shape's matrix into host pixels).
// Drawn as one svg over the input layer that never takes the pointer.

import { memo, useEffect, useMemo, useState, type CSSProperties } from "react";
import { useStore } from "zustand";
import type { TabContext } from "../../../design/context";
import {
  applyToPoint, localToHostMatrix, mapPoints, type Anchor, type AnchorRef, type Matrix, type Path, type Point,
} from "../../../geometry";
import type { PathEdit, PenPath } from "../../ui-store";
import { worldToHost, type Viewport } from "../../viewport";

export const ANCHOR_SIZE = 7;
export const HANDLE_RADIUS = 3;
export const CORNER_RADIUS = 4;

const PRIMARY = "var(--canvas-primary, #0d99ff)";
// A layer of its own, so that a drag repaints the path's anchors and not everything else the input layer draws.
const LAYER: CSSProperties = { position: "absolute", inset: 0, width: "100%", height: "100%", overflow: "visible", pointerEvents: "none", willChange: "transform" };

const Square = memo(function Square({ x, y, filled, id }: { x: number; y: number; filled: boolean; id?: string }) {
  const h = ANCHOR_SIZE / 2;
  return (
    <rect
      data-anchor={id}
      data-selected={filled || undefined}
      x={x - h}
      y={y - h}
      width={ANCHOR_SIZE}
      height={ANCHOR_SIZE}
      fill={filled ? PRIMARY : "#fff"}
      stroke={PRIMARY}
      strokeWidth={1}
    />
  );
});

function HandleLines({ anchor, kind }: { anchor: Anchor; kind: string }) {
  return (
    <>
      {(["in", "out"] as const).map((side) => {
        const h = anchor[side];
        if (!h) return null;
        return (
          <g key={side} data-overlay={kind} data-side={side}>
            <line x1={anchor.x} y1={anchor.y} x2={h.x} y2={h.y} stroke={PRIMARY} strokeWidth={1} />
            <circle cx={h.x} cy={h.y} r={HANDLE_RADIUS} fill="#fff" stroke={PRIMARY} strokeWidth={1} />
          </g>
        );
      })}
    </>
  );
}

/** The pen's path in host pixels: the path so far, and unless freehand the preview segment, anchors and last handles. */
function PenView({ pen, viewport }: { pen: PenPath; viewport: Viewport }) {
  const anchors = pen.anchors as Anchor[];
  const host = mapPoints([{ closed: false, anchors }], (p) => worldToHost(viewport, p))[0].anchors;
  const last = host[host.length - 1];
  const cursor = pen.cursor ? worldToHost(viewport, pen.cursor) : null;
  return (
    <svg data-overlay="pen" style={LAYER}>
      <path d={hostPathData([{ closed: false, anchors: host }])} fill="none" stroke={PRIMARY} strokeWidth={1.5} />
      {!pen.freehand && last && cursor ? <line data-overlay="pen-preview" x1={last.x} y1={last.y} x2={cursor.x} y2={cursor.y} stroke={PRIMARY} strokeWidth={1} /> : null}
      {!pen.freehand ? host.map((a, i) => <Square key={i} x={a.x} y={a.y} filled={i === host.length - 1} />) : null}
      {!pen.freehand && last ? <HandleLines anchor={last} kind="pen-handle" /> : null}
    </svg>
  );
}

const r1 = (v: number) => Math.round(v * 10) / 10;

/**
 * Path data of a path already in host pixels, to a tenth of a pixel. The overlay draws it on every move of a drag,
 * so it skips the careful number printing of the document's path text.
 */
export function hostPathData(path: Path): string {
  let d = "";
  for (const sub of path) {
    const a = sub.anchors;
    if (a.length === 0) continue;
    d += `M${r1(a[0].x)} ${r1(a[0].y)}`;
    const count = a.length < 2 ? 0 : sub.closed ? a.length : a.length - 1;
    for (let i = 0; i < count; i++) {
      const p = a[i];
      const q = a[(i + 1) % a.length];
      if (!p.out && !q.in) d += `L${r1(q.x)} ${r1(q.y)}`;
      else d += `C${r1((p.out ?? p).x)} ${r1((p.out ?? p).y)} ${r1((q.in ?? q).x)} ${r1((q.in ?? q).y)} ${r1(q.x)} ${r1(q.y)}`;
    }
    if (sub.closed) d += "Z";
  }
  return d;
}

const keyOf = (r: AnchorRef) => `${r.subpath}.${r.index}`;

/** The box of the selected anchors in host pixels when there are two or more and it has a size. */
export function selectionBox(host: Path, selected: readonly AnchorRef[]): { x: number; y: number; width: number; height: number } | null {
  if (selected.length < 2) return null;
  const points = selected.map((r) => host[r.subpath]?.anchors[r.index]).filter((a): a is Anchor => a !== undefined);
  if (points.length < 2) return null;
  const xs = points.map((p) => p.x);
  const ys = points.map((p) => p.y);
  const x = Math.min(...xs);
  const y = Math.min(...ys);
  const width = Math.max(...xs) - x;
  const height = Math.max(...ys) - y;
  return width > 0 || height > 0 ? { x, y, width, height } : null;
}

/** Segments per outline piece, and anchors per piece of squares: a drag redraws only the pieces whose anchors changed. */
export const OUTLINE_PIECE = 32;

const Piece = memo(function Piece({ anchors, from, count, closing }: { anchors: readonly Anchor[]; from: number; count: number; closing: boolean }) {
  const own = anchors.slice(from, from + count + 1);
  if (closing) own.push(anchors[0]);
  return <path d={hostPathData([{ closed: false, anchors: own }])} fill="none" stroke={PRIMARY} strokeWidth={1} />;
}, (a, b) => {
  if (a.from !== b.from || a.count !== b.count || a.closing !== b.closing) return false;
  for (let i = a.from; i <= a.from + a.count && i < a.anchors.length; i++) if (a.anchors[i] !== b.anchors[i]) return false;
  return !a.closing || a.anchors[0] === b.anchors[0];
});

/** The anchor squares from one index to another; `filled` lists the selected ones among them. */
const Squares = memo(function Squares({ subpath, anchors, from, to, filled }: { subpath: number; anchors: readonly Anchor[]; from: number; to: number; filled: string }) {
  const on = new Set(filled === "" ? [] : filled.split(",").map(Number));
  const out = [];
  for (let i = from; i < to; i++) {
    const id = `${subpath}.${i}`;
    out.push(<Square key={id} id={id} x={anchors[i].x} y={anchors[i].y} filled={on.has(i)} />);
  }
  return <>{out}</>;
}, (a, b) => {
  if (a.subpath !== b.subpath || a.from !== b.from || a.to !== b.to || a.filled !== b.filled) return false;
  for (let i = a.from; i < a.to; i++) if (a.anchors[i] !== b.anchors[i]) return false;
  return true;
});

/** The outline in pieces of `OUTLINE_PIECE` segments; the closing segment of a closed subpath ends the last piece. */
function Outline({ host }: { host: Path }) {
  return (
    <g data-overlay="path-outline">
      {host.flatMap((sub, s) => {
        const n = sub.anchors.length;
        const segments = n < 2 ? 0 : sub.closed ? n : n - 1;
        const pieces = [];
        for (let from = 0; from < segments; from += OUTLINE_PIECE) {
          const count = Math.min(OUTLINE_PIECE, segments - from);
          const closing = sub.closed && from + count === segments;
          pieces.push(<Piece key={`${s}:${from}`} anchors={sub.anchors} from={from} count={closing ? count - 1 : count} closing={closing} />);
        }
        return pieces;
      })}
    </g>
  );
}

/** Host copies of the path's anchors, made once per anchor object for one matrix. */
function useHostPath(path: Path, matrix: Matrix): Path {
  const cache = useMemo(() => new WeakMap<Anchor, Anchor>(), [matrix]);
  const toHost = (a: Anchor): Anchor => {
    let h = cache.get(a);
    if (!h) {
      const p = applyToPoint(matrix, a);
      h = { x: p.x, y: p.y, in: a.in ? applyToPoint(matrix, a.in) : null, out: a.out ? applyToPoint(matrix, a.out) : null };
      cache.set(a, h);
    }
    return h;
  };
  return path.map((sub) => ({ closed: sub.closed, anchors: sub.anchors.map(toHost) }));
}

function PathEditView({ edit, matrix }: { edit: PathEdit; matrix: Matrix }) {
  const host = useHostPath(edit.path, matrix);
  const box = selectionBox(host, edit.selected);
  return (
    <svg data-overlay="path-edit" style={LAYER}>
      <Outline host={host} />
      {edit.selected.map((r) => {
        const a = host[r.subpath]?.anchors[r.index];
        return a ? <HandleLines key={keyOf(r)} anchor={a} kind="path-handle" /> : null;
      })}
      {host.flatMap((sub, s) => {
        const pieces = [];
        for (let from = 0; from < sub.anchors.length; from += OUTLINE_PIECE) {
          const to = Math.min(from + OUTLINE_PIECE, sub.anchors.length);
          const filled = edit.selected.filter((r) => r.subpath === s && r.index >= from && r.index < to).map((r) => r.index).sort((a, b) => a - b).join(",");
          pieces.push(<Squares key={`${s}:${from}`} subpath={s} anchors={sub.anchors} from={from} to={to} filled={filled} />);
        }
        return pieces;
      })}
      {box ? (
        <g data-overlay="path-selection-box">
          <rect x={box.x} y={box.y} width={box.width} height={box.height} fill="none" stroke={PRIMARY} strokeWidth={1} strokeDasharray="3 3" />
          {[[box.x, box.y], [box.x + box.width, box.y], [box.x, box.y + box.height], [box.x + box.width, box.y + box.height]].map(([x, y], i) => (
            <circle key={i} cx={x} cy={y} r={CORNER_RADIUS} fill="#fff" stroke={PRIMARY} strokeWidth={1} />
          ))}
        </g>
      ) : null}
    </svg>
  );
}

/** A counter that moves whenever the surface reports a change, so matrices read from the page are read again. */
function useSurfaceTick(context: TabContext): number {
  const [tick, setTick] = useState(0);
  useEffect(() => context.surface.subscribe(() => setTick((t) => t + 1)), [context.surface]);
  return tick;
}

export function PathOverlay({ context }: { context: TabContext }) {
  const { ui } = context;
  const pen = useStore(ui, (s) => s.pen);
  const edit = useStore(ui, (s) => s.pathEdit);
  const viewport = useStore(ui, (s) => (s.pen || s.pathEdit ? s.viewport : null));
  const tick = useSurfaceTick(context);
  const pathId = edit?.pathId ?? null;
  const matrix = useMemo(() => (pathId ? localToHostMatrix(context, pathId, true) : null),
    // The matrix follows the page (tick), the viewport and the shape edited.
    [context, pathId, tick, viewport]);
  if (pen && viewport && pen.anchors.length > 0) return <PenView pen={pen} viewport={viewport} />;
  if (edit && matrix) return <PathEditView edit={edit} matrix={matrix} />;
  return null;
}
