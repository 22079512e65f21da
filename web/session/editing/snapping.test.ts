import { afterEach, describe, expect, it } from "vitest";
import { createStore } from "zustand/vanilla";
import { setLogSink, type LogEntry } from "../../shell/log";
import { initialUiState, type Guide, type UiState } from "../canvas/ui-store";
import { parseSnappingPreferences } from "../canvas/view/preferences";
import {
  alignmentHaptics, dedupeGaps, roundBoxToPixels, snapBox, snapMove, snapResize, snapTargets,
  type Box, type ResizeHandle, type SnapKeys,
} from "./snapping";

const box = (x: number, y: number, width: number, height: number): Box => ({ x, y, width, height });
const keys = (over: Partial<SnapKeys> = {}): SnapKeys => ({ shiftKey: false, metaKey: false, ctrlKey: false, altKey: false, ...over });
const objectsOnly = { objects: true, pixelGrid: false };
const both = { objects: true, pixelGrid: true };

describe("snapping a move", () => {
  // The dragged box's right edge ends `px` screen pixels short of the target's left edge at x = 100;
  // the target sits far below, so nothing else is near.
  const start = box(0, 0, 50, 50);
  const target = box(100, 300, 40, 40);
  it.each([
    [0.5, 6, 50], [0.5, 6.1, 50 - 12.2],
    [1, 6, 50], [1, 6.1, 50 - 6.1],
    [2, 6, 50], [2, 6.1, 50 - 3.05],
  ])("at scale %d a target edge %d screen pixels away moves the box to x offset %d", (scale, px, expected) => {
    const dx = 50 - px / scale;
    const { delta, marks } = snapMove(keys(), dx, 0, start, [target], scale, objectsOnly);
    expect(delta.x).toBeCloseTo(expected, 9);
    expect(delta.y).toBe(0);
    if (expected === 50) {
      expect(marks.guides).toEqual([{ axis: "x", at: 100, from: 0, to: 340 }]);
      expect(marks.gaps).toEqual([{ axis: "y", from: 50, to: 300, at: 100, equal: false }]);
    } else {
      expect(marks).toEqual({ guides: [], gaps: [] });
    }
  });

  it.each([
    ["Control", keys({ ctrlKey: true }), 1, 45],
    ["Command", keys({ metaKey: true }), 1, 45],
    ["Control below zoom 1", keys({ ctrlKey: true }), 0.5, 45.3],
    ["no modifier", keys(), 1, 50],
  ])("with %s the offset is %d: snapping to layers off, pixel rounding kept", (_name, k, scale, expected) => {
    const { delta, marks } = snapMove(k, 45.3, 0.2, start, [target], scale, both);
    expect(delta.x).toBeCloseTo(expected, 9);
    expect(delta.y).toBeCloseTo(scale >= 1 ? 0 : 0.2, 9);
    if (expected !== 50) expect(marks.guides).toEqual([]);
  });

  it("applies the raw offset (rounded at zoom 1 and up) with no targets or with snapping to layers off", () => {
    expect(snapMove(keys(), 44.4, 3.6, start, [], 1, both)).toEqual({ delta: { x: 44, y: 4 }, marks: { guides: [], gaps: [] } });
    expect(snapMove(keys(), 44.4, 3.6, start, [target], 1, { objects: false, pixelGrid: true }).delta).toEqual({ x: 44, y: 4 });
    expect(snapMove(keys(), 44.4, 3.6, start, [target], 0.99, { objects: false, pixelGrid: true }).delta).toEqual({ x: 44.4, y: 3.6 });
    // The origin lands on whole units, not the offset: a box starting at a fraction moves by a fraction.
    expect(snapMove(keys(), 10, 0, box(0.3, 0, 50, 50), [], 1, both).delta.x).toBeCloseTo(9.7, 9);
  });

  it("keeps the dominant axis with Shift and never snaps the held one", () => {
    // Without Shift the y offset of 3 would snap the top onto the target's top at 0.
    const t = box(300, 0, 20, 20);
    expect(snapMove(keys({ shiftKey: true }), 10, 3, box(0, 0, 20, 20), [t], 1, objectsOnly).delta).toEqual({ x: 10, y: 0 });
    expect(snapMove(keys({ shiftKey: true }), 2, -30, box(0, 0, 20, 20), [t], 1, objectsOnly).delta).toEqual({ x: 0, y: -30 });
    // The held axis shows no guide for an alignment it did not make.
    const held = snapMove(keys({ shiftKey: true }), 10, 3, box(0, 3, 20, 20), [t], 1, objectsOnly);
    expect(held.delta).toEqual({ x: 10, y: 0 });
    expect(held.marks.guides).toEqual([]);
  });
});

