import { resolve } from "node:path";
import type { BrowserContext } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { buildTestScript, openTestPage } from "../../../test-support/bundle";
import { haveChromium, startChromium, warnWithoutChromium } from "../../../test-support/chromium";
import { CAPTURE_CASES, captureBody } from "./fixtures";

warnWithoutChromium("the capture tests in Chromium");

let browser: BrowserContext;
let close: (() => Promise<void>) | undefined;
let script = "";

beforeAll(async () => {
  if (!haveChromium) return;
  script = await buildTestScript(resolve(__dirname, "entry.ts"), "PlovikCapture");
  ({ browser, close } = await startChromium("plovik-capture-"));
});

afterAll(async () => {
  await close?.();
});

describe.skipIf(!haveChromium)("capturing pages in Chromium", () => {
  it.each(CAPTURE_CASES.map((c) => [c.name, c] as const))("%s", async (_name, c) => {
    const errors: string[] = [];
    const page = await openTestPage(browser, "<!doctype html><body></body>", {}, errors);
    try {
      const text = (await page.evaluate(`(async () => { ${captureBody(script, c.html, Boolean(c.overlays), c.maxNodes)} })()`)) as string;
      const { capture, hidden } = JSON.parse(text);
      expect(c.pick(capture, hidden)).toEqual(c.expected);
      expect(errors.filter((e) => !e.includes("nowhere.invalid") && !e.includes("ERR_FAILED"))).toEqual([]);
    } finally {
      await page.close();
    }
  });
});
