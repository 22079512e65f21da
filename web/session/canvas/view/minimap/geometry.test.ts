import { describe, expect, it } from "vitest";
import { allFramesInside, centredOn, dragged, fitMinimap, fromMinimap, minimapWorld, toMinimap, type MinimapSnapshot } from "./geometry";

const frame = (id: string, x: number, y: number, width: number, height: number) => ({ id, name: id, component: false, stories: false, box: { x, y, width, height } });
const snapshot = (frames: ReturnType<typeof frame>[], view = { x: 0, y: 0, scale: 1 }): MinimapSnapshot => ({ frames, host: { width: 1000, height: 700 }, view });

describe("minimap geometry", () => {
  it.each([
    ["every frame inside", [frame("a", 0, 0, 1000, 700)], true],
    ["one cut by the right edge", [frame("a", 10, 10, 100, 100), frame("b", 950, 10, 100, 100)], false],
    ["one above the top", [frame("a", 10, -1, 100, 100)], false],
    ["no frames", [], true],
  ])("%s: hidden %s", (_n, frames, hidden) => expect(allFramesInside(snapshot(frames))).toBe(hidden));

  it("fits frames and the visible area into 200 × 140 with the margin, centred", () => {
    // At scale 0.5 from (100, 50) the host shows canvas (-200, -100) to (1800, 1300); a frame reaches x 3800.
    const world = minimapWorld(snapshot([frame("a", 100, 50, 200, 100), frame("b", 1900, 50, 100, 100)], { x: 100, y: 50, scale: 0.5 }));
    expect(world.visible).toEqual({ x: -200, y: -100, width: 2000, height: 1400 });
    expect(world.frames[1].world).toEqual({ x: 3600, y: 0, width: 200, height: 200 });
    const t = fitMinimap(world);
    expect(t.scale).toBeCloseTo(184 / 4000);
    const all = toMinimap(t, { x: -200, y: -100, width: 4000, height: 1400 });
    expect(all.x).toBeCloseTo(8);
    expect(all.x + all.width).toBeCloseTo(192);
    expect(all.y + all.height / 2).toBeCloseTo(70);
    const p = fromMinimap(t, toMinimap(t, { x: 123, y: 45, width: 0, height: 0 }));
    expect(p.x).toBeCloseTo(123);
    expect(p.y).toBeCloseTo(45);
  });

  it("a point far away is centred at the current zoom; a drag moves the view against the pointer", () => {
    expect(centredOn({ x: 0, y: 0, scale: 2 }, { width: 1000, height: 700 }, { x: 100, y: 50 })).toEqual({ x: 300, y: 250, scale: 2 });
    expect(dragged({ x: 300, y: 250, scale: 2 }, { scale: 0.1, x: 0, y: 0 }, 5, -2)).toEqual({ x: 200, y: 290, scale: 2 });
  });
});
