import { afterEach, describe, expect, it, vi } from "vitest";
import { minuteClock, relativeTime } from "./time";

afterEach(() => vi.useRealTimers());

describe("relativeTime", () => {
  const now = Date.UTC(2026, 5, 10, 12, 0, 0);
  it.each([
    [90_000, "short", "1 min. ago"],
    [0, "short", "now"],
    [-5_000, "short", "now"],
    [30_000, "long", "30 seconds ago"],
    [2 * 3_600_000 + 59 * 60_000, "long", "2 hours ago"],
    [86_400_000, "long", "yesterday"],
    [3 * 86_400_000, "short", "3 days ago"],
  ] as const)("%d ms ago in %s style is %s", (ago, style, want) => {
    expect(relativeTime(now - ago, now, style)).toBe(want);
  });
});

describe("minuteClock", () => {
  it("gives the time to the minute and notifies every minute while followed", () => {
    vi.useFakeTimers();
    vi.setSystemTime(Date.UTC(2026, 0, 1, 10, 0, 30));
    const seen: number[] = [];
    const stop = minuteClock.subscribe(() => seen.push(minuteClock.get()));
    expect(minuteClock.get()).toBe(Date.UTC(2026, 0, 1, 10, 0, 0));
    vi.advanceTimersByTime(60_000);
    vi.advanceTimersByTime(60_000);
    expect(seen).toEqual([Date.UTC(2026, 0, 1, 10, 1, 0), Date.UTC(2026, 0, 1, 10, 2, 0)]);
    stop();
    vi.advanceTimersByTime(60_000);
    expect(seen).toHaveLength(2);
  });
});
