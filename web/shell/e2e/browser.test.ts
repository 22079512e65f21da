import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { build, type Plugin } from "vite";
import type { BrowserContext, Page } from "playwright-core";
import { haveChromium, startChromium, warnWithoutChromium } from "../../test-support/chromium";
import { serveFolder } from "../../test-support/static-server";

warnWithoutChromium("the browser tests of the page shell");

const webRoot = resolve(__dirname, "../..");
let outDir = "";
let closeBrowser: (() => Promise<void>) | undefined;
let server: Awaited<ReturnType<typeof serveFolder>>;
let browser: BrowserContext;
/** The modules of the chunks a start loads (the entry and what it imports statically), and of all the others. */
const bundled = { boot: new Set<string>(), lazy: new Set<string>() };

const listChunks: Plugin = {
  name: "list-chunks",
  generateBundle(_options, bundle) {
    const chunks = new Map(Object.values(bundle).flatMap((c) => (c.type === "chunk" ? [[c.fileName, c] as const] : [])));
    const boot = new Set<string>();
    const visit = (name: string) => {
      if (boot.has(name)) return;
      boot.add(name);
      for (const next of chunks.get(name)?.imports ?? []) visit(next);
    };
    for (const chunk of chunks.values()) if (chunk.isEntry) visit(chunk.fileName);
    for (const [name, chunk] of chunks) for (const id of Object.keys(chunk.modules)) (boot.has(name) ? bundled.boot : bundled.lazy).add(id);
  },
};

