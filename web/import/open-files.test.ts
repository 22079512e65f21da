import { describe, expect, it } from "vitest";
import { readDesign } from "../document/page";
import { importFilesAsDesign } from "./open-files";

function png(w: number, h: number): Uint8Array {
  const b = new Uint8Array(33);
  b.set([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  new DataView(b.buffer).setUint32(16, w);
  new DataView(b.buffer).setUint32(20, h);
  return b;
}

const files: Record<string, Uint8Array> = { "/d/Logo.png": png(200, 100), "/d/Photo 1.PNG": png(640, 480), "/d/Board.fig": new Uint8Array(8) };
const read = async (path: string) => files[path];

describe("opening image files", () => {
  it("makes one design of the images, side by side, that reads back with its pictures inside", async () => {
    const steps: number[] = [];
    const { html, name, imported } = await importFilesAsDesign([{ path: "/d/Logo.png" }, { path: "/d/Photo 1.PNG" }], (i) => steps.push(i), read);
    expect(steps).toEqual([0, 1]);
    expect(name).toBe("Imported design");
    expect(imported.doc.pages[0].items.map((i) => [i.component, i.x, i.width, i.height])).toEqual([["Logo", 0, 200, 100], ["Photo1", 280, 640, 480]]);
    const back = readDesign(html);
    expect(back.diagnostics.filter((d) => d.severity === "error")).toEqual([]);
    expect([...back.doc.components.keys()]).toEqual(["Logo", "Photo1"]);
    const srcs = [...back.doc.nodes.values()].flatMap((n) => (n.kind === "element" ? n.attrs.filter((a) => a.name === "src").map((a) => (a.value.kind === "literal" ? String(a.value.value).slice(0, 22) : "")) : []));
    expect(srcs).toEqual(["data:image/png;base64,", "data:image/png;base64,"]);
  });

  it("ends a damaged design file with its reader's sentence", async () => {
    await expect(importFilesAsDesign([{ path: "/d/Logo.png" }, { path: "/d/Board.fig" }], () => {}, read)).rejects.toThrow("No canvas data found in .fig file. Entries: ");
  });

  it("opens a .fig file as a design named after it, with its frames", async () => {
    const { createScene, addNode } = await import("../render/scene");
    const { exportFigFile } = await import("../interop/fig");
    const scene = createScene();
    const page = scene.getPages()[0];
    page.name = "Home";
    addNode(scene, "FRAME", page.id, { name: "Hero", width: 320, height: 200, fills: [{ type: "SOLID", color: { r: 1, g: 0, b: 0, a: 1 }, opacity: 1, visible: true }] });
    addNode(scene, "FRAME", page.id, { name: "Pricing", x: 400, width: 320, height: 200 });
    const bytes = await exportFigFile(scene);
    const { name, imported } = await importFilesAsDesign([{ path: "/d/Board.fig" }], () => {}, async () => bytes);
    expect(name).toBe("Board");
    expect(imported.doc.pages.map((p) => [p.name, p.items.map((i) => [i.x, i.width, i.height])])).toEqual([["Home", [[0, 320, 200], [400, 320, 200]]]]);
  });

  it("refuses a file past the outside-file limit before reading any of them", async () => {
    const asked: string[] = [];
    const reader = async (path: string) => {
      asked.push(path);
      return files[path];
    };
    const sizes: Record<string, number> = { "/d/Logo.png": 33, "/d/Huge.fig": 256 * 1024 * 1024 + 1 };
    await expect(importFilesAsDesign([{ path: "/d/Logo.png" }, { path: "/d/Huge.fig" }], () => {}, reader, async (p) => sizes[p])).rejects.toThrow("Huge.fig is larger than Plovik opens.");
    expect(asked).toEqual([]);
    // At the limit itself the file is read.
    sizes["/d/Huge.fig"] = 256 * 1024 * 1024;
    await expect(importFilesAsDesign([{ path: "/d/Huge.fig" }], () => {}, async () => files["/d/Board.fig"], async (p) => sizes[p])).rejects.toThrow("No canvas data found");
  });
});
