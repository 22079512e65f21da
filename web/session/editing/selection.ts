// Selecting on the canvas: what a click, a double-click or a context-menu press picks,
// the marquee, the hover highlight, the selection commands, and keeping the selection
// on layers that exist after every change of the history.

import type { DesignDocument } from "../../document/model";
import { selectLayers, type UiStore } from "../canvas/ui-store";
import { rectFromPoints, rectsOverlap, type Point, type Rect } from "../canvas/viewport";
import type { TabContext } from "../design/context";
import { zoomToSelection } from "../editor/fit";
import { canEdit } from "./apply";
import { dragActive, startDrag } from "./drag";
import { editingHandlers } from "./handlers";
import { rotationZoneAt, ROTATION_CURSOR, selectedHandleAt } from "./handles";
import { hostPointOf } from "./measure";
import { moveSelection } from "./move";
import { deeperOnRepeat, instanceAbove, pick, pickForDoubleClick, pickModeOf } from "./pick";
import {
  findItem, isElementOrInstance, isLockedForEditing, isTextLayer, itemOfComponent, layerElementOf, marqueeCandidates, pageOf,
  positionInParent, selectableParent,
} from "./queries";

export type Press = Pick<PointerEvent, "clientX" | "clientY" | "shiftKey" | "metaKey" | "ctrlKey" | "detail">;

/** Presses this close in time and place count as one click sequence. */
export const CLICK_SEQUENCE_MS = 500;
export const CLICK_SEQUENCE_PX = 4;

interface TabPointer {
  /** The selection before the first click of the current click sequence. */
  remembered: string[] | null;
  press: { at: number; x: number; y: number; count: number } | null;
  last: { clientX: number; clientY: number; metaKey: boolean; ctrlKey: boolean; shiftKey: boolean } | null;
}
const tabs = new WeakMap<UiStore, TabPointer>();
function pointerOf(ui: UiStore): TabPointer {
  let t = tabs.get(ui);
  if (!t) tabs.set(ui, (t = { remembered: null, last: null, press: null }));
  return t;
}

/**
 * The layers under a client point, outermost first, without locked ones. The frame stands for its component's
 * root element, so the surface's chain loses that root when it lists it after the frame.
 */
export function chainAtClient(ctx: TabContext, event: { clientX: number; clientY: number }): string[] {
  const doc = ctx.session.store.document();
  return pickChain(doc, ctx.surface.chainAt(hostPointOf(ctx, event)));
}

/** A surface chain as picking reads it: without the frame's root element and without locked layers. */
export function pickChain(doc: DesignDocument, surfaceChain: readonly string[]): string[] {
  const chain = [...surfaceChain];
  const frame = chain.length > 1 ? findItem(doc, chain[0]) : undefined;
  if (frame && doc.components.get(frame.item.component)?.rootId === chain[1] && doc.nodes.get(chain[1])?.kind === "element") chain.splice(1, 1);
  return chain.filter((id) => !isLockedForEditing(doc, id));
}

/** Records which instance drew the picked layer, so that its element is the copy that was clicked. */
function notePicked(ctx: TabContext, chain: readonly string[], id: string): void {
  ctx.surface.notePick(id, instanceAbove(ctx.session.store.document(), chain, id));
}

export function pickAt(ctx: TabContext, event: Pick<Press, "clientX" | "clientY" | "metaKey" | "ctrlKey">): { id: string; chain: string[] } | null {
  const chain = chainAtClient(ctx, event);
  const id = pick(ctx.session.store.document(), chain, ctx.ui.getState().selection, pickModeOf(event));
  if (id === undefined) return null;
  notePicked(ctx, chain, id);
  return { id, chain };
}

/** Which click of a sequence a press is: pointer events leave the count out, so it is kept here. */
function clickCount(tab: TabPointer, event: Pick<PointerEvent, "clientX" | "clientY" | "timeStamp" | "detail">): number {
  const last = tab.press;
  const near = last !== null && event.timeStamp - last.at <= CLICK_SEQUENCE_MS &&
    Math.hypot(event.clientX - last.x, event.clientY - last.y) <= CLICK_SEQUENCE_PX;
  const count = Math.max(event.detail || 0, near ? last.count + 1 : 1);
  tab.press = { at: event.timeStamp, x: event.clientX, y: event.clientY, count };
  return count;
}

