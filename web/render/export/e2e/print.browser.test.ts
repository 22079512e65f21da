// The print worker in a real worker of headless Chromium: it writes the very page the main thread writes.

import { resolve } from "node:path";
import type { BrowserContext } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { buildTestScript, openTestPage } from "../../../test-support/bundle";
import { haveChromium, startChromium, warnWithoutChromium } from "../../../test-support/chromium";

warnWithoutChromium("the print worker");

let browser: BrowserContext;
let closeBrowser: (() => Promise<void>) | undefined;
let scripts = { page: "", worker: "" };

describe.skipIf(!haveChromium)("the print worker", () => {
  beforeAll(async () => {
    scripts = {
      page: await buildTestScript(resolve(__dirname, "print-entry.ts"), "plovikPrintTest"),
      worker: await buildTestScript(resolve(__dirname, "../print-worker.ts"), "plovikPrintWorker"),
    };
    ({ browser, close: closeBrowser } = await startChromium("plovik-print-profile-"));
  }, 180_000);

  afterAll(async () => {
    await closeBrowser?.();
  });

  it("answers the request's id with the page the main thread writes", async () => {
    const errors: string[] = [];
    const page = await openTestPage(browser, `<!doctype html><html><head><meta charset="utf-8"></head><body><script src="/app.js"></script></body></html>`, { "/app.js": scripts.page, "/print-worker.js": scripts.worker }, errors);
    if (errors.length) throw new Error(errors.join("\n"));
    const { answer, here } = (await page.evaluate(() => (window as any).plovikPrint.both())) as { answer: { id: number; html?: string; error?: string }; here: string };
    expect(answer.error).toBeUndefined();
    expect(answer.id).toBe(7);
    expect(answer.html).toBe(here);
    expect(here).toContain("Offline");
    expect(errors).toEqual([]);
  }, 120_000);
});
