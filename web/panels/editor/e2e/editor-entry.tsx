// What the browser test of the editor frame drives: the frame around the canvas view of a
// two-frame design, with the editing tools on the canvas and a few menu actions registered.
import "../../../shell/index.css";
import { comp, el, item, makeDoc, page, text } from "../../../document/test-docs";
import { showView } from "../../../session/canvas/e2e/show-view";
import { installCanvasEditing } from "../../../session/editing";
import { registerMenuActions } from "../../../shell/menus/actions";
import { DesignEditor } from "../design-editor";

const klass = (classes: string[]) => ({ classes, parts: [] });
const doc = makeDoc(
  [comp("Hero", "hr"), comp("Card", "cr")],
  [
    { ...el("hr", "Hero", null, ["ht"]), className: klass(["h-full", "bg-white", "p-6"]) },
    text("ht", "Hero", "hr", "Hero"),
    { ...el("cr", "Card", null, ["ct"]), className: klass(["h-full", "bg-sky-100", "p-4"]) },
    text("ct", "Card", "cr", "Card"),
  ],
  [page("p1", [item("i1", "Hero", 0, 0, { width: 400, height: 300 }), item("i2", "Card", 480, 0, { width: 240, height: 160 })])],
);

const ran: string[] = [];
const context = showView(doc, document.getElementById("app")!, undefined, (ctx) => <DesignEditor ctx={ctx} />);
installCanvasEditing(context);
registerMenuActions({ copy: () => ran.push("copy"), "selection.delete": () => ran.push("selection.delete") });

(window as unknown as Record<string, unknown>).plovikEditor = { context, ran };
