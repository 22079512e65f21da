// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { setLogSink, type LogEntry } from "../../../shell/log";
import { committedValue, ScrubSteps, stepped, type NumberRange } from "./field-math";
import { DimensionField } from "./dimension-field";
import { rankedTokens, tokenChoices, tokenSizePx } from "./token-list";

afterEach(() => {
  cleanup();
  setLogSink(null);
});

describe("committing typed text", () => {
  const width: NumberRange = { min: 0, max: 10000 };
  const opacity: NumberRange = { min: 0, max: 1, scale: 100 };
  it.each<[string, number | string | undefined, NumberRange, unknown]>([
    ["10mm", undefined, {}, 37.8],
    ["2*(8+4)", undefined, {}, 24],
    ["12px + 4", 3, {}, 16],
    ["+=8", 16, {}, 24],
    ["/2", 16, {}, 8],
    ["*3", 0.5, {}, 1.5],
    // a leading minus is a negative number, not a relative change
    ["-4", 16, {}, -4],
    // a relative edit needs a number to change: without one the text reads as an absolute value
    ["+8", "auto", {}, 8],
    ["-=50", 20, width, 0],
    // typed absolute numbers are clamped like arrows and scrubs: no negative width
    ["-5", 40, width, 0],
    ["12345", 40, width, 10000],
    ["50", 1, opacity, 0.5],
    ["+=10", 0.5, opacity, 0.6],
    ["150", 0.2, opacity, 1],
    ["1.236", undefined, {}, 1.24],
    ["50%", 10, width, "50%"],
    ["fit", 10, width, "fit"],
    ["gutter", 10, width, { token: "gutter" }],
    // an empty text clears the property
    ["  ", 10, width, undefined],
    // unreadable input is no value: the field reverts
    ["1 2", 10, width, null],
    ["alert(1)", 10, width, null],
    ["+=", 10, width, null],
  ])("%j on %j gives %j", (text, current, range, expected) => {
    expect(committedValue(text, current, range)).toEqual(expected);
  });
});

describe("steps", () => {
  it.each<[number, number, NumberRange, number]>([
    [16, 1, {}, 17],
    [16, -10, {}, 6],
    [0.3, 0.1, {}, 0.4],
    [0, -1, { min: 0 }, 0],
    [0.95, 10, { min: 0, max: 1, scale: 100 }, 1],
    [4, 3, { step: 4 }, 16],
  ])("%d moved by %d steps in %j is %d", (current, steps, range, expected) => {
    expect(stepped(current, steps, range)).toBe(expected);
  });

  it("counts a step for every 2 px and carries the rest, both ways", () => {
    const steps = new ScrubSteps();
    expect([1, 1, 3, 1, -5, -1].map((dx) => steps.take(dx))).toEqual([0, 1, 1, 1, -2, -1]);
  });
});

describe("token lists", () => {
  const tokens = [
    { name: "--radius-card", value: "10px" },
    { name: "--radius-sm", value: "var(--radius-card)" },
    { name: "--radius-card--inner", value: "4px" },
    { name: "--color-brand", value: "#f00" },
  ];
  it("lists the namespace's tokens, then the missing built-in steps, the current token first when unknown", () => {
    const names = tokenChoices(tokens, "radius", "--radius-huge").map((c) => c.name);
    expect(names).toEqual(["huge", "card", "sm", "xs", "md", "lg", "xl", "2xl", "3xl", "4xl"]);
    expect(tokenChoices([], "text").map((c) => c.name)).toContain("9xl");
    expect(tokenChoices([], "spacing")).toEqual([]);
  });

  it("ranks starts before hyphen parts before contains, keeping list order in ties", () => {
    const choices = [
      { name: "surface-muted", full: "--color-surface-muted", value: "" },
      { name: "muted", full: "--color-muted", value: "" },
      { name: "unmuted", full: "--color-unmuted", value: "" },
      { name: "ink", full: "--color-ink", value: "" },
    ];
    expect(rankedTokens(choices, "--MUT").map((c) => c.name)).toEqual(["muted", "surface-muted", "unmuted"]);
    expect(rankedTokens(choices, "").map((c) => c.name)).toEqual(["surface-muted", "muted", "unmuted", "ink"]);
  });

  it("detaches to the size a token stands for, built-in steps included", () => {
    expect(tokenSizePx(tokens, "radius", "--radius-sm")).toBe(10);
    expect(tokenSizePx(tokens, "radius", "--radius-2xl")).toBe(16);
    expect(tokenSizePx(tokens, "color", "--color-brand")).toBeUndefined();
  });
});

