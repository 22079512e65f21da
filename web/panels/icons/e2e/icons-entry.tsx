// What the browser test of vector properties, the Icons panel and quick insert drives: the editor
// frame around a design holding an svg graphic, with the editor's whole wiring installed.
import "../../../shell/index.css";
import { comp, el, item, makeDoc, page } from "../../../document/test-docs";
import type { Attr } from "../../../document/model";
import { showView } from "../../../session/canvas/e2e/show-view";
import { installEditorWiring } from "../../../session/editor/wiring";
import { DesignEditor } from "../../editor/design-editor";

const klass = (classes: string[]) => ({ classes, parts: [] });
const attrs = (values: Record<string, string | number>): Attr[] => Object.entries(values).map(([name, value]) => ({ name, value: { kind: "literal", value } }));
const doc = makeDoc(
  [comp("Badge", "br")],
  [
    { ...el("br", "Badge", null, ["logo"]), className: klass(["h-full", "bg-white", "p-4", "flex", "flex-col", "gap-2"]) },
    { ...el("logo", "Badge", "br", ["line"], "svg"), className: klass(["w-[200px]", "h-[40px]"]), attrs: attrs({ "data-name": "Logo", viewBox: "0 0 20 4" }) },
    { ...el("line", "Badge", "logo", [], "path"), attrs: attrs({ "data-name": "Rule", d: "M0 2 L20 2", stroke: "#0000ff", strokeWidth: 2 }) },
  ],
  [page("p1", [item("i1", "Badge", 0, 0, { width: 320, height: 240 })])],
);

const context = showView(doc, document.getElementById("app")!, undefined, (ctx) => <DesignEditor ctx={ctx} />);
installEditorWiring(context);

/** The dashes of the rendered rule: runs of painted pixels along its middle, as the browser draws the svg. */
async function dashRuns(): Promise<number> {
  const frame = document.querySelector("iframe");
  const svg = frame?.contentDocument?.querySelector("svg");
  if (!svg) return -1;
  const copy = svg.cloneNode(true) as SVGSVGElement;
  copy.setAttribute("xmlns", "http://www.w3.org/2000/svg");
  copy.setAttribute("width", "200");
  copy.setAttribute("height", "40");
  const image = new Image();
  image.src = `data:image/svg+xml,${encodeURIComponent(copy.outerHTML)}`;
  await image.decode();
  const canvas = document.createElement("canvas");
  canvas.width = 200;
  canvas.height = 40;
  const g = canvas.getContext("2d")!;
  g.drawImage(image, 0, 0);
  const row = g.getImageData(0, 20, 200, 1).data;
  let runs = 0;
  let inside = false;
  for (let x = 0; x < 200; x++) {
    const painted = row[x * 4 + 3] > 128;
    if (painted && !inside) runs++;
    inside = painted;
  }
  return runs;
}

(window as unknown as Record<string, unknown>).plovikIcons = { context, dashRuns };
