// What the browser test and the benchmark of the inspector drive: the editor frame (canvas, tool rail
// and the properties aside with the inspector) over a design handed in by the page.
import "../../../shell/index.css";
import { comp, el, item, makeDoc, page, text } from "../../../document/test-docs";
import type { DesignDocument } from "../../../document/model";
import { showView } from "../../../session/canvas/e2e/show-view";
import type { TabContext } from "../../../session/design/context";
import { installCanvasEditing } from "../../../session/editing";
import { DesignEditor } from "../../editor/design-editor";

function showEditor(doc: DesignDocument, where: HTMLElement): TabContext {
  return showView(doc, where, installCanvasEditing, (ctx) => <DesignEditor ctx={ctx} />);
}

(window as unknown as Record<string, unknown>).plovikInspector = { comp, el, item, makeDoc, page, text, showEditor };
