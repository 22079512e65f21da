// Home's card lists. A long list mounts only the rows near the screen (a store of hundreds of
// designs would otherwise build every card, its preview observer and its menu before Home
// paints), as many cards a row as the columns of the list's width.
//
// Every card is a child of the list itself, keyed by its item, whether the list is windowed or
// whole: a card that stays in the list through a scroll or a search keeps its element, and a list
// that a search makes short or long again is the same element. The place the list has in Home's
// scroller is measured before its cards arrive (the slot it fills shows the loading cards first),
// so the first cards drawn are the ones on the screen.

import { Fragment, useCallback, useEffect, useLayoutEffect, useState, type ReactNode } from "react";
import { useVirtualizer } from "@tanstack/react-virtual";
import type { HomeView } from "./state";

/** Lists up to this long are drawn whole: they are cheap, and every card stays in the tab order. */
export const WINDOW_FROM = 60;
/** The grid's smallest card width and its gaps, as the grid classes below give them. */
export const CARD_MIN_WIDTH = 188;
export const COLUMN_GAP = 12;
export const ROW_GAP = 20;
/** The list view's row: h-9. */
export const LIST_ROW_HEIGHT = 36;
/** Runs `run` once the page is idle (soon after, where the browser cannot tell). */
export function whenIdle(run: () => void): () => void {
  if (typeof requestIdleCallback === "function") {
    const id = requestIdleCallback(run, { timeout: 500 });
    return () => cancelIdleCallback(id);
  }
  const id = setTimeout(run, 50);
  return () => clearTimeout(id);
}

/** The rows drawn beyond each edge of the screen, once the first frame of the list has shown the rows on it. */
const OVERSCAN_GRID_ROWS = 1;
const OVERSCAN_LIST_ROWS = 6;

export const GRID_CLASS = "grid grid-cols-[repeat(auto-fill,minmax(188px,1fr))] gap-x-3 gap-y-5";

/** The grid's column count at a width: as many 188 px cards with 12 px gaps as fit, at least one. */
export function columnsAt(width: number): number {
  if (!(width > 0)) return 1;
  return Math.max(1, Math.floor((width + COLUMN_GAP) / (CARD_MIN_WIDTH + COLUMN_GAP)));
}

/** A grid card's 16:10 picture at a list width and column count. */
export function pictureHeight(width: number, columns: number): number {
  const card = width > 0 ? (width - (columns - 1) * COLUMN_GAP) / columns : CARD_MIN_WIDTH;
  return (card * 10) / 16;
}

/**
 * The name and detail lines under a grid card's picture, with their gaps: 6 + 16 + 6 + 16.5 px in
 * the app's type. A grid card that measures otherwise corrects it for every later list.
 */
let cardTextHeight = 44.5;
/** The list width and column count a grid card was last measured at. */
let measuredAt = "";

/** A row's height with the gap below it: a list row, or a grid card's picture and texts. */
export function rowHeight(view: HomeView, width: number, columns: number, textHeight: number = cardTextHeight): number {
  if (view === "list") return LIST_ROW_HEIGHT;
  return pictureHeight(width, columns) + textHeight + ROW_GAP;
}

function scrollParent(element: HTMLElement): HTMLElement | null {
  for (let e = element.parentElement; e; e = e.parentElement) {
    const overflow = getComputedStyle(e).overflowY;
    if (overflow === "auto" || overflow === "scroll") return e;
  }
  return null;
}

/** Where a list lies: its scroller and the scroller's size, the list's width and its top in the scroller's content. */
export interface ListFrame {
  scroller: HTMLElement | null;
  width: number;
  offset: number;
  viewport: { width: number; height: number };
}

const UNMEASURED: ListFrame = { scroller: null, width: 0, offset: 0, viewport: { width: 1280, height: 800 } };

const sameFrame = (a: ListFrame, b: ListFrame) =>
  a.scroller === b.scroller && a.width === b.width && a.offset === b.offset && a.viewport.width === b.viewport.width && a.viewport.height === b.viewport.height;

/**
 * Follows the frame of the element a list fills (its slot), from before the list arrives: its
 * width sets the columns, its place in the scroller which rows are on the screen.
 */
