// What the browser tests of the canvas view drive, in one script (they run offline):
// a tab context over a design, shown by the canvas view.
import { createRoot } from "react-dom/client";
import { createStore as createObservable } from "zustand/vanilla";
import { createHistory } from "../../../document/history";
import { createStore as createDocumentStore } from "../../../document/store";
import { comp, el, inst, item, makeDoc, page, text } from "../../../document/test-docs";
import type { TabContext } from "../../design/context";
import type { DesignSession } from "../../design/session";
import { createCanvasSurface } from "../surface";
import { createUiStore, linkSelection, selectLayers } from "../ui-store";
import { CanvasView } from "../view/canvas-view";
import { viewPreferences } from "../view/preferences";
import { createOverlayTracker } from "../view/tracker";

/** The parts of a design session the canvas uses: its store, history and selection. */
function canvasSession(doc: ReturnType<typeof makeDoc>): DesignSession {
  const store = createDocumentStore(doc);
  return { store, history: createHistory(store), selected: createObservable(() => ({ id: null as string | null, ids: [] as string[] })) } as unknown as DesignSession;
}

function showView(doc: ReturnType<typeof makeDoc>, where: HTMLElement): TabContext {
  const session = canvasSession(doc);
  const ui = createUiStore(session);
  const unlink = linkSelection(ui, session);
  const surface = createCanvasSurface(session, ui);
  const context: TabContext = { session, ui, surface, unlink };
  createRoot(where).render(<CanvasView context={context} />);
  return context;
}

(window as unknown as Record<string, unknown>).plovikCanvasView = {
  comp, el, inst, item, makeDoc, page, text, showView, selectLayers, createOverlayTracker, viewPreferences,
};
