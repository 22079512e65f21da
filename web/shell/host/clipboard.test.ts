import { afterEach, describe, expect, it } from "vitest";
import { imagesOf, PASTED_IMAGE_NAME, readClipboard } from "./clipboard";
import { installFakeInternals } from "./fake-internals";

let host: ReturnType<typeof installFakeInternals> | null = null;
afterEach(() => {
  host?.uninstall();
  host = null;
});

const b64 = (text: string) => btoa(text);
const PNG = b64("\x89PNG\r\n\x1a\nfake");

describe("reading the system clipboard through the host", () => {
  it.each<[string, unknown, { html: string | null; text: string | null; files: [string, string, string][]; images: string[] }]>([
    [
      "two copied images come as files, a bad entry left out, and the picture is not looked at",
      { html: null, text: "a.png\nb.jpg", imagePng: null, files: [{ name: "a.png", mimeType: "image/png", data: PNG }, { name: "b.jpg", mimeType: "image/jpeg", data: b64("jpg") }, { name: "c.gif", mimeType: "image/gif", data: "not base64!" }, { name: 3 }] },
      { html: null, text: "a.png\nb.jpg", files: [["a.png", "image/png", "\x89PNG\r\n\x1a\nfake"], ["b.jpg", "image/jpeg", "jpg"]], images: ["a.png", "b.jpg"] },
    ],
    [
      "a picture alone becomes one PNG file named for the paste",
      { html: "", text: null, imagePng: PNG, files: [] },
      { html: null, text: null, files: [], images: [PASTED_IMAGE_NAME] },
    ],
    ["HTML and text, no image", { html: "<b>x</b>", text: "x", imagePng: null, files: [] }, { html: "<b>x</b>", text: "x", files: [], images: [] }],
    ["an answer that is not a record reads as nothing", "nonsense", { html: null, text: null, files: [], images: [] }],
  ])("%s", async (_name, answer, want) => {
    host = installFakeInternals((cmd) => (cmd === "read_clipboard" ? answer : null));
    const reading = await readClipboard(true);
    expect(host.calls.map((c) => c.cmd)).toEqual(["read_clipboard"]);
    expect([reading.html, reading.text]).toEqual([want.html, want.text]);
    const files = await Promise.all(reading.imageFiles.map(async (f) => [f.name, f.type, await f.text()]));
    expect(files).toEqual(want.files.map(([n, t, d]) => [n, t, new TextDecoder().decode(Uint8Array.from(d, (c) => c.charCodeAt(0)))]));
    const images = imagesOf(reading);
    expect(images.map((f) => f.name)).toEqual(want.images);
    if (want.images[0] === PASTED_IMAGE_NAME) expect([images[0].type, new Uint8Array(await images[0].arrayBuffer()).slice(1, 4)]).toEqual(["image/png", new Uint8Array([80, 78, 71])]);
  });

  it("outside the host reads three nulls and no files without asking anyone", async () => {
    host = installFakeInternals(() => {
      throw new Error("asked");
    });
    expect(await readClipboard(false)).toEqual({ html: null, text: null, imagePng: null, imageFiles: [] });
    expect(host.calls).toEqual([]);
  });
});
