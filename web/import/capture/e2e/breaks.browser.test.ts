import { resolve } from "node:path";
import type { BrowserContext } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { buildTestScript, openTestPage } from "../../../test-support/bundle";
import { haveChromium, startChromium, warnWithoutChromium } from "../../../test-support/chromium";
import { landingPage } from "../../e2e/landing";
import { BREAK_PAGES, breaksBody, type MeasuredBreaks } from "./wrapping";

warnWithoutChromium("the line break tests in Chromium");

let browser: BrowserContext;
let close: (() => Promise<void>) | undefined;
let script = "";

beforeAll(async () => {
  if (!haveChromium) return;
  script = await buildTestScript(resolve(__dirname, "breaks-entry.ts"), "PlovikBreaks");
  ({ browser, close } = await startChromium("plovik-breaks-"));
});

afterAll(async () => {
  await close?.();
});

describe.skipIf(!haveChromium)("line breaks of wrapping texts in Chromium", () => {
  it.each(BREAK_PAGES(landingPage))("%s: the same as measuring every character", { timeout: 120_000 }, async (_name, html, atLeast) => {
    const errors: string[] = [];
    const page = await openTestPage(browser, "<!doctype html><body></body>", {}, errors);
    try {
      const texts = JSON.parse((await page.evaluate(`(async () => { ${breaksBody(script, html)} })()`)) as string) as MeasuredBreaks[];
      expect(texts.length).toBeGreaterThanOrEqual(atLeast);
      expect(texts.map((t) => [t.text, t.measured])).toEqual(texts.map((t) => [t.text, t.literal]));
      expect(errors).toEqual([]);
    } finally {
      await page.close();
    }
  });
});