describe("snap box", () => {
  it("prefers alignment over an equally near spacing candidate", () => {
    // Centring between A and C is 3 to the right; D's left edge is 3 to the left.
    const a = box(0, 0, 20, 20);
    const c = box(100, 0, 20, 20);
    const d = box(44, 200, 100, 10);
    expect(snapBox(box(47, 0, 20, 20), [a, c, d], 6).dx).toBe(-3);
    // Without D the spacing rule centres the box.
    expect(snapBox(box(47, 0, 20, 20), [a, c], 6).dx).toBe(3);
  });

  it("takes the first target among equally near alignments", () => {
    const right = box(13, 100, 0, 10);
    const left = box(7, 100, 0, 10);
    expect(snapBox(box(10, 0, 20, 20), [right, left], 6).dx).toBe(3);
    expect(snapBox(box(10, 0, 20, 20), [left, right], 6).dx).toBe(-3);
  });

  it("snaps to an existing gap between neighbours and marks both", () => {
    const a = box(0, 0, 20, 20);
    const c = box(40, 0, 20, 20);
    const r = snapBox(box(82, 0, 20, 20), [a, c], 6);
    expect(r.dx).toBe(-2);
    expect(r.gaps.filter((g) => g.axis === "x" && g.equal)).toEqual([
      { axis: "x", from: 20, to: 40, at: 10, equal: true },
      { axis: "x", from: 60, to: 80, at: 10, equal: true },
    ]);
  });

  it("marks a centred box's two equal gaps once, with a further equal pair, without repeating distance marks", () => {
    const a = box(0, 0, 20, 20);
    const c = box(80, 0, 20, 20);
    const e = box(120, 0, 20, 20);
    const r = snapBox(box(40, 0, 20, 20), [a, c, e], 6);
    expect([r.dx, r.dy]).toEqual([0, 0]);
    expect(r.guides.map((g) => [g.axis, g.at])).toEqual([["y", 0], ["y", 10], ["y", 20]]);
    // Each y guide also measures the 20 units to A; those repeat the equal marks and are dropped.
    expect(r.gaps).toEqual([
      { axis: "x", from: 20, to: 40, at: 10, equal: true },
      { axis: "x", from: 60, to: 80, at: 10, equal: true },
      { axis: "x", from: 100, to: 120, at: 10, equal: true },
    ]);
  });

  it("snaps against the targets a list holds at each call, also when the same list grew since the last one", () => {
    const targets = [box(0, 100, 20, 20)];
    expect(snapBox(box(44, 0, 20, 20), targets, 6).dx).toBe(0);
    targets.push(box(40, 100, 20, 20));
    const r = snapBox(box(44, 0, 20, 20), targets, 6);
    expect(r.dx).toBe(-4);
    expect(r.guides.filter((g) => g.axis === "x")).toEqual([
      { axis: "x", at: 40, from: 0, to: 120 }, { axis: "x", at: 50, from: 0, to: 120 }, { axis: "x", at: 60, from: 0, to: 120 },
    ]);
  });

  it("shows two guides at one position once", () => {
    const r = snapBox(box(0, 0, 20, 20), [box(0, 100, 10, 10), box(-10, 200, 10, 10)], 6);
    expect(r.guides.filter((g) => g.axis === "x" && g.at === 0)).toEqual([{ axis: "x", at: 0, from: 0, to: 210 }]);
  });
});

describe("gap mark de-duplication", () => {
  const plain = { axis: "x" as const, from: 0, to: 10, at: 5, equal: false };
  it.each([
    ["a later equal mark replaces a plain one in its place", [plain, { ...plain, axis: "y" as const }, { ...plain, at: 9, equal: true }],
      [{ ...plain, at: 9, equal: true }, { ...plain, axis: "y" as const }]],
    ["a later plain mark never replaces an equal one", [{ ...plain, equal: true }, plain], [{ ...plain, equal: true }]],
    ["the first of two plain marks stays", [plain, { ...plain, at: 7 }], [plain]],
    ["different spans both stay", [plain, { ...plain, to: 11 }], [plain, { ...plain, to: 11 }]],
  ])("%s", (_name, marks, expected) => {
    expect(dedupeGaps(marks)).toEqual(expected);
  });
});

