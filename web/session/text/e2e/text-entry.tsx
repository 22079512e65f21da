// What the browser tests of text editing drive: a design in the canvas view with the
// editing tools and the text editors installed, and the link form beside it.
import "../../../shell/index.css";
import { comp, el, item, makeDoc, page, text } from "../../../document/test-docs";
import type { TabContext } from "../../design/context";
import { showView } from "../../canvas/e2e/show-view";
import { CanvasView } from "../../canvas/view/canvas-view";
import { installCanvasEditing } from "../../editing/install";
import { installTextEditing, LinkDialog } from "..";

function showEditor(doc: ReturnType<typeof makeDoc>, where: HTMLElement): TabContext {
  return showView(
    doc,
    where,
    (context) => {
      installCanvasEditing(context);
      // Kept on the context for the tests, which take the editors back as leaving the tab does.
      Object.assign(context, { stopText: installTextEditing(context) });
    },
    (context) => (
      <>
        <CanvasView context={context} />
        <LinkDialog />
      </>
    ),
  );
}

(window as unknown as Record<string, unknown>).plovikText = { comp, el, item, makeDoc, page, text, showEditor };
