// The UI store of a design tab: how the design is being looked at and worked on,
// everything that is not part of the document.

import { createStore, type StoreApi } from "zustand/vanilla";
import type { Anchor } from "../geometry/path";
import type { Rect, Viewport } from "./viewport";
import { defaultViewport } from "./viewport";

export type Tool =
  | "select" | "frame" | "rectangle" | "ellipse" | "line" | "arrow" | "polygon" | "star"
  | "pen" | "pencil" | "text" | "image" | "hand" | "comment";

export type CanvasMode = "design" | "preview";

export interface Line {
  x1: number;
  y1: number;
  x2: number;
  y2: number;
}

export interface Guide {
  axis: "x" | "y";
  at: number;
  from: number;
  to: number;
}

export interface Gap {
  axis: "x" | "y";
  from: number;
  to: number;
  at: number;
  equal: boolean;
}

export interface PenPath {
  /** Canvas units. */
  anchors: Anchor[];
  /** Canvas units. */
  cursor: { x: number; y: number } | null;
  freehand: boolean;
}

export interface PathEdit {
  svgId: string;
  pathId: string;
  path: string;
  selected: number[];
}

export interface ReadOnlyView {
  title: string;
  exit: () => void;
}

export interface StatePreview {
  id: string;
  state: string;
}

export interface SpacingDrag {
  target: string;
  value: number;
}

export interface GradientEdit {
  id: string;
  fill: unknown;
  onChange: (fill: unknown) => void;
}

export interface UiState {
  tool: Tool;
  mode: CanvasMode;
  /** Null: the first page. */
  pageId: string | null;
  imageSrc: string | null;
  /** Selected layer and item ids in selection order. */
  selection: string[];
  hover: string | null;
  viewport: Viewport;
  editingText: string | null;
  /** True during a wheel or pinch gesture and shortly after it. */
  gesture: boolean;
  dragCursor: string | null;
  edgeCursor: string | null;
  spaceHeld: boolean;
  altHeld: boolean;
  /** Host coordinates. */
  marquee: Rect | null;
  /** Host coordinates. */
  draft: Rect | null;
  /** Host coordinates. */
  draftLine: Line | null;
  /** World coordinates. */
  guides: Guide[];
  /** World coordinates. */
  gaps: Gap[];
  /** Host coordinates. */
  dropLine: Line | null;
  pen: PenPath | null;
  pathEdit: PathEdit | null;
  readOnly: ReadOnlyView | null;
  sidebarHidden: boolean;
  inspectorHidden: boolean;
  renaming: string | null;
  statePreview: StatePreview | null;
  bulkRenaming: string[] | null;
  spacingDrag: SpacingDrag | null;
  gradientEdit: GradientEdit | null;
  insertPanel: string | null;
}

export type UiStore = StoreApi<UiState>;

/** What the session holds as its selection: the primary id and the whole list. */
export interface SessionSelection {
  id: string | null;
  ids: string[];
}

/** The part of a design session the UI store reads and links to. */
export interface SelectionOwner {
  selected: StoreApi<SessionSelection>;
}

export function initialUiState(session?: SelectionOwner | null): UiState {
  const selectedId = session?.selected.getState().id ?? null;
  return {
    tool: "select",
    mode: "design",
    pageId: null,
    imageSrc: null,
    selection: selectedId !== null ? [selectedId] : [],
    hover: null,
    viewport: defaultViewport(),
    editingText: null,
    gesture: false,
    dragCursor: null,
    edgeCursor: null,
    spaceHeld: false,
    altHeld: false,
    marquee: null,
    draft: null,
    draftLine: null,
    guides: [],
    gaps: [],
    dropLine: null,
    pen: null,
    pathEdit: null,
    readOnly: null,
    sidebarHidden: false,
    inspectorHidden: false,
    renaming: null,
    statePreview: null,
    bulkRenaming: null,
    spacingDrag: null,
    gradientEdit: null,
    insertPanel: null,
  };
}

export function createUiStore(session?: SelectionOwner | null): UiStore {
  return createStore<UiState>(() => initialUiState(session));
}

function sameIds(a: readonly string[], b: readonly string[]): boolean {
  return a.length === b.length && a.every((id, i) => id === b[i]);
}

/** Replaces the selection, or with `toggle` removes ids that are selected and appends the others. */
export function selectLayers(ui: UiStore, ids: readonly string[], toggle = false): void {
  const { readOnly, selection } = ui.getState();
  if (readOnly && ids.length > 0) return;
  if (!toggle) {
    if (!sameIds(selection, ids)) ui.setState({ selection: [...ids] });
    return;
  }
  const next = [...selection];
  for (const id of ids) {
    const at = next.indexOf(id);
    if (at >= 0) next.splice(at, 1);
    else next.push(id);
  }
  ui.setState({ selection: next });
}

/** Entering sets the hover; leaving clears it only when it still names that id. */
export function setHover(ui: UiStore, id: string, entering: boolean): void {
  const { hover } = ui.getState();
  if (entering) {
    if (hover !== id) ui.setState({ hover: id });
  } else if (hover === id) {
    ui.setState({ hover: null });
  }
}

/** Shows the design read-only (back in design mode with nothing selected), or ends that with null. */
export function setReadOnly(ui: UiStore, value: ReadOnlyView | null): void {
  if (value) {
    ui.setState({
      readOnly: value, mode: "design", tool: "select", selection: [], hover: null, marquee: null, draft: null,
      draftLine: null, guides: [], gaps: [], dropLine: null,
    });
  } else if (ui.getState().readOnly) {
    ui.setState({ readOnly: null });
  }
}

/** Keeps the UI store's selection and the session's in step; gives the unlink. */
export function linkSelection(ui: UiStore, session: SelectionOwner): () => void {
  const { selected } = session;
  const offUi = ui.subscribe((state, prev) => {
    if (state.selection === prev.selection) return;
    const ids = state.selection;
    const id = ids.length > 0 ? ids[ids.length - 1] : null;
    const current = selected.getState();
    if (current.id === id && sameIds(current.ids, ids)) return;
    selected.setState({ id, ids: [...ids] });
  });
  const offSession = selected.subscribe((sel) => {
    const consistent = sel.id !== null && sel.ids.length > 0 && sel.ids[sel.ids.length - 1] === sel.id;
    const selection = ui.getState().selection;
    const last = selection.length > 0 ? selection[selection.length - 1] : null;
    // Someone set only the primary id to what the editor already has last: keep the editor's multiple selection.
    if (!consistent && last === sel.id) return;
    const wanted = consistent ? [...sel.ids] : sel.id !== null ? [sel.id] : [];
    if (!sameIds(selection, wanted)) ui.setState({ selection: wanted });
  });
  return () => {
    offUi();
    offSession();
  };
}
