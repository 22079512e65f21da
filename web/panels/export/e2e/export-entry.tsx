// What the browser test of the export section drives: the editor frame around a design of three
// frames on two pages, with the Export section open.
import "../../../shell/index.css";
import { comp, el, item, makeDoc, page, text } from "../../../document/test-docs";
import { showView } from "../../../session/canvas/e2e/show-view";
import { revealSection } from "../../../shell/preferences";
import { DesignEditor } from "../../editor/design-editor";

const klass = (classes: string[]) => ({ classes, parts: [] });
const doc = makeDoc(
  [comp("Hero", "hr"), comp("Card", "cr")],
  [
    { ...el("hr", "Hero", null, ["ht"]), className: klass(["h-full", "bg-white", "p-6"]) },
    text("ht", "Hero", "hr", "Hero"),
    { ...el("cr", "Card", null, ["ct"]), className: klass(["h-full", "bg-sky-100", "p-4"]) },
    text("ct", "Card", "cr", "Card"),
  ],
  [
    page("p1", [item("i1", "Hero", 0, 0, { width: 400, height: 300 }), item("i2", "Card", 480, 0, { width: 240, height: 160 })], { name: "Home" }),
    page("p2", [item("i3", "Card", 0, 0, { width: 240, height: 160 })], { name: "Shop" }),
  ],
);

const context = showView(doc, document.getElementById("app")!, undefined, (ctx) => <DesignEditor ctx={ctx} />);
revealSection("export");
(window as unknown as Record<string, unknown>).plovikExport = { context };
