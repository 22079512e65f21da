import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import type { BrowserContext, Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { buildTestScript, openTestPage } from "../../../test-support/bundle";
import { haveChromium, startChromium, warnWithoutChromium } from "../../../test-support/chromium";
import { CASCADE_CASES, compareWithWholeText, type CascadeLook } from "./cascade-cases";

warnWithoutChromium("the browser tests of the canvas surface");

let browser: BrowserContext;
let closeBrowser: (() => Promise<void>) | undefined;
let script = "";


const HTML = `<!doctype html><html><head><meta charset="utf-8"></head><body style="margin:0">
<div id="host" style="position:absolute;left:50px;top:40px;width:800px;height:600px;overflow:hidden"></div>
<script src="/canvas.js"></script></body></html>`;

async function open(): Promise<{ page: Page; errors: string[]; requests: string[] }> {
  const errors: string[] = [];
  const requests: string[] = [];
  const page = await openTestPage(browser, HTML, { "/canvas.js": script }, errors, requests);
  const stuck = setTimeout(() => {
    page.evaluate(() => (window as any).events).then((events) => console.error("The canvas did not get ready:", events, errors), () => {});
  }, 10_000);
  // Screen: a column with two Card instances (each a Button instance: button > span) and a link.
  await page.evaluate(async () => {
    const T = (window as any).plovikCanvas;
    const klass = (classes: string[]) => ({ classes, parts: [] });
    const nodes = [
      { ...T.el("s", "Screen", null, ["c1", "c2", "lnk"], "main"), className: klass(["flex", "flex-col", "gap-4", "p-4", "bg-brand"]) },
      T.inst("c1", "Screen", "s", "Card"),
      T.inst("c2", "Screen", "s", "Card"),
      { ...T.el("lnk", "Screen", "s", ["lt"], "a"), attrs: [{ name: "href", value: { kind: "literal", value: "https://example.com/next" } }] },
      T.text("lt", "Screen", "lnk", "Next"),
      T.inst("c1root", "Card", null, "Button"),
      { ...T.el("br", "Button", null, ["lbl"], "button"), className: klass(["p-2", "hover:p-6"]) },
      T.el("lbl", "Button", "br", ["t"], "span"),
      T.text("t", "Button", "lbl", "Go"),
    ];
    const doc = T.makeDoc([T.comp("Screen", "s"), T.comp("Card", "c1root"), T.comp("Button", "br")], nodes, [T.page("p1", [T.item("i1", "Screen", 100, 50, { width: 400 }), T.item("i2", "Card", 600, 50)])]);
    const store = T.createDocumentStore(doc);
    const ui = T.createUiStore();
    ui.setState({ viewport: { x: 0, y: 0, scale: 1 } });
    const surface = T.createCanvasSurface({ store }, ui);
    const events: string[] = [];
    surface.covered.subscribe((v: boolean) => events.push(`covered:${v}`));
    surface.mount(document.getElementById("host"));
    events.push(`mounted:${surface.covered.getState()}`);
    surface.loaded.then(() => events.push("loaded"));
    surface.showWhenReady(() => {
      const css = surface.document.getElementById("plovik-generated").textContent as string;
      events.push(`callback:${css.includes(".p-2") && css.includes(".gap-4")}`);
    });
    Object.assign(window, { store, ui, surface, events });
    await new Promise<void>((r) => {
      const off = surface.covered.subscribe((v: boolean) => {
        if (!v) {
          off();
          r();
        }
      });
    });
  });
  clearTimeout(stuck);
  return { page, errors, requests };
}

describe.skipIf(!haveChromium)("canvas surface in headless Chromium", () => {
  beforeAll(async () => {
    script = await buildTestScript(resolve(__dirname, "surface-entry.ts"), "plovikCanvasTest");
    ({ browser, close: closeBrowser } = await startChromium("plovik-canvas-profile-", { width: 1000, height: 700 }));
  }, 120_000);

  afterAll(async () => {
    await closeBrowser?.();
  });

  it("gets ready in order, sandboxed, with its base and generated CSS, and moves the world with the viewport", async () => {
    const { page, errors } = await open();
    const facts = await page.evaluate(async () => {
      const w = window as any;
      const frame = document.querySelector("#host iframe") as HTMLIFrameElement;
      const doc = w.surface.document as Document;
      const world = doc.getElementById("plovik-world")!;
      const head = [...doc.head.children].map((c) => `${c.tagName}${c.id ? `#${c.id}` : ""}${c.hasAttribute("data-plovik-shader") ? "[data-plovik-shader]" : ""}`);
      const before = world.style.transform;
      w.ui.setState({ viewport: { x: 12, y: -7, scale: 2 } });
      const moving = world.hasAttribute("data-moving");
      await new Promise((r) => setTimeout(r, 400));
      return {
        events: w.events, title: frame.title, sandbox: frame.getAttribute("sandbox"), pointer: frame.style.pointerEvents,
        head, base: doc.head.querySelector("style:not([data-plovik-shader])")!.textContent!.split("\n")[0], before, after: world.style.transform, moving,
        movingLater: world.hasAttribute("data-moving"), item: world.querySelector("[data-pv-item=i1]")!.getAttribute("style"),
      };
    });
    await page.screenshot({ path: join(tmpdir(), "plovik-canvas-surface.png") });
    expect(facts.events).toEqual(["mounted:true", "loaded", "callback:true", "covered:false"]);
    expect(facts).toMatchObject({ title: "Design canvas", sandbox: "allow-same-origin allow-scripts", pointer: "none", before: "translate(0px, 0px) scale(1)", after: "translate(12px, -7px) scale(2)", moving: true, movingLater: false });
    // The shader element's base style goes first, so that every rule of the design comes after it.
    expect(facts.head).toEqual(["STYLE[data-plovik-shader]", "META", "STYLE", "STYLE#plovik-generated", "LINK", "STYLE"]);
    expect(facts.base).toBe("html,body{margin:0;overflow:hidden;width:100%;height:100%}");
    expect(facts.item).toContain("left: 100px; top: 50px; width: 400px");
    expect(errors).toEqual([]);
    await page.close();
  });

  it("moving the viewport neither notifies nor rescans the images, while a design change does both and gets its local image", async () => {
    const { page, errors } = await open();
    const r = await page.evaluate(async () => {
      const w = window as any;
      const T = w.plovikCanvas;
      const frame = () => new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));
      let notices = 0;
      let scans = 0;
      w.surface.subscribe(() => notices++);
      const apply = w.surface.assets.apply;
      w.surface.assets.apply = () => {
        scans++;
        apply();
      };
      const address = "https://assets.plovik.com/a/0123.png";
      w.surface.assets.add(address, new Blob([new Uint8Array([137, 80, 78, 71])], { type: "image/png" }));
      await frame();
      notices = scans = 0;
      for (let i = 0; i < 4; i++) {
        w.ui.setState({ viewport: { x: 10 * i, y: 5, scale: 1 + i / 10 }, gesture: i % 2 === 0 });
        await frame();
      }
      const moved = { notices, scans, transform: w.surface.document.getElementById("plovik-world").style.transform };
      const img = { ...T.el("pic", "Screen", "s", [], "img"), attrs: [{ name: "src", value: { kind: "literal", value: address } }] };
      w.store.apply({ label: "Image", origin: "user", ops: [{ op: "insert", component: "Screen", parentId: "s", index: 0, nodes: [img] }] });
      await frame();
      const shown = w.surface.document.querySelector("[data-pv=pic]");
      return { moved, edited: { notices: notices > 0, scans: scans > 0 }, src: shown?.getAttribute("src").slice(0, 5), original: shown?.getAttribute("data-pv-asset") };
    });
    expect(r.moved).toEqual({ notices: 0, scans: 0, transform: "translate(30px, 5px) scale(1.3)" });
    expect(r.edited).toEqual({ notices: true, scans: true });
    expect(r).toMatchObject({ src: "blob:", original: "https://assets.plovik.com/a/0123.png" });
    expect(errors).toEqual([]);
    await page.close();
  });

  it("keeps the moving mark through a run of viewport changes and drops it one hold after the last", async () => {
    const { page } = await open();
    const r = await page.evaluate(async () => {
      const w = window as any;
      const world = w.surface.document.getElementById("plovik-world") as HTMLElement;
      // A clock of the test's own, so that a slow machine cannot make the hold look longer or shorter.
      let now = 1000;
      const timers = new Map<number, { at: number; fn: () => void }>();
      let next = 1;
      const real = { now: performance.now, set: window.setTimeout, clear: window.clearTimeout };
      performance.now = () => now;
      (window as any).setTimeout = (fn: () => void, ms = 0) => {
        timers.set(next, { at: now + ms, fn });
        return next++;
      };
      (window as any).clearTimeout = (id: number) => timers.delete(id);
      const advance = (to: number) => {
        now = to;
        for (const [id, t] of [...timers].sort((a, b) => a[1].at - b[1].at)) {
          if (t.at > now) continue;
          timers.delete(id);
          t.fn();
        }
        return world.hasAttribute("data-moving");
      };
      try {
        const seen: boolean[] = [];
        for (let i = 0; i < 4; i++) {
          seen.push(advance(1000 + i * 100));
          w.ui.setState({ viewport: { x: i, y: 0, scale: 1 } });
        }
        // The last change came at 1300, so the mark stays until 1450.
        seen.push(advance(1449), advance(1450));
        return seen;
      } finally {
        performance.now = real.now;
        window.setTimeout = real.set;
        window.clearTimeout = real.clear;
      }
    });
    expect(r).toEqual([false, true, true, true, true, false]);
    await page.close();
  });

  it("runs no script inside the frame, where a frame without the policy would", async () => {
    const { page } = await open();
    const ran = await page.evaluate(async () => {
      const w = window as any;
      const tryScripts = (doc: Document, tag: string) => {
        const s = doc.createElement("script");
        s.textContent = `parent.__ran = (parent.__ran || []).concat("${tag} script")`;
        doc.body.appendChild(s);
        doc.body.insertAdjacentHTML("beforeend", `<img src="data:," onerror="parent.__ran = (parent.__ran || []).concat('${tag} handler')">`);
      };
      tryScripts(w.surface.document, "canvas");
      // The same sandbox without the policy, to show the probe works.
      const plain = document.createElement("iframe");
      plain.setAttribute("sandbox", "allow-same-origin allow-scripts");
      await new Promise((r) => {
        plain.onload = r;
        plain.srcdoc = "<!doctype html><html><head></head><body></body></html>";
        document.body.appendChild(plain);
      });
      tryScripts(plain.contentDocument!, "plain");
      await new Promise((r) => setTimeout(r, 300));
      return (w.__ran ?? []).sort();
    });
    expect(ran).toEqual(["plain handler", "plain script"]);
    await page.close();
  });

  it("finds layers by id and chains under a point through nested instances", async () => {
    const { page } = await open();
    const r = await page.evaluate(() => {
      const w = window as any;
      const s = w.surface;
      const doc = s.document as Document;
      const spans = [...doc.querySelectorAll("span")];
      const buttons = [...doc.querySelectorAll("button")];
      const which = (el: Element | null) => (el === null ? null : el === spans[0] ? "span1" : el === spans[1] ? "span2" : el === buttons[0] ? "button1" : el === buttons[1] ? "button2" : el.tagName);
      const out: Record<string, unknown> = {};
      out.plain = which(s.elementFor("lbl"));
      s.notePick("lbl", "c2");
      out.picked = which(s.elementFor("lbl"));
      s.notePick("br", "c2");
      out.pickedRoot = which(s.elementFor("br"));
      s.notePick("lbl", null);
      out.forgotten = which(s.elementFor("lbl"));
      out.instance = which(s.elementFor("c2"));
      out.item = s.elementFor("i1")?.getAttribute("data-pv-item");
      out.missing = s.elementFor('x"]');
      const box = s.hostBox(spans[1]);
      const centre = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
      out.box = s.hostBoxOf("i1");
      out.chain = s.chainAt(centre);
      out.skipSpan = s.chainAt(centre, (el: Element) => el.tagName === "SPAN");
      out.outside = s.chainAt({ x: 5, y: 5 });
      out.hitTop = s.hitElements(centre)[0]?.tagName;
      // An item whose component's root is an instance: the root stands for the item, with the instance it draws.
      const own = s.hostBox(doc.querySelector("[data-pv-item=i2] span"));
      out.rootInstance = s.chainAt({ x: own.x + 2, y: own.y + 2 });
      return out;
    });
    expect(r).toMatchObject({ plain: "span1", picked: "span2", pickedRoot: "button2", forgotten: "span1", instance: "button2", item: "i1", missing: null, hitTop: "SPAN" });
    expect(r.box).toMatchObject({ x: 100, y: 50, width: 400 });
    expect(r.chain).toEqual(["i1", "s", "c2", "c1root", "br", "lbl"]);
    expect(r.skipSpan).toEqual(["i1", "s", "c2", "c1root", "br"]);
    expect(r.outside).toEqual([]);
    expect(r.rootInstance).toEqual(["i2", "c1root", "lbl"]);
    await page.close();
  });

  it("never follows a link of the design, and lets the frame take the pointer only in preview", async () => {
    const { page, requests } = await open();
    const at = await page.evaluate(() => {
      const w = window as any;
      w.ui.setState({ mode: "preview" });
      const a = w.surface.document.querySelector("a");
      a.addEventListener("click", () => (w.clicked = true));
      const box = w.surface.hostBox(a);
      const host = document.getElementById("host")!.getBoundingClientRect();
      return { x: host.left + box.x + 5, y: host.top + box.y + box.height / 2, pointer: (document.querySelector("#host iframe") as HTMLElement).style.pointerEvents };
    });
    expect(at.pointer).toBe("auto");
    await page.mouse.click(at.x, at.y);
    await page.waitForTimeout(300);
    const still = await page.evaluate(() => ({
      clicked: (window as any).clicked,
      world: Boolean((window as any).surface.document?.getElementById("plovik-world")),
      location: (document.querySelector("#host iframe") as HTMLIFrameElement).contentWindow!.location.href,
    }));
    expect(still).toEqual({ clicked: true, world: true, location: "about:srcdoc" });
    expect(requests.some((u) => u.startsWith("https://example.com"))).toBe(false);
    await page.close();
  });

  it("forwards wheel input from inside the frame with the frame's corner", async () => {
    const { page } = await open();
    await page.evaluate(() => {
      const w = window as any;
      w.ui.setState({ mode: "preview" });
      w.got = [];
      w.surface.setFrameInput((e: WheelEvent, offset: { x: number; y: number }) => w.got.push({ type: e.type, deltaY: e.deltaY, clientX: e.clientX, offset }));
    });
    await page.mouse.move(300, 300);
    await page.mouse.wheel(0, 40);
    await page.waitForFunction(() => (window as any).got.length > 0);
    const got = await page.evaluate(() => (window as any).got[0]);
    expect(got).toEqual({ type: "wheel", deltaY: 40, clientX: 250, offset: { x: 50, y: 40 } });
    await page.close();
  });

  it("keeps only the CSS of the last theme after two quick switches, and shows node changes", async () => {
    const { page } = await open();
    const r = await page.evaluate(async () => {
      const w = window as any;
      const theme = (colour: string) => ({ op: "theme", set: { tokens: [{ name: "--color-brand", value: colour }], modes: [], extraCss: "" } });
      w.store.apply({ label: "Theme", origin: "user", ops: [theme("rgb(255, 0, 0)")] });
      w.store.apply({ label: "Theme", origin: "user", ops: [theme("rgb(0, 0, 255)")] });
      w.store.apply({ label: "Text", origin: "user", ops: [{ op: "patch", id: "lt", set: { value: "Onward" } }] });
      await w.surface.styles.settled();
      const css = w.surface.document.getElementById("plovik-generated").textContent as string;
      const main = w.surface.document.querySelector("main");
      return { red: css.includes("255, 0, 0"), blue: css.includes("rgb(0, 0, 255)"), bg: getComputedStyle(main).backgroundColor, link: w.surface.document.querySelector("a").textContent };
    });
    expect(r).toEqual({ red: false, blue: true, bg: "rgb(0, 0, 255)", link: "Onward" });
    await page.close();
  });

  it("keeps the text's order when a new class sorts before one the layer has", async () => {
    const { page } = await open();
    const r = await page.evaluate(async () => {
      const w = window as any;
      const doc = w.surface.document as Document;
      const main = doc.querySelector("main")!;
      const classes = (more: string[]) => ({ op: "patch", id: "s", set: { className: { classes: ["flex", "flex-col", "gap-4", "p-4", "bg-brand", ...more], parts: [] } } });
      const shows = async (test: () => boolean) => {
        while (!test()) await new Promise((resolve) => requestAnimationFrame(resolve));
      };
      const style = () => doc.defaultView!.getComputedStyle(main);
      w.store.apply({ label: "Style", origin: "user", ops: [classes(["pl-1"])] });
      await shows(() => style().paddingLeft === "4px");
      // The horizontal padding sorts before the left one: appended after it, it would win.
      w.store.apply({ label: "Style", origin: "user", ops: [classes(["pl-1", "px-[9px]"])] });
      await shows(() => style().paddingRight === "9px");
      const whole = new (doc.defaultView as any).CSSStyleSheet();
      whole.replaceSync(w.surface.styles.cssText);
      const text = (s: CSSStyleSheet) => [...s.cssRules].map((rule) => rule.cssText).join("\n");
      const live = (doc.getElementById("plovik-generated") as HTMLStyleElement).sheet!;
      return { left: style().paddingLeft, right: style().paddingRight, holdsText: text(live) === text(whole), appended: doc.querySelectorAll("style[data-plovik-generated]").length };
    });
    expect(r).toEqual({ left: "4px", right: "9px", holdsText: true, appended: 0 });
    await page.close();
  });

  it.each(CASCADE_CASES)("shows %s as the whole text does", async (_name, steps) => {
    const { page } = await open();
    const r = await page.evaluate(async ({ source, steps }) => {
      const w = window as any;
      return (0, eval)(`(${source})`)({ store: w.store, surface: w.surface }, { s: "s", lnk: "lnk", br: "br" }, steps);
    }, { source: compareWithWholeText.toString(), steps });
    for (const [i, step] of (r as CascadeLook[]).entries()) expect(step.live, `step ${i + 1}`).toEqual(step.whole);
    await page.close();
  });

  it("appends the rules of new classes as sheets of their own where nothing can order them otherwise", async () => {
    const { page } = await open();
    const r = await page.evaluate(async () => {
      const w = window as any;
      const doc = w.surface.document as Document;
      const generated = (doc.getElementById("plovik-generated") as HTMLStyleElement).sheet;
      const counts: number[] = [];
      for (const px of [8, 9, 10, 11]) {
        w.store.apply({ label: "Style", origin: "user", ops: [{ op: "patch", id: "s", set: { className: { classes: ["py-2", `px-[${px}px]`], parts: [] } } }] });
        await w.surface.styles.settled();
        counts.push(doc.querySelectorAll("style[data-plovik-generated]").length);
      }
      const sameSheet = (doc.getElementById("plovik-generated") as HTMLStyleElement).sheet === generated;
      return { counts, sameSheet, padding: getComputedStyle(doc.querySelector("main")!).paddingRight };
    });
    expect(r).toEqual({ counts: [1, 2, 3, 4], sameSheet: true, padding: "11px" });
    await page.close();
  });

  it("writes the sheet whole once an element put into the frame holds an appended class where another sheet beats it", async () => {
    const { page } = await open();
    const r = await page.evaluate(async () => {
      const w = window as any;
      const beside = "section p{color:rgb(255, 0, 0)}";
      const frame = document.createElement("iframe");
      document.body.append(frame);
      const doc = frame.contentDocument!;
      const other = doc.createElement("style");
      other.textContent = beside;
      doc.head.append(other);
      const rules: Record<string, string> = { c: ".c{color:rgb(0, 0, 255)}", d: ".d{margin-top:1px}" };
      const engine = { css: (classes: string[]) => `@layer theme, base, components, utilities;\n@layer utilities{${[...classes].sort().map((c) => rules[c]).join("")}}` };
      const styles = w.plovikCanvas.createCanvasStyles({ engineFor: async () => engine, beside });
      styles.attach(doc);
      await styles.classEngine();
      styles.need(["d"]);
      await styles.settled();
      styles.need(["c"]);
      await styles.settled();
      const appended = doc.querySelectorAll("style[data-plovik-generated]").length;
      // A layer drawn inside a section with the class: in the whole text the other sheet's rule beats the utility.
      const section = doc.createElement("section");
      section.innerHTML = '<p class="c">x</p>';
      doc.body.append(section);
      await new Promise((res) => requestAnimationFrame(() => setTimeout(res, 0)));
      const shown = getComputedStyle(section.firstElementChild!).color;
      return { appended, shown, left: doc.querySelectorAll("style[data-plovik-generated]").length };
    });
    expect(r).toEqual({ appended: 1, shown: "rgb(255, 0, 0)", left: 0 });
    await page.close();
  });

  it("previews a state of one layer with its state classes as base classes", async () => {
    const { page } = await open();
    const r = await page.evaluate(async () => {
      const w = window as any;
      const doc = w.surface.document as Document;
      const frame = () => new Promise((res) => requestAnimationFrame(() => setTimeout(res, 0)));
      const look = () => [...doc.querySelectorAll("button")].map((b) => [b.getAttribute("class"), getComputedStyle(b).paddingTop]);
      const before = look();
      w.ui.setState({ statePreview: { id: "br", state: "hover" } });
      await w.surface.styles.settled();
      await frame();
      const during = look();
      w.ui.setState({ statePreview: null });
      await frame();
      return { before, during, after: look() };
    });
    expect(r.before).toEqual(Array(3).fill(["p-2 hover:p-6", "8px"]));
    expect(r.during.map(([c]) => c!.split(" ").filter((k) => !k.startsWith("hover:")))).toEqual(Array(3).fill(["p-6"]));
    expect(r.during.map(([, p]) => p)).toEqual(Array(3).fill("24px"));
    expect(r.after).toEqual(r.before);
    await page.close();
  });

  it("visible area: a left panel narrows it, one covering 80 % gives the whole host", async () => {
    const { page } = await open();
    const r = await page.evaluate(() => {
      const w = window as any;
      const cover = document.createElement("div");
      cover.setAttribute("data-canvas-cover", "");
      Object.assign(cover.style, { position: "absolute", left: "0px", top: "40px", width: "250px", height: "600px" });
      document.body.appendChild(cover);
      const narrow = w.surface.visibleArea();
      cover.style.width = `${50 + 640}px`;
      const wide = w.surface.visibleArea();
      return { narrow, wide, size: w.surface.hostSize };
    });
    expect(r.narrow).toEqual({ x: 200, y: 0, width: 600, height: 600 });
    expect(r.wide).toEqual({ x: 0, y: 0, width: 800, height: 600 });
    expect(r.size).toEqual({ width: 800, height: 600 });
    await page.close();
  });
  it("is ready only once React has drawn the page asked for, even when the frame paints before React's first commit", async () => {
    const { page, errors } = await open();
    const r = await page.evaluate(async () => {
      const w = window as any;
      const T = w.plovikCanvas;
      const doc = T.makeDoc([T.comp("A", "a"), T.comp("B", "b")], [T.el("a", "A", null, [], "div"), T.el("b", "B", null, [], "div")], [
        T.page("p1", [T.item("ia", "A", 0, 0, { width: 100, height: 60 })]),
        T.page("p2", [T.item("ib", "B", 0, 0, { width: 80, height: 40 })]),
      ]);
      const host = document.createElement("div");
      Object.assign(host.style, { position: "absolute", left: "0", top: "0", width: "400px", height: "300px" });
      document.body.append(host);
      const ui = T.createUiStore();
      ui.setState({ pageId: "p1", viewport: { x: 0, y: 0, scale: 1 } });
      const surface = T.createCanvasSurface({ store: T.createDocumentStore(doc) }, ui);
      surface.mount(host);
      await surface.loaded;
      // A frame that paints at once: its animation frame comes before React's scheduled render.
      const win = surface.document.defaultView;
      win.requestAnimationFrame = (cb: FrameRequestCallback) => {
        queueMicrotask(() => cb(0));
        return 0;
      };
      await surface.ready();
      const first = surface.hostBoxOf("ia");
      ui.setState({ pageId: "p2" });
      await surface.ready();
      const second = [surface.hostBoxOf("ib"), surface.hostBoxOf("ia")];
      surface.unmount();
      const idle = await Promise.race([surface.ready().then(() => "ready", () => "failed"), new Promise((done) => setTimeout(() => done("waiting"), 500))]);
      host.remove();
      return { first, second, idle };
    });
    expect(r.first).toMatchObject({ width: 100, height: 60 });
    expect(r.second[0]).toMatchObject({ width: 80, height: 40 });
    expect(r.second[1]).toBeNull();
    // A surface taken down is ready at once rather than never.
    expect(r.idle).toBe("ready");
    expect(errors).toEqual([]);
    await page.close();
  });
});
