// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { unzipSync } from "fflate";
import { PDFDocument } from "pdf-lib";
import { installFakeInternals } from "../../shell/host/fake-internals";
import type { ExportFile } from "./save";

let host: ReturnType<typeof installFakeInternals> | null = null;
beforeEach(() => vi.resetModules());
afterEach(() => {
  host?.uninstall();
  host = null;
  vi.restoreAllMocks();
});

const file = (path: string, text = path): ExportFile => ({ path, bytes: new TextEncoder().encode(text), mimeType: "image/png" });

/** A host whose disk is a map; the save dialog answers `chosen`. */
async function inHost(disk: Map<string, string>, chosen: string | null = null) {
  host = installFakeInternals((cmd, args) => {
    const path = args.path as string;
    switch (cmd) {
      case "plugin:dialog|save": return chosen;
      case "plugin:fs|mkdir": return null;
      case "plugin:fs|exists": return disk.has(path);
      case "plugin:fs|remove": disk.delete(path); return null;
      case "plugin:fs|write_file": {
        if ((args.options as { createNew?: boolean }).createNew && disk.has(path)) throw new Error(`${path}: File exists`);
        disk.set(path, "written");
        return null;
      }
      default: throw new Error(`unexpected ${cmd}`);
    }
  });
  return import("./save");
}

describe("saving in the desktop app", () => {
  it("writes into a given folder without a dialog, numbering names that are taken and replacing nothing", async () => {
    const disk = new Map([["/home/u/Downloads/Home-Hero@2x.png", "mine"], ["/home/u/Downloads/Home-Hero@2x (2).png", "mine too"], ["/home/u/Downloads/assets/a", "old"]]);
    const { saveExportFiles } = await inHost(disk);
    const notice = await saveExportFiles([file("Home-Hero@2x.png"), file("assets/a")], "x.zip", "/home/u/Downloads");
    expect(disk.get("/home/u/Downloads/Home-Hero@2x.png")).toBe("mine");
    expect(disk.get("/home/u/Downloads/Home-Hero@2x (2).png")).toBe("mine too");
    expect(disk.get("/home/u/Downloads/Home-Hero@2x (3).png")).toBe("written");
    expect(disk.get("/home/u/Downloads/assets/a (2)")).toBe("written");
    expect(notice?.message).toBe("Exported 2 files to Downloads");
    expect(notice?.label).toBe("Show in Finder");
    expect(host!.calls.some((c) => c.cmd === "plugin:dialog|save")).toBe(false);
  });

  it("asks where the first file goes, writes the others beside it first and replaces what the person chose", async () => {
    const disk = new Map([["/tmp/out/Shop.html", "old"]]);
    const { saveExportFiles } = await inHost(disk, "/tmp/out/Shop.html");
    const notice = await saveExportFiles([file("Shop.html"), file("Shop.assets/1.png")], "Shop.zip");
    const dialog = host!.calls.find((c) => c.cmd === "plugin:dialog|save")!;
    expect(dialog.args).toEqual({ options: { defaultPath: "Shop.html", filters: [{ name: "Shop.html", extensions: ["html"] }] } });
    const writes = host!.calls.filter((c) => c.cmd === "plugin:fs|write_file").map((c) => c.args.path);
    expect(writes).toEqual(["/tmp/out/Shop.assets/1.png", "/tmp/out/Shop.html"]);
    expect(disk.get("/tmp/out/Shop.html")).toBe("written");
    expect(notice?.message).toBe("Exported 2 files to out");
  });

  it("ends without a notice when the dialog is cancelled, and proposes bin for a file without extension", async () => {
    const { saveExportFiles } = await inHost(new Map(), null);
    await expect(saveExportFiles([file("README")], "x.zip")).resolves.toBeUndefined();
    expect(host!.calls[0].args).toEqual({ options: { defaultPath: "README", filters: [{ name: "README", extensions: ["bin"] }] } });
    await expect(saveExportFiles([], "x.zip")).resolves.toBeUndefined();
  });

  it.each(["../outside.png", "/etc/passwd", "a/../../b", "a//b", "a\\..\\b", "./a"])("refuses the sibling path %j before writing anything", async (bad) => {
    const disk = new Map<string, string>();
    const { saveExportFiles } = await inHost(disk, "/tmp/out/Shop.html");
    await expect(saveExportFiles([file("Shop.html"), file(bad)], "Shop.zip")).rejects.toThrow(`${bad} is not a path inside the export's folder.`);
    await expect(saveExportFiles([file(bad)], "Shop.zip", "/tmp/out")).rejects.toThrow("is not a path inside");
    expect(disk.size).toBe(0);
  });
});

