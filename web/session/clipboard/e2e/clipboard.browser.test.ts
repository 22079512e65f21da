import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import type { BrowserContext, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { buildTestScript, openTestPage } from "../../../test-support/bundle";
import { haveChromium, startChromium, warnWithoutChromium } from "../../../test-support/chromium";

warnWithoutChromium("the browser tests of the clipboard");

let browser: BrowserContext;
let closeBrowser: (() => Promise<void>) | undefined;
let script = "";

const HTML = `<!doctype html><html><head><meta charset="utf-8"></head><body style="margin:0;background:#2c2c2c">
<div id="app" style="position:absolute;left:20px;top:20px;width:1000px;height:760px;background:#1e1e1e"></div>
<script src="/clipboard.js"></script></body></html>`;

/**
 * Column (300 × 200 at 0, 0): a padded flex column holding one 40 px row a. Shown at scale 1 with the viewport
 * at (40, 60) in an app at (20, 20): design point (x, y) is page point (60 + x, 80 + y).
 */
async function open(): Promise<{ page: Page; errors: string[] }> {
  const errors: string[] = [];
  const page = await openTestPage(browser, HTML, { "/clipboard.js": script }, errors);
  await page.evaluate(async () => {
    const T = (window as any).plovikClipboard;
    const styled = (node: any, classes: string[]) => ({ ...node, className: { classes, parts: [] } });
    const nodes = [
      styled(T.el("col", "Column", null, ["a"]), ["h-full", "bg-white", "p-4", "flex", "flex-col", "gap-2"]),
      styled(T.el("a", "Column", "col"), ["h-10", "bg-red-300"]),
    ];
    const doc = T.makeDoc([T.comp("Column", "col")], nodes, [T.page("p1", [T.item("i1", "Column", 0, 0, { width: 300, height: 200 })])]);
    const context = T.showEditor(doc, document.getElementById("app"));
    context.ui.setState({ viewport: { x: 40, y: 60, scale: 1 } });
    // What the window's own file drop (opening designs) would get.
    const windowDrops: string[][] = [];
    window.addEventListener("drop", (e) => windowDrops.push([...(e.dataTransfer?.files ?? [])].map((f) => f.name)));
    Object.assign(window, { context, T, windowDrops });
    await new Promise<void>((r) => {
      const check = () => (!context.surface.covered.getState() && document.querySelectorAll("[data-frame-label]").length === 1 && context.surface.styles.engineNow() ? r() : requestAnimationFrame(check));
      check();
    });
  });
  return { page, errors };
}

const state = (page: Page) => page.evaluate(() => {
  const c = (window as any).context;
  const doc = c.session.store.document();
  return {
    steps: c.session.history.steps().done.map((x: { label: string }) => x.label) as string[],
    col: doc.nodes.get("col").childIds.map((id: string) => doc.nodes.get(id)?.kind === "element" ? doc.nodes.get(id).tag : doc.nodes.get(id)?.kind) as string[],
    selection: c.ui.getState().selection as string[],
    toasts: (window as any).T.toastTitles() as string[],
    windowDrops: (window as any).windowDrops as string[][],
  };
});

/** Drags files over the canvas input at a design point and drops them; whether the canvas accepted and took the drop. */
const dropFiles = (page: Page, kind: "png" | "pdf", x: number, y: number) =>
  page.evaluate(async ([kind, x, y]) => {
    let file: File;
    if (kind === "png") {
      const canvas = document.createElement("canvas");
      canvas.width = 120;
      canvas.height = 60;
      const g = canvas.getContext("2d")!;
      g.fillStyle = "#3b82f6";
      g.fillRect(0, 0, 120, 60);
      const png: Blob = await new Promise((r) => canvas.toBlob((b) => r(b!), "image/png"));
      file = new File([png], "blue.png", { type: "image/png" });
    } else file = new File(["%PDF-1.4\n%%EOF\n"], "paper.pdf", { type: "application/pdf" });
    const data = new DataTransfer();
    data.items.add(file);
    const at = { clientX: 60 + x, clientY: 80 + y, bubbles: true, cancelable: true, dataTransfer: data };
    const input = document.querySelector("[data-canvas-input]")!;
    const over = new DragEvent("dragover", at);
    input.dispatchEvent(over);
    const drop = new DragEvent("drop", at);
    input.dispatchEvent(drop);
    return { accepted: over.defaultPrevented, taken: drop.defaultPrevented };
  }, [kind, x, y] as const);

describe.skipIf(!haveChromium)("the clipboard in headless Chromium", () => {
  beforeAll(async () => {
    script = await buildTestScript(resolve(__dirname, "clipboard-entry.tsx"), "plovikClipboardTest");
    ({ browser, close: closeBrowser } = await startChromium("plovik-clipboard-profile-", { width: 1040, height: 800 }));
  }, 120_000);

  afterAll(async () => {
    await closeBrowser?.();
  });

  it("a PNG dropped on a column is placed in it as one entry; a PDF is left to the window and changes nothing", async () => {
    const { page, errors } = await open();
    const pdf = await dropFiles(page, "pdf", 150, 150);
    expect(pdf).toEqual({ accepted: false, taken: false });
    expect(await state(page)).toMatchObject({ steps: [], col: ["div"], windowDrops: [["paper.pdf"]] });
    const png = await dropFiles(page, "png", 150, 150);
    expect(png).toEqual({ accepted: true, taken: true });
    await page.waitForFunction(() => (window as any).context.session.store.document().nodes.get("col").childIds.length === 2, undefined, { timeout: 10_000 });
    // Drawn in the frame: the image's element shows inside the canvas frame.
    await page.waitForFunction(() => document.querySelector("iframe")?.contentDocument?.querySelector("img") !== null, undefined, { timeout: 10_000 });
    const s = await state(page);
    expect(s.steps).toEqual(["Add Image"]);
    expect(s.col).toEqual(["div", "img"]);
    expect(s.windowDrops).toEqual([["paper.pdf"]]);
    await page.screenshot({ path: join(tmpdir(), "plovik-clipboard-drop.png") });
    expect(errors).toEqual([]);
    await page.close();
  }, 120_000);

  it("a paste event of hostile HTML beside TSX places the TSX, leaves out what could run, and runs nothing", async () => {
    const { page, errors } = await open();
    const result = await page.evaluate(async () => {
      const c = (window as any).context;
      c.ui.setState({ selection: ["i1"] });
      const data = new DataTransfer();
      data.setData("text/plain", '<section className="p-2"><a href="javascript:window.__pwned=1">Hi</a><img src="x" onError="window.__pwned=1" /></section>');
      data.setData("text/html", '<img src=x onerror="window.__pwned=1"><script>window.__pwned=1</script><iframe srcdoc="<script>parent.__pwned=1</script>"></iframe>');
      const event = new ClipboardEvent("paste", { bubbles: true, cancelable: true, clipboardData: data });
      document.body.dispatchEvent(event);
      const until = Date.now() + 10_000;
      await new Promise<void>((r) => {
        const check = () => (c.session.history.steps().done.length > 0 || Date.now() > until ? r() : requestAnimationFrame(check));
        check();
      });
      // Frames for anything an image error or a frame would have run.
      await new Promise((r) => setTimeout(r, 300));
      const frame = document.querySelector("iframe")!.contentDocument!;
      return {
        prevented: event.defaultPrevented,
        toasts: (window as any).T.toastTitles(),
        pwned: (window as any).__pwned,
        framePwned: (document.querySelector("iframe")!.contentWindow as any).__pwned,
        inFrame: frame.querySelectorAll("script:not([data-plovik-runtime]), iframe, [onerror]").length,
        section: frame.querySelector("section")?.outerHTML.replace(/ data-pv(-[a-z]+)?="[^"]*"/g, ""),
      };
    });
    expect(result.toasts).toEqual([]);
    expect(result.prevented).toBe(true);
    expect([result.pwned, result.framePwned]).toEqual([undefined, undefined]);
    expect(result.section).toBe('<section class="p-2"><a>Hi</a><img></section>');
    const s = await state(page);
    expect(s.steps).toEqual(["Paste"]);
    expect(s.col).toEqual(["div", "section"]);
    expect(errors).toEqual([]);
    await page.close();
  }, 120_000);
});
