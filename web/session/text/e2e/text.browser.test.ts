import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import type { BrowserContext, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { buildTestBundle, openTestPage } from "../../../test-support/bundle";
import { haveChromium, startChromium, warnWithoutChromium } from "../../../test-support/chromium";

warnWithoutChromium("the browser tests of text editing");

let browser: BrowserContext;
let closeBrowser: (() => Promise<void>) | undefined;
let bundle = { script: "", css: "" };

/**
 * Card (400 × 200 at 0, 0) holds the paragraph cp with the text "Card body"; Pic (200 × 60 at 0, 260) an SVG with
 * the text element st. Scale 1, viewport at (40, 60), app at (20, 20): design point (x, y) is page point (60 + x, 80 + y).
 */
async function open(): Promise<{ page: Page; errors: string[] }> {
  const errors: string[] = [];
  const html = `<!doctype html><html class="dark"><head><meta charset="utf-8"><style>${bundle.css}</style></head>
<body style="margin:0;background:#2c2c2c"><div id="app" style="position:absolute;left:20px;top:20px;width:900px;height:600px;background:#1e1e1e"></div>
<script src="/text.js"></script></body></html>`;
  const page = await openTestPage(browser, html, { "/text.js": bundle.script }, errors);
  await page.evaluate(async () => {
    const T = (window as any).plovikText;
    const styled = (node: any, classes: string[], attrs: [string, string][] = []) => ({
      ...node, className: { classes, parts: [] }, attrs: attrs.map(([name, value]) => ({ name, value: { kind: "literal", value } })),
    });
    const nodes = [
      styled(T.el("cr", "Card", null, ["cp"]), ["h-full", "bg-white", "p-4"]),
      styled(T.el("cp", "Card", "cr", ["cpt"], "p"), ["text-2xl", "whitespace-nowrap", "text-neutral-900"]),
      T.text("cpt", "Card", "cp", "Card body"),
      styled(T.el("sv", "Pic", null, ["st"], "svg"), ["bg-white"], [["width", "200"], ["height", "60"], ["viewBox", "0 0 200 60"]]),
      styled(T.el("st", "Pic", "sv", ["stt"], "text"), [], [["x", "10"], ["y", "40"], ["font-size", "24"]]),
      T.text("stt", "Pic", "st", "Label"),
    ];
    const doc = T.makeDoc([T.comp("Card", "cr"), T.comp("Pic", "sv")], nodes,
      [T.page("p1", [T.item("i1", "Card", 0, 0, { width: 400, height: 200 }), T.item("i2", "Pic", 0, 260, { width: 200, height: 60 })])]);
    const context = T.showEditor(doc, document.getElementById("app"));
    context.ui.setState({ viewport: { x: 40, y: 60, scale: 1 } });
    Object.assign(window, { context });
    await new Promise<void>((r) => {
      const check = () => (!context.surface.covered.getState() && context.surface.elementFor("cp") && context.surface.styles.engineNow() ? r() : requestAnimationFrame(check));
      check();
    });
  });
  return { page, errors };
}

const at = (x: number, y: number) => ({ x: 60 + x, y: 80 + y });

const state = (page: Page) =>
  page.evaluate(() => {
    const c = (window as any).context;
    const doc = c.session.store.document();
    const show = (id: string): string => {
      const n = doc.nodes.get(id);
      if (!n) return "";
      if (n.kind === "text") return n.value;
      const href = n.attrs.find((a: any) => a.name === "href");
      return `<${n.tag}${href ? ` href="${href.value.value}"` : ""}>${n.childIds.map(show).join("")}</${n.tag}>`;
    };
    const el = c.surface.elementFor("cp") as HTMLElement;
    return {
      editing: c.ui.getState().editingText as string | null,
      steps: c.session.history.steps().done.map((x: { label: string }) => x.label) as string[],
      doc: show("cp"),
      svg: show("st"),
      dom: el.innerHTML.replace(/ data-pv="[^"]*"/g, ""),
      marked: el.hasAttribute("data-pv-editing"),
      editable: el.getAttribute("contenteditable"),
    };
  });

/** Double-clicks the paragraph until it is edited: the first double-click may only pick it. */
async function editParagraph(page: Page) {
  const p = at(40, 30);
  for (let i = 0; i < 3 && (await state(page)).editing === null; i++) await page.mouse.dblclick(p.x, p.y);
  await page.waitForFunction(() => (window as any).context.ui.getState().editingText === "cp", null, { timeout: 5000 });
}

const press = async (page: Page, key: string, times = 1) => {
  for (let i = 0; i < times; i++) await page.keyboard.press(key);
};

describe.skipIf(!haveChromium)("inline text editing in headless Chromium", () => {
  beforeAll(async () => {
    bundle = await buildTestBundle(resolve(__dirname, "text-entry.tsx"), "plovikTextTest", true);
    ({ browser, close: closeBrowser } = await startChromium("plovik-text-profile-", { width: 960, height: 660 }));
  }, 120_000);

  afterAll(async () => {
    await closeBrowser?.();
  });

  it("types, makes a word bold with Ctrl+B, and Enter commits one Edit text of text, strong", async () => {
    const { page, errors } = await open();
    await editParagraph(page);
    const started = await state(page);
    await page.keyboard.type("Hello world");
    await press(page, "Shift+ArrowLeft", 5);
    await press(page, "Control+b");
    const bold = await state(page);
    await page.screenshot({ path: join(tmpdir(), "plovik-text-bold.png") });
    // Shift+Enter adds no line and does not commit; Ctrl+B with a collapsed caret changes nothing.
    await press(page, "End");
    await press(page, "Shift+Enter");
    await press(page, "Control+b");
    const still = await state(page);
    await press(page, "Enter");
    const done = await state(page);

    expect(started).toMatchObject({ editing: "cp", marked: true, editable: "true", steps: [] });
    expect(bold.dom).toBe("Hello <strong>world</strong>");
    expect(still).toMatchObject({ editing: "cp", dom: "Hello <strong>world</strong>", steps: [] });
    expect(done).toMatchObject({ editing: null, marked: false, editable: null, steps: ["Edit text"] });
    expect(done.doc).toBe("<p>Hello <strong>world</strong></p>");
    expect(done.dom).toBe("Hello <strong>world</strong>");
    expect(errors).toEqual([]);
    await page.close();
  });

  it("Escape leaves the design and the element as they were; unchanged text records nothing; leaving the tab commits", async () => {
    const { page, errors } = await open();
    await editParagraph(page);
    await page.keyboard.type("Other");
    await press(page, "Control+a");
    await press(page, "Control+i");
    await press(page, "Escape");
    const cancelled = await state(page);
    await editParagraph(page);
    await press(page, "Enter");
    const unchanged = await state(page);
    // Leaving the tab takes the editors back: the open edit is committed, not lost.
    await editParagraph(page);
    await page.keyboard.type("Kept");
    await page.evaluate(() => (window as any).context.stopText());
    const left = await state(page);
    expect(cancelled).toMatchObject({ editing: null, steps: [], doc: "<p>Card body</p>", dom: "Card body", marked: false });
    expect(unchanged).toMatchObject({ editing: null, steps: [], dom: "Card body" });
    expect(left).toMatchObject({ editing: null, steps: ["Edit text"], doc: "<p>Kept</p>", dom: "Kept", marked: false, editable: null });
    expect(errors).toEqual([]);
    await page.close();
  });

  it("Enter while an input method composes picks the candidate and does not commit", async () => {
    const { page, errors } = await open();
    await editParagraph(page);
    const prevented = await page.evaluate(() => {
      const el = (window as any).context.surface.elementFor("cp") as HTMLElement;
      const e = new KeyboardEvent("keydown", { key: "Enter", isComposing: true, bubbles: true, cancelable: true });
      el.dispatchEvent(e);
      return e.defaultPrevented;
    });
    const after = await state(page);
    expect(prevented).toBe(false);
    expect(after).toMatchObject({ editing: "cp", steps: [] });
    expect(errors).toEqual([]);
    await page.close();
  });

  it("pasting two HTML paragraphs with a bold word gives one line with the bold kept; plain lines become blanks", async () => {
    const { page, errors } = await open();
    await editParagraph(page);
    const paste = (data: Record<string, string>) =>
      page.evaluate((data) => {
        const el = (window as any).context.surface.elementFor("cp") as HTMLElement;
        const transfer = new DataTransfer();
        for (const [type, value] of Object.entries(data)) transfer.setData(type, value);
        el.dispatchEvent(new ClipboardEvent("paste", { clipboardData: transfer, bubbles: true, cancelable: true }));
      }, data);
    await paste({ "text/html": "<p>One <b>two</b></p><p>three</p>", "text/plain": "One two\nthree" });
    const rich = await state(page);
    await paste({ "text/plain": " and\n  more\n", "text/html": "<table><tr><td>x</td></tr></table>" });
    await press(page, "Enter");
    const done = await state(page);
    expect(rich.dom).toBe("One <strong>two</strong> three");
    expect(done.doc).toBe("<p>One <strong>two</strong> three and more </p>");
    expect(done.steps).toEqual(["Edit text"]);
    expect(errors).toEqual([]);
    await page.close();
  });

  it("Ctrl+K links the selection through the Link form, which refuses a script address", async () => {
    const { page, errors } = await open();
    await editParagraph(page);
    await press(page, "End");
    await press(page, "Shift+ArrowLeft", 4);
    await press(page, "Control+k");
    const field = page.getByRole("textbox", { name: "Link address" });
    await field.waitFor({ timeout: 5000 });
    await field.fill("javascript:alert(1)");
    const refused = {
      hint: await page.getByText("Type a web address (example.com), an email address or a page link (#id).").isVisible(),
      disabled: await page.getByRole("button", { name: "Link", exact: true }).isDisabled(),
      editing: (await state(page)).editing,
    };
    await field.fill("example.com");
    await page.screenshot({ path: join(tmpdir(), "plovik-text-link.png") });
    await field.press("Enter");
    await page.waitForFunction(() => document.querySelector("form[aria-label='Link']") === null, null, { timeout: 5000 });
    const linked = await state(page);
    await press(page, "Enter");
    const done = await state(page);

    // With the caret inside the link, Ctrl+K offers its address; an emptied field removes it.
    await editParagraph(page);
    await press(page, "End");
    await press(page, "ArrowLeft", 2);
    await press(page, "Control+k");
    await field.waitFor({ timeout: 5000 });
    const preset = await field.inputValue();
    await field.fill("");
    await page.getByRole("button", { name: "Remove", exact: true }).click();
    await page.waitForFunction(() => document.querySelector("form[aria-label='Link']") === null, null, { timeout: 5000 });
    const unlinked = await state(page);
    await press(page, "Enter");
    const removed = await state(page);

    expect(refused).toEqual({ hint: true, disabled: true, editing: "cp" });
    expect(linked.dom).toBe('Card <a href="https://example.com">body</a>');
    expect(done.doc).toBe('<p>Card <a href="https://example.com">body</a></p>');
    expect(done.steps).toEqual(["Edit text"]);
    expect(preset).toBe("https://example.com");
    expect(unlinked).toMatchObject({ editing: "cp", dom: "Card body" });
    expect(removed).toMatchObject({ doc: "<p>Card body</p>", steps: ["Edit text", "Edit text"] });
    expect(errors).toEqual([]);
    await page.close();
  });

  it("edits SVG text in a field over it; Enter commits one Edit text", async () => {
    const { page, errors } = await open();
    const t = at(30, 290);
    await page.mouse.click(t.x, t.y);
    await page.mouse.dblclick(t.x, t.y);
    const field = page.getByRole("textbox", { name: "SVG text" });
    if (!(await field.isVisible())) await page.mouse.dblclick(t.x, t.y);
    await field.waitFor({ timeout: 5000 });
    const selected = await field.evaluate((input: HTMLInputElement) => [input.selectionStart, input.selectionEnd, input.value]);
    await page.screenshot({ path: join(tmpdir(), "plovik-text-svg.png") });
    await page.keyboard.type("Title");
    await press(page, "Enter");
    const done = await state(page);
    expect(selected).toEqual([0, 5, "Label"]);
    expect(done).toMatchObject({ editing: null, svg: "<text>Title</text>", steps: ["Edit text"] });
    expect(await field.count()).toBe(0);
    expect(errors).toEqual([]);
    await page.close();
  });
});
