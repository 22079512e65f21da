import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { deflateSync } from "node:zlib";
import "fake-indexeddb/auto";
import { afterEach, describe, expect, it, vi } from "vitest";
import decompress from "wawoff2/decompress.js";
import { setLogSink, type LogEntry } from "../../shell/log";
import { SceneGraph } from "../scene";
import { indexedDbFontCache } from "./cache";
import { googleFamilies, googleFontFamily, parseCatalogueLine, readFontAxes } from "./catalogue";
import { decodeFont, decodeWoff } from "./decode";
import { fallbackCandidates, packsForText } from "./fallbacks";
import { FontManager } from "./manager";
import { cleanFamily, isBuiltInFamily, readStyleName, styleName } from "./names";
import { fetchOnlineFace, pickCssFiles, subsetsForText } from "./online";
import { applyTextCase, variationFor } from "./text";

const require = createRequire(import.meta.url);
const woff2Of = (path: string) => new Uint8Array(readFileSync(require.resolve(path)));
const ttfOf = async (path: string) => new Uint8Array(await decompress(woff2Of(path)));

/** A WOFF file of the sfnt's tables, each deflated or stored as it is. */
function woffOf(sfnt: Uint8Array, compress: boolean): Uint8Array {
  const view = new DataView(sfnt.buffer, sfnt.byteOffset, sfnt.byteLength);
  const count = view.getUint16(4);
  const tables = [...Array(count).keys()].map((i) => {
    const at = 12 + i * 16;
    const offset = view.getUint32(at + 8);
    const length = view.getUint32(at + 12);
    const data = sfnt.subarray(offset, offset + length);
    const packed = compress ? new Uint8Array(deflateSync(data)) : data;
    return { tag: view.getUint32(at), checksum: view.getUint32(at + 4), data, stored: packed.length < data.length ? packed : data };
  });
  const size = 44 + count * 20 + tables.reduce((n, t) => n + ((t.stored.length + 3) & ~3), 0);
  const out = new Uint8Array(size);
  const o = new DataView(out.buffer);
  out.set([0x77, 0x4f, 0x46, 0x46]);
  o.setUint32(4, view.getUint32(0));
  o.setUint32(8, size);
  o.setUint16(12, count);
  let at = 44 + count * 20;
  tables.forEach((t, i) => {
    const d = 44 + i * 20;
    o.setUint32(d, t.tag);
    o.setUint32(d + 4, at);
    o.setUint32(d + 8, t.stored.length);
    o.setUint32(d + 12, t.data.length);
    o.setUint32(d + 16, t.checksum);
    out.set(t.stored, at);
    at += (t.stored.length + 3) & ~3;
  });
  return out;
}

function tableBytes(sfnt: Uint8Array): Map<number, string> {
  const view = new DataView(sfnt.buffer, sfnt.byteOffset, sfnt.byteLength);
  const out = new Map<number, string>();
  for (let i = 0; i < view.getUint16(4); i++) {
    const at = 12 + i * 16;
    const offset = view.getUint32(at + 8);
    out.set(view.getUint32(at), Buffer.from(sfnt.subarray(offset, offset + view.getUint32(at + 12))).toString("base64"));
  }
  return out;
}

const logs: LogEntry[] = [];
afterEach(() => {
  setLogSink(null);
  logs.length = 0;
  vi.unstubAllGlobals();
});
const captureLogs = () => setLogSink((e) => logs.push(e));

describe("face names", () => {
  it("writes and reads style names", () => {
    const written: Array<[number, boolean, string]> = [
      [100, false, "Thin"], [250, false, "Light"], [600, true, "SemiBold Italic"], [700, true, "Bold Italic"], [849, false, "ExtraBold"],
      [950, false, "Regular"], [Number.NaN, false, "Regular"], [400, true, "Regular Italic"],
    ];
    for (const [weight, italic, name] of written) expect(styleName(weight, italic), `${weight}`).toBe(name);
    const read: Array<[string, number, boolean]> = [
      ["Heavy Oblique", 900, true], ["SemiBold Italic", 600, true], ["Extra Light", 200, false], ["Ultra Bold", 800, false],
      ["Hairline", 100, false], ["300 Italic", 300, true], ["Book", 400, false], ["Demi Bold", 600, false], ["Whatever", 400, false],
    ];
    for (const [name, weight, italic] of read) expect(readStyleName(name), name).toEqual({ weight, italic });
  });

  it("folds families to their plain name and knows the shipped one", () => {
    expect(["Inter Variable", "Fira Code 12pt", "Lato 9.5 px", "Roboto"].map(cleanFamily)).toEqual(["Inter", "Fira Code", "Lato", "Roboto"]);
    expect(["Inter", "inter display", "InterVariable", "Inter Tight"].map(isBuiltInFamily)).toEqual([true, true, true, false]);
  });

  it("cases text", () => {
    const cases: Array<[string, "UPPER" | "LOWER" | "TITLE" | "ORIGINAL", string]> = [
      ["hello wORLD 3d", "TITLE", "Hello World 3d"], ["straße", "UPPER", "STRASSE"], ["ABC", "LOWER", "abc"], ["aB", "ORIGINAL", "aB"],
    ];
    for (const [text, c, out] of cases) expect(applyTextCase(text, c)).toBe(out);
  });
});

