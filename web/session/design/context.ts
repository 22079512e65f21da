// The tab context of a design tab: its session, the tab's UI store and its canvas surface.

import { createCanvasSurface, createUiStore, linkSelection, type CanvasSurface, type UiStore } from "../canvas";
import type { DesignSession } from "./session";

export interface TabContext {
  session: DesignSession;
  ui: UiStore;
  surface: CanvasSurface;
  /** Ends the link between the UI store's selection and the session's. */
  unlink(): void;
}

export function createTabContext(session: DesignSession): TabContext {
  const ui = createUiStore(session);
  const unlink = linkSelection(ui, session);
  const surface = createCanvasSurface(session, ui);
  return { session, ui, surface, unlink };
}
