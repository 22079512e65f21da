import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import type { BrowserContext, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { buildTestBundle, openStyledAppPage } from "../../../test-support/bundle";
import { haveChromium, startChromium, warnWithoutChromium } from "../../../test-support/chromium";

warnWithoutChromium("the browser test of the Tokens panel");

let browser: BrowserContext;
let closeBrowser: (() => Promise<void>) | undefined;
let bundle = { script: "", css: "" };

async function open(): Promise<{ page: Page; errors: string[] }> {
  const errors: string[] = [];
  const page = await openStyledAppPage(browser, bundle, errors);
  await page.waitForFunction(() => {
    const e = (window as any).plovikTokens;
    return e && !e.context.surface.covered.getState() && document.querySelectorAll("[data-frame-label]").length === 1;
  }, undefined, { timeout: 60_000 });
  await page.evaluate(() => (window as any).plovikTokens.context.ui.setState({ viewport: { x: 330, y: 80, scale: 1 }, sidebarHidden: true }));
  return { page, errors };
}

/** The background the canvas paints on the card's root. */
const cardBackground = (page: Page) => page.evaluate(() => {
  const frame = document.querySelector("iframe")!;
  const root = frame.contentDocument!.querySelector("[data-pv=r]")!;
  return getComputedStyle(root).backgroundColor;
});

describe.skipIf(!haveChromium)("the Tokens panel in headless Chromium", () => {
  beforeAll(async () => {
    bundle = await buildTestBundle(resolve(__dirname, "tokens-entry.tsx"), "plovikTokensTest", true);
    ({ browser, close: closeBrowser } = await startChromium("plovik-tokens-profile-", { width: 1280, height: 900 }));
  }, 120_000);

  afterAll(async () => {
    await closeBrowser?.();
  });

  it("opens from its command, edits a colour in place so the canvas repaints, and selects the layers using a token", { timeout: 180_000 }, async () => {
    const { page, errors } = await open();
    await page.evaluate(() => (window as any).plovikTokens.context.ui.setState({ inspectorHidden: true }));
    // The Tokens command shows the aside and opens the section.
    expect(await page.evaluate(() => (window as any).plovikTokens.runMenuAction("panel-tokens"))).toBe(true);
    const aside = page.getByRole("complementary", { name: "Design properties" });
    await expect.poll(() => aside.getByRole("button", { name: "Tokens", exact: true }).getAttribute("aria-expanded")).toBe("true");
    const colours = aside.getByRole("region", { name: "Colours" });
    await colours.waitFor({ timeout: 60_000 });
    const uses = (name: string) => colours.locator(`[data-token="${name}"]`).getByRole("button", { name: /^Used by|^Not used/ }).getAttribute("aria-label");
    await expect.poll(() => uses("--color-ink"), { timeout: 60_000 }).toBe("Used by 2 layers");
    expect(await uses("--color-brand")).toBe("Used by 1 layer");
    expect(await cardBackground(page)).toBe("rgb(0, 122, 255)");

    await colours.getByRole("button", { name: "Edit --color-brand value" }).click();
    const field = colours.getByRole("textbox", { name: "Value of --color-brand" });
    expect(await field.evaluate((f: HTMLInputElement) => [f.selectionStart, f.selectionEnd, f.value.length])).toEqual([0, 7, 7]);
    await field.pressSequentially("ff6600");
    await field.press("Enter");
    await expect.poll(() => cardBackground(page), { timeout: 30_000 }).toBe("rgb(255, 102, 0)");
    expect(await colours.getByRole("button", { name: "Edit --color-brand value" }).textContent()).toBe("FF6600");

    // The radius is used by two layers; choosing the count selects them.
    await aside.getByRole("region", { name: "Radii" }).getByRole("button", { name: "Used by 2 layers" }).click();
    const state = await page.evaluate(() => {
      const c = (window as any).plovikTokens.context;
      return { selection: c.ui.getState().selection, steps: c.session.history.steps().done.map((s: { label: string }) => s.label) };
    });
    expect(state).toEqual({ selection: ["r", "b"], steps: ["Change token"] });
    await aside.getByRole("region", { name: "data-theme" }).scrollIntoViewIfNeeded();
    await aside.getByRole("region", { name: "Radii" }).scrollIntoViewIfNeeded();
    await page.screenshot({ path: join(tmpdir(), "plovik-tokens-panel.png") });
    expect(errors).toEqual([]);
    await page.close();
  });

  it("imports tokens from pasted CSS as one step, and the canvas paints the imported value", { timeout: 180_000 }, async () => {
    const { page, errors } = await open();
    const aside = page.getByRole("complementary", { name: "Design properties" });
    expect(await page.evaluate(() => (window as any).plovikTokens.runMenuAction("panel-tokens"))).toBe(true);
    await aside.getByRole("region", { name: "Colours" }).waitFor({ timeout: 60_000 });
    await aside.getByRole("button", { name: "Import from CSS…" }).click();
    const dialog = page.getByRole("dialog", { name: "Import tokens from CSS" });
    const field = dialog.getByRole("textbox", { name: "CSS" });
    await field.fill(":root {\n  --color-brand: #ff6600;\n  --color-accent: #22c55e;\n}\n.dark { --color-brand: #331400; }");
    await page.screenshot({ path: join(tmpdir(), "plovik-tokens-import.png") });
    await dialog.getByRole("button", { name: "Import" }).click();
    await dialog.waitFor({ state: "detached", timeout: 60_000 });
    await expect.poll(() => cardBackground(page), { timeout: 30_000 }).toBe("rgb(255, 102, 0)");
    await aside.locator('[data-token="--color-accent"]').waitFor({ timeout: 30_000 });
    expect(await page.evaluate(() => (window as any).plovikTokens.notices)).toEqual(["Imported 3 token values"]);
    const state = await page.evaluate(() => {
      const c = (window as any).plovikTokens.context;
      const theme = c.session.store.document().theme;
      return { steps: c.session.history.steps().done.map((s: { label: string }) => s.label), dark: theme.modes[0].modes[0].overrides };
    });
    expect(state).toEqual({ steps: ["Import tokens"], dark: [{ name: "--color-brand", value: "#331400" }] });
    await page.screenshot({ path: join(tmpdir(), "plovik-tokens-imported.png") });
    expect(errors).toEqual([]);
    await page.close();
  });
});
