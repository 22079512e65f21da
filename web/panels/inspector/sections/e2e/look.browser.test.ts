import { resolve } from "node:path";
import { it } from "vitest";
import { buildTestBundle, openTestPage } from "../../../../test-support/bundle";
import { startChromium } from "../../../../test-support/chromium";

it("look", async () => {
  const bundle = await buildTestBundle(resolve(__dirname, "look-entry.tsx"), "plovikLook", true);
  const { browser, close } = await startChromium("plovik-look-", { width: 1280, height: 1400 });
  const errors: string[] = [];
  const html = `<!doctype html><html class="dark"><head><meta charset="utf-8"><style>${bundle.css}</style></head>
<body><div id="app" style="position:fixed;inset:0;display:flex"></div><script src="/e.js"></script></body></html>`;
  const page = await openTestPage(browser, html, { "/e.js": bundle.script }, errors);
  await page.waitForFunction(() => (window as any).plovikEditor && document.querySelectorAll("[data-frame-label]").length === 1, undefined, { timeout: 20000 });
  await page.evaluate(() => (window as any).plovikEditor.context.ui.setState({ selection: ["card"] }));
  await page.getByRole("region", { name: "Effects" }).waitFor({ timeout: 15000 });
  for (const t of ["Layout", "Size", "Position", "Appearance", "Border", "Effects", "Texture"]) {
    const b = page.getByRole("region", { name: t }).getByRole("button", { name: t, exact: true });
    if ((await b.count()) && (await b.getAttribute("aria-expanded")) === "false") await b.click();
  }
  const aside = page.getByRole("complementary", { name: "Design properties" });
  await aside.screenshot({ path: "/tmp/v3-aside.png" });
  await page.screenshot({ path: "/tmp/v3-page.png", fullPage: true });
  console.log("ERRORS", errors);
  await close();
}, 120000);
