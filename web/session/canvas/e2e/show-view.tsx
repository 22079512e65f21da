// The canvas view over a design as the offline browser tests and benches drive it: a tab context
// made of the parts of a design session the canvas uses (store, history, selection).
import type { ReactNode } from "react";
import { createRoot } from "react-dom/client";
import { createStore as createObservable } from "zustand/vanilla";
import { createHistory } from "../../../document/history";
import { createStore as createDocumentStore } from "../../../document/store";
import type { DesignDocument } from "../../../document/model";
import type { TabContext } from "../../design/context";
import type { DesignSession } from "../../design/session";
import { createCanvasSurface } from "../surface";
import { createUiStore, linkSelection } from "../ui-store";
import { CanvasView } from "../view/canvas-view";

/**
 * Shows `doc` in the canvas view inside `where`; `prepare` runs on the context before the view first renders, and
 * `view` draws something around the canvas view instead of it alone (the editor's frame).
 */
export function showView(doc: DesignDocument, where: HTMLElement, prepare?: (context: TabContext) => void, view?: (context: TabContext) => ReactNode): TabContext {
  const store = createDocumentStore(doc);
  const session = { id: "show-view", base: { path: null, storage: null }, store, history: createHistory(store), selected: createObservable(() => ({ id: null as string | null, ids: [] as string[] })) } as unknown as DesignSession;
  const ui = createUiStore(session);
  const unlink = linkSelection(ui, session);
  const surface = createCanvasSurface(session, ui);
  const context: TabContext = { session, ui, surface, unlink };
  prepare?.(context);
  createRoot(where).render(view ? view(context) : <CanvasView context={context} />);
  return context;
}
