// The shader part of bench/components: on the canvas surface in headless Chromium (WebGL 2 in
// software), the time from a shader colour change to the next painted frame, and as the peer a
// change of the shader's kind, which mounts a new shader.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { buildPageScript, web } from "./lib/canvas-pages.mjs";
import { CHROMIUM } from "./lib/browser-and-host.mjs";

const WEBGL_ARGS = ["--no-sandbox", "--disable-quic", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync",
  "--use-gl=angle", "--use-angle=swiftshader", "--enable-unsafe-swiftshader"];

/** Runs in the page: `runs` colour changes and `runs / 3` kind changes, each from the start of a frame to the paint after it shows. */
async function measure(runs) {
  const T = window.plovikShaders;
  const lit = (name, value) => ({ name, value: { kind: "literal", value } });
  const attrs = (kind, colours) => [lit("shader", kind), lit("speed", 0), ...(colours ? [lit("colors", colours)] : [])];
  const nodes = [
    { ...T.el("s", "Screen", null, ["a"]), className: { classes: [], parts: [] } },
    { ...T.el("a", "Screen", "s", [], "plovik-shader"), className: { classes: [], parts: [] }, attrs: attrs("mesh-gradient", "#ff0000 #00ff00") },
  ];
  const doc = T.makeDoc([T.comp("Screen", "s")], nodes, [T.page("p1", [T.item("i1", "Screen", 0, 0, { width: 400, height: 400 })])]);
  const store = T.createDocumentStore(doc);
  const ui = T.createUiStore();
  ui.setState({ viewport: { x: 0, y: 0, scale: 1 } });
  const surface = T.createCanvasSurface({ store }, ui);
  surface.mount(document.getElementById("host"));
  await surface.loaded;
  const fdoc = surface.document;
  const style = fdoc.createElement("style");
  style.textContent = "plovik-shader{display:block;width:400px;height:400px}";
  fdoc.head.appendChild(style);
  const mount = () => fdoc.querySelector("[data-pv=a]")?.paperShaderMount;
  const until = (test) => new Promise((done, fail) => {
    const end = performance.now() + 120_000;
    const check = () => (test() ? done() : performance.now() > end ? fail(new Error(fdoc.querySelector("[data-pv=a]")?.getAttribute("data-shader-error") ?? "The shader did not mount.")) : setTimeout(check, 20));
    check();
  });
  await until(() => mount()?.canvasElement?.isConnected);
  const postAfterPaint = (fn) => {
    const ch = new MessageChannel();
    ch.port1.onmessage = fn;
    ch.port2.postMessage(0);
  };
  const timed = (change, shown) => new Promise((resolve) => {
    requestAnimationFrame(() => {
      const start = performance.now();
      change();
      const after = () => {
        if (shown()) resolve(performance.now() - start);
        else requestAnimationFrame(() => postAfterPaint(after));
      };
      postAfterPaint(after);
    });
  });
  const patch = (set) => store.apply({ label: "Shader", origin: "user", ops: [{ op: "patch", id: "a", set: { attrs: set } }] });
  const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  const idle = [];
  for (let i = 0; i < runs; i++) idle.push(await timed(() => {}, () => true));
  const colour = [];
  let kept = true;
  const first = mount();
  for (let i = 0; i < runs; i++) {
    const blue = i % 2 === 0;
    colour.push(await timed(() => patch(attrs("mesh-gradient", blue ? "#0000ff #00ff00" : "#ff0000 #00ff00")), () => {
      const c = mount()?.providedUniforms?.u_colors?.[0];
      return !!c && (blue ? c[2] === 1 && c[0] === 0 : c[0] === 1 && c[2] === 0);
    }));
  }
  kept = mount() === first;
  const kind = [];
  const kinds = ["grain-gradient", "mesh-gradient"];
  for (let i = 0; i < Math.ceil(runs / 3); i++) {
    const before = mount();
    kind.push(await timed(() => patch(attrs(kinds[i % 2])), () => {
      const now = mount();
      return !!now && now !== before && now.lastRenderTime > 0;
    }));
  }
  return { idle: median(idle), colour: median(colour), kind: median(kind), kept };
}

/** The shader figures, or the reason they could not be measured. */
export async function shaderFigures(runs = 60) {
  const work = mkdtempSync(join(tmpdir(), "plovik-components-bench-"));
  try {
    const script = await buildPageScript("session/canvas/e2e/shaders-entry.ts", "plovikShadersBench");
    const { chromium } = await import(new URL("node_modules/playwright-core/index.mjs", web).href);
    const browser = await chromium.launchPersistentContext(join(work, "chromium"), { executablePath: CHROMIUM, headless: true, viewport: { width: 900, height: 600 }, args: WEBGL_ARGS });
    try {
      const page = await browser.newPage();
      page.on("pageerror", (e) => console.error(String(e)));
      const html = `<!doctype html><html><head><meta charset="utf-8"></head><body style="margin:0">
<div id="host" style="position:absolute;inset:0"></div><script src="/shaders.js"></script></body></html>`;
      await page.route("**/*", (route) => {
        const url = route.request().url();
        if (url === "https://plovik.test/") return route.fulfill({ body: html, contentType: "text/html" });
        if (url === "https://plovik.test/shaders.js") return route.fulfill({ body: script, contentType: "text/javascript" });
        return route.abort();
      });
      await page.goto("https://plovik.test/");
      return await page.evaluate(`(${measure.toString()})(${runs})`);
    } finally {
      await browser.close();
    }
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}