describe("snapping a resize", () => {
  const far = (x: number, y: number) => box(x, y, 40, 40);
  it.each<[string, ResizeHandle, Partial<SnapKeys>, Box, Box, Box]>([
    ["east edge", "e", {}, box(0, 0, 96, 50), far(100, 200), box(0, 0, 100, 50)],
    ["east edge with Alt", "e", { altKey: true }, box(4, 0, 92, 50), far(100, 200), box(0, 0, 100, 50)],
    ["west edge", "w", {}, box(43, 0, 57, 50), far(0, 200), box(40, 0, 60, 50)],
    ["west edge with Alt", "w", { altKey: true }, box(43, 0, 14, 50), far(0, 200), box(40, 0, 20, 50)],
    ["north edge", "n", {}, box(0, 44, 50, 56), far(200, 0), box(0, 40, 50, 60)],
    ["south edge", "s", {}, box(0, 0, 50, 37), far(200, 40), box(0, 0, 50, 40)],
    ["south-east corner", "se", {}, box(0, 0, 97, 38), box(100, 40, 40, 40), box(0, 0, 100, 40)],
    ["north edge leaves x alone", "n", {}, box(3, 44, 50, 56), far(0, 0), box(3, 40, 50, 60)],
    ["east edge ignores the box's centre", "e", {}, box(0, 0, 90, 50), box(47, 200, 0, 10), box(0, 0, 90, 50)],
    ["Shift keeps the aspect ratio, no snap", "e", { shiftKey: true }, box(0, 0, 96, 50), far(100, 200), box(0, 0, 96, 50)],
    ["Control turns snapping off", "e", { ctrlKey: true }, box(0, 0, 96, 50), far(100, 200), box(0, 0, 96, 50)],
  ])("%s", (_name, handle, k, resized, target, expected) => {
    expect(snapResize(keys(k), resized, handle, [target], 1, objectsOnly).box).toEqual(expected);
  });

  it("marks the dragged edge's guide only", () => {
    const { marks } = snapResize(keys(), box(0, 0, 96, 50), "e", [box(100, 0, 40, 50)], 1, objectsOnly);
    expect(marks.guides).toEqual([{ axis: "x", at: 100, from: 0, to: 50 }]);
  });

  it("rounds to pixels at zoom 1 and up, also with snapping off", () => {
    expect(snapResize(keys({ shiftKey: true }), box(0.4, 0, 99.3, 50), "e", [], 1, both).box).toEqual(box(0, 0, 100, 50));
    expect(snapResize(keys(), box(0.4, 0, 99.3, 50), "e", [], 0.5, both).box).toEqual(box(0.4, 0, 99.3, 50));
  });
});

describe("round box to pixels", () => {
  it.each([
    [box(0.4, 1.6, 10.2, 9.8), box(0, 2, 11, 9)],
    [box(0.6, 0.2, 0.3, 0.1), box(1, 0, 1, 1)],
    [box(-2.5, -0.4, 5, 5), box(-2, -0, 5, 5)],
  ])("%j becomes %j", (input, expected) => {
    expect(roundBoxToPixels(input)).toEqual(expected);
  });
});

describe("snap targets", () => {
  const t = (id: string, x: number) => ({ id, box: box(x, 0, 10, 10) });
  it("uses the other items of the page for a frame", () => {
    expect(snapTargets({ kind: "item", items: [t("a", 0), t("b", 20), t("c", 40)], dragged: ["b"] })).toEqual([box(0, 0, 10, 10), box(40, 0, 10, 10)]);
  });
  it("uses the siblings, the parent, then the enclosing item for a layer", () => {
    const scene = { kind: "layer" as const, siblings: [t("s1", 0), t("me", 20), t("s2", 40)], dragged: ["me"], parent: t("p", 100), item: t("i", 200) };
    expect(snapTargets(scene).map((b) => b.x)).toEqual([0, 40, 100, 200]);
    expect(snapTargets({ ...scene, item: scene.parent }).map((b) => b.x)).toEqual([0, 40, 100]);
  });
});

describe("snapping preferences", () => {
  it.each([
    [null, { objects: true, pixelGrid: true }],
    ["[]", { objects: true, pixelGrid: true }],
    ['{"editing.snapping.objects":false}', { objects: false, pixelGrid: true }],
    ['{"editing":{"snapping":{"pixelGrid":false,"objects":"no"}}}', { objects: true, pixelGrid: false }],
    ['{"editing.snapping.pixelGrid":true,"editing":{"snapping":{"pixelGrid":false}}}', { objects: true, pixelGrid: true }],
  ])("the stored record %j reads as %j", (text, prefs) => {
    expect(parseSnappingPreferences(text)).toEqual(prefs);
  });
});

describe("alignment haptics", () => {
  afterEach(() => setLogSink(null));
  const guide = (at: number): Guide => ({ axis: "x", at, from: 0, to: 10 });

  it("taps for a new guide at most once per 80 ms, and a skipped tap does not reset the timer", async () => {
    const ui = createStore<UiState>(() => initialUiState());
    let now = 1000;
    let taps = 0;
    const stop = alignmentHaptics(ui, async () => { taps++; }, () => now);
    ui.setState({ guides: [guide(1)] });
    expect(taps).toBe(1);
    ui.setState({ guides: [guide(1)] }); // same key: not new
    now += 40;
    ui.setState({ guides: [guide(1), guide(2)] }); // throttled
    expect(taps).toBe(1);
    now += 45; // 85 ms after the tap, 45 after the skipped one
    ui.setState({ guides: [guide(3)] });
    expect(taps).toBe(2);
    ui.setState({ gaps: [] }); // guides untouched
    now += 100;
    ui.setState({ guides: [] });
    expect(taps).toBe(2);
    stop();
    ui.setState({ guides: [guide(9)] });
    expect(taps).toBe(2);
  });

  it("logs a failed tap as a warning and goes on", async () => {
    const entries: LogEntry[] = [];
    setLogSink((e) => entries.push(e));
    const ui = createStore<UiState>(() => initialUiState());
    alignmentHaptics(ui, () => Promise.reject(new Error("no trackpad")), () => 0);
    ui.setState({ guides: [guide(1)] });
    await expect.poll(() => entries.length).toBe(1);
    expect(entries[0]).toMatchObject({ level: "warn", scope: "Haptics", message: "Could not tap the trackpad:" });
  });
});
