// Page helpers that live with the model: the archive page, main-component frames and
// the frame that stands for the whole design in a thumbnail.

import type { DesignDocument, Item, Page } from "./model";
import { newId } from "./ids";
import { usedComponents } from "./walk";

export const ARCHIVE_PAGE = "Archive";
/** Frames without a width or height are placed as if they had this size. */
export const ASSUMED_SIZE = 400;
const ARCHIVE_GAP = 80;
const MAIN_GAP = 160;

export function isArchivePage(page: Page): boolean {
  return page.kind === "canvas" && page.name === ARCHIVE_PAGE;
}

export function archivePage(doc: DesignDocument): Page | undefined {
  return doc.pages.find(isArchivePage);
}

/** The document with an empty archive page appended when it has none. */
export function withArchivePage(doc: DesignDocument): DesignDocument {
  if (archivePage(doc)) return doc;
  const taken = new Set(doc.pages.map((p) => p.id));
  const page: Page = { id: newId((id) => taken.has(id)), name: ARCHIVE_PAGE, kind: "canvas", items: [] };
  return { ...doc, pages: [...doc.pages, page] };
}

/** The items with those ids on pages other than the archive, in page order. */
export function archivableItems(doc: DesignDocument, ids: Iterable<string>): Item[] {
  const wanted = new Set(ids);
  const out: Item[] = [];
  for (const page of doc.pages) {
    if (isArchivePage(page)) continue;
    for (const item of page.items) if (wanted.has(item.id)) out.push(item);
  }
  return out;
}

const right = (item: Item) => item.x + (item.width ?? ASSUMED_SIZE);
const bottom = (item: Item) => item.y + (item.height ?? ASSUMED_SIZE);

/** Moves the items to the archive page, in a row to the right of what is there. */
export function archiveItems(doc: DesignDocument, ids: Iterable<string>): DesignDocument {
  const moving = archivableItems(doc, ids);
  if (moving.length === 0) return doc;
  const withArchive = withArchivePage(doc);
  const archive = archivePage(withArchive)!;
  let x = archive.items.length ? Math.max(...archive.items.map(right)) + ARCHIVE_GAP : 0;
  const y = archive.items.length ? Math.min(...archive.items.map((it) => it.y)) : 0;
  const placed: Item[] = moving.map((item) => {
    const next = { ...item, x, y };
    x = right(next) + ARCHIVE_GAP;
    return next;
  });
  const gone = new Set(moving.map((it) => it.id));
  return {
    ...withArchive,
    pages: withArchive.pages.map((page) => {
      if (page === archive) return { ...page, items: [...page.items, ...placed] };
      return page.items.some((it) => gone.has(it.id)) ? { ...page, items: page.items.filter((it) => !gone.has(it.id)) } : page;
    }),
  };
}

export function isComponentsPage(page: Page): boolean {
  return page.kind === "components" || page.name === "Components";
}

/** Whether a frame of that component on that page shows a main component rather than a screen. */
export function isMainItem(doc: DesignDocument, page: Page, component: string): boolean {
  return isComponentsPage(page) || usedComponents(doc).has(component);
}

/** Where a new main-component frame goes on a page: a column right of the screens. */
export function mainSpot(doc: DesignDocument, page: Page): { x: number; y: number } {
  const used = usedComponents(doc);
  const screens = page.items.filter((it) => !used.has(it.component));
  const x = screens.length ? Math.max(...screens.map(right)) + MAIN_GAP : 0;
  const mains = page.items.filter((it) => used.has(it.component) && it.x >= x);
  if (mains.length) return { x, y: Math.max(...mains.map(bottom)) + MAIN_GAP };
  return { x, y: screens.length ? Math.min(...screens.map((it) => it.y)) : 0 };
}

export const THUMBNAIL_WIDTH = 720;
export const THUMBNAIL_HEIGHT = 400;
export const THUMBNAIL_PADDING = 32;
export const THUMBNAIL_BACKGROUND = "#1a1a1a";
export const EMPTY_THUMBNAIL = { width: 720, height: 400, colour: "#ffffff" } as const;
/** The version of the drawing rules every uploaded thumbnail carries. */
export const THUMBNAIL_RULES = 2;

/** The frame that stands for the whole design: top row, leftmost, of the first screen page. */
export function thumbnailItem(doc: DesignDocument): { page: Page; item: Item } | undefined {
  const withItems = doc.pages.filter((p) => p.items.length > 0);
  const page = withItems.find((p) => !isComponentsPage(p) && !isArchivePage(p)) ?? withItems[0];
  if (!page) return undefined;
  const top = Math.min(...page.items.map((it) => it.y));
  let best: Item | undefined;
  for (const item of page.items) {
    if (item.y > top + 200) continue;
    if (!best || item.x < best.x) best = item;
  }
  return best && { page, item: best };
}
