// What the browser test of the component workbench drives: the editor frame around a design with
// a Button component (a tone variant, a wide flag and a label), with the editor's whole wiring installed.
import "../../../shell/index.css";
import { emptyDocument } from "../../../document/model";
import { readSource } from "../../../document/tsx";
import { showView } from "../../../session/canvas/e2e/show-view";
import { installEditorWiring } from "../../../session/editor/wiring";
import { runMenuAction } from "../../../shell/menus/actions";
import { DesignEditor } from "../../editor/design-editor";
import { componentPictures } from "../../components/pictures";

const source = `const toneClasses = { primary: "bg-sky-600", danger: "bg-red-600" }

export function Button({ tone = "primary", wide = false, label = "Press me" }: { tone?: "primary" | "danger"; wide?: boolean; label?: string }) {
  return <button className={\`px-4 py-2 rounded-lg text-white font-semibold \${toneClasses[tone]} \${wide ? "w-64" : "w-auto"}\`}>{label}</button>
}

export function Screen() {
  return <div className="p-8 bg-white"><Button /></div>
}

export const canvas = { pages: [{ name: "Page 1", items: [{ render: Screen, x: 0, y: 0 }] }] }
`;
const read = readSource(source);
const doc = { ...emptyDocument(), components: read.components, order: read.order, pages: read.pages, nodes: read.nodes };

const context = showView(doc, document.getElementById("app")!, undefined, (ctx) => <DesignEditor ctx={ctx} />);
installEditorWiring(context);

(window as unknown as Record<string, unknown>).plovikWorkbench = { context, runMenuAction, componentPictures };
