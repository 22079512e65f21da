import { describe, expect, it } from "vitest";
import { cubicPoint, segmentCubic, type Matrix, type Path } from "../geometry";
import {
  deleteAnchors, hitPath, insertAnchor, isSmooth, moveHandle, nearestOnCubic, toggleSmooth,
} from "./path-ops";
import { refitView } from "./refit";

const IDENTITY: Matrix = [1, 0, 0, 1, 0, 0];
const corner = (x: number, y: number) => ({ x, y, in: null, out: null });

// Two subpaths: a smooth anchor at (10, 0) with handles 3 units to either side, and a second, coincident anchor
// pair at (50, 50) so that ties can be seen.
const fixture: Path = [
  { closed: false, anchors: [corner(0, 0), { x: 10, y: 0, in: { x: 7, y: 0 }, out: { x: 13, y: 0 } }, corner(40, 0)] },
  { closed: false, anchors: [corner(50, 50), corner(50, 50), corner(50, 80)] },
];
const ref = (subpath: number, index: number) => ({ subpath, index });

describe("what a press hits while a path is edited", () => {
  it.each([
    ["a selected anchor's handle before a nearer anchor", [ref(0, 1)], IDENTITY, { x: 12, y: 0 }, { kind: "handle", ref: ref(0, 1), side: "out" }],
    ["no handle of an anchor that is not selected", [], IDENTITY, { x: 13, y: 0 }, { kind: "anchor", ref: ref(0, 1) }],
    ["an anchor before the segment it sits on", [], IDENTITY, { x: 40, y: 2 }, { kind: "anchor", ref: ref(0, 2) }],
    ["the later of two anchors at equal distance", [], IDENTITY, { x: 52, y: 50 }, { kind: "anchor", ref: ref(1, 1) }],
    ["a segment within 6 host pixels", [], IDENTITY, { x: 25, y: 6 }, { kind: "segment", ref: ref(0, 1) }],
    ["nothing 6.5 host pixels away", [], IDENTITY, { x: 25, y: 6.5 }, null],
    ["tolerance in host pixels, not path units", [], [2, 0, 0, 2, 0, 0] as Matrix, { x: 50, y: 7 }, null],
    ["the matrix mapping the path to host pixels", [], [2, 0, 0, 2, 100, 0] as Matrix, { x: 180, y: 1 }, { kind: "anchor", ref: ref(0, 2) }],
  ])("%s", (_name, selected, m, point, expected) => {
    const hit = hitPath(fixture, selected, m, point);
    if (expected === null) expect(hit).toBeNull();
    else expect(hit).toMatchObject(expected);
  });

  it("takes the earlier of two segments at equal distance", () => {
    const twins: Path = [
      { closed: false, anchors: [corner(0, 0), corner(100, 0)] },
      { closed: false, anchors: [corner(0, 6), corner(100, 6)] },
    ];
    expect(hitPath(twins, [], IDENTITY, { x: 50, y: 3 })).toMatchObject({ kind: "segment", ref: ref(0, 0) });
  });

  it("finds the nearest point of a curve to well below a pixel", () => {
    const arc: Path = [{ closed: false, anchors: [{ x: 0, y: 0, in: null, out: { x: 0, y: 100 } }, { x: 100, y: 100, in: { x: 0, y: 100 }, out: null }] }];
    const c = segmentCubic(arc[0], 0);
    const near = nearestOnCubic(c, { x: 30, y: 80 });
    // No sample of a fine brute-force sweep is nearer than the refined answer.
    let best = Infinity;
    for (let i = 0; i <= 100000; i++) {
      const p = cubicPoint(c, i / 100000);
      best = Math.min(best, Math.hypot(p.x - 30, p.y - 80));
    }
    expect(near.distance).toBeLessThanOrEqual(best + 1e-6);
  });
});

