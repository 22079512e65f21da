import { describe, expect, it } from "vitest";
import { emptyDocument, type DesignDocument } from "../model";
import { printSource } from "../print";
import { readSource } from "../tsx";
import { detectDesign, readDesign, writeDesign, SHARE_ADDRESS, FONT_FILE_ADDRESS, type FetchAsset } from ".";
import { CLEAN_SOURCE, canonical, cleanDocument } from "./fixtures";
import { findAssetAddresses } from "./assets";
import { INTEGRITY } from "../runtime/integrity";

const TAILWIND_SCRIPT = `<script defer src="https://cdn.jsdelivr.net/npm/@tailwindcss/browser@4.3.3/dist/index.global.js" integrity="${INTEGRITY.tailwindBrowser}" crossorigin="anonymous"></script>`;

const IMAGE = `${SHARE_ADDRESS}/a/photo.png?v=2`;
const FONT_FILE = `${FONT_FILE_ADDRESS}/s/robotomono/v1/mono.woff2`;
// The fixture's self-hosted font files.
const INTER = "https://rsms.me/inter/font-files/InterVariable.woff2";
const INTER_ITALIC = "https://rsms.me/inter/font-files/InterVariable-Italic.woff2";
const FONT_SHEET = `@font-face { font-family: 'Roboto Mono'; src: url(${FONT_FILE}) format('woff2'); }`;

/** A design that refers to one shared image, so the asset modes have something to fetch. */
function docWithAsset(): DesignDocument {
  return cleanDocument(CLEAN_SOURCE.replace("https://example.com/a.png", IMAGE));
}

/** The document with its self-hosted font files at other addresses. */
function withFontFiles(doc: DesignDocument, moved: Record<string, string>): DesignDocument {
  const fonts = doc.head.fonts.map((font) =>
    typeof font.source === "object" ? { ...font, source: { faces: font.source.faces.map((face) => ({ ...face, url: moved[face.url] ?? face.url })) } } : font,
  );
  return { ...doc, head: { ...doc.head, fonts } };
}

function fakeFetch(table: Record<string, { status?: number; body: string; type?: string; length?: string }>, log: string[] = []): FetchAsset {
  return async (address) => {
    log.push(address);
    const hit = table[address];
    if (!hit) return new Response("missing", { status: 404 });
    const headers: Record<string, string> = {};
    if (hit.type) headers["content-type"] = hit.type;
    if (hit.length) headers["content-length"] = hit.length;
    // Bytes, not a string, so the answer carries no content type of its own.
    return new Response(new TextEncoder().encode(hit.body), { status: hit.status ?? 200, headers });
  };
}

const ASSETS = {
  [IMAGE]: { body: "PNGDATA", type: "image/png; charset=binary" },
  [FONT_FILE]: { body: "WOFF2", type: "font/woff2" },
  [INTER]: { body: "INTER", type: "font/woff2" },
  [INTER_ITALIC]: { body: "INTERITALIC", type: "font/woff2" },
  "https://fonts.googleapis.com/css2?family=Roboto+Mono:wght@400;700&display=swap": { body: FONT_SHEET, type: "text/css" },
};

