// What the browser test of align and distribute drives: one frame holding three absolutely
// placed boxes and an auto-layout row of two, shown by the canvas view.
import "../../../shell/index.css";
import { comp, el, item, makeDoc, page } from "../../../document/test-docs";
import { showView } from "../../canvas/e2e/show-view";
import { toastStore } from "../../../shell/kit/toasts";
import { alignSelection, distributeSelection } from "../align";

const klass = (classes: string[]) => ({ classes, parts: [] });
const doc = makeDoc(
  [comp("Board", "br")],
  [
    { ...el("br", "Board", null, ["a", "b", "c", "row"]), className: klass(["relative", "h-full", "bg-white", "pt-[260px]"]) },
    { ...el("a", "Board", "br"), className: klass(["absolute", "left-[10px]", "top-[20px]", "size-[40px]", "bg-red-300"]) },
    { ...el("b", "Board", "br"), className: klass(["absolute", "left-[100px]", "top-[60px]", "size-[40px]", "bg-green-300"]) },
    { ...el("c", "Board", "br"), className: klass(["absolute", "right-[20px]", "top-[150px]", "size-[40px]", "bg-blue-300"]) },
    { ...el("row", "Board", "br", ["r1", "r2"]), className: klass(["flex", "gap-4"]) },
    { ...el("r1", "Board", "row"), className: klass(["size-[30px]", "bg-neutral-400"]) },
    { ...el("r2", "Board", "row"), className: klass(["size-[30px]", "bg-neutral-400"]) },
  ],
  [page("p1", [item("f1", "Board", 0, 0, { width: 400, height: 320 })])],
);

const context = showView(doc, document.getElementById("app")!, (ctx) => ctx.ui.setState({ viewport: { x: 20, y: 20, scale: 1 } }));

(window as unknown as Record<string, unknown>).plovikAlign = { context, alignSelection, distributeSelection, toastStore };
