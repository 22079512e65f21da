import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { emptyDocument, type DesignDocument } from "../../document/model";
import { writeDesign } from "../../document/page";
import { SHADER_SOURCE } from "../../document/page/shader-fixture";
import { readSource } from "../../document/tsx";
import { hostBinary, loadHarness, missingForHost, type HostSession } from "../../test-support/host";
import { decodeRenderContainer } from "../container";
import { FRAME_TEXT, fidelityDocument, route } from "./fidelity-frames";
import { TWO_FRAME_PIXELS, TWO_FRAME_ROUTES, TWO_FRAMES_SOURCE, twoFramesDocument } from "./two-frames";

// A design written by the page writer, rendered by the real host with every outside address
// unreachable: the host goes through a proxy that refuses connections for everything but this
// machine's loopback, where the automation driver talks to it.
const missing = missingForHost("the offline export test in the host window", [
  [existsSync("/usr/bin/convert"), "ImageMagick (convert)"],
  [existsSync("/usr/bin/pdftocairo"), "poppler-utils (pdftocairo, pdftotext, pdffonts)"],
]);

/** Straight RGBA bytes of a picture file. */
function rgba(file: string): Buffer {
  return execFileSync("convert", [file, "-depth", "8", "rgba:-"], { maxBuffer: 1 << 28 });
}

const UNREACHABLE = "http://127.0.0.1:9";
const NO_NETWORK: Record<string, string> = {
  PLOVIK_TEST_COMMANDS: "0",
  http_proxy: UNREACHABLE,
  https_proxy: UNREACHABLE,
  HTTP_PROXY: UNREACHABLE,
  HTTPS_PROXY: UNREACHABLE,
  all_proxy: UNREACHABLE,
  ALL_PROXY: UNREACHABLE,
  no_proxy: "127.0.0.1,localhost,::1",
  NO_PROXY: "127.0.0.1,localhost,::1",
};

type Session = HostSession & { request(method: string, path: string, body?: unknown): Promise<unknown> };

/** Sends render_frames from the app page; the container comes back as base64 text. */
async function renderFrames(session: Session, html: string, frames: string[], scale: number, format = "png"): Promise<{ bytes?: Uint8Array; rejected?: unknown }> {
  const got = await session.run(
    `const buf = new Uint8Array(await window.__PLOVIK_INTERNALS__.invoke("render_frames", { request: { html: args[0], frames: args[1], scale: args[2], format: args[3] } }));
     let text = "";
     for (let i = 0; i < buf.length; i += 0x8000) text += String.fromCharCode(...buf.subarray(i, i + 0x8000));
     return btoa(text);`,
    html, frames, scale, format,
  );
  if (got.rejected !== undefined) return { rejected: got.rejected };
  return { bytes: new Uint8Array(Buffer.from(got.value as string, "base64")) };
}

function pixel(file: string, x: number, y: number): number[] {
  const fx = (c: string) => `%[fx:int(255*p{${x},${y}}.${c}+.5)]`;
  return execFileSync("convert", [file, "-format", `${fx("r")} ${fx("g")} ${fx("b")} ${fx("a")}`, "info:"]).toString().trim().split(/\s+/).map(Number);
}

/** Renders the frames and writes each file to `out` as `{name}.{extension}`; answers the paths. */
async function exportFiles(session: Session, out: string, html: string, names: string[], scale: number, format: string): Promise<string[]> {
  const rendered = await renderFrames(session, html, names.map(route), scale, format);
  expect(rendered.rejected).toBeUndefined();
  const files = decodeRenderContainer(rendered.bytes!.buffer as ArrayBuffer);
  expect(files.map((f) => f.route)).toEqual(names.map(route));
  return files.map((f, i) => {
    const file = join(out, `${names[i]}.${format}`);
    writeFileSync(file, f.bytes);
    return file;
  });
}

function documentOf(source: string, title: string): DesignDocument {
  const r = readSource(source);
  if (r.diagnostics.some((d) => d.severity === "error")) throw new Error(`The test design does not read: ${JSON.stringify(r.diagnostics)}`);
  return { ...emptyDocument(), head: { ...emptyDocument().head, title }, components: r.components, order: r.order, pages: r.pages, nodes: r.nodes };
}

