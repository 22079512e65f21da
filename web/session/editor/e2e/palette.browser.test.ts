import { resolve } from "node:path";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { BrowserContext, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { build, type Rollup } from "vite";
import { openTestPage } from "../../../test-support/bundle";
import { haveChromium, startChromium, warnWithoutChromium } from "../../../test-support/chromium";

warnWithoutChromium("the browser test of the command palette");

const webRoot = resolve(__dirname, "../../..");
const html = (css: string) => `<!doctype html><html class="dark"><head><meta charset="utf-8"><style>${css}</style></head><body style="margin:0">
<div id="app" style="position:absolute;inset:0"></div><div id="dialogs"></div>
<script src="/palette.js"></script></body></html>`;
let HTML = "";

/** The entry built with the app's own configuration, so its style sheet is the app's (Tailwind included). */
async function buildPage(entry: string): Promise<{ script: string; css: string }> {
  const out = (await build({
    root: webRoot,
    configFile: resolve(webRoot, "vite.config.ts"),
    logLevel: "error",
    mode: "production",
    // Vitest runs with NODE_ENV "test", which would otherwise pick the development JSX runtime.
    oxc: { jsx: { runtime: "automatic", development: false } },
    define: { "process.env.NODE_ENV": JSON.stringify("production") },
    build: { write: false, minify: false, cssCodeSplit: false, lib: { entry, formats: ["iife"], name: "plovikPaletteTest", fileName: () => "palette.js" } },
  })) as Rollup.RollupOutput[] | Rollup.RollupOutput;
  const output = (Array.isArray(out) ? out[0] : out).output;
  const script = (output.find((o) => o.type === "chunk") as Rollup.OutputChunk).code;
  const css = output.filter((o): o is Rollup.OutputAsset => o.type === "asset" && o.fileName.endsWith(".css")).map((o) => String(o.source)).join("\n");
  return { script, css };
}

let browser: BrowserContext;
let closeBrowser: (() => Promise<void>) | undefined;
let script = "";

type Probe = { __palette: { tool(): string; selection(): string[]; ready(): boolean } };
const tool = (page: Page) => page.evaluate(() => (window as unknown as Probe).__palette.tool());

async function open(): Promise<{ page: Page; errors: string[] }> {
  const errors: string[] = [];
  const page = await openTestPage(browser, HTML, { "/palette.js": script }, errors);
  await page.waitForFunction(() => (window as unknown as Probe).__palette?.ready(), undefined, { timeout: 20_000 }).catch((e) => {
    throw new Error(`The editor did not start (${errors.join("; ") || String(e)})`);
  });
  page.setDefaultTimeout(10_000);
  await page.mouse.click(900, 600);
  return { page, errors };
}

describe.skipIf(!haveChromium)("the command palette in headless Chromium", () => {
  beforeAll(async () => {
    const built = await buildPage(resolve(__dirname, "palette-entry.tsx"));
    script = built.script;
    HTML = html(built.css);
    ({ browser, close: closeBrowser } = await startChromium("plovik-palette-profile-", { width: 1280, height: 800 }));
  }, 120_000);

  afterAll(async () => {
    await closeBrowser?.();
  });

  it("Ctrl+K opens it over the editor; R types into its box and chooses no tool; choosing runs the entry", { timeout: 120_000 }, async () => {
    const { page, errors } = await open();
    // The canvas keys are live: R on the canvas chooses the rectangle, V goes back.
    await page.keyboard.press("r");
    expect(await tool(page)).toBe("rectangle");
    await page.keyboard.press("v");
    expect(await tool(page)).toBe("select");

    await page.keyboard.press("Control+k");
    const dialog = page.getByRole("dialog", { name: "Command palette" });
    await dialog.waitFor();
    const box = dialog.getByRole("combobox", { name: "Search commands, designs, layers, pages and components" });
    expect(await box.evaluate((e) => e === document.activeElement)).toBe(true);
    await page.keyboard.press("r");
    await page.keyboard.press("Shift+R");
    expect(await box.inputValue()).toBe("rR");
    expect(await tool(page)).toBe("select");
    await box.fill("");
    await page.keyboard.type("rect");
    expect(await tool(page)).toBe("select");
    const highlighted = dialog.locator('[role="option"][aria-selected="true"]');
    await expect.poll(() => highlighted.textContent()).toContain("Rectangle tool");
    await page.screenshot({ path: join(tmpdir(), "plovik-palette.png") });
    await page.keyboard.press("Enter");
    await dialog.waitFor({ state: "detached" });
    expect(await tool(page)).toBe("rectangle");

    // Ctrl+K again flips it closed; Escape closes it as well.
    await page.keyboard.press("Control+k");
    await dialog.waitFor();
    await page.keyboard.press("Control+k");
    await dialog.waitFor({ state: "detached" });
    expect(errors).toEqual([]);
    await page.close();
  });

  it("finds a layer by name and, with the pointer, selects it; the shortcuts dialog opens with Ctrl+/", { timeout: 120_000 }, async () => {
    const { page, errors } = await open();
    await page.keyboard.press("Control+k");
    const dialog = page.getByRole("dialog", { name: "Command palette" });
    await dialog.waitFor();
    await page.keyboard.type("ship");
    await dialog.getByRole("option", { name: /Ship faster/ }).click();
    await dialog.waitFor({ state: "detached" });
    expect(await page.evaluate(() => (window as unknown as Probe).__palette.selection())).toEqual(["lh"]);
    await page.keyboard.press("Control+/");
    const shortcuts = page.getByRole("dialog", { name: "Keyboard shortcuts" });
    await shortcuts.waitFor();
    // Two columns on a wide window.
    const columns = await shortcuts.getByRole("region").evaluateAll((sections) => new Set(sections.map((s) => Math.round(s.getBoundingClientRect().left))).size);
    expect(columns).toBe(2);
    await page.screenshot({ path: join(tmpdir(), "plovik-shortcuts-all.png") });
    await page.keyboard.type("canvas delete");
    expect(await shortcuts.getByRole("term").allTextContents()).toEqual(["Delete"]);
    await page.screenshot({ path: join(tmpdir(), "plovik-shortcuts.png") });
    // Typing into the search field reached no canvas key either.
    expect(await tool(page)).toBe("select");
    expect(errors).toEqual([]);
    await page.close();
  });
});
