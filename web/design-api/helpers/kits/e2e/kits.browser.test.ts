// Every component of each kit placed on one screen, measured on the canvas as the browser's design
// API measures, and drawn for a person to look at.

import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import type { BrowserContext } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { buildTestScript, openTestPage } from "../../../../test-support/bundle";
import { haveChromium, startChromium, warnWithoutChromium } from "../../../../test-support/chromium";
import { KIT_COMPONENTS } from "../index";

warnWithoutChromium("the kits in Chromium");

const SCREENS: Record<string, string> = {
  shadcn: `<main className="flex flex-col gap-6 bg-background p-8 text-foreground">
    <div className="flex items-center gap-3"><Button>Save</Button><Button variant="outline">Cancel</Button><Button size="sm">Small</Button><Badge>New</Badge><Badge variant="secondary">Draft</Badge></div>
    <Card title="Create project" description="Deploy your new project in one click."><Input placeholder="Project name" /></Card>
    <div className="flex items-center gap-6"><Switch checked label="Wi-Fi" /><Switch label="Bluetooth" /><Checkbox checked label="Accept terms" /><Checkbox label="Send me news" /></div>
    <Tabs><Tab label="Account" selected /><Tab label="Password" /></Tabs>
    <div className="mt-8 flex h-10 items-center gap-4"><Avatar initials="AB" /><Separator orientation="vertical" /><Tooltip content="Add to library"><Button variant="secondary">Hover</Button></Tooltip></div>
    <Separator />
  </main>`,
  heroui: `<main className="flex flex-col gap-6 bg-background p-8 text-foreground">
    <div className="flex items-center gap-3"><Button>Save</Button><Button variant="bordered">Cancel</Button><Button size="sm" color="secondary">Small</Button><Badge>New</Badge><Badge color="success">Live</Badge></div>
    <Card title="Create project" description="Deploy your new project in one click."><Input label="Project name" placeholder="acme-web" /></Card>
    <div className="flex items-center gap-6"><Switch checked label="Wi-Fi" /><Switch label="Bluetooth" /><Checkbox checked label="Remember me" /><Checkbox label="Send me news" /></div>
    <Tabs><Tab label="Photos" selected /><Tab label="Music" /><Tab label="Videos" /></Tabs>
    <div className="mt-8 flex h-10 items-center gap-4"><Avatar name="JR" /><Separator orientation="vertical" /><Tooltip content="I am a tooltip"><Button variant="flat" color="default">Hover</Button></Tooltip></div>
    <Separator />
  </main>`,
};

let browser: BrowserContext;
let close: (() => Promise<void>) | undefined;
let script = "";

describe.skipIf(!haveChromium)("the kits in Chromium", () => {
  beforeAll(async () => {
    script = await buildTestScript(resolve(__dirname, "kits-entry.ts"), "plovikKitsTest");
    ({ browser, close } = await startChromium("plovik-kits-profile-", { width: 800, height: 720 }));
  }, 240_000);

  afterAll(async () => {
    await close?.();
  });

  it.each(Object.keys(SCREENS))("places every %s component on a screen, measures its tap targets and draws it", async (kit) => {
    const errors: string[] = [];
    const html = `<!doctype html><html><head><meta charset="utf-8"></head><body style="margin:0"><div id="stage" style="position:fixed;inset:0"></div><script src="/app.js"></script></body></html>`;
    const page = await openTestPage(browser, html, { "/app.js": script }, errors);
    await page.waitForFunction(() => "plovikKits" in window, null, { timeout: 120_000 });
    const result = await page.evaluate(([k, tsx]) => (window as unknown as { plovikKits: { build(k: string, t: string): Promise<unknown> } }).plovikKits.build(k, tsx), [kit, SCREENS[kit]] as const) as {
      defined: string[]; taps: Array<{ id: string; code: string; message: string }>; bounds: { bounds?: { width: number; height: number }; boxes?: Record<string, { width: number; height: number }> }; warnings: string[]; names: Record<string, string>;
    };
    expect(result.defined).toEqual(KIT_COMPONENTS);
    // Measured on the canvas: the screen's width, and a box for every kit instance on it.
    expect(result.bounds.bounds?.width).toBe(720);
    for (const id of Object.keys(result.names)) expect(result.bounds.boxes?.[id]?.width).toBeGreaterThan(0);
    // Sizes come from the layout, not the classes: the small button is 32 px high, the others are not flagged by height alone.
    const taps = result.taps.filter((f) => f.code === "a11y/tap-target");
    expect(taps.every((f) => !f.message.includes("by its classes"))).toBe(true);
    const small = Object.entries(result.names).filter(([, of]) => of === "Button").map(([id]) => id)[2];
    expect(taps.find((f) => f.id === small)?.message).toMatch(/ is \d+ × 32 px; a tap target needs 44 × 44 px/);
    expect(result.warnings.filter((w) => w.startsWith("CheckAccessibility") || w.startsWith("Get"))).toEqual([]);
    await page.evaluate(() => (window as unknown as { plovikKits: { show(): Promise<void> } }).plovikKits.show());
    await page.screenshot({ path: join(tmpdir(), `plovik-kit-${kit}.png`) });
    expect(errors).toEqual([]);
    await page.close();
  }, 240_000);
});