/** Selection by a click of the main button with the select tool; may start a marquee or a move. */
export function clickOnCanvas(ctx: TabContext, event: PointerEvent): void {
  const { ui } = ctx;
  const doc = ctx.session.store.document();
  const tab = pointerOf(ui);
  const count = clickCount(tab, event);
  if (count <= 1) tab.remembered = [...ui.getState().selection];
  const picked = pickAt(ctx, event);
  if (!picked) {
    startMarquee(ctx, event, event.shiftKey, null);
    return;
  }
  const { id, chain } = picked;
  const selection = ui.getState().selection;
  const selected = selection.includes(id);
  if (!selected && findItem(doc, id) && chain.length === 1) {
    const page = pageOf(doc, ui.getState().pageId);
    if (marqueeCandidates(doc, page, id).length > 0) {
      startMarquee(ctx, event, event.shiftKey, id);
      return;
    }
  }
  if (event.shiftKey) {
    selectLayers(ui, [id], true);
    return;
  }
  if (!selected) selectLayers(ui, [id]);
  const deeper = selected && count <= 1 ? deeperOnRepeat(doc, chain, selection, id) : null;
  moveSelection(ctx, event, () => {
    if (deeper !== null && deeper !== id) {
      notePicked(ctx, chain, deeper);
      selectLayers(ui, [deeper]);
    }
  });
}

/** A double-click with the select tool: selects the double-click pick and edits its text or path. */
export function doubleClickOnCanvas(ctx: TabContext, event: MouseEvent): void {
  const { ui } = ctx;
  const state = ui.getState();
  if (state.readOnly) return;
  const handlers = editingHandlers(ui);
  if (state.pathEdit) {
    handlers.toggleAnchor?.(event);
    return;
  }
  if (state.tool !== "select") return;
  const doc = ctx.session.store.document();
  const tab = pointerOf(ui);
  const chain = chainAtClient(ctx, event);
  const result = pickForDoubleClick(doc, chain, tab.remembered ?? state.selection, event.metaKey || event.ctrlKey, state.selection);
  tab.remembered = null;
  if (!result) return;
  notePicked(ctx, chain, result.id);
  selectLayers(ui, [result.id]);
  const node = doc.nodes.get(result.id);
  if (result.edit) handlers.editText?.(result.id);
  else if (node?.kind === "element" && node.tag === "text" && node.parentId !== null) handlers.editSvgText?.(result.id);
  else if (!isTextLayer(doc, result.id)) handlers.enterPathEdit?.(result.id, chain);
}

/** Before the context menu opens: the layer under the pointer becomes the selection unless it is selected. */
export function contextMenuOnCanvas(ctx: TabContext, event: MouseEvent): void {
  const state = ctx.ui.getState();
  if (state.tool !== "select" || !canEdit(ctx)) return;
  const picked = pickAt(ctx, event);
  if (picked && !state.selection.includes(picked.id)) selectLayers(ctx.ui, [picked.id]);
}

/** The marquee: from the press, every candidate overlapping the dragged rectangle joins the base selection. */
export function startMarquee(ctx: TabContext, event: PointerEvent, additive: boolean, startItem: string | null): void {
  const { ui, surface } = ctx;
  const doc = ctx.session.store.document();
  const base = additive ? [...ui.getState().selection] : [];
  if (!additive && startItem === null) selectLayers(ui, []);
  const candidates = marqueeCandidates(doc, pageOf(doc, ui.getState().pageId), startItem).filter((id) => !isLockedForEditing(doc, id));
  const boxes: { id: string; box: Rect }[] = [];
  for (const id of candidates) {
    const box = surface.hostBoxOf(id);
    if (box) boxes.push({ id, box });
  }
  const from: Point = hostPointOf(ctx, event);
  startDrag(event, {
    move(e) {
      const rect = rectFromPoints(from, hostPointOf(ctx, e));
      const next = [...base];
      for (const { id, box } of boxes) if (rectsOverlap(box, rect) && !next.includes(id)) next.push(id);
      ui.setState({ marquee: rect });
      selectLayers(ui, next);
    },
    up(_e, moved) {
      ui.setState({ marquee: null });
      if (!moved && startItem !== null) selectLayers(ui, [startItem], additive);
    },
    cancel() {
      ui.setState({ marquee: null });
    },
  });
}

/** Hover and edge cursor for the pointer at rest over the canvas (no button held). */
export function hoverOnCanvas(ctx: TabContext, event: Pick<PointerEvent, "clientX" | "clientY" | "metaKey" | "ctrlKey" | "shiftKey">): void {
  const { ui } = ctx;
  const tab = pointerOf(ui);
  tab.last = { clientX: event.clientX, clientY: event.clientY, metaKey: event.metaKey, ctrlKey: event.ctrlKey, shiftKey: event.shiftKey };
  const state = ui.getState();
  if (state.tool === "pen" || state.gesture || state.readOnly || state.spaceHeld || dragActive()) return;
  const point = hostPointOf(ctx, event);
  const handle = selectedHandleAt(ctx, point);
  const rotation = handle ? null : rotationZoneAt(ctx, point);
  const edgeCursor = handle ? handle.cursor : rotation ? ROTATION_CURSOR : null;
  let hover: string | null = null;
  if (state.tool === "select" && !handle && !rotation) {
    const chain = chainAtClient(ctx, event);
    const doc = ctx.session.store.document();
    const mode = pickModeOf(event);
    const picked = pick(doc, chain, state.selection, mode);
    if (picked !== undefined) hover = mode === "click" && !event.shiftKey ? deeperOnRepeat(doc, chain, state.selection, picked) : picked;
  }
  if (hover !== state.hover || edgeCursor !== state.edgeCursor) ui.setState({ hover, edgeCursor });
}

