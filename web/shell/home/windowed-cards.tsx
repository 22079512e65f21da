// Home's card lists. A long list mounts only the rows near the screen (a store of hundreds of
// designs would otherwise build every card, its preview observer and its menu before Home
// paints), grouping the cards into grid rows as wide as the column count of the list's width.

import { Fragment, useLayoutEffect, useRef, useState, type ReactNode } from "react";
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
/** The name and detail lines under a grid card's picture, with their gaps. */
const CARD_TEXT_HEIGHT = 44;

export const GRID_CLASS = "grid grid-cols-[repeat(auto-fill,minmax(188px,1fr))] gap-x-3 gap-y-5";

/** The grid's column count at a width: as many 188 px cards with 12 px gaps as fit, at least one. */
export function columnsAt(width: number): number {
  if (!(width > 0)) return 1;
  return Math.max(1, Math.floor((width + COLUMN_GAP) / (CARD_MIN_WIDTH + COLUMN_GAP)));
}

/** A grid row's height before it is measured: the 16:10 picture of a card of that width, its texts and the row gap. */
export function estimatedRowHeight(view: HomeView, width: number, columns: number): number {
  if (view === "list") return LIST_ROW_HEIGHT;
  const card = width > 0 ? (width - (columns - 1) * COLUMN_GAP) / columns : CARD_MIN_WIDTH;
  return Math.round((card * 10) / 16 + CARD_TEXT_HEIGHT + ROW_GAP);
}

function scrollParent(element: HTMLElement): HTMLElement | null {
  for (let e = element.parentElement; e; e = e.parentElement) {
    const overflow = getComputedStyle(e).overflowY;
    if (overflow === "auto" || overflow === "scroll") return e;
  }
  return null;
}

export interface CardListProps<T> {
  view: HomeView;
  items: readonly T[];
  keyOf(item: T): string;
  /** One card; `position` is its place in the whole list (from 1), for assistive technology. */
  render(item: T, position: number): ReactNode;
}

/** A list of cards: whole while short, windowed once long. */
export function CardList<T>(props: CardListProps<T>) {
  if (props.items.length <= WINDOW_FROM) {
    return (
      <div role="list" data-count={props.items.length} className={props.view === "grid" ? GRID_CLASS : "flex flex-col"}>
        {props.items.map((item, i) => (
          <Fragment key={props.keyOf(item)}>{props.render(item, i + 1)}</Fragment>
        ))}
      </div>
    );
  }
  return <WindowedList {...props} />;
}

function WindowedList<T>({ view, items, keyOf, render }: CardListProps<T>) {
  const list = useRef<HTMLDivElement>(null);
  const [scroller, setScroller] = useState<HTMLElement | null>(null);
  const [width, setWidth] = useState(0);
  const [offset, setOffset] = useState(0);

  useLayoutEffect(() => {
    const element = list.current;
    if (!element) return;
    const parent = scrollParent(element);
    setScroller(parent);
    // The list's width sets the column count; its place in the scroller, what lies above it.
    const measure = () => {
      setWidth(element.clientWidth);
      if (parent) setOffset(element.getBoundingClientRect().top - parent.getBoundingClientRect().top + parent.scrollTop);
    };
    measure();
    if (typeof ResizeObserver === "undefined") return;
    // Whatever lies above the list in the scroller (templates opening, a recovery offer coming)
    // moves it: every part of the scroller is watched, and parts that come later too.
    const resized = new ResizeObserver(measure);
    const watch = () => {
      resized.disconnect();
      resized.observe(element);
      if (parent) for (const part of parent.children) resized.observe(part);
      measure();
    };
    watch();
    const added = parent && typeof MutationObserver !== "undefined" ? new MutationObserver(watch) : null;
    if (parent) added?.observe(parent, { childList: true });
    return () => {
      resized.disconnect();
      added?.disconnect();
    };
  }, []);

  const columns = view === "grid" ? columnsAt(width) : 1;
  const rows = Math.ceil(items.length / columns);
  const rowHeight = estimatedRowHeight(view, width, columns);
  const virtualizer = useVirtualizer({
    count: rows,
    getScrollElement: () => scroller,
    estimateSize: () => rowHeight,
    overscan: 3,
    scrollMargin: offset,
    // Without a laid-out scroller (before the first measure) a screenful is assumed.
    initialRect: { width: 1280, height: 800 },
  });
  // A new width or view changes every row's height at once.
  useLayoutEffect(() => virtualizer.measure(), [virtualizer, rowHeight]);

  return (
    <div ref={list} role="list" data-count={items.length} style={{ position: "relative", height: virtualizer.getTotalSize() }}>
      {virtualizer.getVirtualItems().map((row) => {
        const first = row.index * columns;
        const cards = items.slice(first, first + columns);
        return (
          <div
            key={row.key}
            data-index={row.index}
            ref={virtualizer.measureElement}
            style={{
              position: "absolute",
              top: 0,
              left: 0,
              width: "100%",
              transform: `translateY(${row.start - virtualizer.options.scrollMargin}px)`,
              paddingBottom: view === "grid" && row.index < rows - 1 ? ROW_GAP : 0,
              display: view === "grid" ? "grid" : "flex",
              gridTemplateColumns: view === "grid" ? `repeat(${columns}, minmax(0, 1fr))` : undefined,
              columnGap: view === "grid" ? COLUMN_GAP : undefined,
              flexDirection: view === "grid" ? undefined : "column",
            }}
          >
            {cards.map((item, i) => (
              <Fragment key={keyOf(item)}>{render(item, first + i + 1)}</Fragment>
            ))}
          </div>
        );
      })}
    </div>
  );
}
