// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import type { DesignDocument } from "../../document/model";
import { printNode, printSource } from "../../document/print";
import { comp, el, item, makeDoc, page } from "../../document/test-docs";
import { provideShellServices } from "../../shell/services";
import { editorTab } from "../editor/tab.test-support";
import { paste } from "./paste";

const design = () => makeDoc([comp("Home", "r")], [el("r", "Home", null, [])], [page("p1", [item("f1", "Home", 0, 0, { width: 400, height: 300 })])]);

const stops: Array<() => void> = [];
afterEach(() => {
  stops.splice(0).forEach((stop) => stop());
  delete (window as { __pwned?: unknown }).__pwned;
});

const pasted = (doc: DesignDocument) => {
  const root = doc.nodes.get("r");
  return root?.kind === "element" ? root.childIds.map((id) => printNode(doc, id)) : [];
};

interface Row {
  text?: string;
  html?: string;
  /** What the HTML converter gives; absent: the converter is not there. */
  converted?: string;
  layers: string[];
  converterSaw?: string[];
}

const HOSTILE = /<script|<iframe|\son[a-z]+=|javascript|__pwned/i;

describe("pasting text and HTML into the selected frame", () => {
  it.each<[string, Row]>([
    ["TSX with className is read as it is", { text: '  <div className="p-4">A</div>\n', converted: "<b>no</b>", layers: ['<div className="p-4">A</div>'], converterSaw: [] }],
    ["the same markup with class goes to the HTML converter", { text: '<div class="p-4">A</div>', converted: '<section className="p-4">converted</section>', layers: ['<section className="p-4">converted</section>'], converterSaw: ['<div class="p-4">A</div>'] }],
    ["plain multi-line text becomes one paragraph", { text: "Line one\n   line two\n\nthree & {more}", layers: ["<p>{'Line one line two three & {more}'}</p>"] }],
    ["HTML with an img is not rich text and goes to the converter", { text: "a", html: '<p>a<img src="https://x.dev/a.png"></p>', converted: "<figure>from html</figure>", layers: ["<figure>from html</figure>"], converterSaw: ['<p>a<img src="https://x.dev/a.png"></p>'] }],
    ["rich text keeps its marks, a paragraph per layer", { text: "One bold Two", html: "<p>One <b>bold</b></p><p><i>Two</i></p>", layers: ["<p>\n  One <strong>bold</strong>\n</p>", "<p>\n  <em>Two</em>\n</p>"] }],
    ["a fragment with three children gives three layers", { text: "<><div>1</div><span>2</span><p>3</p></>", layers: ["<div>1</div>", "<span>2</span>", "<p>3</p>"] }],
    ["a handler and an unsafe address are left out of pasted TSX", { text: '<img src="x.png" onError="window.__pwned=1" />', layers: ["<img />"] }],
    ["a script refuses the whole TSX", { text: '<div><script>{"window.__pwned=1"}</script>ok</div>', layers: [] }],
    ["an iframe in HTML places nothing without a converter", { text: "", html: '<iframe src="https://evil.example" onload="window.__pwned=1"></iframe>', layers: [] }],
    ["a link hidden by a tab and a blank loses its address, keeps its text", { text: "click", html: '<a href=" java\tscript:window.__pwned=1">click</a>', layers: ["<p>click</p>"] }],
    ["an unsafe converter's img is cleaned by the reader", { text: "", html: "<img src=x onerror=window.__pwned=1>", converted: '<img src="x" onerror="window.__pwned=1" />', layers: ["<img />"] }],
    ["an unsafe converter's frame is refused", { text: "", html: "<p>a</p><iframe></iframe>", converted: '<div><iframe src="https://evil.example" /></div>', layers: [] }],
  ])("%s", async (_name, row) => {
    const saw: string[] = [];
    if (row.converted !== undefined) {
      stops.push(provideShellServices({ htmlFragmentTSX: async (html) => (saw.push(html), row.converted ?? null) }));
    }
    const ctx = editorTab(design());
    // Nothing under any point: a fallback placement finds the empty canvas.
    Object.assign(ctx.surface, { hitElements: () => [], hitTop: () => null });
    ctx.ui.setState({ selection: ["f1"] });
    const placed = await paste(ctx, { text: row.text ?? "", html: row.html ?? "", files: [] }, null);
    const doc = ctx.session.store.document();
    expect(pasted(doc)).toEqual(row.layers);
    expect(placed).toBe(row.layers.length > 0);
    // One entry for what was placed, none when nothing was.
    expect(ctx.session.history.steps().done.map((e) => e.label)).toEqual(placed ? ["Paste"] : []);
    if (placed) expect(ctx.ui.getState().selection).toEqual(doc.nodes.get("r")?.kind === "element" ? (doc.nodes.get("r") as { childIds: string[] }).childIds : []);
    if (row.converterSaw) expect(saw).toEqual(row.converterSaw);
    expect(printSource(doc)).not.toMatch(HOSTILE);
    expect((window as { __pwned?: unknown }).__pwned).toBeUndefined();
  });
});
