// Overlay and label geometry of a mounted canvas: read from the surface and the UI
// store at most once per animation frame after anything that may move boxes, and
// published only when it differs from what the overlays already show.

import { createStore, type StoreApi } from "zustand/vanilla";
import type { DesignDocument } from "../../../document/model";
import type { History } from "../../../document/history";
import type { DocumentStore } from "../../../document/store";
import type { CanvasSurface } from "../surface";
import type { UiState, UiStore } from "../ui-store";
import { sameRect, unionRect, type Rect } from "../viewport";
import { boxModelStrips, parseLayoutGrid, textResizeMode, type LabelGeometry, type LayoutGrid, type Sides, type Strip, type TextResize } from "./geometry";
import { hasStories, isTextLayer, showsComponent } from "./layers";
import type { ViewPreferencesStore } from "./preferences";
import { readSpacing, type SpacingGeometry } from "./handles/spacing";

export interface OutlinedBox {
  id: string;
  box: Rect;
  /** Drawn in the component colour. */
  component: boolean;
}

export interface GridOverlay {
  id: string;
  box: Rect;
  grid: LayoutGrid;
}

export interface OverlayGeometry {
  hover: OutlinedBox | null;
  selection: OutlinedBox[];
  union: Rect | null;
  parent: Rect | null;
  boxModel: Strip[];
  grids: GridOverlay[];
  /** The spacing handles' geometry of the one selected flex frame. */
  spacing: SpacingGeometry | null;
  textResize: TextResize | null;
}

export const EMPTY_OVERLAYS: OverlayGeometry = {
  hover: null, selection: [], union: null, parent: null, boxModel: [], grids: [], spacing: null, textResize: null,
};

export interface OverlayTracker {
  overlays: StoreApi<OverlayGeometry>;
  labels: StoreApi<LabelGeometry[]>;
  /** Starts following the surface, the store, the history and the window; gives the stop. */
  start(): () => void;
  /** Recomputes on the next animation frame. */
  schedule(what?: { overlays?: boolean; labels?: boolean }): void;
}

export interface TrackerSession {
  store: Pick<DocumentStore, "document">;
  history: Pick<History, "subscribe">;
}

const sameOutlined = (a: OutlinedBox | null, b: OutlinedBox | null) =>
  a === b || (a !== null && b !== null && a.id === b.id && a.component === b.component && sameRect(a.box, b.box));

const sameJson = (a: unknown, b: unknown) => a === b || JSON.stringify(a) === JSON.stringify(b);

export function sameOverlays(a: OverlayGeometry, b: OverlayGeometry): boolean {
  return (
    sameOutlined(a.hover, b.hover) &&
    a.selection.length === b.selection.length &&
    a.selection.every((s, i) => sameOutlined(s, b.selection[i])) &&
    (a.union === b.union || (a.union !== null && b.union !== null && sameRect(a.union, b.union))) &&
    (a.parent === b.parent || (a.parent !== null && b.parent !== null && sameRect(a.parent, b.parent))) &&
    a.textResize === b.textResize &&
    sameJson(a.boxModel, b.boxModel) &&
    sameJson(a.grids, b.grids) &&
    sameJson(a.spacing, b.spacing)
  );
}

export function sameLabels(a: readonly LabelGeometry[], b: readonly LabelGeometry[]): boolean {
  return (
    a.length === b.length &&
    a.every((l, i) => {
      const m = b[i];
      return l.id === m.id && l.name === m.name && l.component === m.component && l.stories === m.stories && sameRect(l.box, m.box);
    })
  );
}

function shownPage(doc: DesignDocument, pageId: string | null) {
  return doc.pages.find((p) => p.id === pageId) ?? doc.pages[0];
}

function itemsById(doc: DesignDocument, pageId: string | null) {
  const page = shownPage(doc, pageId);
  return new Map((page?.items ?? []).map((it) => [it.id, it]));
}

const LAYER = "[data-pv],[data-pv-i],[data-pv-item]";

function parentBox(surface: CanvasSurface, id: string): Rect | null {
  const el = surface.elementFor(id);
  if (!el || el.hasAttribute("data-pv-item")) return null;
  const parent = el.parentElement?.closest(LAYER);
  return parent ? surface.hostBox(parent) : null;
}

function px(value: string): number {
  const n = parseFloat(value);
  return Number.isFinite(n) ? n : 0;
}

function sides(style: CSSStyleDeclaration, name: (side: string) => string): Sides {
  return {
    top: px(style.getPropertyValue(name("top"))),
    right: px(style.getPropertyValue(name("right"))),
    bottom: px(style.getPropertyValue(name("bottom"))),
    left: px(style.getPropertyValue(name("left"))),
  };
}

function strips(surface: CanvasSurface, id: string, scale: number): Strip[] {
  const el = surface.elementFor(id);
  const win = el?.ownerDocument.defaultView;
  if (!el || !win) return [];
  const style = win.getComputedStyle(el);
  return boxModelStrips(
    surface.hostBox(el),
    sides(style, (s) => `padding-${s}`),
    sides(style, (s) => `margin-${s}`),
    sides(style, (s) => `border-${s}-width`),
    scale,
  );
}

