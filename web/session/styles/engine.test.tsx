// @vitest-environment jsdom
import { act, renderHook, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { setLogSink, type LogEntry } from "../../shell/log";
import { classEngineFor, classNamesFor, computedStyleOf, useClassEngine } from "./index";

const THEME = "@theme {\n  --color-brand: #1d4ed8;\n}\n";
const BAD = '@import "./elsewhere.css";';

const logged: LogEntry[] = [];
setLogSink((e) => logged.push(e));
afterEach(() => {
  logged.length = 0;
  document.body.innerHTML = "";
});

describe("class names of a theme", () => {
  it("are listed once per theme text", async () => {
    const first = classNamesFor(THEME);
    expect(classNamesFor(THEME)).toBe(first);
    const list = await first;
    expect(list).toContain("flex");
    expect(list).toContain("bg-brand");
  });

  it("give an empty list and a warning when the theme cannot be read, and are tried again next time", async () => {
    const first = classNamesFor(BAD);
    expect(await first).toEqual([]);
    expect(logged).toEqual([expect.objectContaining({ level: "warn", scope: "PropertiesPanel", message: "Could not list the class names:" })]);
    const second = classNamesFor(BAD);
    expect(second).not.toBe(first);
    expect(await second).toEqual([]);
  });
});

describe("the class engine of a view", () => {
  it("is null until built, then the shared engine of the theme", async () => {
    const { result } = renderHook(({ theme }) => useClassEngine(theme), { initialProps: { theme: THEME } });
    await waitFor(() => expect(result.current).not.toBeNull(), { timeout: 30_000 });
    expect(result.current).toBe(await classEngineFor(THEME));
  });

  it("stays null and logs a warning when the theme cannot be built", async () => {
    const { result, rerender } = renderHook(({ theme }) => useClassEngine(theme), { initialProps: { theme: THEME } });
    await waitFor(() => expect(result.current).not.toBeNull(), { timeout: 30_000 });
    await act(async () => rerender({ theme: BAD }));
    // A changed theme never shows the old theme's engine.
    expect(result.current).toBeNull();
    await waitFor(() => expect(logged.map((e) => e.message)).toContain("Could not load the class engine:"));
    expect(logged.find((e) => e.message === "Could not load the class engine:")?.scope).toBe("PropertiesPanel");
    expect(result.current).toBeNull();
  });
});

describe("computed style of a layer", () => {
  it("finds the first rendered element of the layer in a frame of the window", () => {
    const frame = document.createElement("iframe");
    document.body.append(frame);
    const inner = frame.contentDocument!;
    inner.body.innerHTML = `<div data-pv='a"b' style="width: 12px"></div><div data-pv='a"b' style="width: 99px"></div>`;
    expect(computedStyleOf('a"b')?.width).toBe("12px");
    expect(computedStyleOf("nothing")).toBeUndefined();
  });

  it("looks in the window's own document first", () => {
    document.body.innerHTML = `<span data-pv="x" style="height: 3px"></span>`;
    expect(computedStyleOf("x")?.height).toBe("3px");
  });
});
