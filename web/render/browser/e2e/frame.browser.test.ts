// The browser frame renderer in headless Chromium: frames staged from the document model, painted
// with their utility classes built, checked by pixel; the staging never outlives a render.

import { writeFileSync, mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import type { BrowserContext, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { buildTestScript, openTestPage } from "../../../test-support/bundle";
import { haveChromium, startChromium, warnWithoutChromium } from "../../../test-support/chromium";

warnWithoutChromium("the browser frame renderer");

let browser: BrowserContext;
let closeBrowser: (() => Promise<void>) | undefined;
let page: Page;
const errors: string[] = [];

type Api = {
  render(index: number, format: string, scale: number, size?: { width?: number; height?: number }): Promise<{ base64: string; left: number }>;
  capture(index: number, type: string): Promise<string>;
  pixels(index: number, base64: string, scale: number): Promise<{ size: number[]; points: number[][][] }>;
};
const call = <K extends keyof Api>(name: K, ...args: Parameters<Api[K]>) =>
  page.evaluate(([n, a]) => ((window as any).plovikFrame[n as string] as (...x: unknown[]) => unknown)(...(a as unknown[])), [name, args] as const) as ReturnType<Api[K]>;

describe.skipIf(!haveChromium)("frames rendered in the browser", () => {
  beforeAll(async () => {
    const script = await buildTestScript(resolve(__dirname, "frame-entry.ts"), "plovikFrameTest");
    ({ browser, close: closeBrowser } = await startChromium("plovik-frame-profile-", { width: 1280, height: 800 }));
    page = await openTestPage(browser, `<!doctype html><html><head><meta charset="utf-8"></head><body><script src="/frame.js"></script></body></html>`, { "/frame.js": script }, errors);
  }, 180_000);

  afterAll(async () => {
    await closeBrowser?.();
  });

  it("paints each frame at its size and scale with its classes, then removes the staging", async () => {
    const out = mkdtempSync(join(tmpdir(), "plovik-frame-"));
    for (const [index, scale, size] of [[0, 1, [320, 200]], [1, 2, [480, 320]]] as const) {
      const { base64, left } = await call("render", index, "png", scale);
      writeFileSync(join(out, `frame-${index}.png`), Buffer.from(base64, "base64"));
      const got = await call("pixels", index, base64, scale);
      expect(got.size).toEqual(size);
      for (const [want, seen] of got.points) for (let c = 0; c < 3; c++) expect(Math.abs(seen[c] - want[c])).toBeLessThanOrEqual(8);
      expect(left).toBe(0);
    }
    console.info(`Browser-rendered frames written to ${out}`);
    expect(errors.filter((e) => !/ERR_FAILED|net::/.test(e))).toEqual([]);
  }, 120_000);

  it("writes JPEG and a one-page PDF, and refuses a type the browser cannot write", async () => {
    const jpeg = Buffer.from((await call("render", 1, "jpg", 1)).base64, "base64");
    expect([...jpeg.subarray(0, 3)]).toEqual([0xff, 0xd8, 0xff]);
    const pdf = Buffer.from((await call("render", 0, "pdf", 1)).base64, "base64").toString("latin1");
    expect(pdf.startsWith("%PDF-")).toBe(true);
    expect(pdf.match(/\/Type \/Page\b/g)).toHaveLength(1);
    expect(await call("capture", 0, "image/x-icon")).toBe("This browser cannot write X-ICON images.");
  }, 120_000);

  it("stages a frame without a size in a 4096 px box and paints it at its own measured size", async () => {
    const { base64 } = await call("render", 1, "png", 1, { width: undefined, height: undefined });
    const got = await call("pixels", 1, base64, 1);
    expect(got.size[0]).toBeLessThan(4096);
    expect(got.size[0]).toBeGreaterThan(0);
  }, 120_000);
});