describe("design page round trip", () => {
  it("reads a page written in the cdn mode back to the same document, without diagnostics", async () => {
    const doc = cleanDocument();
    const { html, files } = await writeDesign(doc, { mode: "cdn" });
    expect(files).toEqual([]);
    const back = readDesign(html);
    expect(back.diagnostics).toEqual([]);
    expect(canonical(back.doc)).toEqual(canonical(doc));
    // Writing what was read gives the same bytes.
    expect((await writeDesign(back.doc, { mode: "cdn" })).html).toBe(html);
  });

  it.each(["inline-assets", "single-file", "sibling-assets"] as const)("round trips in the %s mode with the assets replaced", async (mode) => {
    const doc = docWithAsset();
    const log: string[] = [];
    const { html, files } = await writeDesign(doc, { mode, vendor: "window.__plovikVendor = {};", fetchAsset: fakeFetch(ASSETS, log), baseName: "My shop" });
    const back = readDesign(html);
    expect(back.diagnostics).toEqual([]);
    expect(html).not.toContain(IMAGE);
    const replaced = mode === "sibling-assets" ? /\.\/My-shop\.assets\/[0-9a-f]{64}\.png/ : /data:image\/png;base64,UE5HREFUQQ==/;
    expect(html).toMatch(replaced);
    const address = replaced.exec(html)![0];
    // A single file carries the self-hosted font files in place of their addresses.
    const fontFiles: Record<string, string> = mode === "single-file" ? { [INTER]: `data:font/woff2;base64,${btoa("INTER")}`, [INTER_ITALIC]: `data:font/woff2;base64,${btoa("INTERITALIC")}` } : {};
    const expected = withFontFiles(cleanDocument(CLEAN_SOURCE.replace("https://example.com/a.png", address)), fontFiles);
    expect(canonical(back.doc)).toEqual(canonical(expected));
    expect(back.doc.head).toEqual(withFontFiles(doc, fontFiles).head);
    expect(back.doc.theme).toEqual(doc.theme);
    if (mode === "sibling-assets") {
      expect(files.map((f) => f.path)).toEqual([address.slice(2)]);
      expect(new TextDecoder().decode(files[0].bytes)).toBe("PNGDATA");
    } else expect(files).toEqual([]);
    if (mode === "single-file") {
      expect(html).toContain("<script>window.__plovikVendor = {};</script>");
      expect(html).not.toContain("cdn.jsdelivr.net");
      expect(html).not.toContain(FONT_FILE);
      expect(html).toContain("data:font/woff2;base64,V09GRjI=");
      expect(log).toContain(FONT_FILE);
      // Self-hosted font files are carried too, so the page makes no outside request.
      expect(html).not.toContain(INTER);
      expect(html).toContain(`url("data:font/woff2;base64,${btoa("INTER")}")`);
      expect(html).toContain(`url("data:font/woff2;base64,${btoa("INTERITALIC")}")`);
    } else {
      expect(html).toContain(TAILWIND_SCRIPT);
      expect(html).toContain(INTER);
    }
  });

  it("round trips a source that the reader keeps only in part, page after page", async () => {
    const { readFileSync } = await import("node:fs");
    const text = readFileSync(new URL("../tsx/fixtures/kitchen-sink.tsx.txt", import.meta.url), "utf8");
    const read = readSource(text);
    const doc: DesignDocument = { ...emptyDocument(), components: read.components, order: read.order, pages: read.pages, nodes: read.nodes };
    const first = await writeDesign(doc);
    const once = readDesign(first.html);
    const second = await writeDesign(once.doc);
    expect(second.html).toBe(first.html);
    expect(canonical(readDesign(second.html).doc)).toEqual(canonical(once.doc));
  });
});

describe("design page layout and escapes", () => {
  it("writes the empty design line by line", async () => {
    const { html } = await writeDesign(emptyDocument());
    const lines = html.split("\n");
    expect(lines.slice(0, 11)).toEqual([
      "<!doctype html>",
      '<html lang="en">',
      "<head>",
      '  <meta charset="utf-8" />',
      '  <meta name="viewport" content="width=device-width, initial-scale=1" />',
      '  <meta name="generator" content="Plovik" />',
      '  <meta name="plovik-format" content="1" />',
      "  <title>Untitled</title>",
      "  ",
      "  ",
      '  <style type="text/tailwindcss" id="plovik-theme">@theme {',
    ]);
    expect(lines.slice(12, 16)).toEqual([
      `  ${TAILWIND_SCRIPT}`,
      "</head>",
      "<body>",
      '  <script type="text/tsx" id="plovik-source">',
    ]);
    expect(html).toContain(`<script type="text/tsx" id="plovik-source">\n${printSource(emptyDocument())}</script>\n  <div id="plovik-root"></div>\n  \n`);
    expect(html).toContain('<div id="plovik-root"></div>\n  \n  <script type="module" id="plovik-runtime" data-plovik-runtime="1.0.0">');
    expect(html.endsWith("</script>\n</body>\n</html>\n")).toBe(true);
  });

  it("escapes the title, language, theme and source, and reads them back unchanged", async () => {
    const doc = cleanDocument();
    const weird: DesignDocument = {
      ...doc,
      head: { ...doc.head, title: "A & B <c> &amp;", lang: 'x"y&z' },
      theme: { ...doc.theme, extraCss: ".a::after { content: '</STYLE>'; }" },
    };
    const { html } = await writeDesign(weird);
    expect(html).toContain("<title>A &amp; B &lt;c&gt; &amp;amp;</title>");
    expect(html).toContain('<html lang="x&quot;y&amp;z">');
    expect(html).toContain("content: '<\\/STYLE>'");
    expect(html).toContain("data-note={'<\\/script> and <\\!-- here'}");
    const back = readDesign(html);
    expect(back.diagnostics).toEqual([]);
    expect(back.doc.head.title).toBe("A & B <c> &amp;");
    expect(back.doc.head.lang).toBe('x"y&z');
    // The CSS parser writes "<" before "/style" as a CSS escape of its own.
    expect(back.doc.theme.extraCss).toMatch(/^\.a::after \{ content: '(<|\\3c )\/STYLE>'; \}$/);
    const note = [...back.doc.nodes.values()].find((n) => n.kind === "element" && n.attrs.some((a) => a.name === "data-note"));
    expect(note && note.kind === "element" && note.attrs[0].value).toEqual({ kind: "literal", value: "</script> and <!-- here" });
  });

  it("lets no source text end the script block early", async () => {
    const doc = cleanDocument(CLEAN_SOURCE.replace("A comment in the markup.", "A comment with </ScRiPt> and <!-- inside."));
    const { html } = await writeDesign(doc);
    const body = html.slice(html.indexOf('id="plovik-source">'), html.indexOf('<div id="plovik-root">'));
    expect(body.match(/<\/script/gi)).toHaveLength(1);
    expect(body).not.toContain("<!--");
    expect(canonical(readDesign(html).doc)).toEqual(canonical(doc));
  });
});

