// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { resetReportingForTests, outdatedBackend } from "../report";
import { errorText } from "./error-text";
import { closeToast, toasts, toastStore } from "./toasts";

const shown = () => toastStore.getState().toasts;

beforeEach(() => {
  vi.useFakeTimers();
  resetReportingForTests();
  for (const t of shown()) closeToast(t.id);
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe("toasts", () => {
  it("merges toasts of the same message and starts their time again", () => {
    toasts.error("Could not save");
    vi.advanceTimersByTime(9000);
    toasts.error("Could not save");
    expect(shown().map((t) => t.id)).toEqual(["error:Could not save"]);
    vi.advanceTimersByTime(9999);
    expect(shown()).toHaveLength(1);
    vi.advanceTimersByTime(1);
    expect(shown()).toHaveLength(0);
  });

  it.each([
    ["info", () => toasts.info("Saved"), "info:Saved", 3000],
    ["info with an action", () => toasts.info("Exported", () => {}), "info:Exported", 6000],
    ["warning", () => toasts.warning("Careful"), "warning:Careful", 3000],
    ["error", () => toasts.error("Broke"), "error:Broke", 10_000],
    ["action", () => toasts.action("Update ready", "Restart", () => {}), "action:Update ready", 0],
  ])("%s has its id and duration", (_, show, id, timeout) => {
    show();
    expect(shown()).toEqual([expect.objectContaining({ id, timeout })]);
  });

  it("labels an info action Show unless told otherwise", () => {
    toasts.info("A", () => {});
    toasts.info("B", () => {}, "Open");
    expect(shown().map((t) => t.action?.label)).toEqual(["Show", "Open"]);
  });

  it("keeps at most five, dropping the oldest", () => {
    for (let i = 1; i <= 7; i++) toasts.warning(`w${i}`);
    expect(shown().map((t) => t.title)).toEqual(["w3", "w4", "w5", "w6", "w7"]);
  });

  it("shows nothing for the outdated-backend error and opens its prompt", () => {
    expect(toasts.error("Could not load", new Error("Could not find public function for 'x'"))).toBeUndefined();
    expect(shown()).toEqual([]);
    expect(outdatedBackend.getState().open).toBe(true);
  });

  it("copies the message and the error with its cause, then confirms", async () => {
    const writeText = vi.fn(async () => {});
    vi.stubGlobal("navigator", { clipboard: { writeText } });
    const cause = new Error("disk full");
    cause.stack = "Error: disk full\n    at write";
    const error = new Error("Could not write", { cause });
    error.stack = "Error: Could not write\n    at save";
    toasts.error("Could not save the design", error);
    shown()[0].action!.run();
    await vi.advanceTimersByTimeAsync(0);
    expect(writeText).toHaveBeenCalledWith("Could not save the design\n\nError: Could not write\n    at save\nCaused by: Error: disk full\n    at write");
    expect(shown().map((t) => [t.title, t.timeout])).toContainEqual(["Copied the error.", 3000]);
  });

  it("warns when the clipboard refuses", async () => {
    vi.stubGlobal("navigator", { clipboard: { writeText: async () => Promise.reject(new Error("denied")) } });
    toasts.error("Broke", "x");
    shown()[0].action!.run();
    await vi.advanceTimersByTimeAsync(0);
    expect(shown().map((t) => t.title)).toContain("Could not copy the error. This window cannot use the clipboard.");
  });
});

describe("errorText", () => {
  it.each([
    ["null", null, ""],
    ["a text", "plain", "plain"],
    ["a record", { code: 2, message: "m" }, '{"code":2,"message":"m"}'],
  ])("of %s", (_, value, want) => {
    expect(errorText(value)).toBe(want);
  });

  it("prefixes a stack that lacks the message, and stops on a cause cycle", () => {
    const a = new Error("outer");
    a.stack = "    at somewhere";
    const b = new Error("inner", { cause: a });
    b.stack = "Error: inner";
    (a as { cause?: unknown }).cause = b;
    expect(errorText(a)).toBe("Error: outer\n    at somewhere\nCaused by: Error: inner");
  });
});

describe("the reason of an error toast", () => {
  it.each([
    { name: "a host refusal given as text", error: "/home/me/never.html is outside the allowed folders.", detail: "/home/me/never.html is outside the allowed folders." },
    { name: "an error and its cause, without stacks", error: new Error("Could not read the file", { cause: new Error("permission denied") }), detail: "Could not read the file\nCaused by: permission denied" },
    { name: "a wrapper that repeats its cause", error: new Error("read: disk full", { cause: new Error("disk full") }), detail: "read: disk full" },
    { name: "a record", error: { code: 2 }, detail: '{"code":2}' },
    { name: "no error", error: undefined, detail: undefined },
    { name: "the same words as the title", error: new Error("Could not open the design"), detail: undefined },
  ])("$name", ({ error, detail }) => {
    toasts.error("Could not open the design", error);
    expect(shown()[0].detail).toBe(detail);
  });

  it("shows on screen under the title", async () => {
    const { render, screen } = await import("@testing-library/react");
    const { Toaster } = await import("./toaster");
    toasts.error("Could not open the design", new Error("Could not read the design", { cause: "/d/x.html is outside the allowed folders." }));
    render(<Toaster />);
    expect(screen.getByRole("alert").textContent).toBe("Could not open the designCould not read the design\nCaused by: /d/x.html is outside the allowed folders.Copy");
  });
});
