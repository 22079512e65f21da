import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { BrowserContext, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { emptyDocument, type DesignDocument } from "../../../document/model";
import { writeDesign } from "../../../document/page";
import { readSource } from "../../../document/tsx";
import { haveChromium, startChromium, warnWithoutChromium } from "../../../test-support/chromium";
import { WEB_APP_ORIGIN } from "../constants";
import { buildVendorPack } from "../vendor-pack.mjs";

warnWithoutChromium("the browser tests of the design page viewer");

const SOURCE = `export function Hello({ name = 'World' }: { name?: string }) {
  return (
    <div style={{ padding: 24, background: 'rgb(255, 200, 0)' }}>
      <p data-name="Greeting">Hello {name}</p>
      <a href="#top">Top</a>
    </div>
  )
}

export function Form() {
  return (
    <div style={{ padding: 16, background: 'rgb(240, 240, 240)' }}>
      <input data-name="Field" placeholder="Type here" />
    </div>
  )
}

export function About() {
  return <div style={{ height: 120, background: 'rgb(0, 120, 255)' }} />
}

export const canvas = {
  pages: [
    { name: 'Home', items: [{ render: Hello, x: 0, y: 0, width: 300, height: 200 }, { render: Form, x: 400, y: 0, width: 300, height: 200 }] },
    { name: 'Settings', items: [{ render: About, x: 0, y: 0, width: 400 }] },
  ],
}
`;

const ONE_PAGE = `export function Card() {
  return <div style={{ height: 100, background: 'rgb(0, 200, 100)' }} />
}

export const canvas = { pages: [{ name: 'Only', items: [{ render: Card, x: 0, y: 0, width: 200 }] }] }
`;

function docOf(source: string): DesignDocument {
  const r = readSource(source);
  return { ...emptyDocument(), head: { ...emptyDocument().head, title: "Viewer test" }, components: r.components, order: r.order, pages: r.pages, nodes: r.nodes };
}

let browser: BrowserContext;
let closeBrowser: (() => Promise<void>) | undefined;
let html = "";
let onePage = "";
let folder = "";

async function open(body: string, width = 1000, height = 700): Promise<{ page: Page; errors: string[] }> {
  const page = await browser.newPage();
  await page.setViewportSize({ width, height });
  const errors: string[] = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  await page.route("**/*", (route) => {
    if (route.request().url().startsWith("https://plovik.test/design.html")) return route.fulfill({ body, contentType: "text/html" });
    return route.abort();
  });
  await page.goto("https://plovik.test/design.html");
  await page.evaluate(() => (window as unknown as { __plovik: { ready: Promise<void> } }).__plovik.ready);
  return { page, errors };
}

/** What the chrome shows, read from its shadow root, and the world's transform. */
function chromeState(page: Page) {
  return page.evaluate(() => {
    const host = document.querySelector("[data-plovik-chrome]") as HTMLElement;
    const root = host.shadowRoot!;
    const world = document.querySelector("[data-plovik-world]") as HTMLElement;
    const m = /translate\(([-\d.e]+)px, ([-\d.e]+)px\) scale\(([-\d.e]+)\)/.exec(world.style.transform)!;
    const pages = root.querySelector("nav")!;
    return {
      hidden: host.hidden,
      view: root.querySelector(".bar")!.getAttribute("data-v"),
      percent: root.querySelector(".pct")!.textContent,
      pages: pages.hidden ? null : [...pages.querySelectorAll("button")].map((b) => `${b.firstChild!.textContent}${b.getAttribute("aria-current") ? "*" : ""}`),
      frame: (root.querySelector(".frame") as HTMLElement).hidden ? null : root.querySelector(".name")!.textContent,
      fit: root.querySelector(".fit")!.getAttribute("aria-pressed"),
      labels: [...root.querySelectorAll(".label")].map((l) => ((l as HTMLElement).hidden ? null : { text: l.textContent, left: parseFloat((l as HTMLElement).style.left), top: parseFloat((l as HTMLElement).style.top) })),
      open: root.querySelector(".bar .open")!.getAttribute("href"),
      hash: location.hash,
      t: { x: Number(m[1]), y: Number(m[2]), s: Number(m[3]) },
    };
  });
}

/** Counts the wheel events the page has handled, so a test waits for every one it sent (they arrive on their own time). */
const countWheels = (page: Page) => page.evaluate(() => {
  const w = window as unknown as { wheels: number };
  w.wheels = 0;
  addEventListener("wheel", () => w.wheels++);
});
const wheelsHandled = (page: Page, count: number) =>
  expect.poll(() => page.evaluate(() => (window as unknown as { wheels: number }).wheels), { timeout: 30_000 }).toBe(count);

const clickInChrome = (page: Page, selector: string) =>
  page.evaluate((sel) => ((document.querySelector("[data-plovik-chrome]") as HTMLElement).shadowRoot!.querySelector(sel) as HTMLElement).click(), selector);

describe.skipIf(!haveChromium)("the design page viewer in headless Chromium", () => {
  beforeAll(async () => {
    const vendor = await buildVendorPack();
    html = (await writeDesign(docOf(SOURCE), { mode: "single-file", vendor })).html;
    onePage = (await writeDesign(docOf(ONE_PAGE), { mode: "single-file", vendor })).html;
    folder = mkdtempSync(join(tmpdir(), "plovik-viewer-"));
    ({ browser, close: closeBrowser } = await startChromium("plovik-viewer-browser-"));
  }, 120_000);

  afterAll(async () => {
    await closeBrowser?.();
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  it("shows the pages, the zoom and the web app's open link; keys and Ctrl+wheel zoom, clamped at 2 % and 1600 %", async () => {
    const { page, errors } = await open(html);
    let s = await chromeState(page);
    expect(s).toMatchObject({ hidden: false, view: "c", pages: ["Home*", "Settings"], frame: null, fit: "false" });
    expect(s.open).toBe(`${WEB_APP_ORIGIN}/open#src=${encodeURIComponent("https://plovik.test/design.html")}`);
    // Both frames fit at 100 %: the labels sit 18 px above them.
    expect(s.percent).toBe("100%");
    expect(s.labels).toEqual([{ text: "Hello", left: s.t.x, top: s.t.y - 18 }, { text: "Form", left: s.t.x + 400, top: s.t.y - 18 }, null]);
    await page.screenshot({ path: join(tmpdir(), "plovik-viewer-canvas.png") });

    await page.keyboard.press("Minus");
    expect((await chromeState(page)).percent).toBe("80%");
    for (let i = 0; i < 30; i++) await page.keyboard.press("Minus");
    s = await chromeState(page);
    expect([s.percent, s.t.s]).toEqual(["2%", 0.02]);
    for (let i = 0; i < 40; i++) await page.keyboard.press("Equal");
    s = await chromeState(page);
    expect([s.percent, s.t.s]).toEqual(["1600%", 16]);
    await page.keyboard.press("Control+Digit0");
    expect((await chromeState(page)).percent).toBe("100%");

    // Ctrl+wheel zooms about the pointer: the point under it stays put.
    const before = (await chromeState(page)).t;
    await countWheels(page);
    await page.mouse.move(300, 400);
    await page.keyboard.down("Control");
    await page.mouse.wheel(0, -100);
    await page.keyboard.up("Control");
    await wheelsHandled(page, 1);
    const after = (await chromeState(page)).t;
    expect(after.s).toBeCloseTo(Math.exp(0.25), 4);
    expect((300 - after.x) / after.s).toBeCloseTo((300 - before.x) / before.s, 2);
    expect((400 - after.y) / after.s).toBeCloseTo((400 - before.y) / before.s, 2);
    // Repeated pinches stop at the bounds too.
    await page.keyboard.down("Control");
    for (let i = 0; i < 60; i++) await page.mouse.wheel(0, 100);
    await page.keyboard.up("Control");
    await wheelsHandled(page, 61);
    expect((await chromeState(page)).percent).toBe("2%");

    // Two touch pointers moving apart zoom about their midpoint; Safari's gesture events zoom by their scale ratio.
    await page.keyboard.press("Control+Digit0");
    const base = (await chromeState(page)).t;
    await page.evaluate(() => {
      const stage = document.querySelector("[data-plovik-stage]")!;
      const send = (type: string, id: number, x: number, primary: boolean) =>
        stage.dispatchEvent(new PointerEvent(type, { pointerId: id, pointerType: "touch", isPrimary: primary, clientX: x, clientY: 300, bubbles: true }));
      send("pointerdown", 1, 400, true);
      send("pointerdown", 2, 600, false);
      send("pointermove", 1, 390, true);
      send("pointermove", 2, 610, false);
      send("pointermove", 1, 300, true);
      send("pointermove", 2, 700, false);
      send("pointerup", 1, 300, true);
      send("pointerup", 2, 700, false);
    });
    const pinched = (await chromeState(page)).t;
    expect(pinched.s / base.s).toBeCloseTo(2, 1);
    // The midpoint (500, 300) stayed over the same point of the design.
    expect((500 - pinched.x) / pinched.s).toBeCloseTo((500 - base.x) / base.s, 0);
    await page.evaluate(() => {
      const gesture = (type: string, scale: number) => dispatchEvent(Object.assign(new Event(type, { cancelable: true }), { scale, clientX: 500, clientY: 300 }));
      gesture("gesturestart", 1);
      gesture("gesturechange", 1.5);
      gesture("gesturechange", 3);
      gesture("gestureend", 3);
    });
    expect((await chromeState(page)).t.s / pinched.s).toBeCloseTo(3, 3);

    // A plain wheel pans.
    await page.keyboard.press("Shift+Digit1");
    const fitted = (await chromeState(page)).t;
    await page.mouse.wheel(30, 50);
    await wheelsHandled(page, 62);
    expect((await chromeState(page)).t).toEqual({ x: fitted.x - 30, y: fitted.y - 50, s: fitted.s });
    expect(errors).toEqual([]);
    await page.close();
  });

  it("opens a frame from its label and from its content, steps, fits and comes back to the remembered canvas", async () => {
    const { page, errors } = await open(html);
    await page.keyboard.press("Escape");
    expect((await chromeState(page)).view).toBe("c");
    const start = (await chromeState(page)).t;
    // A view the user moved is what the canvas comes back to.
    await countWheels(page);
    await page.mouse.move(500, 400);
    await page.mouse.wheel(0, 40);
    await wheelsHandled(page, 1);
    expect((await chromeState(page)).t.y).toBe(start.y - 40);

    await clickInChrome(page, ".label");
    let s = await chromeState(page);
    expect(s).toMatchObject({ view: "f", pages: ["Home*", "Settings"], frame: "Hello", percent: "100%", hash: "#/Home/Hello", fit: "false" });
    expect(s.labels).toEqual([null, null, null]);
    // At 100 % the frame is centred in the area under the bar.
    expect(s.t).toEqual({ x: 32 + (1000 - 64 - 300) / 2, y: 60, s: 1 });
    await page.screenshot({ path: join(tmpdir(), "plovik-viewer-frame.png") });

    // In the frame view a click on an in-page anchor does not change the route.
    await page.locator("[data-plovik-frame=Hello] a").click();
    expect((await chromeState(page)).hash).toBe("#/Home/Hello");
    await page.keyboard.press("ArrowRight");
    expect(await chromeState(page)).toMatchObject({ frame: "Form", hash: "#/Home/Form" });
    await page.keyboard.press("ArrowRight");
    expect((await chromeState(page)).frame).toBe("Form");
    // Typing "=" in a text field of the design does not zoom.
    await page.locator("[data-plovik-frame=Form] input").click();
    await page.keyboard.type("==");
    expect(await page.locator("[data-plovik-frame=Form] input").inputValue()).toBe("==");
    expect((await chromeState(page)).percent).toBe("100%");
    await page.locator("[data-plovik-frame=Form] input").evaluate((el) => (el as HTMLInputElement).blur());
    await clickInChrome(page, ".fit");
    s = await chromeState(page);
    expect(s.fit).toBe("true");
    await page.keyboard.press("ArrowLeft");
    await page.keyboard.press("Escape");
    s = await chromeState(page);
    expect(s).toMatchObject({ view: "c", frame: null, hash: "#/Home" });
    expect(s.t).toEqual({ ...start, y: start.y - 40 });

    // In the canvas view a click opens the frame it lands in, and the design does not see it.
    await page.locator("[data-plovik-frame=Form]").evaluate((el) => el.querySelector("input")!.addEventListener("click", () => ((window as unknown as { designSaw: boolean }).designSaw = true)));
    await page.locator("[data-plovik-frame=Form] input").click();
    expect(await chromeState(page)).toMatchObject({ view: "f", frame: "Form" });
    expect(await page.evaluate(() => (window as unknown as { designSaw?: boolean }).designSaw ?? false)).toBe(false);

    // The back button, then the other page's button; the address follows.
    await clickInChrome(page, ".frame button");
    await clickInChrome(page, "nav button:nth-child(2)");
    s = await chromeState(page);
    expect(s).toMatchObject({ view: "c", pages: ["Home", "Settings*"], hash: "#/Settings" });
    expect(s.labels.map((l) => l && l.text)).toEqual([null, null, "About"]);
    await page.goBack();
    await expect.poll(async () => (await chromeState(page)).pages, { timeout: 10_000 }).toEqual(["Home*", "Settings"]);
    expect(errors).toEqual([]);
    await page.close();
  });

  it("hides the chrome while a frame is shown bare and shows it again on the canvas", async () => {
    const { page } = await open(html);
    const size = await page.evaluate(() => (window as unknown as { __plovik: { showFrame(r: string): Promise<{ width: number; height: number }> } }).__plovik.showFrame("#/Settings/About"));
    expect(size).toMatchObject({ width: 400, height: 120 });
    expect((await chromeState(page)).hidden).toBe(true);
    // Keys do nothing to a bare frame.
    await page.keyboard.press("Minus");
    expect((await chromeState(page)).t).toEqual({ x: 0, y: 0, s: 1 });
    await page.screenshot({ path: join(tmpdir(), "plovik-viewer-bare.png") });
    await page.evaluate(() => (window as unknown as { __plovik: { showCanvas(): void } }).__plovik.showCanvas());
    expect(await chromeState(page)).toMatchObject({ hidden: false, view: "c", pages: ["Home", "Settings*"] });
    await page.close();
  });

  it("shows no pages group for one page; links a page opened from disk to the app with its path; narrows on a small window", async () => {
    const file = join(folder, "My design.html");
    writeFileSync(file, onePage);
    const page = await browser.newPage();
    await page.setViewportSize({ width: 420, height: 700 });
    await page.goto(`file://${file.split("/").map(encodeURIComponent).join("/")}`);
    await page.evaluate(() => (window as unknown as { __plovik: { ready: Promise<void> } }).__plovik.ready);
    const s = await chromeState(page);
    expect(s.pages).toBeNull();
    expect(s.open).toBe(`plovik://open?path=${encodeURIComponent(file)}`);
    const shown = await page.evaluate(() => {
      const root = (document.querySelector("[data-plovik-chrome]") as HTMLElement).shadowRoot!;
      const visible = (el: Element) => getComputedStyle(el).display !== "none";
      return { openText: visible(root.querySelector(".bar .open .text")!), zoomIn: visible(root.querySelector(".zoom .icon")!), pct: visible(root.querySelector(".pct")!) };
    });
    expect(shown).toEqual({ openText: false, zoomIn: false, pct: true });
    await page.close();

    // With two pages only the current one shows; clicking it opens the list.
    const { page: two } = await open(html, 420, 700);
    const pageButtons = () => two.evaluate(() => [...(document.querySelector("[data-plovik-chrome]") as HTMLElement).shadowRoot!.querySelectorAll("nav button")]
      .map((b) => getComputedStyle(b).display !== "none"));
    expect(await pageButtons()).toEqual([true, false]);
    await clickInChrome(two, "nav button");
    expect(await pageButtons()).toEqual([true, true]);
    await two.screenshot({ path: join(tmpdir(), "plovik-viewer-narrow.png") });
    await clickInChrome(two, "nav button:nth-child(2)");
    expect(await chromeState(two)).toMatchObject({ pages: ["Home", "Settings*"], hash: "#/Settings" });
    expect(await pageButtons()).toEqual([false, true]);
    await two.close();
  });

  it("shows a load failure over the whole window with the hint and the open link", async () => {
    const bad = html.replace('<script type="text/tsx" id="plovik-source">\n', "<script type=\"text/tsx\" id=\"plovik-source\">\nimport 'lodash'\n");
    const page = await browser.newPage();
    await page.setViewportSize({ width: 1000, height: 700 });
    await page.route("**/*", (route) => route.fulfill({ body: bad, contentType: "text/html" }));
    await page.goto("https://plovik.test/design.html");
    await page.evaluate(() => (window as unknown as { __plovik: { ready: Promise<void> } }).__plovik.ready.catch(() => undefined));
    const failure = await page.evaluate(() => {
      const root = (document.querySelector("[data-plovik-chrome]") as HTMLElement).shadowRoot!;
      const view = root.querySelector("[data-plovik-failure]") as HTMLElement;
      return { hidden: view.hidden, bar: (root.querySelector(".bar") as HTMLElement).hidden, text: view.innerText, link: view.querySelector("a")!.getAttribute("href") };
    });
    expect(failure).toMatchObject({ hidden: false, bar: true, link: `${WEB_APP_ORIGIN}/open#src=${encodeURIComponent("https://plovik.test/design.html")}` });
    expect(failure.text).toContain("This design has an error");
    expect(failure.text).toContain("A design can import only from react, not lodash.");
    expect(failure.text).toContain("Fix it in a text editor, or open the file in Plovik.");
    await page.screenshot({ path: join(tmpdir(), "plovik-viewer-failure.png") });
    await page.close();
  });
});
