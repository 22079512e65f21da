import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import type { BrowserContext } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { buildTestBundle, openStyledAppPage } from "../../../test-support/bundle";
import { haveChromium, startChromium, warnWithoutChromium } from "../../../test-support/chromium";

warnWithoutChromium("the browser test of the Proposals panel");

let browser: BrowserContext;
let closeBrowser: (() => Promise<void>) | undefined;
let bundle = { script: "", css: "" };

describe.skipIf(!haveChromium)("the Proposals panel in headless Chromium", () => {
  beforeAll(async () => {
    bundle = await buildTestBundle(resolve(__dirname, "proposals-entry.tsx"), "plovikProposalsTest", true);
    ({ browser, close: closeBrowser } = await startChromium("plovik-proposals-profile-", { width: 1280, height: 900 }));
  }, 120_000);

  afterAll(async () => {
    await closeBrowser?.();
  });

  it("Accept 2 takes the second option into the screen as one step labelled Accept option 2", { timeout: 240_000 }, async () => {
    const errors: string[] = [];
    const page = await openStyledAppPage(browser, bundle, errors);
    await page.waitForFunction(() => {
      const e = (window as any).plovikProposals;
      return e && !e.context.surface.covered.getState() && document.querySelectorAll("[data-frame-label]").length === 1;
    }, undefined, { timeout: 60_000 });
    await page.evaluate(() => (window as any).plovikProposals.propose());
    await page.evaluate(() => (window as any).plovikProposals.context.ui.setState({ viewport: { x: 330, y: 120, scale: 0.45 } }));
    await page.waitForFunction(() => document.querySelectorAll("[data-frame-label]").length === 2, undefined, { timeout: 60_000 });

    const aside = page.getByRole("complementary", { name: "Design properties" });
    const header = aside.getByRole("button", { name: /^Proposals/ });
    if ((await header.getAttribute("aria-expanded")) !== "true") await header.click();
    const round = aside.getByRole("listitem", { name: "Round 1" });
    await round.waitFor({ timeout: 60_000 });
    expect(await round.getByText("Open").count()).toBe(1);
    expect(await round.getByText("A warmer welcome").count()).toBe(1);

    await round.getByRole("button", { name: "Accept 2" }).click();
    await round.getByText("Accepted option 2").waitFor({ timeout: 60_000 });
    const state = await page.evaluate(() => {
      const c = (window as any).plovikProposals.context;
      const doc = c.session.store.document();
      const texts = [...doc.nodes.values()].filter((n: any) => n.kind === "text" && n.component === "Home").map((n: any) => n.value);
      return { steps: c.session.history.steps().done.map((s: { label: string }) => s.label), texts };
    });
    expect(state).toEqual({ steps: ["Propose", "Accept option 2"], texts: ["Good to see you"] });
    expect(await round.getByRole("button", { name: "Accept 2" }).isDisabled()).toBe(true);
    // The canvas draws the accepted option in the screen, and the round keeps both options.
    const drawn = () => page.evaluate(() => [...document.querySelectorAll("iframe")].map((f) => f.contentDocument?.body?.innerText ?? "").join("\n"));
    const count = (text: string, word: string) => text.split(word).length - 1;
    await expect.poll(async () => { const t = await drawn(); return [count(t, "Good to see you"), count(t, "Hello there")]; }, { timeout: 60_000 }).toEqual([2, 1]);
    await page.screenshot({ path: join(tmpdir(), "plovik-proposals-panel.png") });
    expect(errors).toEqual([]);
    await page.close();
  });
});
