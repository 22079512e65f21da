// What the browser test of the Proposals panel drives: the editor frame around a design whose
// Home screen has a round of two options beside it, with the editor's whole wiring installed.
import "../../../shell/index.css";
import { comp, el, item, makeDoc, page, text } from "../../../document/test-docs";
import { runInEditor } from "../../../design-api/in-editor";
import { showView } from "../../../session/canvas/e2e/show-view";
import { installEditorWiring } from "../../../session/editor/wiring";
import { DesignEditor } from "../../editor/design-editor";

const klass = (classes: string[]) => ({ classes, parts: [] });
const doc = makeDoc(
  [comp("Home", "r")],
  [
    { ...el("r", "Home", null, ["h"], "main"), className: klass(["h-full", "bg-white", "p-8"]) },
    { ...el("h", "Home", "r", ["t"], "h1"), className: klass(["text-3xl", "font-bold", "text-neutral-900"]) },
    text("t", "Home", "h", "Welcome"),
  ],
  [page("p1", [item("i1", "Home", 0, 0, { width: 360, height: 240 })])],
);

const context = showView(doc, document.getElementById("app")!, undefined, (ctx) => <DesignEditor ctx={ctx} />);
installEditorWiring(context);

const propose = () =>
  runInEditor(
    { session: context.session, ctx: context },
    "Propose",
    `ProposeOptions("Home", {prompt: "A warmer welcome", options: [
      '<main className="h-full bg-amber-100 p-8"><h1 className="text-3xl font-bold text-amber-900">Hello there</h1></main>',
      '<main className="h-full bg-emerald-100 p-8"><h1 className="text-3xl font-bold text-emerald-900">Good to see you</h1></main>'
    ]})`,
  );

(window as unknown as Record<string, unknown>).plovikProposals = { context, propose };
