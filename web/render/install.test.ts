import { describe, expect, it } from "vitest";
import { documentOfBytes } from "../document/storage";
import { service } from "../shell/services";
import { installRender } from "./install";

describe("the drawing of thumbnails offered to the shell", () => {
  it("reads a stored .pen design through the importer, and rejects one that does not read", async () => {
    installRender();
    const importStoredDesign = service("importStoredDesign")!;
    expect(service("drawThumbnail")).toBeTypeOf("function");
    const pen = JSON.stringify({ version: "2.8", children: [{ type: "frame", id: "hero", name: "Hero", width: 320, height: 200, children: [] }] });
    const doc = await documentOfBytes(new TextEncoder().encode(pen), importStoredDesign);
    expect(doc.pages[0].items.map((i) => [i.width, i.height])).toEqual([[320, 200]]);
    await expect(documentOfBytes(new TextEncoder().encode("{ not json"), importStoredDesign)).rejects.toThrow();
  });
});
