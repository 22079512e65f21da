import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  ANNOUNCE_DELAY_MS, announce, announceHistory, announceSelection, announcement, historyChange, historyMessage, PAST_TENSE, resetAnnouncer,
} from "./announcer";

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  resetAnnouncer();
  vi.useRealTimers();
});

const text = () => announcement.getState().text;

describe("history changes", () => {
  const a = { label: "Group", origin: "user" };
  const b = { label: "Nudge", origin: "user" };
  const c = { label: "Rename", origin: "user" };
  it.each([
    ["nothing moved", { undo: a, redo: undefined }, { undo: a, redo: undefined }, "none"],
    ["an undo of the top", { undo: b, redo: undefined }, { undo: a, redo: b }, "undo"],
    ["an undo of the only entry", { undo: a, redo: undefined }, { undo: undefined, redo: a }, "undo"],
    ["a redo", { undo: a, redo: b }, { undo: b, redo: undefined }, "redo"],
    ["a new edit", { undo: a, redo: b }, { undo: c, redo: undefined }, "edit"],
    ["history cleared", { undo: a, redo: undefined }, { undo: undefined, redo: undefined }, "none"],
  ] as const)("%s", (_n, before, after, kind) => {
    expect(historyChange(before, after).kind).toBe(kind);
  });

  it.each([
    [{ kind: "undo", transaction: { label: "Group", origin: "user" } }, "Undo Group"],
    [{ kind: "redo", transaction: { label: "Group", origin: "agent" } }, "Redo Group"],
    [{ kind: "edit", transaction: { label: "Group", origin: "user" } }, "Grouped"],
    [{ kind: "edit", transaction: { label: "Delete path", origin: "user" } }, "Deleted"],
    [{ kind: "edit", transaction: { label: "Reorder", origin: "user" } }, "Moved"],
    [{ kind: "edit", transaction: { label: "Group", origin: "agent" } }, null],
    [{ kind: "edit", transaction: { label: "Nudge", origin: "user" } }, null],
    [{ kind: "none" }, null],
  ] as const)("%o reads %s", (change, want) => expect(historyMessage(change)).toBe(want));

  it("the table has its ten rows (Delete has two labels)", () => expect(new Set(Object.values(PAST_TENSE)).size).toBe(10));
});

describe("the polite line", () => {
  it("waits 150 ms after the last trigger and reads edit and selection together", () => {
    announceSelection("Selected: a, frame");
    vi.advanceTimersByTime(100);
    announceHistory("Undo Group");
    expect(text()).toBe("");
    vi.advanceTimersByTime(ANNOUNCE_DELAY_MS - 1);
    expect(text()).toBe("");
    vi.advanceTimersByTime(1);
    expect(text()).toBe("Undo Group. Selected: a, frame");
  });

  it("each trigger empties what was read; a change that says nothing still restarts the wait", () => {
    announceHistory("Grouped");
    vi.advanceTimersByTime(ANNOUNCE_DELAY_MS);
    expect(text()).toBe("Grouped");
    announceHistory(null);
    expect(text()).toBe("");
    vi.advanceTimersByTime(ANNOUNCE_DELAY_MS);
    expect(text()).toBe("");
  });

  it("a later selection replaces an earlier one; another message stands alone", () => {
    announceSelection("Selected 2 layers");
    announceSelection("Nothing selected");
    vi.advanceTimersByTime(ANNOUNCE_DELAY_MS);
    expect(text()).toBe("Nothing selected");
    announceSelection("Selected 3 layers");
    announce("Moved 3 layers");
    vi.advanceTimersByTime(ANNOUNCE_DELAY_MS);
    expect(text()).toBe("Moved 3 layers");
  });
});
