// Path arithmetic over paper.js, used without drawing anything: boolean operations on path data, fitting a
// freehand stroke into curves, and outlining a stroke (the offsetter itself is in outline.ts).
import paper from "paper/dist/paper-core";
import { parsePath, printPath, type Path, type Point } from "./path";
import { flatteningTolerance, strokeRings, type Polyline, type StrokeParams } from "./outline";

export type BooleanOperation = "union" | "subtract" | "intersect" | "exclude";
export type FillRule = "nonzero" | "evenodd";

export interface BooleanOperand {
  d: string;
  fillRule: FillRule;
}

const METHOD = { union: "unite", subtract: "subtract", intersect: "intersect", exclude: "exclude" } as const;

type Scope = typeof paper;
let scope: Scope | null = null;

/** One scope with a 1 × 1 project: paper.js needs a project to make items, never a view on the page. */
function paperScope(): Scope {
  if (!scope) {
    const s = new paper.PaperScope() as unknown as Scope;
    s.setup(new s.Size(1, 1));
    scope = s;
  }
  return scope;
}

/** Path data read and printed again by this system's path model, so every result has one form. */
const normalised = (d: string): string => printPath(parsePath(d));

const SAME = 1e-6;

/** Our path as paper.js items, built from segments: much cheaper than paper.js reading path data. */
function compoundOf(s: Scope, path: Path, fillRule: FillRule): paper.CompoundPath {
  const children = path.map((sub) => new s.Path({
    segments: sub.anchors.map((a) => new s.Segment(
      new s.Point(a.x, a.y),
      a.in ? new s.Point(a.in.x - a.x, a.in.y - a.y) : new s.Point(0, 0),
      a.out ? new s.Point(a.out.x - a.x, a.out.y - a.y) : new s.Point(0, 0),
    )),
    closed: sub.closed,
    insert: false,
  }));
  const item = new s.CompoundPath({ children, insert: false });
  item.fillRule = fillRule;
  return item;
}

const compound = (s: Scope, d: string, fillRule: FillRule) => compoundOf(s, parsePath(d), fillRule);

/** A paper.js result read back into our path model, as parsing its path data would give it. */
function pathOfItem(item: paper.PathItem): Path {
  const paths = item.className === "CompoundPath" ? (item.children as paper.Path[]) : [item as paper.Path];
  const out: Path = [];
  for (const p of paths) {
    if (p.segments.length === 0) continue;
    const handle = (h: paper.Point, at: paper.Point) => (Math.abs(h.x) <= SAME && Math.abs(h.y) <= SAME ? null : { x: at.x + h.x, y: at.y + h.y });
    out.push({
      closed: p.closed,
      anchors: p.segments.map((seg) => ({ x: seg.point.x, y: seg.point.y, in: handle(seg.handleIn, seg.point), out: handle(seg.handleOut, seg.point) })),
    });
  }
  return out;
}

/** The first operand combined with each following one in turn; the empty text when nothing is left. */
export function booleanPaths(operation: BooleanOperation, operands: readonly BooleanOperand[]): string {
  if (operands.length === 0) return "";
  const s = paperScope();
  let result: paper.PathItem = compound(s, operands[0].d, operands[0].fillRule);
  for (const next of operands.slice(1)) {
    result = result[METHOD[operation]](compound(s, next.d, next.fillRule), { insert: false });
  }
  return printPath(pathOfItem(result));
}

/** A freehand stroke simplified into curves; null for fewer than two points. */
export function fitStroke(points: readonly Point[], tolerance = 2.5, closed = false): string | null {
  if (points.length < 2) return null;
  const s = paperScope();
  const path = new s.Path({ segments: points.map((p) => [p.x, p.y]), insert: false });
  path.simplify(tolerance);
  if (closed) path.closed = true;
  const d = normalised(path.pathData);
  return d === "" ? null : d;
}

/** Each subpath as a polyline within the flattening tolerance, keeping its closed flag. */
function polylinesOf(s: Scope, d: string, tolerance: number): Polyline[] {
  const lines: Polyline[] = [];
  for (const sub of parsePath(d)) {
    // Straight subpaths are polylines already; paper.js would also drop a zero-length one that still draws caps.
    if (sub.anchors.every((a) => !a.in && !a.out)) {
      lines.push({ closed: sub.closed, points: sub.anchors.map((a) => ({ x: a.x, y: a.y })) });
      continue;
    }
    const item = new s.Path({ pathData: printPath([sub], 6), insert: false });
    item.flatten(tolerance);
    lines.push({ closed: sub.closed, points: item.segments.map((seg) => ({ x: seg.point.x, y: seg.point.y })) });
  }
  return lines;
}

/** The filled outline of the stroke along the path data; null when there is nothing to fill. */
export function outlineStroke(d: string, stroke: StrokeParams): string | null {
  if (!(stroke.width > 0) || !Number.isFinite(stroke.width)) return null;
  const s = paperScope();
  const rings = strokeRings(polylinesOf(s, d, flatteningTolerance(stroke.width)), stroke);
  if (rings.length === 0) return null;
  const raw = rings.join(" ");
  let answer = raw;
  try {
    // Uniting with an empty path resolves the rings' overlaps under the nonzero rule.
    const united = compound(s, raw, "nonzero").unite(new s.Path({ insert: false }), { insert: false });
    if (!united.isEmpty() && united.pathData !== "") answer = united.pathData;
  } catch {
    answer = raw;
  }
  const out = normalised(answer);
  return out === "" ? null : out;
}

export type { StrokeParams, LineCap, LineJoin } from "./outline";
