// What the browser test of the minimap drives: the editor frame around three frames, one
// of them far to the right, so that the minimap has something off screen to show.
import "../../../../../shell/index.css";
import { comp, el, item, makeDoc, page, text } from "../../../../../document/test-docs";
import { DesignEditor } from "../../../../../panels/editor/design-editor";
import { showView } from "../../../e2e/show-view";

const klass = (classes: string[]) => ({ classes, parts: [] });
const doc = makeDoc(
  [comp("Hero", "hr"), comp("Card", "cr"), comp("Far", "fr")],
  [
    { ...el("hr", "Hero", null, ["ht"]), className: klass(["h-full", "bg-white", "p-6"]) },
    text("ht", "Hero", "hr", "Hero"),
    { ...el("cr", "Card", null, ["ct"]), className: klass(["h-full", "bg-sky-100", "p-4"]) },
    text("ct", "Card", "cr", "Card"),
    { ...el("fr", "Far", null, ["ft"]), className: klass(["h-full", "bg-amber-100", "p-4"]) },
    text("ft", "Far", "fr", "Far away"),
  ],
  [page("p1", [
    item("i1", "Hero", 0, 0, { width: 400, height: 300 }),
    item("i2", "Card", 480, 0, { width: 240, height: 160 }),
    item("i3", "Far", 3000, 1200, { width: 400, height: 300 }),
  ])],
);

localStorage.clear();
const context = showView(doc, document.getElementById("app")!, (ctx) => ctx.ui.setState({ viewport: { x: 40, y: 60, scale: 1 } }), (ctx) => <DesignEditor ctx={ctx} />);

(window as unknown as Record<string, unknown>).plovikMinimap = { context };
