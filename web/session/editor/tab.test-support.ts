// A design tab for the editor's tests without a canvas: a history over the document, a UI
// store linked to nothing, and a surface whose boxes and size the test gives.

import type { ClassEngine } from "../../document/class-engine";
import { createHistory } from "../../document/history";
import type { DesignDocument } from "../../document/model";
import { createStore } from "../../document/store";
import { createUiStore } from "../canvas/ui-store";
import type { Rect, Size } from "../canvas/viewport";
import type { TabContext } from "../design/context";

export interface FakeCanvas {
  size?: Size;
  /** The visible part of the canvas; the whole host when absent. */
  area?: Rect;
  /** Host boxes by layer id. */
  boxes?: Record<string, Rect>;
  engine?: ClassEngine | null;
}

export function editorTab(doc: DesignDocument, canvas: FakeCanvas = {}): TabContext {
  const store = createStore(doc);
  const history = createHistory(store);
  const ui = createUiStore();
  const size = canvas.size ?? { width: 1000, height: 800 };
  const surface = {
    hostSize: size,
    visibleArea: () => canvas.area ?? { x: 0, y: 0, ...size },
    hostBoxOf: (id: string) => canvas.boxes?.[id] ?? null,
    elementFor: () => null,
    styles: { engineNow: () => canvas.engine ?? null },
  };
  return { session: { store, history }, ui, surface, unlink: () => {} } as unknown as TabContext;
}