// Decoding and parsing whole fonts takes long on a loaded machine: generous bounds, not speed goals.
describe("font files", { timeout: 180_000 }, () => {
  it("decode WOFF with stored and deflated tables to the same tables, and refuse cut files", async () => {
    const sfnt = await ttfOf("inter-ui/web/Inter-Regular.woff2");
    const want = tableBytes(sfnt);
    for (const compress of [false, true]) expect(tableBytes(await decodeWoff(woffOf(sfnt, compress)))).toEqual(want);
    const woff = woffOf(sfnt, true);
    await expect(decodeWoff(woff.subarray(0, 60))).rejects.toThrow("Truncated WOFF table directory");
    await expect(decodeWoff(woff.subarray(0, woff.length - 100))).rejects.toThrow("Truncated WOFF table");
    await expect(decodeWoff(sfnt)).rejects.toThrow("Not a WOFF font");
    await expect(decodeFont(new Uint8Array([1, 2, 3, 4, 5]))).rejects.toThrow("Not a font file");
    expect(await decodeFont(sfnt)).toBe(sfnt);
    expect((await decodeFont(woff2Of("inter-ui/web/Inter-Bold.woff2"))).length).toBeGreaterThan(1000);
  });

  it("reads variable axes and the variation a style asks for", async () => {
    const bytes = await ttfOf("inter-ui/variable/InterVariable.woff2");
    const axes = readFontAxes(bytes);
    expect(axes.map((a) => [a.tag, a.min, a.max])).toEqual([["opsz", 14, 32], ["wght", 100, 900]]);
    expect(readFontAxes(new Uint8Array([0, 1, 0, 0, 9]))).toEqual([]);
    const font = { tables: { fvar: { axes: [{ tag: "wght", minValue: 100, maxValue: 900, defaultValue: 400 }, { tag: "opsz", minValue: 14, maxValue: 32, defaultValue: 14 }, { tag: "slnt", minValue: -10, maxValue: 0, defaultValue: 0 }] } } };
    expect(variationFor(font as never, 650, true, 48)).toEqual({ wght: 650, opsz: 32, slnt: -10 });
    expect(variationFor(font as never, 400, false, 10, [{ axis: "wght", value: 2000 }, { axis: "wght", value: 50 }])).toEqual({ wght: 100, opsz: 14 });
  });
});