export function useListFrame(): [(slot: HTMLElement | null) => void, ListFrame] {
  const [slot, setSlot] = useState<HTMLElement | null>(null);
  const [frame, setFrame] = useState<ListFrame>(UNMEASURED);
  useLayoutEffect(() => {
    if (!slot) return;
    const parent = scrollParent(slot);
    const measure = () => {
      const width = slot.getBoundingClientRect().width;
      const offset = parent ? slot.getBoundingClientRect().top - parent.getBoundingClientRect().top + parent.scrollTop : 0;
      const viewport = parent ? { width: parent.clientWidth, height: parent.clientHeight } : UNMEASURED.viewport;
      const next = { scroller: parent, width, offset, viewport };
      setFrame((before) => (sameFrame(before, next) ? before : next));
    };
    measure();
    if (typeof ResizeObserver === "undefined") return;
    // Whatever lies above the list in the scroller (templates opening, a recovery offer coming)
    // moves it: every part of the scroller is watched, and parts that come later too.
    const resized = new ResizeObserver(measure);
    const watch = () => {
      resized.disconnect();
      resized.observe(slot);
      if (parent) {
        resized.observe(parent);
        for (const part of parent.children) resized.observe(part);
      }
    };
    watch();
    const added = parent && typeof MutationObserver !== "undefined" ? new MutationObserver(() => (watch(), measure())) : null;
    if (parent) added?.observe(parent, { childList: true });
    return () => {
      resized.disconnect();
      added?.disconnect();
    };
  }, [slot]);
  return [useCallback((element: HTMLElement | null) => setSlot(element), []), frame];
}

export interface CardListProps<T> {
  view: HomeView;
  items: readonly T[];
  keyOf(item: T): string;
  /** One card; `position` is its place in the whole list (from 1), for assistive technology. */
  render(item: T, position: number): ReactNode;
  /** Where the list lies, from `useListFrame` on the element it fills. */
  frame: ListFrame;
}

/** A list of cards: whole while short, windowed once long. */
export function CardList<T>({ view, items, keyOf, render, frame }: CardListProps<T>) {
  const windowed = items.length > WINDOW_FROM;
  const grid = view === "grid";
  const columns = grid ? columnsAt(frame.width) : 1;
  const rows = Math.ceil(items.length / columns);
  const [textHeight, setTextHeight] = useState(cardTextHeight);
  // A new list (a listing, a search keystroke) draws only the rows on the screen in its first
  // frame; the rows beyond the edges follow once the page is idle.
  const [idleFor, setIdleFor] = useState<readonly T[] | null>(null);
  const shownOnce = idleFor === items;
  useEffect(() => (windowed && !shownOnce ? whenIdle(() => setIdleFor(items)) : undefined), [windowed, shownOnce, items]);
  const size = rowHeight(view, frame.width, columns, textHeight);
  const virtualizer = useVirtualizer({
    enabled: windowed,
    count: windowed ? rows : 0,
    getScrollElement: () => frame.scroller,
    estimateSize: () => size,
    overscan: !shownOnce ? 0 : grid ? OVERSCAN_GRID_ROWS : OVERSCAN_LIST_ROWS,
    scrollMargin: frame.offset,
    initialRect: frame.viewport,
    initialOffset: () => frame.scroller?.scrollTop ?? 0,
  });
  // A new width or view changes every row's height at once.
  useLayoutEffect(() => virtualizer.measure(), [virtualizer, size]);
  // The rows are laid out by the grid, the rows left out by the space they would take: one card's
  // height checks that space (once a width, and only when it was not known).
  const list = useCallback(
    (element: HTMLDivElement | null) => {
      if (!element || !windowed || !grid || frame.width <= 0 || measuredAt === `${frame.width}/${columns}`) return;
      const card = element.firstElementChild;
      if (!card) return;
      measuredAt = `${frame.width}/${columns}`;
      const measured = card.getBoundingClientRect().height - pictureHeight(frame.width, columns);
      if (measured > 0 && Math.abs(measured - cardTextHeight) > 0.5) {
        cardTextHeight = measured;
        setTextHeight(measured);
      }
    },
    [windowed, grid, frame.width, columns],
  );

  let first = 0;
  let shown: readonly T[] = items;
  let padding: { paddingTop: number; paddingBottom: number } | undefined;
  if (windowed) {
    const range = virtualizer.getVirtualItems();
    const top = range.length > 0 ? range[0].index : 0;
    const bottom = range.length > 0 ? range[range.length - 1].index : -1;
    first = top * columns;
    shown = items.slice(first, (bottom + 1) * columns);
    padding = { paddingTop: top * size, paddingBottom: Math.max(0, rows - 1 - bottom) * size };
  }
  return (
    <div
      ref={list}
      role="list"
      data-count={items.length}
      className={grid ? GRID_CLASS : "flex flex-col"}
      style={windowed ? { ...padding, ...(grid ? { gridTemplateColumns: `repeat(${columns}, minmax(0, 1fr))` } : {}) } : undefined}
    >
      {shown.map((item, i) => (
        <Fragment key={keyOf(item)}>{render(item, first + i + 1)}</Fragment>
      ))}
    </div>
  );
}