describe.skipIf(!haveChromium)("page shell in headless Chromium", () => {
  beforeAll(async () => {
    outDir = mkdtempSync(join(tmpdir(), "plovik-shell-dist-"));
    await build({ root: webRoot, configFile: join(webRoot, "vite.config.ts"), logLevel: "error", build: { outDir, emptyOutDir: true }, plugins: [listChunks] });
    server = await serveFolder(outDir);
    ({ browser, close: closeBrowser } = await startChromium("plovik-shell-profile-", { width: 1280, height: 800 }));
  }, 120_000);

  afterAll(async () => {
    await closeBrowser?.();
    await server?.close();
    if (outDir) rmSync(outDir, { recursive: true, force: true });
  });

  async function open(path: string): Promise<{ page: Page; errors: string[] }> {
    const page = await browser.newPage();
    const errors: string[] = [];
    page.on("pageerror", (e) => errors.push(String(e)));
    page.on("console", (m) => {
      if (m.type() === "error") errors.push(m.text());
    });
    await page.goto(server.url + path);
    return { page, errors };
  }

  it("boots into the shell with the page's own values, without loading the host modules", async () => {
    const before = server.requests.length;
    const { page, errors } = await open("/");
    await page.getByRole("tablist", { name: "Tabs" }).waitFor();
    expect(await page.locator("#boot-splash").count()).toBe(0);
    const values = await page.evaluate(() => ({
      lang: document.documentElement.lang,
      dark: document.documentElement.classList.contains("dark"),
      title: document.title,
      theme: document.querySelector('meta[name="theme-color"]')?.getAttribute("content"),
      viewport: document.querySelector('meta[name="viewport"]')?.getAttribute("content"),
      icons: [...document.querySelectorAll("link[rel~=icon], link[rel=apple-touch-icon]")].map((l) => l.getAttribute("href")),
    }));
    expect(values).toEqual({
      lang: "en",
      dark: true,
      title: "Plovik",
      theme: "#0b0b0b",
      viewport: "width=device-width, initial-scale=1.0, maximum-scale=1.0, user-scalable=no, viewport-fit=cover",
      icons: ["/favicon.svg", "/favicon.ico", "/apple-touch-icon.png"],
    });
    for (const href of values.icons) {
      const icon = await page.request.get(server.url + href!);
      expect([href, icon.status(), icon.headers()["content-type"]]).toEqual([href, 200, expect.stringMatching(/^image\//)]);
    }
    expect(await page.getByRole("tab", { name: "Home" }).getAttribute("aria-selected")).toBe("true");
    await page.screenshot({ path: join(tmpdir(), "plovik-shell-home.png") });
    const loaded = server.requests.slice(before);
    expect(loaded.some((p) => /\/assets\/(core|event|window|shell|menu|opener)-/.test(p))).toBe(false);
    expect(errors).toEqual([]);
    await page.close();
  });

  it("leaves the PDF, compression and agent sandbox libraries out of the chunks a start loads", () => {
    const later = [
      /node_modules\/pdf-lib\//,
      /node_modules\/@pdf-lib\//,
      /node_modules\/pako\//,
      /node_modules\/acorn\//,
      /node_modules\/minisearch\//,
      /\/design-api\/execute\/runtime\.ts$/,
      /\/design-api\/helpers\/index\.ts$/,
    ];
    for (const pattern of later) {
      expect([pattern, [...bundled.boot].filter((id) => pattern.test(id))]).toEqual([pattern, []]);
      expect([pattern, [...bundled.lazy].some((id) => pattern.test(id))]).toEqual([pattern, true]);
    }
    // What a design needs to be read stays at hand.
    expect([...bundled.boot].some((id) => /\/document\/page\/read\.ts$/.test(id))).toBe(true);
  });

  it("keeps the boot splash until the application renders", async () => {
    const page = await browser.newPage();
    await page.route(/\/assets\/index-[^/]*\.js$/, (route) => route.abort());
    await page.goto(server.url + "/");
    const splash = page.locator("#app #boot-splash");
    await splash.waitFor();
    expect(await splash.locator("svg").isVisible()).toBe(true);
    expect(await page.evaluate(() => getComputedStyle(document.getElementById("boot-splash")!).backgroundColor)).toBe("rgb(11, 11, 11)");
    await page.screenshot({ path: join(tmpdir(), "plovik-shell-splash.png") });
    await page.close();
  });

  it("lands a /go/ link that names no place on / with its toast", async () => {
    const { page } = await open("/go/nonsense");
    await page.getByRole("alert").filter({ hasText: "This link does not open a place in Plovik" }).waitFor();
    expect(new URL(page.url()).pathname).toBe("/");
    await page.close();
  });

  it("shows the not-found state and goes back home from it", async () => {
    const { page } = await open("/no/such/page");
    await page.getByRole("heading", { name: "Nothing here" }).waitFor();
    expect(await page.getByText("This address is not a page in Plovik.").count()).toBe(1);
    await page.getByRole("link", { name: "Back to Home" }).click();
    await page.waitForURL(server.url + "/");
    await page.getByRole("tablist", { name: "Tabs" }).waitFor();
    await page.close();
  });

  it("shows the open page with its two buttons", async () => {
    const { page } = await open("/open");
    await page.getByRole("heading", { name: "Open a design" }).waitFor();
    expect(await page.getByRole("button", { name: "Choose a file…" }).count()).toBe(1);
    expect(await page.getByRole("button", { name: "Open .fig, .pen or image…" }).count()).toBe(1);
    await page.screenshot({ path: join(tmpdir(), "plovik-shell-open.png") });
    await page.close();
  });

  it("cycles the focus regions with F6 and Shift+F6, skipping hidden and inert ones", async () => {
    const { page } = await open("/");
    await page.getByRole("tablist", { name: "Tabs" }).waitFor();
    await page.evaluate(() => {
      const add = (html: string) => document.body.insertAdjacentHTML("beforeend", html);
      add('<div role="toolbar" aria-label="File" style="display:none"><button>Hidden</button></div>');
      add('<div role="toolbar" aria-label="Tools"><button disabled>Off</button><button>Move</button></div>');
      add('<div inert><aside aria-label="Layers"><button>Layer</button></aside></div>');
      add('<section aria-label="Canvas" style="height:20px"></section>');
    });
    const focused = () =>
      page.evaluate(() => {
        const a = document.activeElement as HTMLElement | null;
        return a ? a.getAttribute("aria-label") ?? a.textContent ?? a.tagName : null;
      });
    const sequence: Array<string | null> = [];
    for (let i = 0; i < 5; i++) {
      await page.keyboard.press("F6");
      sequence.push(await focused());
    }
    // In the main area the focus lands on its first button, the Home screen's account menu.
    expect(sequence).toEqual(["Home", "Sign in", "Move", "Canvas", "Home"]);
    await page.keyboard.press("Shift+F6");
    expect(await focused()).toBe("Canvas");
    await page.evaluate(() => (document.activeElement as HTMLElement).blur());
    await page.keyboard.press("Shift+F6");
    expect(await focused()).toBe("Canvas");
    await page.close();
  });
  it("draws the menu bar with the browser's groups, whose items and shortcuts run the registered actions", async () => {
    const { page, errors } = await open("/");
    const bar = page.getByRole("menubar", { name: "Menu bar" });
    await bar.waitFor();
    expect(await bar.getByRole("menuitem").allTextContents()).toEqual(["File", "Edit", "View", "Object", "Help"]);
    await bar.getByRole("menuitem", { name: "File" }).click();
    const menu = page.getByRole("menu");
    await menu.waitFor();
    await page.screenshot({ path: join(tmpdir(), "plovik-shell-menu-bar.png") });
    expect(await menu.getByRole("menuitem", { name: /^New Window/ }).count()).toBe(0);
    expect(await menu.getByRole("menuitem", { name: /^Open Recent/ }).count()).toBe(0);
    expect(await menu.locator('[data-menu-id="open"]').getAttribute("data-disabled")).toBeNull();
    expect(await menu.locator('[data-menu-id="new"]').textContent()).toBe("NewCtrl+N");
    await menu.locator('[data-menu-id="new"]').click();
    const selected = () => page.evaluate(() => document.querySelector('[role="tab"][aria-selected="true"]')?.getAttribute("aria-label") ?? null);
    await page.waitForFunction(() => document.querySelectorAll('[role="tab"]').length === 2);
    const design = await selected();
    expect(design).not.toBe("Home");
    // The tab shortcuts: Ctrl+Shift+[ and ], not Ctrl+Tab.
    await page.locator("body").click({ position: { x: 5, y: 790 } });
    await page.keyboard.press("Control+Shift+BracketLeft");
    await page.waitForFunction(() => document.querySelector('[role="tab"][aria-selected="true"]')?.getAttribute("aria-label") === "Home");
    await page.keyboard.press("Control+Shift+BracketRight");
    await page.waitForFunction((name) => document.querySelector('[role="tab"][aria-selected="true"]')?.getAttribute("aria-label") === name, design);

    // Checkbox items show their preference, and choosing one flips it.
    await bar.getByRole("menuitem", { name: "View" }).click();
    const pixelPreview = page.locator('[data-menu-id="pixel-preview"]');
    await pixelPreview.waitFor();
    expect([await pixelPreview.getAttribute("aria-checked"), await page.locator('[data-menu-id="layout-grids"]').getAttribute("aria-checked")]).toEqual(["false", "true"]);
    await page.screenshot({ path: join(tmpdir(), "plovik-shell-menu-bar-view.png") });
    await pixelPreview.click();
    await page.waitForFunction(() => JSON.parse(localStorage.getItem("plovik:preferences:v1") ?? "{}")?.view?.pixelPreview === true);
    expect(errors).toEqual([]);
    await page.close();
  }, 90_000);
  it("turns snapping to objects off from one window's menu, and another open window's menu follows without a reload", async () => {
    const first = await open("/");
    // Start from the defaults whatever the tests before stored in this browser's storage.
    await first.page.evaluate(() => localStorage.removeItem("plovik:preferences:v1"));
    await first.page.reload();
    const second = await open("/");
    const snapObjects = async (page: Page) => {
      const bar = page.getByRole("menubar", { name: "Menu bar" });
      await bar.getByRole("menuitem", { name: "View" }).click();
      await page.locator('[data-menu-id="preferences"]').click();
      const item = page.locator('[data-menu-id="snap-objects"]');
      await item.waitFor();
      return item;
    };
    const mine = await snapObjects(first.page);
    expect(await mine.getAttribute("aria-checked")).toBe("true");
    await mine.click();
    const theirs = await snapObjects(second.page);
    await second.page.waitForFunction(() => document.querySelector('[data-menu-id="snap-objects"]')?.getAttribute("aria-checked") === "false");
    await second.page.screenshot({ path: join(tmpdir(), "plovik-shell-menu-bar-snapping.png") });
    expect(await theirs.getAttribute("aria-checked")).toBe("false");
    expect([...first.errors, ...second.errors]).toEqual([]);
    await first.page.close();
    await second.page.close();
  }, 90_000);
});
