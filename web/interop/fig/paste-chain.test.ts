// @vitest-environment jsdom
import { deflateSync } from "fflate";
import { afterEach, describe, expect, it } from "vitest";
import { comp, el, item, makeDoc, page } from "../../document/test-docs";
import { provideShellServices } from "../../shell/services";
import { paste } from "../../session/clipboard/paste";
import { editorTab } from "../../session/editor/tab.test-support";
import { writeContainer } from "./container";
import { figmaClipboardToDocument } from "./clipboard";
import { plovikFigCodec } from "./write";

const codec = plovikFigCodec();
const g = (sessionID: number, localID: number) => ({ sessionID, localID });
const b64 = (bytes: Uint8Array) => btoa(String.fromCharCode(...bytes));

function figmaHTML(): string {
  const nodes = [
    { guid: g(0, 0), type: "DOCUMENT", name: "Document" },
    { guid: g(0, 1), type: "CANVAS", name: "Page", parentIndex: { guid: g(0, 0), position: "a" } },
    { guid: g(1, 2), type: "FRAME", name: "Card", parentIndex: { guid: g(0, 1), position: "a" }, size: { x: 120, y: 80 },
      fillPaints: [{ type: "SOLID", color: { r: 1, g: 0, b: 0, a: 1 }, opacity: 1, visible: true }] },
  ];
  const message = codec.encode({ type: "NODE_CHANGES", sessionID: 0, ackID: 0, nodeChanges: nodes });
  const container = writeContainer(deflateSync(codec.binarySchema()), deflateSync(message), 101);
  return `<span data-metadata="<!--(figmeta)${b64(new TextEncoder().encode("{}"))}(/figmeta)-->"></span><span data-buffer="<!--(figma)${b64(container)}(/figma)-->"></span>`;
}

const stops: Array<() => void> = [];
afterEach(() => stops.splice(0).forEach((stop) => stop()));

describe("pasting HTML that carries an import marker", () => {
  it.each<[string, string, string, number, boolean]>([
    ["Figma layers are placed first, as a new frame", figmaHTML(), "<div>A</div>", 2, false],
    ["a damaged Figma block falls through to the text", figmaHTML().replace(/\(figma\)[\s\S]{60}/, "(figma)AAAA"), "<div>A</div>", 1, true],
    ["a marker without blocks falls through too", "<!--(nothing)-->", "<div>A</div>", 1, true],
  ])("%s", async (_, html, text, items, textPasted) => {
    stops.push(provideShellServices({ figmaClipboardToDocument: figmaClipboardToDocument }));
    const design = makeDoc([comp("Home", "r")], [el("r", "Home", null, [])], [page("p1", [item("f1", "Home", 0, 0, { width: 400, height: 300 })])]);
    const ctx = editorTab(design);
    Object.assign(ctx.surface, { hitElements: () => [], hitTop: () => null });
    ctx.ui.setState({ selection: ["f1"], pageId: "p1" });
    expect(await paste(ctx, { text, html, files: [] }, null)).toBe(true);
    const doc = ctx.session.store.document();
    expect(doc.pages[0].items.length).toBe(items);
    const root = doc.nodes.get("r");
    expect(root?.kind === "element" && root.childIds.length > 0).toBe(textPasted);
    expect(ctx.session.history.steps().done.map((e) => e.label)).toEqual(["Paste"]);
    if (items === 2) {
      const placed = doc.pages[0].items[1];
      expect(placed.x).toBe(440);
      expect(doc.components.has(placed.component)).toBe(true);
      expect(ctx.ui.getState().selection).toEqual([placed.id]);
    }
  });
});