describe("reading options and odd pages", () => {
  const page = (source: string, head = "") =>
    `<html><head><meta name="generator" content="Plovik">${head}</head><body><script type="text/tsx" id="plovik-source">\n${source}</script></body></html>`;
  const handler = "export function A() {\n  return <button onClick={() => 1}>Go</button>\n}\n\nexport const canvas = { pages: [] }\n";

  it("passes autofix to the source reader", () => {
    const plain = readDesign(page(handler));
    expect(plain.doc.components.get("A")?.locked).toBeDefined();
    const fixed = readDesign(page(handler), { autofix: true });
    expect(fixed.doc.components.get("A")?.locked).toBeUndefined();
  });

  it("takes the first title and the language of the html element, defaulting to en", () => {
    const r = readDesign(page("export const canvas = { pages: [] }\n", "<title>One &amp; only</title><title>Two</title>"));
    expect(r.doc.head.title).toBe("One & only");
    expect(r.doc.head.lang).toBe("en");
  });

  it("points source diagnostics into the file", () => {
    const html = `<html>\n<head><meta name="generator" content="Plovik"></head>\n<body>\n  <script type="text/tsx" id="plovik-source">export function A() {\n  return <div>{useX()}</div>\n}\n</script></body></html>`;
    const d = readDesign(html).diagnostics.filter((x) => x.severity === "error");
    expect(d.length).toBeGreaterThan(0);
    // The source starts on line 4 of the file, right after the script tag; the call is on the next line.
    expect(d[0].line).toBe(5);
  });
});

describe("head fonts and head style sheets", () => {
  it("reads system fonts of the head back with the others", async () => {
    const doc = cleanDocument();
    const system = [
      { family: "Helvetica Neue", weights: [400, 700], italic: true, source: "system" as const },
      { family: "SF Pro \"Text\" & <Co>", weights: [400], italic: false, source: "system" as const },
    ];
    const withSystem = { ...doc, head: { ...doc.head, fonts: [doc.head.fonts[0], ...system, doc.head.fonts[1]] } };
    const { html } = await writeDesign(withSystem, { mode: "cdn" });
    const back = readDesign(html);
    expect(back.diagnostics).toEqual([]);
    expect(back.doc.head.fonts).toEqual(withSystem.head.fonts);
    expect((await writeDesign(back.doc, { mode: "cdn" })).html).toBe(html);
  });

  it("keeps a head style sheet of Tailwind's type as a head element, and reads the marked theme as the theme", async () => {
    const doc = cleanDocument();
    const own = '<style type="text/tailwindcss">@utility tab-4 { tab-size: 4; }</style>';
    const withStyle = { ...doc, head: { ...doc.head, extra: [own, ...doc.head.extra] } };
    const { html } = await writeDesign(withStyle, { mode: "cdn" });
    const back = readDesign(html);
    expect(back.diagnostics).toEqual([]);
    expect(back.doc.head.extra).toEqual(withStyle.head.extra);
    expect(back.doc.theme).toEqual(doc.theme);
    expect((await writeDesign(back.doc, { mode: "cdn" })).html).toBe(html);
  });

  it("reads a Tailwind style sheet as the theme in a page without a marked one", () => {
    const html = `<!doctype html><html><head><meta name="generator" content="Plovik" /><style type="text/tailwindcss">@theme {\n  --color-brand: red;\n}</style></head><body><script type="text/tsx" id="plovik-source">\nexport const canvas = { pages: [] }\n</script></body></html>`;
    const back = readDesign(html);
    expect(back.doc.theme.tokens).toEqual([{ name: "--color-brand", value: "red" }]);
    expect(back.doc.head.extra).toEqual([]);
  });
});

