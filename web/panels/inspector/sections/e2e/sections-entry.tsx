// What the browser test of the style sections drives: the editor frame over one frame whose root lays out a
// card with auto layout, a border, two shadows, a blur and grain.
import "../../../../shell/index.css";
import { comp, el, item, makeDoc, page, text } from "../../../../document/test-docs";
import { showView } from "../../../../session/canvas/e2e/show-view";
import { installCanvasEditing } from "../../../../session/editing";
import { DesignEditor } from "../../../editor/design-editor";
import { withGrain } from "../texture-rules";

const klass = (classes: string[]) => ({ classes, parts: [] });
const card = withGrain(
  ["flex", "flex-col", "justify-between", "items-center", "px-4", "py-2", "w-40", "rounded-md", "border", "border-sky-500", "shadow-md", "blur-sm", "opacity-90"],
  { amount: 0.3, size: 0.8 },
);
const doc = makeDoc(
  [comp("Hero", "hr")],
  [
    { ...el("hr", "Hero", null, ["card"]), className: klass(["h-full", "bg-white", "p-6", "flex", "flex-row", "gap-2"]) },
    { ...el("card", "Hero", "hr", ["ct"]), className: klass(card) },
    text("ct", "Hero", "card", "Card"),
  ],
  [page("p1", [item("i1", "Hero", 0, 0, { width: 400, height: 300 })])],
);
const context = showView(doc, document.getElementById("app")!, undefined, (ctx) => <DesignEditor ctx={ctx} />);
installCanvasEditing(context);
(window as unknown as Record<string, unknown>).plovikSections = { context };