describe("the font manager", { timeout: 180_000 }, () => {
  function servingShippedFaces() {
    const asked: string[] = [];
    const files: Record<string, string> = {
      "/InterVariable.ttf": "inter-ui/variable/InterVariable.woff2",
      "/InterVariable-Italic.ttf": "inter-ui/variable/InterVariable-Italic.woff2",
      "/NotoNaskhArabic-Regular.ttf": "@fontsource/noto-naskh-arabic/files/noto-naskh-arabic-arabic-400-normal.woff2",
    };
    vi.stubGlobal("fetch", async (url: string) => {
      asked.push(url);
      return files[url] ? new Response(await ttfOf(files[url]) as BodyInit) : new Response("", { status: 404 });
    });
    return asked;
  }

  it("loads Inter SemiBold Italic from the variable italic file under that style, once for concurrent asks", async () => {
    const asked = servingShippedFaces();
    const m = new FontManager();
    const given: string[] = [];
    m.attachProvider({}, { registerFont: (_bytes, family) => given.push(family) });
    const [a, b] = await Promise.all([m.loadFont("Inter", "SemiBold Italic"), m.loadFont("Inter", "Bold Italic")]);
    expect(a).not.toBeNull();
    expect(b).toBe(a);
    expect(asked).toEqual(["/InterVariable-Italic.ttf"]);
    expect([m.isStyleLoaded("Inter", "SemiBold Italic"), m.loadedFontSource("Inter", "SemiBold Italic"), m.isStyleLoaded("Inter", "SemiBold")]).toEqual([true, "bundled", false]);
    expect(given).toEqual(["Inter"]);
    const size = m.measure("Hello", 20, "Inter", "SemiBold Italic");
    expect(size!.width).toBeGreaterThan(40);
    expect(size!.height).toBeGreaterThanOrEqual(20);
    expect(m.measure("Hello", 20, "Inter", "Thin")).toBeNull();
    const wrapped = m.measure("Hello Hello Hello", 20, "Inter", "SemiBold Italic", 50);
    expect(wrapped!.width).toBe(50);
    expect(wrapped!.height / size!.height).toBe(Math.ceil(m.measure("Hello Hello Hello", 20, "Inter", "SemiBold Italic")!.width / 50));
    const outlines = m.glyphOutlines("Inter", "SemiBold Italic", "AV", 20);
    expect(outlines).toHaveLength(2);
    expect(outlines[1].x).toBeLessThan(outlines[0].advance);
    expect(m.glyphCoverage("Inter", "SemiBold Italic", "A")).toBe("has");
    expect(m.glyphCoverage("Inter", "Thin", "A")).toBe("unknown");
  });

  it("registers a weight range as every hundred in it and refuses what is no font", async () => {
    captureLogs();
    const m = new FontManager();
    const bytes = await ttfOf("inter-ui/web/Inter-Regular.woff2");
    expect(await m.registerFontData({ family: "Brand", data: bytes, weight: [250, 650], italic: false })).toBe(true);
    expect(["Light", "Regular", "Medium", "SemiBold", "ExtraLight", "Bold"].map((s) => m.isStyleLoaded("Brand", s))).toEqual([true, true, true, true, false, false]);
    expect(await m.registerFontData({ family: "Tiny", data: bytes, weight: [40, 60], italic: true })).toBe(true);
    expect(m.isStyleLoaded("Tiny", "Thin Italic")).toBe(true);
    expect(await m.registerFontData({ family: "Bad", data: new Uint8Array([0, 1, 0, 0, 1, 2, 3]), weight: 400, italic: false })).toBe(false);
    expect(await m.registerFontData({ family: "Text", data: new TextEncoder().encode("hello"), weight: 400, italic: false })).toBe(false);
    expect(logs.map((l) => [l.scope, l.message])).toEqual([["Text", 'Font decode failed for "Bad":']]);
    expect(m.registeredFamilies()).toEqual(["Brand", "Tiny"]);
  });

  it("asks the host, then the cache, then catalogues by subsets only; failures are remembered and logged", async () => {
    captureLogs();
    const regular = await ttfOf("inter-ui/web/Inter-Regular.woff2");
    const m = new FontManager();
    const hostAsked: string[] = [];
    m.setHostFontLoader(async (family, style) => {
      hostAsked.push(`${family}|${style}`);
      if (family === "Broken") throw new Error("gone");
      return family === "DejaVu Sans" ? regular : null;
    });
    const fetched: string[] = [];
    m.setWebFontFetch((async (url: string) => {
      fetched.push(url);
      if (url.startsWith("https://fonts.googleapis.com/css2?family=Lato:")) return new Response("/* latin */\n@font-face { src: url(https://fonts.gstatic.com/a.ttf) format('truetype'); }\n/* arabic */\n@font-face { src: url(https://fonts.gstatic.com/b.ttf) format('truetype'); }");
      if (url === "https://fonts.gstatic.com/a.ttf") return new Response(regular as BodyInit);
      return new Response("", { status: 404 });
    }) as typeof fetch);
    const cache = indexedDbFontCache(`test-${Math.random()}`);
    m.setDownloadedFontCache(cache);
    expect(await m.loadFont("DejaVu Sans", "Regular")).toBe(regular);
    expect(m.loadedFontSource("DejaVu Sans")).toBe("local");
    expect(await m.loadFont("Broken", "Regular")).toBeNull();
    expect(await m.loadFont("Lato", "Bold", "Secret launch plan")).not.toBeNull();
    expect(m.loadedFontSource("Lato", "Bold")).toBe("google");
    expect(fetched.filter((u) => u.includes("Secret") || u.includes("text="))).toEqual([]);
    expect(fetched).toContain("https://fonts.googleapis.com/css2?family=Lato:ital,wght@0,700&display=swap");
    expect(await cache.read("Lato|Bold")).toEqual(regular);
    const again = new FontManager();
    again.setDownloadedFontCache(cache);
    again.setWebFontFetch((async () => { throw new Error("offline"); }) as typeof fetch);
    expect(await again.loadFont("Lato", "Bold")).not.toBeNull();
    expect(again.loadedFontSource("Lato", "Bold")).toBe("cache");
    const count = fetched.length;
    expect(await m.loadFont("Nope", "Regular")).toBeNull();
    expect(await m.loadFont("Nope", "Regular")).toBeNull();
    // one style sheet and the seven default subsets, then nothing: the failure is remembered
    expect(fetched.length - count).toBe(8);
    expect(logs.some((l) => l.message === 'Host fallback font load failed for "Broken" Regular:')).toBe(true);
  });

  it("lists the text nodes' faces with their runs", () => {
    const s = new SceneGraph();
    const page = s.getPages()[0];
    const frame = s.createNode("FRAME", page.id)!;
    s.createNode("TEXT", frame.id, { fontFamily: "Lato", fontWeight: 700, styleRuns: [{ start: 0, length: 2, style: { italic: true } }, { start: 2, length: 1, style: { fontFamily: "Inter" } }] });
    s.createNode("TEXT", page.id, { fontFamily: "Roboto" });
    expect(new FontManager().collectFontKeys(s, [frame.id])).toEqual([["Lato", "Bold"], ["Lato", "Bold Italic"], ["Inter", "Bold"]]);
  });
});

