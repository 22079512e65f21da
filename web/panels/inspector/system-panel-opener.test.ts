import { beforeEach, describe, expect, it, vi } from "vitest";

const listeners = new Map<string, (message: { payload: unknown }) => void>();
const invokeHost = vi.fn(async (_command: string, _args: unknown) => null);
const listenHere = vi.fn(async (event: string, handler: (message: { payload: unknown }) => void) => {
  listeners.set(event, handler);
  return () => listeners.delete(event);
});
vi.mock("../../shell/bridge", () => ({ invokeHost: (c: string, a: unknown) => invokeHost(c, a) }));
vi.mock("../../shell/windows", () => ({ listenHere: (e: string, h: (m: { payload: unknown }) => void) => listenHere(e, h) }));

const { openColourPanel } = await import("./colour/system-panel");
const { showFontPanel } = await import("./fonts-panel");
const { setLogSink } = await import("../../shell/log");

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("the system panels' page side", () => {
  beforeEach(() => invokeHost.mockClear());

  it("listens once, opens the panel, and sends changes to the newest receiver only", async () => {
    const first = vi.fn();
    const second = vi.fn();
    openColourPanel({ red: 0, green: 0, blue: 0, alpha: 0.5 }, first);
    await flush();
    expect(invokeHost).toHaveBeenCalledWith("show_color_panel", { red: 0, green: 0, blue: 0, alpha: 0.5 });
    const release = openColourPanel({ red: 0, green: 0, blue: 0, alpha: 1 }, second);
    await flush();
    expect(listenHere).toHaveBeenCalledTimes(1);
    listeners.get("color-panel")!({ payload: { hex: "#ff0000", p3: "color(display-p3 1 0 0)", wide: false, gesture: 4 } });
    listeners.get("color-panel")!({ payload: { hex: "#ff0000", p3: "color(display-p3 1.1 0 0)", wide: true, gesture: 5 } });
    expect(first).not.toHaveBeenCalled();
    expect(second.mock.calls).toEqual([["#ff0000", 4], ["color(display-p3 1.1 0 0)", 5]]);
    release();
    listeners.get("color-panel")!({ payload: { hex: "#000000", p3: "", wide: false, gesture: 6 } });
    expect(second).toHaveBeenCalledTimes(2);
  });

  it("passes the font panel's changes on and warns when the panel cannot open", async () => {
    const warnings: string[] = [];
    setLogSink((entry) => entry.level === "warn" && warnings.push(`[${entry.scope}] ${entry.message}`));
    invokeHost.mockRejectedValueOnce(new Error("no display"));
    const changes = vi.fn();
    showFontPanel("Inter", 12, changes);
    await flush();
    await flush();
    expect(invokeHost).toHaveBeenCalledWith("show_font_panel", { family: "Inter", size: 12 });
    expect(warnings).toEqual(["[Shell] Could not open the font-panel:"]);
    listeners.get("font-panel")!({ payload: { family: null, size: 14, gesture: 2 } });
    expect(changes).toHaveBeenCalledWith({ family: null, size: 14 }, 2);
    setLogSink(null);
  });
});
