// Small pages and what their capture must hold, shared by the headless Chromium test and the
// test in the host's web view, so that both engines answer the same table.

import type { Capture, CaptureNode } from "../types";
import type { HiddenOverlay } from "../overlays";

export interface CaptureCase {
  name: string;
  html: string;
  /** Hide overlays before capturing. */
  overlays?: boolean;
  maxNodes?: number;
  /** What of the capture is compared: engines differ in pixels, not in these. */
  pick(capture: Capture, hidden: HiddenOverlay[]): unknown;
  expected: unknown;
}

export function all(node: CaptureNode, out: CaptureNode[] = []): CaptureNode[] {
  out.push(node);
  for (const c of node.children) all(c, out);
  return out;
}

const texts = (c: Capture) => all(c.root).filter((n) => n.kind === "text");
const page = (body: string, style = "") => `<!doctype html><html><head><title>Fixture</title><style>body{margin:0;font:16px/20px sans-serif} ${style}</style></head><body>${body}</body></html>`;
const items = (n: number) => Array.from({ length: n }, (_, i) => `<li>Item ${i + 1}</li>`).join("");

export const CAPTURE_CASES: CaptureCase[] = [
  {
    name: "a paragraph without a box is one text node",
    html: page("<div><p>Hello</p></div>"),
    pick: (c) => ({ texts: texts(c).map((t) => [t.tag, t.name, t.text!.runs.map((r) => r.text)]), pBoxes: all(c.root).filter((n) => n.tag === "p" && n.kind === "box").length }),
    expected: { texts: [["p", "Hello", ["Hello"]]], pBoxes: 0 },
  },
  {
    name: "a paragraph with a background is a box holding its text",
    html: page('<div><p style="background:rgb(255, 0, 0)">Hello</p></div>'),
    pick: (c) => all(c.root).filter((n) => n.tag === "p" && n.kind === "box").map((n) => [n.kind, n.style.backgroundColor, n.children.map((k) => [k.kind, k.name])]),
    expected: [["box", "rgb(255, 0, 0)", [["text", "Hello"]]]],
  },
  {
    name: "a paragraph wrapping onto three lines has two breaks",
    html: page('<p style="width:9.5ch;font:16px/20px monospace;margin:0">aaaa bbbb cccc dddd eeee ffff</p>'),
    pick: (c) => texts(c).map((t) => ({ lines: t.text!.lineCount, breaks: t.text!.runs[0].breaks, height: t.rect.height })),
    expected: [{ lines: 3, breaks: [10, 20], height: 60 }],
  },
  {
    name: "list markers follow the CSS counter styles",
    html: page(`<ol style="list-style-type:lower-roman">${items(40)}</ol><ol style="list-style-type:upper-alpha">${items(27)}</ol><ul><li>Dot</li></ul>`),
    pick: (c) => {
      const markers = all(c.root).filter((n) => n.tag === "marker").map((n) => n.name);
      return [markers[2], markers[39], markers[40 + 26], markers.at(-1)];
    },
    expected: ["iii.", "xl.", "AA.", "•"],
  },
  {
    name: "form fields show their placeholder and masked value",
    html: page('<input placeholder="Email" style="height:40px;width:200px"><input type="password" value="abcde"><input type="checkbox" checked>'),
    pick: (c) => texts(c).map((t) => [t.text!.runs[0].text, Boolean(t.text!.runs[0].style.placeholder), t.text!.whiteSpace]),
    expected: [["Email", true, "nowrap"], ["•••••", false, "nowrap"]],
  },
  {
    name: "a cookie banner is hidden",
    overlays: true,
    html: page('<main><h1>Welcome</h1></main><div id="b" style="position:fixed;left:0;right:0;bottom:0;height:60px;background:#222;color:#fff">We use cookies to improve your visit. <button>Accept all</button></div>'),
    pick: (c, hidden) => ({ hidden: hidden.map((h) => [h.reason, h.id]), texts: texts(c).map((t) => t.name) }),
    expected: { hidden: [["banner", "b"]], texts: ["Welcome"] },
  },
  {
    name: "a cookie banner marked to keep stays",
    overlays: true,
    html: page('<main><h1>Welcome</h1></main><div id="b" data-plovik-keep style="position:fixed;left:0;right:0;bottom:0;height:60px;background:#222;color:#fff">We use cookies</div>'),
    pick: (c, hidden) => ({ hidden: hidden.length, texts: texts(c).map((t) => t.name), last: c.root.children.at(-1)?.name }),
    expected: { hidden: 0, texts: ["Welcome", "We use cookies"], last: "div#b" },
  },
  {
    name: "a modal dialog and its backdrop are hidden and scrolling comes back",
    overlays: true,
    html: page(
      '<main style="height:2000px"><h1>Article</h1></main><div id="shade" style="position:fixed;inset:0;background:rgba(0,0,0,0.5);z-index:5"></div><div id="modal" role="dialog" aria-modal="true" style="position:fixed;left:200px;top:150px;width:300px;height:200px;background:#fff;z-index:6">Sign up now</div>',
      "html,body{overflow:hidden}",
    ),
    pick: (c, hidden) => ({ hidden: hidden.map((h) => [h.reason, h.id]), texts: texts(c).map((t) => t.name), tall: c.height >= 2000 }),
    expected: { hidden: [["dialog", "modal"], ["backdrop", "shade"]], texts: ["Article"], tall: true },
  },
  {
    name: "a fixed header comes last and a full-height fixed sidebar stretches to the page",
    html: page(
      '<header id="top" style="position:fixed;top:0;left:0;right:0;height:50px;background:#eee">Top</header><aside id="side" style="position:fixed;top:0;left:0;width:100px;height:100vh;background:#ddd"></aside><main style="height:1500px;margin-left:100px">Body</main>',
    ),
    pick: (c) => ({ lastTwo: c.root.children.slice(-2).map((n) => n.name), sideHeight: c.root.children.find((n) => n.name === "aside#side")?.rect.height }),
    expected: { lastTwo: ["header#top", "aside#side"], sideHeight: 1500 },
  },
  {
    name: "a canvas is a raster picture and a filtered SVG is marked for one",
    html: page('<canvas width="20" height="10" style="background:red"></canvas><svg width="20" height="20"><defs><filter id="f"><feGaussianBlur stdDeviation="2"/></filter></defs><rect width="20" height="20" filter="url(#f)"/></svg>'),
    pick: (c) => all(c.root).filter((n) => n.kind === "raster" || n.kind === "svg").map((n) => [n.kind, typeof n.rasterId === "number", n.kind === "raster" ? n.dataUrl!.startsWith("data:image/png") : n.svg!.includes("<filter")]),
    expected: [["raster", true, true], ["svg", true, true]],
  },
  {
    name: "a page of more elements than the limit stops at the limit",
    maxNodes: 500,
    html: page(`<div id="many"></div><script>const m = document.getElementById("many"); for (let i = 0; i < 3000; i++) { const d = document.createElement("div"); d.textContent = "x" + i; m.append(d); }</script>`),
    pick: (c) => ({ count: c.nodeCount, limits: c.limits }),
    expected: { count: 500, limits: ["the page has more than 500 elements: the capture stops there"] },
  },
  {
    name: "a huge text ends with the measuring limit",
    html: page(`<p id="long" style="width:300px;margin:0"></p><script>document.getElementById("long").textContent = "word ".repeat(40000);</script>`),
    pick: (c) => ({ lines: texts(c)[0].text!.lineCount > 1000, limits: c.limits }),
    expected: { lines: true, limits: ["a text of 200000 characters keeps its line breaks only in its first 20000 characters"] },
  },
  {
    name: "shadow roots nested deep leave the page's own elements to capture",
    html: page(`<div id="host"></div><p>Light text</p><script>let at = document.getElementById("host"); for (let i = 0; i < 200; i++) { const root = at.attachShadow({ mode: "open" }); const inner = document.createElement("div"); inner.textContent = "deep " + i; root.append(inner); at = inner; }</script>`),
    pick: (c) => texts(c).map((t) => t.name),
    expected: ["Light text"],
  },
  {
    name: "a broken image and a font that never loads still capture",
    html: page('<img src="https://nowhere.invalid/x.png" alt="Logo" style="width:40px;height:40px"><p style="font-family:Never">Text</p>', '@font-face{font-family:Never;src:url(https://nowhere.invalid/f.woff2) format("woff2")}'),
    pick: (c) => ({ image: all(c.root).filter((n) => n.kind === "image").map((n) => [n.name, n.image!.naturalWidth]), faces: c.fontFaces.map((f) => [f.family, f.sources[0].format]), text: texts(c).map((t) => t.text!.runs[0].style.fontFamilies[0]) }),
    expected: { image: [["img: Logo", 0]], faces: [["Never", "woff2"]], text: ["Never"] },
  },
];

/**
 * The script body that loads a case into an 800 × 600 frame of the current page and captures it; runs the
 * same in Chromium (wrapped in an async function) and as a WebDriver script in the host.
 */
export function captureBody(script: string, html: string, overlays: boolean, maxNodes?: number): string {
  return `${script}
const frame = document.createElement("iframe");
frame.style.cssText = "position:fixed;left:0;top:0;width:800px;height:600px;border:0;background:#fff";
const loaded = new Promise((resolve) => { frame.onload = resolve; });
frame.srcdoc = ${JSON.stringify(html)};
document.body.append(frame);
await loaded;
const win = frame.contentWindow;
const hidden = ${overlays} ? PlovikCapture.hideOverlays(win) : [];
const capture = PlovikCapture.capturePage(${JSON.stringify(maxNodes ? { maxNodes } : {})}, win);
frame.remove();
return JSON.stringify({ capture, hidden });`;
}
