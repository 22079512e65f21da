import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { chromium, type BrowserContext, type Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { buildTestScript, openTestPage } from "../../../test-support/bundle";
import { CHROMIUM, CHROMIUM_ARGS, freshProfile, haveChromium, removeProfile, warnWithoutChromium } from "../../../test-support/chromium";

warnWithoutChromium("the browser tests of shader layers on the canvas");

// WebGL 2 in software: SwiftShader through ANGLE.
const WEBGL_ARGS = [...CHROMIUM_ARGS.filter((a) => a !== "--disable-gpu"), "--use-gl=angle", "--use-angle=swiftshader", "--enable-unsafe-swiftshader"];

let browser: BrowserContext;
let profile = "";
let script = "";

const HTML = `<!doctype html><html><head><meta charset="utf-8"></head><body style="margin:0">
<div id="host" style="position:absolute;left:0;top:0;width:900px;height:400px;overflow:hidden"></div>
<script src="/shaders.js"></script></body></html>`;

/** A canvas showing one frame with three shaders side by side, each with its own speed. */
async function open(): Promise<{ page: Page; errors: string[] }> {
  const errors: string[] = [];
  const page = await openTestPage(browser, HTML, { "/shaders.js": script }, errors);
  await page.evaluate(async () => {
    const T = (window as any).plovikShaders;
    const lit = (name: string, value: string | number) => ({ name, value: { kind: "literal", value } });
    const shader = (id: string, kind: string, speed: number) => ({
      ...T.el(id, "Screen", "s", [], "plovik-shader"),
      className: { classes: [], parts: [] },
      attrs: [lit("shader", kind), lit("speed", speed), lit("style", "")].slice(0, 2),
    });
    const nodes = [
      { ...T.el("s", "Screen", null, ["a", "b", "c", "d"]), className: { classes: [], parts: [] } },
      shader("a", "mesh-gradient", 1), shader("b", "dithering", 2), shader("c", "perlin-noise", 0.5), shader("d", "plasma", 1),
    ];
    const doc = T.makeDoc([T.comp("Screen", "s")], nodes, [T.page("p1", [T.item("i1", "Screen", 0, 0, { width: 900, height: 300 })])]);
    const store = T.createDocumentStore(doc);
    const ui = T.createUiStore();
    ui.setState({ viewport: { x: 0, y: 0, scale: 1 } });
    const surface = T.createCanvasSurface({ store }, ui);
    surface.mount(document.getElementById("host"));
    await surface.loaded;
    const frameDoc = surface.document as Document;
    // Each shader a 300 × 300 box, side by side, through the frame's own style (the design's classes are not built here).
    const style = frameDoc.createElement("style");
    style.textContent = "[data-pv=s]{display:flex} plovik-shader{width:300px;height:300px;flex:none}";
    frameDoc.head.appendChild(style);
    Object.assign(window, { store, ui, surface, T });
  });
  try {
    await waitForMounts(page, ["a", "b", "c"]);
  } catch (e) {
    const state = await page.evaluate(() => {
      const doc = (window as any).surface.document as Document;
      return [...doc.querySelectorAll("plovik-shader")].map((el) => [el.outerHTML.slice(0, 200), "paperShaderMount" in el, customElements === undefined, !!doc.defaultView!.customElements.get("plovik-shader")]);
    });
    throw new Error(`The shaders did not mount: ${JSON.stringify(state)} ${errors.join(" | ")}`);
  }
  return { page, errors };
}

function waitForMounts(page: Page, ids: string[]) {
  return page.waitForFunction((list) => {
    const doc = (window as any).surface.document as Document;
    return list.every((id) => (doc.querySelector(`[data-pv=${id}]`) as any)?.paperShaderMount?.canvasElement?.isConnected);
  }, ids, { timeout: 90_000, polling: 50 });
}

describe.skipIf(!haveChromium)("shader layers on the canvas in headless Chromium", () => {
  beforeAll(async () => {
    script = await buildTestScript(resolve(__dirname, "shaders-entry.ts"), "plovikShadersTest");
    profile = freshProfile("plovik-shaders-profile-");
    browser = await chromium.launchPersistentContext(profile, { executablePath: CHROMIUM, headless: true, viewport: { width: 900, height: 400 }, args: WEBGL_ARGS });
  }, 120_000);

  afterAll(async () => {
    await browser?.close();
    removeProfile(profile);
  });

  it("draws in the script-free frame; a colour change keeps the mount, a kind change remounts; an unknown kind stays empty", { timeout: 180_000 }, async () => {
    const { page, errors } = await open();
    await page.screenshot({ path: join(tmpdir(), "plovik-canvas-shaders.png") });
    const r = await page.evaluate(async () => {
      const w = window as any;
      const doc = w.surface.document as Document;
      const at = (id: string) => doc.querySelector(`[data-pv=${id}]`) as any;
      const lit = (name: string, value: string | number) => ({ name, value: { kind: "literal", value } });
      const patch = (id: string, attrs: unknown[]) => w.store.apply({ label: "Edit", origin: "user", ops: [{ op: "patch", id, set: { attrs } }] });
      const until = (test: () => boolean) => new Promise<void>((done) => {
        const check = () => (test() ? done() : setTimeout(check, 20));
        check();
      });
      const first = at("a").paperShaderMount;
      const csp = doc.querySelector("meta[http-equiv=Content-Security-Policy]")?.getAttribute("content");
      const baseStyle = doc.head.querySelector("style[data-plovik-shader]")?.outerHTML;
      patch("a", [lit("shader", "mesh-gradient"), lit("speed", 1), lit("colors", "#ff0000 #00ff00")]);
      await until(() => at("a").paperShaderMount?.providedUniforms.u_colorsCount === 2);
      const afterColour = at("a").paperShaderMount;
      const colours = afterColour.providedUniforms.u_colorsCount;
      patch("a", [lit("shader", "grain-gradient"), lit("speed", 1)]);
      await until(() => at("a").paperShaderMount && at("a").paperShaderMount !== afterColour);
      const afterKind = at("a").paperShaderMount;
      return {
        csp, baseStyle, sameAfterColour: first === afterColour, colours, remounted: afterKind !== first, disposed: first.hasBeenDisposed,
        canvases: at("a").querySelectorAll("canvas").length, noiseTexture: afterKind.providedUniforms.u_noiseTexture instanceof HTMLImageElement,
        unknown: { mount: "paperShaderMount" in at("d"), error: at("d").hasAttribute("data-shader-error"), children: at("d").children.length },
        errors: ["a", "b", "c"].map((id) => at(id).getAttribute("data-shader-error")),
      };
    });
    expect(r).toMatchObject({
      csp: "script-src 'none'", baseStyle: '<style data-plovik-shader="">:where(plovik-shader){display:block}</style>',
      sameAfterColour: true, colours: 2, remounted: true, disposed: true, canvases: 1, noiseTexture: true,
      unknown: { mount: false, error: false, children: 0 }, errors: [null, null, null],
    });
    expect(errors).toEqual([]);
    await page.close();
  });

  it("pausing sets all three speeds to 0 and resuming gives each its own speed back", { timeout: 180_000 }, async () => {
    const { page, errors } = await open();
    const speeds = await page.evaluate(async () => {
      const w = window as any;
      const doc = w.surface.document as Document;
      const read = () => ["a", "b", "c"].map((id) => (doc.querySelector(`[data-pv=${id}]`) as any).paperShaderMount.speed);
      const before = read();
      w.T.toggleShaderPause();
      const paused = read();
      w.T.toggleShaderPause();
      return { before, paused, resumed: read(), flag: w.T.shaderPause.getState().paused };
    });
    expect(speeds).toEqual({ before: [1, 2, 0.5], paused: [0, 0, 0], resumed: [1, 2, 0.5], flag: false });
    expect(errors).toEqual([]);
    await page.close();
  });
});