/** Command or Control changed: the hover is worked out again at the last pointer position. */
export function rehover(ctx: TabContext, keys: { metaKey: boolean; ctrlKey: boolean }): void {
  const last = pointerOf(ctx.ui).last;
  if (!last || (last.metaKey === keys.metaKey && last.ctrlKey === keys.ctrlKey)) return;
  hoverOnCanvas(ctx, { ...last, ...keys });
}

export function leaveCanvas(ctx: TabContext): void {
  const { hover, edgeCursor } = ctx.ui.getState();
  pointerOf(ctx.ui).last = null;
  if (hover !== null || edgeCursor !== null) ctx.ui.setState({ hover: null, edgeCursor: null });
}

// ---------------------------------------------------------------------------
// Selection commands

const doc = (ctx: TabContext) => ctx.session.store.document();

export function selectParent(ctx: TabContext): void {
  const first = ctx.ui.getState().selection[0];
  if (first === undefined) return;
  const parent = selectableParent(doc(ctx), first);
  selectLayers(ctx.ui, parent === undefined ? [] : [parent]);
}

export function selectChildren(ctx: TabContext): void {
  const d = doc(ctx);
  const out: string[] = [];
  for (const id of ctx.ui.getState().selection) {
    const el = layerElementOf(d, id);
    for (const c of el?.childIds ?? []) if (isElementOrInstance(d, c) && !out.includes(c)) out.push(c);
  }
  if (out.length > 0) selectLayers(ctx.ui, out);
}

/** The siblings of the first selected layer: its parent's layers, or the page's frames. */
export function siblingsOfSelection(ctx: TabContext): string[] {
  const d = doc(ctx);
  const first = ctx.ui.getState().selection[0];
  const where = first === undefined ? undefined : positionInParent(d, first);
  if (!where) return pageOf(d, ctx.ui.getState().pageId)?.items.map((it) => it.id) ?? [];
  const parent = d.nodes.get(where.parentId);
  return parent && "childIds" in parent ? parent.childIds.filter((c) => isElementOrInstance(d, c)) : [];
}

export function selectAll(ctx: TabContext): void {
  selectLayers(ctx.ui, siblingsOfSelection(ctx));
}

export function selectInverse(ctx: TabContext): void {
  const selection = ctx.ui.getState().selection;
  selectLayers(ctx.ui, siblingsOfSelection(ctx).filter((id) => !selection.includes(id)));
}

function step(list: readonly string[], from: string | undefined, by: 1 | -1): string | undefined {
  if (list.length === 0) return undefined;
  const at = from === undefined ? -1 : list.indexOf(from);
  if (at < 0) return by === 1 ? list[0] : list[list.length - 1];
  return list[(at + by + list.length) % list.length];
}

export function selectSibling(ctx: TabContext, by: 1 | -1): void {
  const selection = ctx.ui.getState().selection;
  const next = step(siblingsOfSelection(ctx), selection[selection.length - 1], by);
  if (next !== undefined) selectLayers(ctx.ui, [next]);
}

/** Next or previous frame of the page by y, then x, selected and zoomed to; gives the frame. */
export function selectFrame(ctx: TabContext, by: 1 | -1): string | undefined {
  const d = doc(ctx);
  const items = [...(pageOf(d, ctx.ui.getState().pageId)?.items ?? [])].sort((a, b) => a.y - b.y || a.x - b.x).map((it) => it.id);
  const selection = ctx.ui.getState().selection;
  let from: string | undefined;
  for (let i = selection.length - 1; i >= 0 && from === undefined; i--) {
    const id = selection[i];
    if (findItem(d, id)) from = id;
    else {
      const component = d.nodes.get(id)?.component;
      const shown = component ? itemOfComponent(d, component)?.item.id : undefined;
      if (shown && items.includes(shown)) from = shown;
    }
  }
  const next = step(items, from, by);
  if (next !== undefined) {
    selectLayers(ctx.ui, [next]);
    zoomToSelection(ctx);
  }
  return next;
}

/** Drops selected ids and the hover that no longer name a node or a frame of the document. */
export function pruneSelection(ctx: Pick<TabContext, "session" | "ui">): void {
  const d = ctx.session.store.document();
  const exists = (id: string) => d.nodes.has(id) || findItem(d, id) !== undefined;
  const { selection, hover } = ctx.ui.getState();
  const kept = selection.filter(exists);
  if (kept.length !== selection.length) ctx.ui.setState({ selection: kept });
  if (hover !== null && !exists(hover)) ctx.ui.setState({ hover: null });
}
