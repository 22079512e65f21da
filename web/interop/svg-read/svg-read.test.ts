import { describe, expect, it } from "vitest";
import type { DesignDocument, ElementNode } from "../../document/model";
import { importDesign } from "../../import";
import { designSVG } from "../design-svg";
import { svgToDocument } from "./document";
import { findSvg } from "./parse";

const stored: Array<{ mimeType: string; key: string }> = [];
const sink = async (_bytes: Uint8Array, mimeType: string, key: string) => {
  stored.push({ mimeType, key });
  return `asset://${stored.length}`;
};
const NS = 'xmlns="http://www.w3.org/2000/svg"';
const read = (text: string, title?: string) => svgToDocument(text, sink, { title });
const rootOf = (doc: DesignDocument) => doc.nodes.get([...doc.components.values()][0].rootId!) as ElementNode;
const elements = (doc: DesignDocument) => [...doc.nodes.values()].filter((n): n is ElementNode => n.kind === "element");
const attr = (el: ElementNode, name: string) => {
  const a = el.attrs.find((x) => x.name === name);
  return a?.value.kind === "literal" ? a.value.value : a?.value.kind === "style" ? a.value.entries : undefined;
};
const back = (doc: DesignDocument) => designSVG(doc, [doc.pages[0].items[0].id]) ?? "";
const notes = async (text: string) => (await read(text)).report.lossy.map((l) => l.what);

describe("finding the SVG", () => {
  it("reads an SVG after an XML declaration, a doctype and a comment", async () => {
    const { doc, report } = await read(`<?xml version="1.0"?>\n<!DOCTYPE svg PUBLIC "-//W3C//DTD SVG 1.1//EN" "http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd">\n<!-- made by hand -->\n<svg ${NS} width="10" height="10"><rect width="5" height="5"/></svg>`);
    expect(elements(doc).map((e) => e.tag)).toEqual(["svg", "rect"]);
    expect(report.lossy).toEqual([]);
  });

  it("takes the whole text when other text stands around the SVG", () => {
    const text = `hello <svg ${NS}></svg>`;
    expect(findSvg(text)).toBe(text);
    expect(findSvg(`\uFEFF<html><body><svg ${NS}></svg></body></html>`)).toBe(`<svg ${NS}></svg>`);
  });

  it("repairs an unclosed tag and says so", async () => {
    const { doc, report } = await read(`<svg ${NS} width="8" height="8"><g><rect width="4" height="4"></svg>`);
    expect(elements(doc).map((e) => e.tag)).toEqual(["svg", "g", "rect"]);
    expect(report.lossy.map((l) => l.what)).toEqual(["SVG that is not valid XML repaired"]);
  });

  it("fails on a file that holds no SVG", async () => {
    await expect(read("<html><p>no</p></html>")).rejects.toThrow("@plovik/interchange: the file is not an SVG");
  });
});