describe("the dimension field", () => {
  function show(value: number, range: NumberRange = {}) {
    const onChange = vi.fn();
    render(<DimensionField label="Padding" value={value} onChange={onChange} {...range} />);
    return { onChange, input: screen.getByRole("textbox", { name: "Padding" }) as HTMLInputElement, label: screen.getByTitle("Padding") };
  }

  it("scrubs 2 px per step under one merge key, ten times with Shift, and goes on when the pointer cannot be locked", async () => {
    const logged: LogEntry[] = [];
    setLogSink((e) => logged.push(e));
    const refused = vi.fn(() => Promise.reject(new Error("refused")));
    (HTMLElement.prototype as { requestPointerLock?: unknown }).requestPointerLock = refused;
    const { onChange, label } = show(8, { min: 0 });
    fireEvent.pointerDown(label, { button: 0, pointerId: 1, clientX: 100 });
    for (let x = 101; x <= 120; x++) fireEvent.pointerMove(label, { pointerId: 1, clientX: x, shiftKey: true });
    fireEvent.pointerUp(label, { pointerId: 1 });
    fireEvent.pointerMove(label, { pointerId: 1, clientX: 200 });
    delete (HTMLElement.prototype as { requestPointerLock?: unknown }).requestPointerLock;

    expect(onChange).toHaveBeenCalledTimes(10);
    expect(onChange.mock.lastCall?.[0]).toBe(108);
    const keys = new Set(onChange.mock.calls.map((c) => c[1]));
    expect(keys.size).toBe(1);
    expect([...keys][0]).toMatch(/^scrub:\d+:Padding$/);
    await vi.waitFor(() => expect(logged.map((e) => [e.level, e.message])).toContainEqual(["warn", "Could not lock the pointer for a scrub:"]));
  });

  it("commits on Enter, reverts unreadable text and Escape, and steps with the arrow keys", () => {
    const { onChange, input } = show(16, { min: 0 });
    fireEvent.change(input, { target: { value: "+=8" } });
    fireEvent.keyDown(input, { key: "Enter" });
    expect(onChange).toHaveBeenLastCalledWith(24);
    fireEvent.change(input, { target: { value: "2 3" } });
    fireEvent.blur(input);
    expect(input.value).toBe("16");
    fireEvent.change(input, { target: { value: "99" } });
    fireEvent.keyDown(input, { key: "Escape" });
    expect(input.value).toBe("16");
    // a typed number below the minimum writes the minimum and shows it
    fireEvent.change(input, { target: { value: "-5" } });
    fireEvent.keyDown(input, { key: "Enter" });
    expect(onChange).toHaveBeenLastCalledWith(0);
    expect(input.value).toBe("0");
    fireEvent.keyDown(input, { key: "ArrowDown", shiftKey: true });
    expect(onChange).toHaveBeenLastCalledWith(6);
    fireEvent.keyDown(input, { key: "ArrowUp", altKey: true });
    expect(onChange).toHaveBeenLastCalledWith(16.1);
    expect(onChange).toHaveBeenCalledTimes(4);
  });

  it("offers no presets menu outside the desktop host", () => {
    render(<DimensionField label="Gap" value={4} presets={[{ label: "Small", value: 4 }]} onChange={() => {}} />);
    expect(screen.queryByRole("button", { name: "Gap presets" })).toBeNull();
  });
});

describe("the token chip", () => {
  const tokens = [
    { name: "--radius-card", value: "10px" },
    { name: "--radius-pill", value: "999px" },
    { name: "--color-brand", value: "#f00" },
  ];
  function chip(token: string) {
    const onChange = vi.fn();
    render(<DimensionField label="Radius" value={{ token }} tokens={{ tokens, namespace: "radius" }} onChange={onChange} />);
    return onChange;
  }

  it("shows the short name, lists the namespace with the built-in steps, and picks the highlighted token on Enter", () => {
    const onChange = chip("--radius-card");
    fireEvent.click(screen.getByRole("button", { name: "Radius: token card" }));
    const options = screen.getAllByRole("option").map((o) => o.textContent);
    expect(options.slice(0, 3)).toEqual(["card10px", "pill999px", "xs0.125rem"]);
    const search = screen.getByRole("textbox", { name: "Search or type a value" });
    fireEvent.change(search, { target: { value: "pi" } });
    fireEvent.keyDown(search, { key: "Enter" });
    expect(onChange).toHaveBeenLastCalledWith({ token: "--radius-pill" });
  });

  it("uses typed text as a value when nothing matches, and detaches to the token's size", () => {
    const onChange = chip("--radius-card");
    fireEvent.click(screen.getByRole("button", { name: "Radius: token card" }));
    const search = screen.getByRole("textbox", { name: "Search or type a value" });
    fireEvent.change(search, { target: { value: "12px" } });
    expect(screen.getByText("Press Enter to use 12px")).toBeTruthy();
    fireEvent.keyDown(search, { key: "Enter" });
    expect(onChange).toHaveBeenLastCalledWith(12);
    fireEvent.click(screen.getByRole("button", { name: "Detach token" }));
    expect(onChange).toHaveBeenLastCalledWith(10);
  });

  it("offers no detach when neither the token nor the computed style gives a size", () => {
    chip("--radius-unknown");
    expect(screen.queryByRole("button", { name: "Detach token" })).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Radius: token unknown" }));
    expect(screen.getAllByRole("option")[0].textContent).toBe("unknown");
  });
});

