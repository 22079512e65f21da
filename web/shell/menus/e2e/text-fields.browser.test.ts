import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { resolve } from "node:path";
import type { Page } from "playwright-core";
import { buildTestScript, openTestPage } from "../../../test-support/bundle";
import { haveChromium, startChromium, warnWithoutChromium } from "../../../test-support/chromium";

warnWithoutChromium("the text-field menu command tests");

const HTML = `<!doctype html><html><body>
<input id="name" aria-label="Name">
<div id="note" contenteditable="true" aria-label="Note"></div>
<button id="plain">Plain</button>
<iframe id="frame" srcdoc="<input id=inner aria-label=Inner>"></iframe>
<script src="/entry.js"></script></body></html>`;

let script = "";
let close: (() => Promise<void>) | undefined;
let browser: Awaited<ReturnType<typeof startChromium>>["browser"];

describe.skipIf(!haveChromium)("text-field menu commands in Chromium", () => {
  beforeAll(async () => {
    script = await buildTestScript(resolve(__dirname, "text-fields-entry.ts"), "textFields");
    ({ browser, close } = await startChromium("plovik-text-fields-"));
  }, 120_000);
  afterAll(async () => close?.());

  async function open(): Promise<{ page: Page; errors: string[] }> {
    const errors: string[] = [];
    const page = await openTestPage(browser, HTML, { "/entry.js": script }, errors);
    await page.waitForFunction(() => "__textFields" in window && (document.getElementById("frame") as HTMLIFrameElement).contentDocument?.getElementById("inner") !== null);
    return { page, errors };
  }
  const run = (page: Page, id: string) => page.evaluate((id) => (window as never as { __textFields: { run(id: string): unknown } }).__textFields.run(id), id);
  const clipboard = (page: Page) => page.evaluate(() => (window as never as { __textFields: { clipboard: { text: string } } }).__textFields.clipboard.text);

  it("undoes, redoes and selects in the focused field, and copies, cuts and pastes its selected text", async () => {
    const { page, errors } = await open();
    await page.getByLabel("Name").click();
    await page.keyboard.type("hello");
    await run(page, "edit.undo");
    expect(await page.getByLabel("Name").inputValue()).toBe("");
    await run(page, "edit.redo");
    expect(await page.getByLabel("Name").inputValue()).toBe("hello");
    await run(page, "selection.selectAll");
    expect(await page.evaluate(() => [(document.activeElement as HTMLInputElement).selectionStart, (document.activeElement as HTMLInputElement).selectionEnd])).toEqual([0, 5]);
    await run(page, "cut");
    expect([await page.getByLabel("Name").inputValue(), await clipboard(page)]).toEqual(["", "hello"]);
    await run(page, "paste");
    await run(page, "paste");
    expect(await page.getByLabel("Name").inputValue()).toBe("hellohello");
    // A paste is one step of the field's own history.
    await run(page, "edit.undo");
    expect(await page.getByLabel("Name").inputValue()).toBe("hello");

    await page.getByLabel("Note").click();
    await page.keyboard.type("a note");
    await run(page, "selection.selectAll");
    await run(page, "copy");
    expect(await clipboard(page)).toBe("a note");
    expect(errors).toEqual([]);
  });

  it("follows the focus into a same-origin frame, and leaves the page alone when no field has it", async () => {
    const { page, errors } = await open();
    const inner = page.frameLocator("#frame").getByLabel("Inner");
    await inner.click();
    await page.keyboard.type("framed");
    await run(page, "selection.selectAll");
    await run(page, "copy");
    expect(await clipboard(page)).toBe("framed");
    await run(page, "edit.undo");
    expect(await inner.inputValue()).toBe("");

    await page.getByLabel("Name").click();
    await page.keyboard.type("kept");
    await page.locator("#plain").focus();
    await run(page, "edit.undo");
    await run(page, "paste");
    expect(await page.getByLabel("Name").inputValue()).toBe("kept");
    expect(errors).toEqual([]);
  });

  it("shows a clipboard failure as a notice", async () => {
    const { page } = await open();
    await page.getByLabel("Name").click();
    await page.keyboard.type("x");
    await run(page, "selection.selectAll");
    await page.evaluate(() => ((window as never as { __textFields: { clipboard: { broken: boolean } } }).__textFields.clipboard.broken = true));
    await run(page, "copy");
    await run(page, "paste");
    expect(await page.evaluate(() => (window as never as { __textFields: { toasts(): string[] } }).__textFields.toasts())).toEqual(["Clipboard failed"]);
  });
});
