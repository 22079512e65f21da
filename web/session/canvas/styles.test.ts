// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import type { ClassEngine } from "../../document/class-engine";
import type { DesignDocument } from "../../document/model";
import { printTheme } from "../../document/theme";
import { setLogSink, type LogEntry } from "../../shell/log";
import { comp, makeDoc } from "../../document/test-docs";
import { createCanvasFonts, createCanvasStyles, GENERATED_STYLE_ID } from "./styles";

afterEach(() => setLogSink(null));

const designWith = (colour: string, maps: Record<string, string> = {}): DesignDocument => ({
  ...makeDoc([comp("C", null, { variantMaps: [{ name: "tone", prop: "tone", classes: maps }] })], []),
  theme: { tokens: [{ name: "--color-brand", value: colour }], modes: [], extraCss: "" },
});

/** Engines that resolve when the test says, writing one fake rule per class and the theme they were built for. */
function engines() {
  const pending = new Map<string, { resolve: (e: ClassEngine) => void; reject: (e: unknown) => void }>();
  const calls = vi.fn();
  const engineFor = (theme: string) => new Promise<ClassEngine>((resolve, reject) => {
    pending.set(theme, { resolve, reject });
  });
  const make = (theme: string) => ({ css: (classes: readonly string[]) => (calls(classes), `/* ${theme.length} */ ${[...classes].sort().map((c) => `.${c}{}`).join("")}`) }) as unknown as ClassEngine;
  return { engineFor, pending, calls, finish: (theme: string) => pending.get(theme)!.resolve(make(theme)), fail: (theme: string) => pending.get(theme)!.reject(new Error("broken")) };
}

const tick = () => new Promise((r) => setTimeout(r, 0));

describe("canvas styles", () => {
  it("keeps only the last theme's CSS when an older engine finishes later", async () => {
    const e = engines();
    const styles = createCanvasStyles({ engineFor: e.engineFor });
    styles.attach(document);
    const red = designWith("red");
    const blue = designWith("blue");
    styles.sync(red);
    styles.sync(blue);
    e.finish(printTheme(blue.theme));
    await styles.settled();
    e.finish(printTheme(red.theme));
    await tick();
    expect(styles.cssText).toContain("--color-brand: blue");
    expect(styles.cssText).not.toContain("red");
    expect(document.getElementById(GENERATED_STYLE_ID)!.textContent).toBe(styles.cssText);
  });

  it("declares the classes of variant maps and flushes once per burst of new classes", async () => {
    const e = engines();
    const styles = createCanvasStyles({ engineFor: e.engineFor });
    const changes = vi.fn();
    styles.subscribe(changes);
    const design = designWith("red", { warn: "text-amber-600 font-bold", ok: "" });
    styles.sync(design);
    e.finish(printTheme(design.theme));
    await styles.settled();
    expect(styles.cssText).toContain(".font-bold{}.text-amber-600{}");
    expect(changes).toHaveBeenCalledTimes(1);
    e.calls.mockClear();
    styles.need(["p-2", "gap-4"]);
    styles.need(["p-2", "m-1"]);
    styles.need(["font-bold"]);
    await tick();
    expect(e.calls).toHaveBeenCalledTimes(1);
    expect(changes).toHaveBeenCalledTimes(2);
    styles.need(["m-1"]);
    await tick();
    expect(e.calls).toHaveBeenCalledTimes(1);
  });

  it("logs an engine that cannot be built and keeps the previous CSS", async () => {
    const logged: LogEntry[] = [];
    setLogSink((entry) => logged.push(entry));
    const e = engines();
    const styles = createCanvasStyles({ engineFor: e.engineFor });
    const good = designWith("red");
    styles.sync(good);
    e.finish(printTheme(good.theme));
    await styles.settled();
    const before = styles.cssText;
    const bad = designWith("broken");
    styles.sync(bad);
    e.fail(printTheme(bad.theme));
    await styles.settled();
    expect(styles.cssText).toBe(before);
    expect(logged.map((l) => [l.scope, l.level, l.message])).toEqual([["CanvasSurface", "error", "Could not build the canvas CSS:"]]);
  });

  it("settles at once without a theme and writes nothing before an engine is ready", async () => {
    const styles = createCanvasStyles({ engineFor: engines().engineFor });
    await styles.settled();
    styles.need(["p-2"]);
    await tick();
    expect(styles.cssText).toBe("");
    expect(styles.engineNow()).toBeNull();
  });
});

describe("canvas fonts", () => {
  it("sets the web-font link and the font-face rules, and removes the link when no font is served from the web", () => {
    const fonts = createCanvasFonts();
    fonts.attach(document);
    const link = document.head.querySelector("link")!;
    const style = link.nextElementSibling as HTMLStyleElement;
    fonts.sync([{ family: "Roboto", weights: [400, 700], italic: false, source: "google" }]);
    expect(link.getAttribute("href")).toBe("https://fonts.googleapis.com/css2?family=Roboto:wght@400;700&display=swap");
    fonts.sync([{ family: "Mine", weights: [400], italic: false, source: { faces: [{ url: "https://f.test/m.woff2", weight: 400, style: "normal" }] } }]);
    expect(link.hasAttribute("href")).toBe(false);
    expect(style.textContent).toBe('@font-face { font-family: "Mine"; src: url("https://f.test/m.woff2"); font-weight: 400; font-style: normal; }');
  });
});