describe("saving in a browser", () => {
  it("downloads several files as one stored ZIP under the ZIP name", async () => {
    const { saveExportFiles } = await import("./save");
    let blob: Blob | null = null;
    URL.createObjectURL = vi.fn((b: Blob) => ((blob = b), "blob:zip"));
    URL.revokeObjectURL = vi.fn();
    const clicked: string[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (this: HTMLAnchorElement) {
      clicked.push(this.download);
    });
    const notice = await saveExportFiles([file("Home-Hero@2x.png", "one"), file("Home-Card@2x.png", "two")], "Shop PNG.zip");
    expect(notice).toEqual({ message: "Downloaded Shop PNG.zip" });
    expect(clicked).toEqual(["Shop PNG.zip"]);
    const entries = unzipSync(new Uint8Array(await blob!.arrayBuffer()));
    expect(Object.fromEntries(Object.entries(entries).map(([k, v]) => [k, new TextDecoder().decode(v)]))).toEqual({ "Home-Hero@2x.png": "one", "Home-Card@2x.png": "two" });
  });
});

describe("PDFs", () => {
  it("lays a tall frame on A4 pages and merges PDFs page by page", async () => {
    const { pagedPDF, mergePDFs } = await import("./paged");
    const { PAPER_SIZES } = await import("./tables");
    const png = await greyPng(200, 600);
    const paged = await PDFDocument.load(await pagedPDF(png, 1, PAPER_SIZES[0]));
    // 200 wide is drawn at the cap 2: 1200 page pixels tall, so two A4 pages.
    expect(paged.getPageCount()).toBe(2);
    expect(paged.getPage(0).getSize()).toEqual({ width: 595.5, height: 842.25 });
    const merged = await PDFDocument.load(await mergePDFs([await pagedPDF(png, 1, PAPER_SIZES[0]), await pagedPDF(png, 2, PAPER_SIZES[0])]));
    expect(merged.getPageCount()).toBe(3);
  });
});

/** A grey PNG of this size. */
async function greyPng(width: number, height: number): Promise<Uint8Array> {
  const { zlibSync } = await import("fflate");
  const row = new Uint8Array(1 + width).fill(128);
  row[0] = 0;
  const raw = new Uint8Array(row.length * height);
  for (let y = 0; y < height; y++) raw.set(row, y * row.length);
  const chunk = (type: string, data: Uint8Array) => {
    const out = new Uint8Array(12 + data.length);
    const view = new DataView(out.buffer);
    view.setUint32(0, data.length);
    out.set(new TextEncoder().encode(type), 4);
    out.set(data, 8);
    view.setUint32(8 + data.length, crc32(out.subarray(4, 8 + data.length)));
    return out;
  };
  const ihdr = new Uint8Array(13);
  const v = new DataView(ihdr.buffer);
  v.setUint32(0, width);
  v.setUint32(4, height);
  ihdr.set([8, 0, 0, 0, 0], 8);
  const parts = [new Uint8Array([137, 80, 78, 71, 13, 10, 26, 10]), chunk("IHDR", ihdr), chunk("IDAT", zlibSync(raw)), chunk("IEND", new Uint8Array())];
  const all = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const p of parts) (all.set(p, at), (at += p.length));
  return all;
}

function crc32(bytes: Uint8Array): number {
  let c = ~0;
  for (const b of bytes) {
    c ^= b;
    for (let k = 0; k < 8; k++) c = (c >>> 1) ^ (0xedb88320 & -(c & 1));
  }
  return ~c >>> 0;
}