describe("path edits", () => {
  it("splits a curve without changing its shape and keeps a straight segment straight", () => {
    const curve: Path = [{ closed: false, anchors: [{ x: 0, y: 0, in: null, out: { x: 30, y: 60 } }, { x: 90, y: 0, in: { x: 60, y: 60 }, out: null }] }];
    const { path, ref: added } = insertAnchor(curve, ref(0, 0), 0.25);
    expect(added).toEqual(ref(0, 1));
    const before = segmentCubic(curve[0], 0);
    expect(cubicPoint(segmentCubic(path[0], 0), 0.5)).toMatchObject(closeTo(cubicPoint(before, 0.125)));
    expect(cubicPoint(segmentCubic(path[0], 1), 0.5)).toMatchObject(closeTo(cubicPoint(before, 0.625)));
    const line = insertAnchor([{ closed: true, anchors: [corner(0, 0), corner(10, 0), corner(10, 10)] }], ref(0, 2), 0.5);
    expect(line.path[0].anchors[3]).toEqual(corner(5, 5));
  });

  const straight = (closed: boolean): Path => [{ closed, anchors: [corner(0, 0), corner(5, 0), corner(25, 0)] }];
  it.each([
    ["a corner gets handles along its neighbours, a third of the way", straight(false), ref(0, 1), { x: 5 - 5 / 3, y: 0 }, { x: 5 + 20 / 3, y: 0 }],
    ["an open end gets only the handle towards its neighbour", straight(false), ref(0, 0), null, { x: 5 / 3, y: 0 }],
    ["on a closed subpath the neighbours wrap", straight(true), ref(0, 2), { x: 25 + 20 / 3, y: 0 }, { x: 25 - 25 / 3, y: 0 }],
  ])("toggle smooth: %s", (_name, path, at, handleIn, handleOut) => {
    const a = toggleSmooth(path, at)[at.subpath].anchors[at.index];
    expect(a.in).toEqual(handleIn === null ? null : closeTo(handleIn));
    expect(a.out).toEqual(handleOut === null ? null : closeTo(handleOut));
  });

  it("toggling a smooth anchor drops both handles", () => {
    const a = toggleSmooth(fixture, ref(0, 1))[0].anchors[1];
    expect([a.in, a.out]).toEqual([null, null]);
  });

  it("turns the opposite handle of a smooth anchor, keeping its length, unless alone", () => {
    const smooth = fixture[0].anchors[1];
    expect(isSmooth(smooth)).toBe(true);
    const turned = moveHandle(fixture, ref(0, 1), "out", { x: 10, y: 8 }, true, false)[0].anchors[1];
    expect(turned.out).toEqual({ x: 10, y: 8 });
    expect(turned.in!.x).toBeCloseTo(10);
    expect(turned.in!.y).toBeCloseTo(-3);
    const alone = moveHandle(fixture, ref(0, 1), "out", { x: 10, y: 8 }, true, true)[0].anchors[1];
    expect(alone.in).toEqual({ x: 7, y: 0 });
    expect(isSmooth({ x: 0, y: 0, in: { x: -1, y: 0 }, out: { x: 0, y: 1 } })).toBe(false);
  });

  it("deletes anchors and the subpaths left with fewer than two", () => {
    const left = deleteAnchors(fixture, [ref(0, 1), ref(1, 0), ref(1, 1)]);
    expect(left).toEqual([{ closed: false, anchors: [corner(0, 0), corner(40, 0)] }]);
    expect(deleteAnchors(fixture, [ref(0, 0), ref(0, 1), ref(1, 0), ref(1, 2)])).toEqual([]);
  });
});

describe("viewBox refit", () => {
  it.each([
    ["grows left and keeps the drawing in place", { x: 0, y: 0, width: 100, height: 100 }, { x: -50, y: 0, width: 150, height: 100 }, 2,
      { viewBox: { x: -50, y: 0, width: 150, height: 100 }, width: 300, height: 200, dx: -100, dy: 0 }],
    ["keeps at least 1 by 1 around the centre", { x: 0, y: 0, width: 10, height: 10 }, { x: 0, y: 5, width: 10, height: 0 }, 1,
      { viewBox: { x: 0, y: 4.5, width: 10, height: 1 }, width: 10, height: 1, dx: 0, dy: 4.5 }],
    ["rounds to 2 decimals", { x: 0, y: 0, width: 10, height: 10 }, { x: 0.004, y: 0, width: 10.123, height: 10 }, 1,
      { viewBox: { x: 0, y: 0, width: 10.12, height: 10 }, width: 10.12, height: 10, dx: 0, dy: 0 }],
  ])("%s", (_name, view, bounds, scale, expected) => {
    expect(refitView(view, bounds, { x: scale, y: scale })).toEqual(expected);
  });

  it("changes nothing when the bounds fill the view", () => {
    expect(refitView({ x: 0, y: 0, width: 24, height: 24 }, { x: 0, y: 0, width: 24, height: 24 }, { x: 1, y: 1 })).toBeNull();
  });
});

function closeTo(p: { x: number; y: number }) {
  return { x: expect.closeTo(p.x, 6), y: expect.closeTo(p.y, 6) };
}