describe.skipIf(missing.length > 0)("exporting a written design in the host with no network", () => {
  let session: Session;
  let home: { remove(): void };
  let out: string;

  beforeAll(async () => {
    const harness = await loadHarness();
    home = harness.makeHome();
    out = process.env.PLOVIK_E2E_SHOTS ?? mkdtempSync(join(tmpdir(), "plovik-offline-export-"));
    session = (await harness.startHost({ plovik: hostBinary, home, env: NO_NETWORK })) as Session;
    await session.request("POST", "/timeouts", { script: 180_000 });
    await session.waitFor("return !!window.__PLOVIK_INTERNALS__;", 60_000);
  }, 120_000);

  afterAll(async () => {
    await session?.stop();
    home?.remove();
    if (out && !process.env.PLOVIK_E2E_SHOTS && !process.env.PLOVIK_KEEP_EXPORTS) rmSync(out, { recursive: true, force: true });
  });

  it("renders both frames of a page saved by default as PNG at their size and colours", { timeout: 240_000 }, async () => {
    // Written as the app saves it: the runtime and Tailwind named at their pinned addresses,
    // which the export view answers from the pack it carries.
    const { html } = await writeDesign(twoFramesDocument());
    expect(new TextEncoder().encode(html).length).toBeLessThan(20_000);
    expect(html).toContain('<script defer src="https://cdn.jsdelivr.net/');
    const rendered = await renderFrames(session, html, [], 2);
    expect(rendered.rejected).toBeUndefined();
    const files = decodeRenderContainer(rendered.bytes!.buffer as ArrayBuffer);
    expect(files.map((f) => [f.route, f.mimeType])).toEqual(TWO_FRAME_ROUTES.map((r) => [r, "image/png"]));
    const saved = files.map((f, i) => {
      const file = join(out, `offline-frame-${i}.png`);
      writeFileSync(file, f.bytes);
      return file;
    });
    expect(saved.map((f) => execFileSync("identify", ["-format", "%w %h", f]).toString())).toEqual(["640 400", "480 320"]);
    for (const { route, x, y, rgb } of TWO_FRAME_PIXELS) {
      const got = pixel(saved[TWO_FRAME_ROUTES.indexOf(route)], x * 2, y * 2);
      expect(got.every((v, i) => Math.abs(v - [...rgb, 255][i]) <= 2), `${route} at ${x},${y}: ${got}`).toBe(true);
    }
    // The white heading in the middle of the first frame: the text was laid out and painted.
    const heading = Array.from({ length: 200 }, (_, i) => pixel(saved[0], 220 + i, 200)).filter(([r, g, b]) => r > 200 && g > 200 && b > 200);
    expect(heading.length).toBeGreaterThan(10);
  });

  it("keeps transparent corners and a half-transparent background exact in PNG and WebP, and lays them on white in JPEG", { timeout: 240_000 }, async () => {
    const { html } = await writeDesign(fidelityDocument());
    // Device pixels at scale 2: a corner outside the 24 px radius, the middle, and the glass.
    const cases: Array<[string, number, number, number[]]> = [
      ["Corners", 1, 1, [0, 0, 0, 0]],
      ["Corners", 398, 238, [0, 0, 0, 0]],
      ["Corners", 200, 120, [0, 187, 126, 255]],
      ["Glass", 10, 10, [0, 187, 126, 128]],
      ["Glass", 310, 190, [0, 187, 126, 128]],
    ];
    for (const format of ["png", "webp"]) {
      const [corners, glass] = await exportFiles(session, out, html, ["Corners", "Glass"], 2, format);
      expect(execFileSync("identify", ["-format", "%w %h ", corners, glass]).toString().trim()).toBe("400 240 320 200");
      for (const [name, x, y, want] of cases) expect(pixel(name === "Corners" ? corners : glass, x, y), `${format} ${name} at ${x},${y}`).toEqual(want);
    }
    const [corners, glass] = await exportFiles(session, out, html, ["Corners", "Glass"], 2, "jpg");
    // JPEG is lossy (the corner shares its blocks with the green edge): within a few levels of the colour laid over white.
    const near = (got: number[], want: number[]) => got.slice(0, 3).every((v, i) => Math.abs(v - want[i]) <= 6);
    expect(near(pixel(corners, 1, 1), [255, 255, 255]), `jpg corner ${pixel(corners, 1, 1)}`).toBe(true);
    expect(near(pixel(corners, 200, 120), [0, 187, 126]), `jpg middle ${pixel(corners, 200, 120)}`).toBe(true);
    expect(near(pixel(glass, 160, 100), [127, 220, 190]), `jpg glass ${pixel(glass, 160, 100)}`).toBe(true);
  });

  it("prints filtered elements as pictures: no black box where the PNG has none, the other text kept, fonts subset once", { timeout: 240_000 }, async () => {
    const { html } = await writeDesign(fidelityDocument());
    const names = ["Shadow", "Blur", "Badge"];
    const pngs = await exportFiles(session, out, html, names, 1, "png");
    const pdfs = await exportFiles(session, out, html, names, 2, "pdf");
    for (const [i, name] of names.entries()) {
      // The PDF page at 96 dpi is the frame at one device pixel per CSS pixel, transparent where nothing is painted.
      const page = join(out, `${name}-pdf`);
      execFileSync("pdftocairo", ["-r", "96", "-png", "-transp", "-singlefile", pdfs[i], page]);
      expect(execFileSync("identify", ["-format", "%w %h", `${page}.png`]).toString()).toBe(execFileSync("identify", ["-format", "%w %h", pngs[i]]).toString());
      const printed = rgba(`${page}.png`), shown = rgba(pngs[i]);
      // Black as a filter that printing cannot draw leaves it; the darkest colour of these frames is #222.
      const dark = (b: Buffer, at: number) => b[at + 3] > 200 && b[at] <= 10 && b[at + 1] <= 10 && b[at + 2] <= 10;
      let black = 0, differ = 0;
      for (let at = 0; at < shown.length; at += 4) {
        if (dark(printed, at) && !dark(shown, at)) black++;
        if ([0, 1, 2, 3].some((c) => Math.abs(printed[at + c] - shown[at + c]) > 26)) differ++;
      }
      expect(black, `${name}: black pixels in the PDF that the PNG does not have`).toBe(0);
      // Edges of text and curves are smoothed differently; a shifted or missing part differs far more.
      expect(differ / (shown.length / 4), `${name}: share of pixels that differ`).toBeLessThan(0.1);
      const text = execFileSync("pdftotext", [pdfs[i], "-"]).toString().replace(/\s+/g, " ");
      for (const words of FRAME_TEXT[name]) expect(text, name).toContain(words);
      // Each font once, embedded as a subset, and small: a whole font file would be hundreds of kilobytes.
      const fonts = execFileSync("pdffonts", [pdfs[i]]).toString().trim().split("\n").slice(2).map((line) => line.split(/\s+/));
      expect(fonts.length, `${name}: fonts`).toBeGreaterThan(0);
      for (const font of fonts) expect(font.slice(-5, -2), `${name}: ${font.join(" ")}`).toEqual(["yes", "yes", "yes"]);
      expect(new Set(fonts.map((f) => f[0])).size, `${name}: a font listed twice`).toBe(fonts.length);
      expect(readFileSync(pdfs[i]).length, `${name}: PDF bytes`).toBeLessThan(60_000);
    }
  });

  it("pictures a filtered element alone, so the words its shadow reaches print once, as vectors", { timeout: 240_000 }, async () => {
    const { html } = await writeDesign(fidelityDocument());
    const [pdf] = await exportFiles(session, out, html, ["Shadow"], 2, "pdf");
    // The heading's area: the frame's width by its shadow's reach below it (94 CSS px), at scale 2.
    const listed = execFileSync("pdfimages", ["-list", pdf]).toString().trim().split("\n").slice(2).map((line) => line.trim().split(/\s+/));
    expect(listed.map((row) => [row[2], row[3], row[4]]), "pictures in the PDF").toEqual([["image", "960", "188"], ["smask", "960", "188"]]);
    const prefix = join(out, "shadow-picture");
    execFileSync("pdfimages", ["-png", pdf, prefix]);
    const mask = execFileSync("convert", [`${prefix}-001.png`, "-depth", "8", "gray:-"], { maxBuffer: 1 << 26 });
    const opacity = (x0: number, y0: number, x1: number, y1: number) => {
      let most = 0, least = 255;
      for (let y = y0; y < y1; y++) for (let x = x0; x < x1; x++) (most = Math.max(most, mask[y * 960 + x])), (least = Math.min(least, mask[y * 960 + x]));
      return { most, least };
    };
    // The plain words start 86 CSS px down, inside the area: the picture leaves them (and the frame's
    // white) to the page, where they are text; on the heading's strokes it is opaque.
    expect(opacity(0, 2 * 86, 960, 188).most, "the picture over the plain words").toBe(0);
    expect(opacity(2 * 452, 0, 960, 188).most, "the picture over the frame's white right of the heading").toBe(0);
    expect(opacity(2 * 24, 2 * 24, 2 * 400, 2 * 64).most, "the picture on the heading").toBe(255);
    const boxes = execFileSync("pdftotext", ["-bbox", pdf, "-"]).toString();
    for (const word of ["Plain", "words", "under", "the", "heading"]) expect(boxes, word).toContain(`>${word}</word>`);
  });

  it("keeps what lies above a filtered element above its picture in the PDF", { timeout: 240_000 }, async () => {
    // A blurred glow behind words, a blurred badge inside a scaled box (its picture cannot sit in
    // the scaled box, so it lies over the frame), and a shadowed tag far from the glow, pictured
    // with it in one capture.
    const source = `export function Halo() {
  return (
    <div className="relative h-full bg-white p-6">
      <div className="absolute left-4 top-4 h-24 w-72 rounded-full bg-[#ffcc00] blur-[8px]" />
      <p className="relative z-10 text-2xl font-bold text-[#111111]">Words over a glow</p>
      <div className="mt-10 w-40 scale-50 opacity-50">
        <div className="h-10 w-40 rounded-lg bg-[#3366ff] blur-[2px]" />
      </div>
      <div className="absolute bottom-3 right-3 h-6 w-16 rounded bg-[#cc3366] drop-shadow-[0_2px_2px_rgba(0,0,0,0.5)]" />
    </div>
  )
}

export const canvas = { pages: [{ name: 'Fidelity', items: [{ render: Halo, x: 0, y: 0, width: 360, height: 200 }] }] }
`;
    const { html } = await writeDesign(documentOf(source, "Halo"));
    const [png] = await exportFiles(session, out, html, ["Halo"], 1, "png");
    const [pdf] = await exportFiles(session, out, html, ["Halo"], 2, "pdf");
    const page = join(out, "Halo-pdf");
    execFileSync("pdftocairo", ["-r", "96", "-png", "-transp", "-singlefile", pdf, page]);
    const printed = rgba(`${page}.png`), shown = rgba(png);
    expect(printed.length).toBe(shown.length);
    // The words' strokes: near black in the PNG, and in the PDF too rather than under the glow.
    const ink = (b: Buffer, at: number) => b[at] < 60 && b[at + 1] < 60 && b[at + 2] < 60;
    let strokes = 0, lost = 0, differ = 0;
    for (let at = 0; at < shown.length; at += 4) {
      if (ink(shown, at)) (strokes++, ink(printed, at) || lost++);
      if ([0, 1, 2, 3].some((c) => Math.abs(printed[at + c] - shown[at + c]) > 26)) differ++;
    }
    expect(strokes).toBeGreaterThan(100);
    expect(lost / strokes, `${lost} of ${strokes} stroke pixels lost`).toBeLessThan(0.1);
    expect(differ / (shown.length / 4), "share of pixels that differ").toBeLessThan(0.1);
    // The scaled badge at half opacity and the tag, in their places: their middles as in the PNG.
    for (const [x, y] of [[120, 142], [316, 176]]) {
      const [got, want] = [pixel(`${page}.png`, x, y), pixel(png, x, y)];
      expect(got.every((v, i) => Math.abs(v - want[i]) <= 8), `${x},${y}: ${got} against ${want}`).toBe(true);
    }
    expect(pixel(png, 316, 176)).toEqual([204, 51, 102, 255]);
    expect(execFileSync("pdftotext", [pdf, "-"]).toString()).toContain("Words over a glow");
  });

  it("exports a changed design's new pixels and the same design again as it was, after a PDF too", { timeout: 300_000 }, async () => {
    const { html: first } = await writeDesign(twoFramesDocument());
    // The first frame in another colour and at another width.
    const changedSource = TWO_FRAMES_SOURCE.replace("bg-[#ff0000]", "bg-[#ffcc00]").replace("width: 320, height: 200", "width: 360, height: 200");
    expect(changedSource).not.toBe(TWO_FRAMES_SOURCE);
    const { html: changed } = await writeDesign(documentOf(changedSource, "Two frames"));
    const welcome = TWO_FRAME_ROUTES[0];
    const png = async (html: string, name: string) => {
      const rendered = await renderFrames(session, html, [welcome], 1);
      expect(rendered.rejected, name).toBeUndefined();
      const [file] = decodeRenderContainer(rendered.bytes!.buffer as ArrayBuffer);
      const path = join(out, `kept-${name}.png`);
      writeFileSync(path, file.bytes);
      return { path, bytes: Buffer.from(file.bytes), size: execFileSync("identify", ["-format", "%w %h", path]).toString() };
    };
    const before = await png(first, "first");
    expect(before.size).toBe("320 200");
    expect(pixel(before.path, 6, 6)).toEqual([255, 0, 0, 255]);
    const again = await png(first, "first-again");
    expect(again.bytes.equals(before.bytes), "the same design exported twice").toBe(true);

    const after = await png(changed, "changed");
    expect(after.size).toBe("360 200");
    expect(pixel(after.path, 6, 6)).toEqual([255, 204, 0, 255]);
    expect(pixel(after.path, 354, 194)).toEqual([255, 204, 0, 255]);

    const back = await png(first, "first-back");
    expect(back.bytes.equals(before.bytes), "the first design after the changed one").toBe(true);
    const pdf = await renderFrames(session, first, [welcome], 2, "pdf");
    expect(pdf.rejected).toBeUndefined();
    const afterPdf = await png(first, "first-after-pdf");
    expect(afterPdf.bytes.equals(before.bytes), "the first design after its PDF").toBe(true);
  });

  it("draws the shader layer of a page saved by default from the pack the export view gives it", { timeout: 240_000 }, async () => {
    const { html: plain } = await writeDesign(twoFramesDocument());
    const { html } = await writeDesign(documentOf(SHADER_SOURCE, "Shader"));
    // A page without a shader layer first, so the view that draws the shader is one that went without its pack.
    expect((await renderFrames(session, plain, [TWO_FRAME_ROUTES[1]], 1)).rejected).toBeUndefined();
    const rendered = await renderFrames(session, html, ["#/Home/Glow"], 1);
    expect(rendered.rejected).toBeUndefined();
    const file = join(out, "shader-glow.png");
    writeFileSync(file, decodeRenderContainer(rendered.bytes!.buffer as ArrayBuffer)[0].bytes);
    expect(execFileSync("identify", ["-format", "%w %h", file]).toString()).toBe("300 200");
    const [r, g, b, a] = pixel(file, 150, 100);
    // The mesh gradient of red and blue: the middle is a mix of the two, with next to no green.
    expect(a, `the middle is ${[r, g, b, a]}`).toBe(255);
    expect(r + b > 200 && g < 60, `the middle is ${[r, g, b, a]}`).toBe(true);
  });
});