describe("catalogues and fallbacks", { timeout: 180_000 }, () => {
  it("carries the locked catalogue with weights, italics and axes", async () => {
    const all = await googleFamilies();
    expect(all).toHaveLength(1908);
    const inter = all.find((e) => e.family === "Inter")!;
    expect([inter.normal.length, inter.italic.length, inter.category]).toEqual([9, 9, "sans-serif"]);
    expect(googleFontFamily(inter)).toEqual({ family: "Inter", weights: [100, 200, 300, 400, 500, 600, 700, 800, 900], italic: true, source: "google", axes: [{ tag: "ital", min: 0, max: 1 }, { tag: "opsz", min: 14, max: 32 }, { tag: "wght", min: 100, max: 900 }] });
    expect(parseCatalogueLine("Odd:3:m:YTDE-305..-98=-203")).toEqual({ family: "Odd", normal: [100, 200], italic: [], category: "monospace", axes: [{ tag: "YTDE", min: -305, max: -98, default: -203 }] });
    expect(["", "x", "Fam:@@:s"].map(parseCatalogueLine)).toEqual([null, null, null]);
  });

  it("picks the pack of each script and the Linux candidates from the user agent", () => {
    expect(packsForText("안녕")).toEqual(["cjk-kr"]);
    expect(packsForText("漢字", "zh-Hant")).toEqual(["cjk-tc"]);
    expect(packsForText("漢字", "zh-CN")).toEqual(["cjk-sc"]);
    expect(packsForText("ひらがな漢")).toEqual(["cjk-jp", "cjk-sc"]);
    expect(packsForText("مرحبا abc")).toEqual(["arabic"]);
    const webkit = "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko)";
    expect(fallbackCandidates("cjk-kr", webkit)).toEqual({ local: ["Noto Sans CJK KR", "Noto Sans CJK SC", "Droid Sans Fallback"], remote: ["Noto Sans KR", "Noto Sans SC"] });
    expect(subsetsForText("abc مرحبا 한")).toEqual(["latin", "latin-ext", "vietnamese", "cyrillic", "cyrillic-ext", "greek", "greek-ext", "arabic", "korean"]);
  });

  it("takes the preferred file of each asked subset from a catalogue's style sheet", async () => {
    const css = "/* cyrillic */ @font-face { src: url(https://x/c.woff2) format('woff2'); }\n/* latin */ @font-face { src: url(https://x/l.woff2) format('woff2'), url(https://x/l.ttf) format('truetype'), url(http://x/plain.ttf) format('truetype'); }";
    expect(pickCssFiles(css, ["latin"])).toEqual(["https://x/l.ttf"]);
    const asked: string[] = [];
    await fetchOnlineFace((async (u: string) => { asked.push(u); return new Response("", { status: 404 }); }) as typeof fetch, "fontsource", "Noto Sans KR", 400, false, ["latin", "korean"]);
    expect(asked).toEqual(["https://cdn.jsdelivr.net/fontsource/fonts/noto-sans-kr@latest/latin-400-normal.woff2", "https://cdn.jsdelivr.net/fontsource/fonts/noto-sans-kr@latest/korean-400-normal.woff2"]);
  });
});
