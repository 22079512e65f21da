// The tab context of a design tab: its session, the tab's UI store and its canvas surface.

// Straight to the modules, not the canvas barrel: the canvas view imports this context.
import { createCanvasSurface, type CanvasSurface, type SurfaceOptions } from "../canvas/surface";
import { createUiStore, linkSelection, type UiStore } from "../canvas/ui-store";
import { viewPreferences, type ViewPreferencesStore } from "../canvas/view/preferences";
import type { DesignSession } from "./session";

/** While an instance's overrides are edited: what takes over making components and detaching. */
export interface OverridesHandler {
  createComponent(ids: readonly string[]): boolean;
  detach(ids: readonly string[]): boolean;
}

export interface TabContext {
  session: DesignSession;
  ui: UiStore;
  surface: CanvasSurface;
  overrides?: OverridesHandler;
  /** Ends the link between the UI store's selection and the session's. */
  unlink(): void;
}

/** The pixel-preview flag of the view preferences, telling its listeners only when that flag changes. */
function pixelPreviewOf(preferences: ViewPreferencesStore): NonNullable<SurfaceOptions["pixelPreview"]> {
  return {
    getState: () => preferences.getState().pixelPreview,
    subscribe: (listener) =>
      preferences.subscribe((now, before) => {
        if (now.pixelPreview !== before.pixelPreview) listener(now.pixelPreview, before.pixelPreview);
      }),
  };
}

export function createTabContext(session: DesignSession): TabContext {
  const ui = createUiStore(session);
  const unlink = linkSelection(ui, session);
  const surface = createCanvasSurface(session, ui, { pixelPreview: pixelPreviewOf(viewPreferences()) });
  return { session, ui, surface, unlink };
}
