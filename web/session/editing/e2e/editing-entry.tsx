// What the browser tests and the benchmark of canvas editing drive, in one script: a tab
// context over a design, shown by the canvas view with the editing tools installed.
import { createRoot } from "react-dom/client";
import { createStore as createObservable } from "zustand/vanilla";
import { createHistory } from "../../../document/history";
import { createStore as createDocumentStore } from "../../../document/store";
import { comp, el, inst, item, makeDoc, page, text } from "../../../document/test-docs";
import type { TabContext } from "../../design/context";
import type { DesignSession } from "../../design/session";
import { createCanvasSurface } from "../../canvas/surface";
import { createUiStore, linkSelection } from "../../canvas/ui-store";
import { CanvasView } from "../../canvas/view/canvas-view";
import { installCanvasEditing } from "../install";
import { dragActive } from "../drag";
import { snapMove } from "../snapping";
import { lendEditingHandlers } from "../handlers";

function showEditor(doc: ReturnType<typeof makeDoc>, where: HTMLElement): TabContext {
  const store = createDocumentStore(doc);
  const session = { store, history: createHistory(store), selected: createObservable(() => ({ id: null as string | null, ids: [] as string[] })) } as unknown as DesignSession;
  const ui = createUiStore(session);
  const unlink = linkSelection(ui, session);
  const surface = createCanvasSurface(session, ui);
  const context: TabContext = { session, ui, surface, unlink };
  installCanvasEditing(context);
  createRoot(where).render(<CanvasView context={context} />);
  return context;
}

(window as unknown as Record<string, unknown>).plovikEditing = { comp, el, inst, item, makeDoc, page, text, showEditor, dragActive, snapMove, lendEditingHandlers };
