import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { unzipSync } from "fflate";
import type { BrowserContext, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { buildTestBundle, openStyledAppPage } from "../../../test-support/bundle";
import { haveChromium, startChromium, warnWithoutChromium } from "../../../test-support/chromium";

warnWithoutChromium("the browser test of the export section");

let browser: BrowserContext;
let closeBrowser: (() => Promise<void>) | undefined;
let bundle = { script: "", css: "" };

async function open(): Promise<{ page: Page; errors: string[] }> {
  const errors: string[] = [];
  const page = await openStyledAppPage(browser, bundle, errors);
  await page.getByRole("region", { name: "Export" }).waitFor({ timeout: 20_000 });
  return { page, errors };
}

describe.skipIf(!haveChromium)("the export section in headless Chromium", () => {
  beforeAll(async () => {
    bundle = await buildTestBundle(resolve(__dirname, "export-entry.tsx"), "plovikExportTest", true);
    ({ browser, close: closeBrowser } = await startChromium("plovik-export-panel-profile-", { width: 1280, height: 900 }));
  }, 120_000);

  afterAll(async () => {
    await closeBrowser?.();
  });

  it("counts the ticked frames, refuses settings that clash, and follows the selection", async () => {
    const { page, errors } = await open();
    const section = page.getByRole("region", { name: "Export" });
    const frames = section.getByRole("list", { name: "Frames" });
    await expect.poll(() => frames.getByRole("checkbox").count()).toBe(3);
    const exportButton = section.getByRole("button", { name: "Export 3 frames" });
    expect(await exportButton.isEnabled()).toBe(true);

    await frames.getByRole("checkbox").nth(1).uncheck();
    await section.getByRole("button", { name: "Export 2 frames" }).waitFor();
    await section.getByRole("button", { name: "Export layers of 2 frames" }).waitFor();

    // The second setting is PNG at 3x; making it 1x with the suffix "@2x" names its files like the first's.
    await section.getByRole("button", { name: "Add export setting" }).click();
    await section.getByRole("button", { name: "Export 2 frames in 2 settings" }).waitFor();
    await section.getByRole("button", { name: "Scale 2" }).click();
    await page.getByRole("menuitem", { name: "1x" }).click();
    const suffix = section.getByRole("textbox", { name: "Suffix 2" });
    expect(await suffix.getAttribute("placeholder")).toBe("Suffix");
    await suffix.fill("@2x");
    await suffix.press("Enter");
    await section.getByRole("alert").filter({ hasText: "Two settings give the same file names. Give one a suffix." }).waitFor();
    expect(await section.getByRole("button", { name: "Export 2 frames in 2 settings" }).isDisabled()).toBe(true);

    // A PDF setting brings the page size; a paper size its note.
    await section.getByRole("button", { name: "Format 2" }).click();
    await page.getByRole("menuitem", { name: "PDF" }).click();
    await expect.poll(() => section.getByRole("alert").count()).toBe(0);
    await section.getByRole("button", { name: "Page size" }).click();
    await page.getByRole("menuitem", { name: "US Letter" }).click();
    await section.getByText("Each frame fits the page width and continues on more pages.", { exact: false }).waitFor();
    await page.screenshot({ path: resolve(__dirname, "../../../../build/export-panel.png") });

    // A new selection picks the frames it belongs to and drops the ticks.
    await page.evaluate(() => (window as any).plovikExport.context.ui.setState({ selection: ["ct"] }));
    await section.getByRole("button", { name: "Export 1 frame in 2 settings" }).waitFor();
    expect(await frames.getByRole("checkbox").evaluateAll((boxes) => boxes.map((b) => (b as HTMLInputElement).checked))).toEqual([false, true, false]);
    expect(errors).toEqual([]);
  }, 60_000);

  it("exports the chosen frames as SVG, as layers and as a setting, each drawing its frame", async () => {
    const { page, errors } = await open();
    const section = page.getByRole("region", { name: "Export" });
    await expect.poll(() => section.getByRole("list", { name: "Frames" }).getByRole("checkbox").count()).toBe(3);
    const unzipped = async (click: () => Promise<void>) => {
      const [download] = await Promise.all([page.waitForEvent("download", { timeout: 60_000 }), click()]);
      const files = unzipSync(new Uint8Array(readFileSync(await download.path())));
      return { name: download.suggestedFilename(), files: Object.fromEntries(Object.entries(files).map(([k, v]) => [k, new TextDecoder().decode(v)])) };
    };

    await section.getByRole("button", { name: "Layer format" }).click();
    await page.getByRole("menuitem", { name: "SVG" }).click();
    await section.getByText("One SVG file for each chosen frame. Layers keep the exact look, with fixed positions.").waitFor();
    const layers = await unzipped(() => section.getByRole("button", { name: "Export layers of 3 frames" }).click());
    expect(layers.name).toMatch(/ SVG\.zip$/);
    expect(Object.keys(layers.files)).toEqual(["Home-Hero.svg", "Home-Card.svg", "Shop-Card.svg"]);
    expect(layers.files["Home-Hero.svg"]).toMatch(/<svg [^>]*width="400" height="300"/);
    expect(layers.files["Home-Card.svg"]).toMatch(/<svg [^>]*width="240" height="160"/);
    for (const [name, svg] of Object.entries(layers.files)) expect(svg, name).toContain(name.includes("Hero") ? ">Hero<" : ">Card<");
    await section.getByRole("button", { name: "Export layers of 3 frames" }).and(page.locator(":enabled")).waitFor();
    await page.screenshot({ path: resolve(__dirname, "../../../../build/export-panel-svg.png") });

    await section.getByRole("button", { name: "Format 1" }).click();
    await page.getByRole("menuitem", { name: "SVG" }).click();
    expect(await section.getByRole("button", { name: "Scale 1" }).isDisabled()).toBe(true);
    const setting = await unzipped(() => section.getByRole("button", { name: "Export 3 frames" }).click());
    expect(Object.keys(setting.files)).toEqual(["Home-Hero.svg", "Home-Card.svg", "Shop-Card.svg"]);

    // The exported pictures themselves, for a person to look at.
    const shown = await page.context().newPage();
    await shown.setContent(`<body style="margin:0;display:flex;align-items:flex-start;gap:8px;background:#888">${Object.values(setting.files).map((svg) => `<img src="data:image/svg+xml;base64,${Buffer.from(svg).toString("base64")}">`).join("")}</body>`);
    await shown.waitForFunction(() => [...document.images].every((i) => i.complete && i.naturalWidth > 0));
    await shown.screenshot({ path: resolve(__dirname, "../../../../build/export-panel-svg-files.png") });
    await shown.close();
    expect(errors).toEqual([]);
  }, 240_000);
});