/** The overlay geometry as it is now. */
export function readOverlays(surface: CanvasSurface, doc: DesignDocument, ui: UiState, layoutGrids: boolean): OverlayGeometry {
  const items = itemsById(doc, ui.pageId);
  const outlined = (id: string): OutlinedBox | null => {
    const box = surface.hostBoxOf(id);
    return box ? { id, box, component: showsComponent(doc, id, items.get(id)?.component) } : null;
  };
  const selection = ui.selection.map(outlined).filter((b): b is OutlinedBox => b !== null);
  const hover = ui.hover !== null && !ui.selection.includes(ui.hover) ? outlined(ui.hover) : null;
  const union = unionRect(selection.map((s) => s.box));
  const parent = ui.altHeld && ui.selection.length > 0 ? parentBox(surface, ui.selection[0]) : null;
  let boxModel: Strip[] = [];
  if (ui.altHeld && !ui.gesture) {
    const target = ui.hover ?? (ui.selection.length === 1 ? ui.selection[0] : null);
    if (target !== null) boxModel = strips(surface, target, ui.viewport.scale);
  }
  const grids: GridOverlay[] = [];
  if (layoutGrids) {
    for (const item of items.values()) {
      const frame = surface.elementFor(item.id);
      const grid = parseLayoutGrid(frame?.firstElementChild?.getAttribute("data-layout-grid"));
      if (frame && grid) grids.push({ id: item.id, box: surface.hostBox(frame), grid });
    }
  }
  let textResize: TextResize | null = null;
  const engine = surface.styles.engineNow();
  if (ui.selection.length === 1 && engine) {
    const node = doc.nodes.get(ui.selection[0]);
    if (node?.kind === "element" && isTextLayer(doc, node.id)) textResize = textResizeMode(engine.read(node.className.classes).props);
  }
  return { hover, selection, union, parent, boxModel, grids, spacing: readSpacing(surface, doc, ui), textResize };
}

/** The frame labels of the shown page as they are now. */
export function readLabels(surface: CanvasSurface, doc: DesignDocument, pageId: string | null): LabelGeometry[] {
  const labels: LabelGeometry[] = [];
  for (const item of shownPage(doc, pageId)?.items ?? []) {
    const box = surface.hostBoxOf(item.id);
    if (!box) continue;
    labels.push({ id: item.id, name: item.component, component: showsComponent(doc, item.id, item.component), stories: hasStories(doc, item.component), box });
  }
  return labels;
}

export function createOverlayTracker(surface: CanvasSurface, session: TrackerSession, ui: UiStore, preferences: ViewPreferencesStore): OverlayTracker {
  const overlays = createStore<OverlayGeometry>(() => EMPTY_OVERLAYS);
  const labels = createStore<LabelGeometry[]>(() => []);
  let wantOverlays = false;
  let wantLabels = false;
  let frameId: number | null = null;
  let running = false;

  const win = () => (typeof window === "undefined" ? null : window);

  const recompute = () => {
    frameId = null;
    const doc = session.store.document();
    const state = ui.getState();
    if (wantOverlays) {
      const next = readOverlays(surface, doc, state, preferences.getState().layoutGrids);
      if (!sameOverlays(next, overlays.getState())) overlays.setState(next, true);
    }
    if (wantLabels) {
      const next = readLabels(surface, doc, state.pageId);
      if (!sameLabels(next, labels.getState())) labels.setState(next, true);
    }
    wantOverlays = wantLabels = false;
    observeSelection();
  };

  // While a gesture runs, what changed is its preview, written in this frame's own callbacks: the overlays follow
  // it in the same frame instead of one behind, and read the boxes after the gesture's writes, not before them.
  let soon = false;
  const recomputeSoon = () => {
    soon = false;
    if (!running || (!wantOverlays && !wantLabels)) return;
    if (!ui.getState().gesture) {
      // The gesture ended meanwhile (a release commits its edit right after its last move): the frame re-renders
      // first, and the overlays measure once on the next frame as at any other time.
      const w = win();
      if (w && frameId === null) frameId = w.requestAnimationFrame(recompute);
      return;
    }
    if (frameId !== null) win()?.cancelAnimationFrame(frameId);
    recompute();
  };

  const schedule: OverlayTracker["schedule"] = (what = { overlays: true, labels: true }) => {
    if (what.overlays) wantOverlays = true;
    if (what.labels) wantLabels = true;
    if (!running || soon) return;
    if (ui.getState().gesture) {
      soon = true;
      queueMicrotask(recomputeSoon);
      return;
    }
    if (frameId !== null) return;
    const w = win();
    if (w) frameId = w.requestAnimationFrame(recompute);
  };

  // The selected elements live in the frame, so its own ResizeObserver watches them.
  let observer: ResizeObserver | null = null;
  let observed: Element[] = [];
  const observeSelection = () => {
    const elements = ui.getState().selection.map((id) => surface.elementFor(id)).filter((e): e is Element => e !== null);
    if (elements.length === observed.length && elements.every((e, i) => e === observed[i])) return;
    observer?.disconnect();
    observer = null;
    observed = elements;
    const Observer = elements[0]?.ownerDocument.defaultView?.ResizeObserver;
    if (!Observer) return;
    // The first call reports the sizes as they are; only later ones are changes.
    let first = true;
    observer = new Observer(() => {
      if (first) first = false;
      else schedule();
    });
    for (const el of elements) observer.observe(el);
  };

  return {
    overlays,
    labels,
    schedule,
    start() {
      running = true;
      const offs: (() => void)[] = [];
      offs.push(ui.subscribe((state, prev) => {
        const labelsToo = state.viewport !== prev.viewport || state.pageId !== prev.pageId;
        schedule({ overlays: true, labels: labelsToo });
      }));
      offs.push(surface.subscribe(() => schedule()));
      offs.push(session.history.subscribe(() => schedule()));
      offs.push(preferences.subscribe(() => schedule({ overlays: true })));
      const w = win();
      const onResize = () => schedule();
      w?.addEventListener("resize", onResize);
      offs.push(() => w?.removeEventListener("resize", onResize));
      schedule();
      return () => {
        for (const off of offs.reverse()) off();
        running = false;
        if (frameId !== null) w?.cancelAnimationFrame(frameId);
        frameId = null;
        observer?.disconnect();
        observer = null;
        observed = [];
      };
    },
  };
}
