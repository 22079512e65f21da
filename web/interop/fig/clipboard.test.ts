import { deflateSync } from "fflate";
import { describe, expect, it } from "vitest";
import { SceneGraph } from "../../render/scene";
import { writeContainer } from "./container";
import type { KiwiRecord } from "./kiwi";
import { figmaClipboardToDocument, importClipboardNodes, isFigmaClipboardHTML, parseFigmaClipboard } from "./clipboard";
import { KiwiCodec } from "./kiwi";
import schemaText from "./schema.kiwi?raw";

// The outside tool's schema knows kinds ours never writes, such as sticky notes.
const codec = KiwiCodec.fromText(schemaText.replace("VARIABLE = 21;", "VARIABLE = 21; STICKY = 22;"));
const g = (sessionID: number, localID: number) => ({ sessionID, localID });
const b64 = (bytes: Uint8Array) => btoa(String.fromCharCode(...bytes));
const sink = async () => "https://store.test/a";

function html(nodes: KiwiRecord[], meta: unknown = { fileKey: "k" }): string {
  const message = codec.encode({ type: "NODE_CHANGES", sessionID: 0, ackID: 0, nodeChanges: nodes });
  const container = writeContainer(deflateSync(codec.binarySchema()), deflateSync(message), 101);
  const metaText = b64(new TextEncoder().encode(JSON.stringify(meta)));
  return `<meta charset="utf-8"><span data-metadata="<!--(figmeta)${metaText}(/figmeta)-->"></span><span data-buffer="<!--(figma)${b64(container).replace(/(.{76})/g, "$1\n")}(/figma)-->"></span>`;
}

const doc = { guid: g(0, 0), type: "DOCUMENT", name: "Document" };
const internal = { guid: g(0, 5), type: "CANVAS", name: "Internal", internalOnly: true, parentIndex: { guid: g(0, 0), position: "z" } };
const page = { guid: g(0, 1), type: "CANVAS", name: "Page", parentIndex: { guid: g(0, 0), position: "a" } };

describe("layers copied from the outside design tool", () => {
  it.each<[string, string, boolean]>([
    ["both blocks", "<!--(figmeta)e30=(/figmeta)--><!--(figma)AA==(/figma)-->", true],
    ["metadata without layers", "<!--(figmeta)e30=(/figmeta)-->", false],
    ["plain HTML", "<p>hi</p>", false],
  ])("tells %s", (_, text, expected) => {
    expect(isFigmaClipboardHTML(text)).toBe(expected);
  });

  it.each<[string, string]>([
    ["a block that is not base64", "<!--(figmeta)e30=(/figmeta)--><!--(figma)!!!(/figma)-->"],
    ["metadata that is not JSON", html([doc]).replace(/\(figmeta\)[^(]*/, "(figmeta)bm90IGpzb24=")],
    ["a cut container", html([doc]).replace(/\(figma\)([\s\S]{40})[\s\S]*\(\/figma\)/, "(figma)$1(/figma)")],
    ["an unclosed layer block", "<!--(figmeta)e30=(/figmeta)--><!--(figma)AA=="],
  ])("gives nothing for %s", (_, text) => {
    expect(parseFigmaClipboard(text)).toBeNull();
  });

  it("reads the metadata and the node changes", () => {
    const parsed = parseFigmaClipboard(html([doc, page, { guid: g(1, 2), type: "RECTANGLE", name: "Box", parentIndex: { guid: g(0, 1), position: "a" } }], { fileKey: "abc" }));
    expect(parsed?.meta).toEqual({ fileKey: "abc" });
    expect(parsed?.nodes.map((n) => n.name)).toEqual(["Document", "Page", "Box"]);
  });

  it("brings an instance whose component was copied along with its children and no separate component", () => {
    const nodes = [
      doc, page, internal,
      { guid: g(1, 10), type: "SYMBOL", name: "Button", parentIndex: { guid: g(0, 5), position: "a" }, size: { x: 80, y: 30 } },
      { guid: g(1, 11), type: "TEXT", name: "Label", parentIndex: { guid: g(1, 10), position: "a" }, textData: { characters: "OK" } },
      { guid: g(1, 12), type: "INSTANCE", name: "Buy", parentIndex: { guid: g(0, 1), position: "a" }, symbolData: { symbolID: g(1, 10) } },
      { guid: g(1, 13), type: "INSTANCE", name: "Orphan", parentIndex: { guid: g(0, 1), position: "b" }, symbolData: { symbolID: g(9, 9) } },
      { guid: g(1, 14), type: "STICKY", name: "Note", parentIndex: { guid: g(0, 1), position: "c" } },
    ];
    const scene = new SceneGraph();
    const target = scene.getPages()[0];
    const ids = importClipboardNodes(parseFigmaClipboard(html(nodes))!.nodes, scene, target.id, 100, 50);
    expect(ids.map((id) => scene.getNode(id)!.name)).toEqual(["Buy", "Orphan"]);
    expect(scene.getChildren(target.id).map((n) => n.name)).toEqual(["Buy", "Orphan"]);
    const [buy, orphan] = ids.map((id) => scene.getNode(id)!);
    expect(scene.getChildren(buy.id).map((n) => [n.name, n.text])).toEqual([["Label", "OK"]]);
    expect(buy.x).toBe(100);
    expect(orphan.type).toBe("FRAME");
  });

  it("turns pasted layers into a design, and stickies alone into nothing", async () => {
    const imported = await figmaClipboardToDocument(html([doc, page, { guid: g(1, 2), type: "RECTANGLE", name: "Box", parentIndex: { guid: g(0, 1), position: "a" }, size: { x: 10, y: 10 } }]), sink, { title: "Figma layers" });
    expect(imported?.doc.pages.flatMap((p) => p.items).length).toBeGreaterThan(0);
    expect(await figmaClipboardToDocument(html([doc, page, { guid: g(1, 3), type: "STICKY", name: "Note", parentIndex: { guid: g(0, 1), position: "a" } }]), sink)).toBeNull();
  });
});