describe("head elements from other files", () => {
  const page = (extra: string) =>
    `<!doctype html><html><head><meta name="generator" content="Plovik" />${extra}</head><body><script type="text/tsx" id="plovik-source">export const canvas = { pages: [] }</script></body></html>`;
  it.each([
    ['<link rel="icon" href="/i.png">', true],
    ["<style>p { color: red }</style>", true],
    ['<base href="https://example.com/">', true],
    ["<noscript><img src=x onerror=alert(1)></noscript>", false],
    ['<link rel="stylesheet" href="a.css" onload="alert(1)">', false],
    ['<link rel="stylesheet" href=" JaVa\tScript:alert(1)">', false],
    ['<base href="javascript:alert(1)//">', false],
    ['<iframe src="https://example.com"></iframe>', false],
    ['<object data="x.swf"></object>', false],
  ])("%s kept: %s", (element, kept) => {
    const r = readDesign(page(element));
    expect(r.doc.head.extra).toEqual(kept ? [element] : []);
    const warnings = r.diagnostics.filter((d) => d.code === "file/head");
    expect(warnings).toHaveLength(kept ? 0 : 1);
    if (!kept) expect(warnings[0].message).toMatch(/^Plovik removed <[a-z]+> from the head because it can run code\./);
  });

  it("drops scripts and meta elements of the head without keeping them", () => {
    const r = readDesign(page('<meta name="x" content="y"><script>alert(1)</script>'));
    expect(r.doc.head.extra).toEqual([]);
  });

  it("writes no head entry that can run code, even when a document holds one", async () => {
    const doc = { ...emptyDocument(), head: { ...emptyDocument().head, extra: ["<script>alert(1)</script>", '<link rel="icon" href="/a.png" />', '<img src=x onerror="alert(1)">'] } };
    const { html } = await writeDesign(doc);
    expect(html).toContain('  <link rel="icon" href="/a.png" />\n');
    expect(html).not.toContain("alert(1)");
  });
});

describe("telling a design from a web page", () => {
  it.each([
    ['<meta name="generator" content="Plovik"><script type="text/tsx" id="plovik-source"></script>', { kind: "design", format: 1 }],
    ['<meta name="plovik-format" content="3"><script type="text/tsx" id="plovik-source"></script>', { kind: "design", format: 3 }],
    ['<META NAME="plovik-format" CONTENT=1><SCRIPT TYPE=text/tsx ID=plovik-source></SCRIPT>', { kind: "design", format: 1 }],
    ['<script type="text/tsx" id="plovik-source"></script>', { kind: "html" }],
    ['<meta name="generator" content="Plovik"><script type="text/babel" id="plovik-source"></script>', { kind: "html" }],
    ["<p>Hello</p>", { kind: "html" }],
  ])("%s", (html, kind) => {
    expect(detectDesign(html)).toEqual(kind);
  });
});

