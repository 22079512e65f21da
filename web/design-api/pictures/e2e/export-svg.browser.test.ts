// Export(…, "svg") in Chromium: the frames are captured in the page and written through the fs
// plugin into the checked folder after the snippet; the files are real SVG drawings of the frames.

import { mkdirSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";
import type { BrowserContext, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { buildTestScript, openTestPage } from "../../../test-support/bundle";
import { haveChromium, startChromium, warnWithoutChromium } from "../../../test-support/chromium";

warnWithoutChromium("the SVG files of Export");

interface Exported {
  value: { folder: string; files: string[] } | null;
  failure: string | null;
  files: Array<{ path: string; text: string; root: string; parseError: boolean }>;
  made: string[];
  activity: string[];
  exports: Array<{ path: string; mimeType: string; size: number }>;
  commands: string[];
}

let browser: BrowserContext;
let close: (() => Promise<void>) | undefined;
let page: Page;
const errors: string[] = [];

const exportSvg = (targets: string[], folder?: string, links: string[] = []) =>
  page.evaluate(([t, f, l]) => (window as unknown as { plovikExportSvg: { exportSvg(t: string[], f?: string, l?: string[]): Promise<unknown> } }).plovikExportSvg.exportSvg(t, f ?? undefined, l), [targets, folder ?? null, links] as const) as Promise<Exported>;

describe.skipIf(!haveChromium)("Export as SVG files", () => {
  beforeAll(async () => {
    const script = await buildTestScript(resolve(__dirname, "export-svg-entry.ts"), "plovikExportSvgTest");
    ({ browser, close } = await startChromium("plovik-export-svg-profile-", { width: 1024, height: 768 }));
    page = await openTestPage(browser, `<!doctype html><html><head><meta charset="utf-8"></head><body><script src="/app.js"></script></body></html>`, { "/app.js": script }, errors);
    await page.waitForFunction(() => "plovikExportSvg" in window, null, { timeout: 120_000 });
  }, 240_000);

  afterAll(async () => {
    await close?.();
  });

  it("writes one SVG drawing of each screen into the folder after the snippet", async () => {
    const got = await exportSvg(["Plan", "Badge"], "Vectors");
    expect(got.failure).toBeNull();
    expect(got.value).toEqual({ folder: "/home/me/Downloads/Vectors", files: ["Pricing-Plan.svg", "Pricing-Badge.svg"] });
    expect(got.activity).toEqual(["Exported 2 SVG files to /home/me/Downloads/Vectors"]);
    expect(got.made).toEqual(["/home/me/Downloads/Vectors"]);
    expect(got.files.map((f) => f.path)).toEqual(["/home/me/Downloads/Vectors/Pricing-Plan.svg", "/home/me/Downloads/Vectors/Pricing-Badge.svg"]);
    expect(got.exports.map((e) => [e.path, e.mimeType])).toEqual(got.files.map((f) => [f.path, "image/svg+xml"]));
    // The export view renders raster formats only; SVG never asks the host to render.
    expect(got.commands).not.toContain("render_frames");

    const out = resolve(__dirname, "../../../../build/export-svg");
    mkdirSync(out, { recursive: true });
    for (const f of got.files) writeFileSync(join(out, f.path.split("/").pop()!), f.text);

    const [plan, badge] = got.files;
    for (const f of got.files) {
      expect(f.parseError, f.path).toBe(false);
      expect(f.root).toBe("svg");
    }
    // The frame's size, its text as text, its boxes' colours and its icon as a stroked path.
    expect(plan.text).toMatch(/<svg [^>]*width="360" height="240"/);
    expect(plan.text).toMatch(/<text[^>]*>[\s\S]*Team plan/);
    expect(plan.text).toMatch(/fill="#4f46e5"/i);
    expect(plan.text).toMatch(/<path[^>]*stroke="#16a34a"/i);
    expect(plan.text).not.toContain("<image");
    expect(badge.text).toMatch(/<svg [^>]*width="120" height="40"/);
    expect(badge.text).toMatch(/fill="#dc2626"/i);
    expect(badge.text).toContain("Sale");
    expect(badge.text).not.toContain("Team plan");
    expect(errors).toEqual([]);
  }, 120_000);

  it("writes nothing over a file that is a link, and says so", async () => {
    const got = await exportSvg(["Plan"], undefined, ["/home/me/Downloads/Pricing-Plan.svg"]);
    expect(got.failure).toBe("Export: “/home/me/Downloads/Pricing-Plan.svg” is a link, so it was not written over.");
    expect(got.files).toEqual([]);
  }, 120_000);

  it("refuses a folder outside the home folder before anything is drawn", async () => {
    const got = await exportSvg(["Plan"], "/etc");
    expect(got.failure).toContain('Export: the folder "/etc" cannot be used: it is outside your home folder and your Downloads folder.');
    expect(got.files).toEqual([]);
    expect(got.made).toEqual([]);
  }, 120_000);
});
