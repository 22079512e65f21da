// What the browser test of the Layers panel drives: the editor frame around a small design of
// one frame with a row of three cards and a heading, with the editor's wiring installed.
import "../../../shell/index.css";
import type { Attr, ElementNode } from "../../../document/model";
import { comp, el, item, makeDoc, page, text } from "../../../document/test-docs";
import { showView } from "../../../session/canvas/e2e/show-view";
import { installEditorWiring } from "../../../session/editor/wiring";
import { Toaster } from "../../../shell/kit/toaster";
import { DesignEditor } from "../../editor/design-editor";

const named = (node: ElementNode, name: string, classes: string[] = []): ElementNode => ({
  ...node,
  className: { classes, parts: [] },
  attrs: [{ name: "data-name", value: { kind: "literal", value: name } } satisfies Attr],
});

const doc = makeDoc(
  [comp("Landing", "root")],
  [
    { ...el("root", "Landing", null, ["title", "cards"]), className: { classes: ["h-full", "bg-white", "p-6", "flex", "flex-col", "gap-4"], parts: [] } },
    { ...el("title", "Landing", "root", ["tt"], "h1"), className: { classes: ["text-2xl"], parts: [] } },
    text("tt", "Landing", "title", "Welcome"),
    named(el("cards", "Landing", "root", ["a", "b", "c"]), "Cards", ["flex", "gap-2"]),
    named(el("a", "Landing", "cards"), "Card A", ["size-16", "bg-red-400"]),
    named(el("b", "Landing", "cards"), "Card B", ["size-16", "bg-green-400"]),
    named(el("c", "Landing", "cards"), "Card C", ["size-16", "bg-blue-400"]),
  ],
  [page("web", [item("f1", "Landing", 0, 0, { width: 480, height: 320 })], { name: "Web" })],
);

const context = showView(doc, document.getElementById("app")!, undefined, (ctx) => (
  <>
    <DesignEditor ctx={ctx} />
    <Toaster />
  </>
));
installEditorWiring(context);

(window as unknown as Record<string, unknown>).plovikLayers = { context };