describe("the design of an SVG file", () => {
  it.each([
    ["a width in inches", `<svg ${NS} width="2in" height="1in"/>`, [192, 96]],
    ["only a view box", `<svg ${NS} viewBox="0 0 24 24"/>`, [24, 24]],
    ["neither", `<svg ${NS}/>`, [300, 150]],
    ["millimetres, rounded", `<svg ${NS} width="10mm" height="5mm"/>`, [38, 19]],
  ])("sizes %s", async (_, text, [w, h]) => {
    const { doc } = await read(text);
    expect([attr(rootOf(doc), "width"), attr(rootOf(doc), "height")]).toEqual([w, h]);
    expect(doc.pages[0].items[0]).toMatchObject({ x: 0, y: 0, width: w, height: h });
  });

  it("names the design from the option, else the SVG's title, else Graphic", async () => {
    expect((await read(`<svg ${NS}><title>Logo mark</title></svg>`)).doc.head.title).toBe("Logo mark");
    expect((await read(`<svg ${NS}><title>Logo</title></svg>`, "Icon")).doc.head.title).toBe("Icon");
    expect((await read(`<svg ${NS}/>`)).doc.head.title).toBe("Graphic");
  });

  it("folds style sheets into each element by specificity, order and importance", async () => {
    const { doc } = await read(`<svg ${NS}><style>
      rect { fill: red; stroke: blue }
      .a { fill: green; isolation: isolate }
      #r { fill: yellow }
      rect { stroke: black !important }
      @media (max-width: 600px) { rect { fill: purple } }
      @media (prefers-color-scheme: light) { .a { opacity: 0.5 } }
    </style><rect id="r" class="a" style="fill: orange; stroke: white; mix-blend-mode: multiply"/></svg>`);
    const rect = elements(doc).find((e) => e.tag === "rect")!;
    expect(attr(rect, "fill")).toBe("orange");
    expect(attr(rect, "stroke")).toBe("black");
    expect(attr(rect, "opacity")).toBe("0.5");
    expect(attr(rect, "style")).toEqual([["isolation", "isolate"], ["mixBlendMode", "multiply"]]);
    expect(rect.attrs.some((a) => a.name === "className")).toBe(false);
  });

  it("keeps the font shorthand of a style sheet in the style, where it applies, and the font longhands as attributes", async () => {
    const { doc } = await read(`<svg ${NS}><style>.t { font: bold 40px sans-serif; fill: white } .u { font-size: 12px }</style><text class="t">Badge</text><text class="u">Small</text></svg>`);
    const [bold, small] = elements(doc).filter((e) => e.tag === "text");
    expect(attr(bold, "style")).toEqual([["font", "bold 40px sans-serif"]]);
    expect(attr(bold, "fill")).toBe("white");
    expect(bold.attrs.some((a) => a.name === "font")).toBe(false);
    expect(attr(small, "fontSize")).toBe("12px");
  });

  it.each([
    ["@keyframes", "@keyframes spin { to { opacity: 0 } }", "SVG animation (@keyframes) not kept"],
    ["@font-face", "@font-face { font-family: X }", "SVG font file (@font-face) not kept"],
    ["@import", "@import url(x.css);", "SVG linked stylesheet (@import) not kept"],
    ["another at-rule", "@page { margin: 0 }", "SVG style rule @page not kept"],
    ["a hover rule", "rect:hover { fill: red }", "SVG style rule for a hover state not kept: rect:hover"],
    ["a pseudo-element", "rect::before { fill: red }", "SVG style rule not kept: rect::before"],
    ["an animation declaration", "rect { animation: x 1s }", "SVG animation and transition styles not kept"],
    ["a long selector", `.${"a".repeat(70)}:focus { fill: red }`, `SVG style rule for a focus state not kept: .${"a".repeat(56)}...`],
    ["CSS that does not parse", "rect { fill: red", "SVG <style> that is not valid CSS not kept"],
  ])("notes %s", async (_, css, note) => {
    expect(await notes(`<svg ${NS}><style>${css}</style><rect/></svg>`)).toContain(note);
  });

  it("prefixes ids and the references to them, and the writer takes the prefix off again", async () => {
    const text = `<svg ${NS} xmlns:xlink="http://www.w3.org/1999/xlink" width="10" height="10"><defs><linearGradient id="g"><stop offset="0"/></linearGradient></defs><rect id="r" fill="url(#g)"/><use xlink:href="#r"/></svg>`;
    const { doc } = await read(text);
    const [prefix] = /^p[a-z0-9]+-/.exec(String(attr(elements(doc).find((e) => e.tag === "rect")!, "id")))!;
    expect(attr(elements(doc).find((e) => e.tag === "rect")!, "fill")).toBe(`url(#${prefix}g)`);
    expect(attr(elements(doc).find((e) => e.tag === "use")!, "href")).toBe(`#${prefix}r`);
    const out = back(doc);
    expect(out).toContain('id="r"');
    expect(out).toContain('fill="url(#g)"');
  });

  it("keeps text with runs of blanks folded", async () => {
    const { doc } = await read(`<svg ${NS}><text x="1">Hello\n     world</text></svg>`);
    expect([...doc.nodes.values()].filter((n) => n.kind === "text").map((n) => (n as { value: string }).value)).toEqual(["Hello world"]);
  });

  it("unwraps links and keeps a switch's first usable child", async () => {
    const { doc } = await read(`<svg ${NS}><a href="#x"><rect/></a><switch><g requiredExtensions="x"/><circle/><ellipse/></switch></svg>`);
    expect(elements(doc).map((e) => e.tag)).toEqual(["svg", "rect", "circle"]);
  });

  it("stores base64 images through the sink", async () => {
    const png = btoa(String.fromCharCode(0x89, 0x50, 0x4e, 0x47, 0, 0, 0, 0));
    const { doc } = await read(`<svg ${NS}><image href="data:image/png;base64,${png}" width="4" height="4"/></svg>`);
    expect(attr(elements(doc).find((e) => e.tag === "image")!, "href")).toMatch(/^asset:\/\//);
    expect(stored.at(-1)!.mimeType).toBe("image/png");
  });

  it("opens through importDesign as a design", async () => {
    const { doc } = await importDesign(new TextEncoder().encode(`<svg ${NS} width="5" height="6"/>`), "svg", sink, { title: "Dot" });
    expect(doc.pages[0].items[0]).toMatchObject({ width: 5, height: 6 });
    expect([...doc.components.keys()]).toHaveLength(1);
  });
});

describe("hostile SVG", () => {
  it("drops a script element and an onclick attribute, reporting only the first", async () => {
    const { doc, report } = await read(`<svg ${NS} onload="alert(1)"><script>alert(1)</script><rect onclick="alert(2)"/></svg>`);
    expect(elements(doc).map((e) => e.tag)).toEqual(["svg", "rect"]);
    expect(elements(doc).flatMap((e) => e.attrs.map((a) => a.name)).filter((n) => /^on/i.test(n))).toEqual([]);
    expect(report.lossy.map((l) => l.what)).toEqual(["SVG <script> dropped"]);
  });

  it.each([
    ["a plain script address", "javascript:alert(1)"],
    ["blanks and a tab inside the scheme", " java\tscript:alert(1)"],
    ["upper case and a control character", "JAVA\u0001SCRIPT:alert(1)"],
    ["an outside file", "https://example.com/x.svg#a"],
    ["a relative file", "other.svg#a"],
  ])("drops a link with %s", async (_, href) => {
    const text = `<svg ${NS} xmlns:xlink="http://www.w3.org/1999/xlink"><a href="#x"/><use xlink:href="${href.replace(/\t/g, "&#9;").replace(/\u0001/g, "")}"/><image href="${href.replace(/\t/g, "&#9;")}"/></svg>`;
    const { doc, report } = await read(text);
    expect(elements(doc).filter((e) => e.tag === "use").flatMap((e) => e.attrs).filter((a) => a.name === "href")).toEqual([]);
    expect(report.lossy.map((l) => l.what)).toContain("SVG link to an outside file dropped");
  });

  it("keeps an http address on an image, and inside links", async () => {
    const { doc } = await read(`<svg ${NS}><image href="https://example.com/a.png"/><use href="#a"/></svg>`);
    expect(elements(doc).flatMap((e) => e.attrs).filter((a) => a.name === "href").length).toBe(2);
  });

  it.each([
    ["an outside url()", "fill: url(https://example.com/x.svg#p)", true],
    ["expression(", "width: expression(alert(1))", false],
    ["behavior:", "behavior: url(x.htc)", true],
    ["a script address in a url()", "background: url( java script:alert(1))", false],
  ])("drops a style value with %s", async (_, decl, noted) => {
    const { doc, report } = await read(`<svg ${NS}><rect style="${decl}"/><rect fill="url(http://e.com/x)"/></svg>`);
    const rects = elements(doc).filter((e) => e.tag === "rect");
    expect(rects.flatMap((r) => r.attrs.map((a) => a.name))).toEqual([]);
    expect(report.lossy.map((l) => l.what).includes("SVG style that loads an outside file dropped")).toBe(noted);
  });

  it("expands no entity of a document type declaration", async () => {
    const bomb = `<?xml version="1.0"?><!DOCTYPE svg [<!ENTITY a "AAAAAAAAAA"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;"><!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;"><!ENTITY ext SYSTEM "file:///etc/passwd">]><svg ${NS}><text>&c;&ext;&nbsp;&copy;</text></svg>`;
    const { doc } = await read(bomb);
    const texts = [...doc.nodes.values()].filter((n) => n.kind === "text").map((n) => (n as { value: string }).value);
    expect(texts).toEqual(["&c;&ext;\u00a0©"]);
  });

  it("stops use expansion at 100,000 drawn elements", async () => {
    // Each level uses the one below ten times: 10^6 drawn copies at the top.
    let defs = `<g id="l0"><rect width="1" height="1"/></g>`;
    for (let i = 1; i <= 6; i++) defs += `<g id="l${i}">${`<use href="#l${i - 1}"/>`.repeat(10)}</g>`;
    const { doc, report } = await read(`<svg ${NS}><defs>${defs}</defs><use href="#l6"/><use href="#l4"/></svg>`);
    const uses = elements(doc).filter((e) => e.tag === "use");
    expect(report.lossy.map((l) => l.what)).toContain("SVG <use> copies past 100,000 drawn elements dropped");
    expect(uses.length).toBeLessThan(61);
  });

  it("follows no cycle of use links forever", async () => {
    const { doc } = await read(`<svg ${NS}><g id="a"><use href="#b"/></g><g id="b"><use href="#a"/></g></svg>`);
    expect(elements(doc).filter((e) => e.tag === "use")).toHaveLength(2);
  });
});