describe("damaged design pages", () => {
  const SYNTAX = "syntax";
  const META = '<meta name="generator" content="Plovik" />';
  const SRC = (text: string, close = "</script>") => `<script type="text/tsx" id="plovik-source">\n${text}${close}`;
  const cases: [string, string, { code: string; message?: string | RegExp; line?: number; column?: number }[]][] = [
    ["no source block", `<html><head>${META}</head><body></body></html>`, [{ code: "file/source", message: "The file has no script#plovik-source. Restore the TSX source block.", line: 1, column: 1 }]],
    ["no marker", `<html><body>${SRC("export const canvas = { pages: [] }\n")}</body></html>`, [{ code: "file/marker", message: "This is not a Plovik design. Import it as a web page.", line: 1, column: 1 }]],
    ["a later format", `<meta name="plovik-format" content="2">${SRC("export const canvas = { pages: [] }\n")}`, [{ code: "file/version", message: "Unsupported Plovik format 2. Update Plovik to open this file.", line: 1, column: 1 }]],
    ["cut inside the source", `<html><head>${META}</head>\n<body>\n  ${SRC("export function A() {\n  return <div>", "")}`, [
      { code: SYNTAX, line: 5 },
      { code: "file/truncated", message: /^The file ends inside script#plovik-source/, line: 3, column: 3 },
    ]],
    ["a syntax error on line 3 of the source", `${META}\n${SRC("export function A() {\n  return <div></span>\n}\n")}`, [{ code: SYNTAX, line: 4 }]],
    ["a theme that does not parse", `<html><head>${META}\n<style type="text/tailwindcss" id="plovik-theme">@theme {\n  --color-a: red;\n</style></head><body>${SRC("export const canvas = { pages: [] }\n")}</body></html>`, [{ code: "file/theme", message: /Unclosed block/, line: 2 }]],
    ["a broken Google Fonts address", `<html><head>${META}<link rel="stylesheet" href="https://fonts.googleapis.com/css2?nofamily"></head><body>${SRC("export const canvas = { pages: [] }\n")}</body></html>`, [{ code: "file/font", message: "Invalid Google Fonts URL." }]],
  ];
  it.each(cases)("%s", (_, html, expected) => {
    const r = readDesign(html);
    const got = r.diagnostics.filter((d) => d.severity === "error");
    expect(got.map((d) => d.code.replace(/^subset\//, ""))).toEqual(expected.map((e) => e.code));
    expected.forEach((e, i) => {
      if (e.message !== undefined) expect(got[i].message).toMatch(typeof e.message === "string" ? new RegExp(`^${e.message.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")}$`) : e.message);
      if (e.line !== undefined) expect(got[i].line).toBe(e.line);
      if (e.column !== undefined) expect(got[i].column).toBe(e.column);
    });
  });

  it("keeps a theme that does not parse as text, so saving loses none of it", async () => {
    const css = "@theme {\n  --color-a: red;\n";
    const r = readDesign(`${META}<style id="plovik-theme">${css}</style>${SRC("export const canvas = { pages: [] }\n")}`);
    expect(r.doc.theme.extraCss).toBe(css.trim());
    expect((await writeDesign(r.doc)).html).toContain("--color-a: red;");
  });

  it("reads what a truncated page still holds instead of an empty design", () => {
    const full = `${META}${SRC("export function A() {\n  return <div>A</div>\n}\n\nexport function B() {\n  return <div>B</div>\n}\n")}`;
    const cut = full.slice(0, full.indexOf("export function B") + 20);
    const r = readDesign(cut);
    expect(r.doc.components.has("A")).toBe(true);
    expect(r.diagnostics.some((d) => d.code === "file/truncated")).toBe(true);
  });
});

describe("assets", () => {
  it("finds share and font file addresses once, up to the first stop character", () => {
    const html = `<img src="${IMAGE}"> url(${FONT_FILE}) ${IMAGE} src={'${SHARE_ADDRESS}/a/b.svg'} src="http://x/a/c.png" src="${SHARE_ADDRESS}/other/d.png"`;
    expect(findAssetAddresses(html)).toEqual([IMAGE, FONT_FILE, `${SHARE_ADDRESS}/a/b.svg`]);
  });

  it.each(["inline-assets", "sibling-assets"] as const)("in the %s mode changes asset references but not an address in visible text", async (mode) => {
    const card = `${SHARE_ADDRESS}/a/karte.pdf`;
    const source = CLEAN_SOURCE.replace("https://example.com/a.png", IMAGE).replace("<i>One</i>", `<i>Die Karte: ${card}</i>`);
    const { html } = await writeDesign(cleanDocument(source), { mode, fetchAsset: fakeFetch({ ...ASSETS, [card]: { body: "PDF", type: "application/pdf" } }) });
    expect(html).toContain(`<i>Die Karte: ${card}</i>`);
    expect(html).not.toContain(`src="${IMAGE}"`);
    expect(html).not.toContain("UERG");
  });

  it("writes a sibling-assets page again under a new name or inline, carrying its asset files", async () => {
    const first = await writeDesign(docWithAsset(), { mode: "sibling-assets", fetchAsset: fakeFetch(ASSETS), baseName: "shop" });
    const disk = new Map(first.files.map((f) => [f.path, f.bytes]));
    const reads: string[] = [];
    const readSiblingAsset = async (path: string) => {
      reads.push(path);
      const bytes = disk.get(path);
      if (!bytes) throw new Error("no such file");
      return { bytes, type: "image/png" };
    };
    const doc = readDesign(first.html).doc;
    const renamed = await writeDesign(doc, { mode: "sibling-assets", baseName: "laden", readSiblingAsset });
    expect(renamed.html).not.toContain("./shop.assets/");
    expect(renamed.files.map((f) => f.path)).toEqual([first.files[0].path.replace("shop.assets/", "laden.assets/")]);
    expect(renamed.files[0].bytes).toEqual(first.files[0].bytes);
    expect(renamed.html).toContain(`./${renamed.files[0].path}`);
    const same = await writeDesign(doc, { mode: "sibling-assets", baseName: "shop", readSiblingAsset });
    expect(same.html).toBe(first.html);
    expect(same.files.map((f) => f.path)).toEqual(first.files.map((f) => f.path));
    const inline = await writeDesign(doc, { mode: "inline-assets", readSiblingAsset });
    expect(inline.html).not.toContain(".assets/");
    expect(inline.html).toContain("data:image/png;base64,UE5HREFUQQ==");
    expect(inline.files).toEqual([]);
    expect(reads).toEqual([first.files[0].path, first.files[0].path, first.files[0].path]);
    // Without the file the write says so, unless told to keep the reference.
    disk.clear();
    await expect(writeDesign(doc, { mode: "inline-assets", readSiblingAsset })).rejects.toThrow(`The asset file ${first.files[0].path} beside the design could not be read: no such file`);
    expect((await writeDesign(doc, { mode: "inline-assets", readSiblingAsset, missingAssets: "keep" })).html).toContain(`./${first.files[0].path}`);
  });

  it("keeps the address of an asset that fails when told to, and fails the write otherwise", async () => {
    const doc = docWithAsset();
    const fetchAsset = fakeFetch({});
    const kept = await writeDesign(doc, { mode: "inline-assets", fetchAsset, missingAssets: "keep" });
    expect(kept.html).toContain(IMAGE);
    await expect(writeDesign(doc, { mode: "inline-assets", fetchAsset })).rejects.toThrow(`Asset download failed (404): ${IMAGE}`);
  });

  it("refuses assets over 32 MB by their announced length", async () => {
    const fetchAsset = fakeFetch({ [IMAGE]: { body: "x", type: "image/png", length: String(33_554_433) } });
    await expect(writeDesign(docWithAsset(), { mode: "inline-assets", fetchAsset })).rejects.toThrow("Asset exceeds 32 MB.");
  });

  it("uses application/octet-stream without a content type, and bin without an extension", async () => {
    const address = `${SHARE_ADDRESS}/a/blob`;
    const doc = cleanDocument(CLEAN_SOURCE.replace("https://example.com/a.png", address));
    const fetchAsset = fakeFetch({ [address]: { body: "AB" } });
    const inline = await writeDesign(doc, { mode: "inline-assets", fetchAsset });
    expect(inline.html).toContain("data:application/octet-stream;base64,QUI=");
    const sibling = await writeDesign(doc, { mode: "sibling-assets", fetchAsset });
    expect(sibling.files[0].path).toMatch(/^design\.assets\/[0-9a-f]{64}\.bin$/);
  });

  it("needs the runtime and the font style sheet for a single file", async () => {
    const doc = cleanDocument();
    await expect(writeDesign(doc, { mode: "single-file" })).rejects.toThrow("Single-file export requires the bundled runtime.");
    await expect(writeDesign(doc, { mode: "single-file", vendor: "v", fetchAsset: fakeFetch({}) })).rejects.toThrow(
      "Google Fonts could not be downloaded for offline export.",
    );
  });
});
