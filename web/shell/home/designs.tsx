// Home's lists: the recent (or archived) designs of the current provider and the local
// files opened by path, filtered by the search, with their empty states.

import { memo, useCallback, useMemo, useState, useSyncExternalStore } from "react";
import { useStore } from "zustand";
import { hostPresent } from "../env";
import type { ContextMenuEntry } from "../context-menu";
import { Button } from "../kit/button";
import { useMinuteClock } from "../kit/hooks";
import { toasts } from "../kit/toasts";
import { tabStore } from "../tabs";
import { notAvailable, onServicesChange, service, type RecentDesign, type RecentDesigns } from "../services";
import { canArchive, deleteDesign, openDocument, renameDocument, setArchived, storage } from "./actions";
import { CardIconMasks, editedDetail, HomeCard, openedDetail, PlaceholderCards, CARD_MENU_TEXTS } from "./cards";
import { homeListing, type HomeDocument } from "./listing";
import { fetchBytes, loadPreview } from "./preview";
import { homeSearch, homeView, matchesSearch, showArchived, type HomeView } from "./state";
import { regenerateMissingThumbnails, regenerateThumbnail, THUMBNAIL_TEXTS } from "./thumbnails";
import { CardList, useListFrame } from "./windowed-cards";

export const DESIGNS_TEXTS = {
  recent: "Recent designs",
  archived: "Archived designs",
  loading: "Loading designs",
  failed: "Could not load your designs",
  retry: "Retry",
  nothing: "No designs yet. Make one with New design, or pick a template.",
  getStarted: "Get started",
  noArchived: "No archived designs.",
  noMatch: (text: string) => `No files match “${text}”.`,
  localFiles: "Local files",
  clearList: "Clear list",
  cleared: "Cleared the list of local files.",
  byPathInApp: "Opening files on this device by path works in the desktop app.",
  undo: "Undo",
} as const;

const NONE: readonly RecentDesign[] = [];
const noRecent: RecentDesigns = { getState: () => NONE, subscribe: () => () => {}, forget: () => {}, clear: () => () => {}, rename: () => {} };

/** The recent designs list, followed while Home shows it (empty until the list is provided). */
export function useRecentDesigns(): { list: readonly RecentDesign[]; access: RecentDesigns } {
  const access = useSyncExternalStore(onServicesChange, () => service("recentDesigns")) ?? noRecent;
  const subscribe = useCallback((l: () => void) => access.subscribe(l), [access]);
  const list = useSyncExternalStore(subscribe, () => access.getState());
  return { list, access };
}

// Each design's name in lower case, made once for all the searches of a listing.
const searchKeys = new WeakMap<HomeDocument, string>();
function searchKey(doc: HomeDocument): string {
  let key = searchKeys.get(doc);
  if (key === undefined) {
    key = doc.name.toLowerCase();
    searchKeys.set(doc, key);
  }
  return key;
}

/** The designs Home lists now: archived or not, matching the search (as `matchesSearch` matches). */
export function listedDesigns(documents: readonly HomeDocument[], archived: boolean, search: string): HomeDocument[] {
  const needle = search.trim().toLowerCase();
  return documents.filter((d) => (archived ? !!d.archivedAt : !d.archivedAt) && (!needle || searchKey(d).includes(needle)));
}

export function localFiles(list: readonly RecentDesign[], search: string): Array<Extract<RecentDesign, { kind: "local" }>> {
  return list.filter((e): e is Extract<RecentDesign, { kind: "local" }> => e.kind === "local" && matchesSearch(search, e.name, e.path));
}

export function designMenu(doc: HomeDocument, rename: () => void): ContextMenuEntry[] {
  const archiving = canArchive(doc.providerId);
  return [
    { label: CARD_MENU_TEXTS.open, run: () => openDocument(doc) },
    { type: "separator" },
    { label: CARD_MENU_TEXTS.rename, run: rename },
    { type: "separator" },
    { label: THUMBNAIL_TEXTS.regenerate, run: () => void regenerateThumbnail(doc) },
    { label: THUMBNAIL_TEXTS.regenerateMissing, run: () => void regenerateMissingThumbnails() },
    { type: "separator" },
    ...(archiving ? [{ label: doc.archivedAt ? CARD_MENU_TEXTS.unarchive : CARD_MENU_TEXTS.archive, run: () => void setArchived(doc, !doc.archivedAt) }] : []),
    { label: CARD_MENU_TEXTS.delete, run: () => void deleteDesign(doc) },
  ];
}

function openLocal(path: string): void {
  if (!hostPresent) {
    toasts.info(DESIGNS_TEXTS.byPathInApp);
    return;
  }
  const open = service("openQueuedFiles");
  if (!open) return notAvailable("Opening files");
  void open([{ path }]).catch((e) => toasts.error(CARD_MENU_TEXTS.open, e));
}

async function renameLocal(entry: Extract<RecentDesign, { kind: "local" }>, typed: string, access: RecentDesigns): Promise<void> {
  const place = service("tabPlace");
  const tab = place ? tabStore.getState().tabs.find((t) => t.kind === "design" && place(t) === entry.path) : undefined;
  try {
    if (tab) {
      await service("renameTabDesign")?.(tab.id, typed);
      return;
    }
    if (hostPresent) {
      const rename = service("renameFileOnDisk");
      if (!rename) return notAvailable("Renaming files");
      await rename(entry.path, typed);
      return;
    }
    access.rename(entry.id, typed);
  } catch (error) {
    toasts.error("Could not rename the design", error);
  }
}

interface DesignItemProps {
  doc: HomeDocument;
  position: number;
  total: number;
  view: HomeView;
  now: number;
  renaming: boolean;
  setRenaming(id: string | null): void;
  preview: () => Promise<Uint8Array | null>;
}

/** One design's card; drawn again only when its own design, the view or the minute changes. */
const DesignItem = memo(function DesignItem({ doc, position, total, view, now, renaming, setRenaming, preview }: DesignItemProps) {
  return (
    <HomeCard
      position={position}
      total={total}
      cardKey={doc.id}
      view={view}
      kind="design"
      name={doc.name}
      at={doc.updatedAt}
      detail={editedDetail(doc.updatedAt, now)}
      preview={preview}
      open={() => openDocument(doc)}
      menu={() => designMenu(doc, () => setRenaming(doc.id))}
      renaming={renaming}
      finishRename={(name) => {
        setRenaming(null);
        if (name) void renameDocument(doc, name);
      }}
    />
  );
});

interface LocalItemProps {
  entry: Extract<RecentDesign, { kind: "local" }>;
  position: number;
  total: number;
  view: HomeView;
  now: number;
  renaming: boolean;
  setRenaming(id: string | null): void;
  access: RecentDesigns;
}

/** One local file's card; drawn again only when its own entry, the view or the minute changes. */
const LocalItem = memo(function LocalItem({ entry, position, total, view, now, renaming, setRenaming, access }: LocalItemProps) {
  return (
    <HomeCard
      position={position}
      total={total}
      cardKey={entry.id}
      view={view}
      kind="local"
      name={entry.name}
      at={entry.updatedAt}
      badge={CARD_MENU_TEXTS.local}
      detail={openedDetail(entry.updatedAt, now)}
      open={() => openLocal(entry.path)}
      menu={() => [
        { label: CARD_MENU_TEXTS.open, run: () => openLocal(entry.path) },
        { label: CARD_MENU_TEXTS.rename, run: () => setRenaming(entry.id) },
        { type: "separator" },
        { label: CARD_MENU_TEXTS.removeRecent, run: () => access.forget(entry.id) },
      ]}
      renaming={renaming}
      finishRename={(name) => {
        setRenaming(null);
        if (name) void renameLocal(entry, name, access);
      }}
    />
  );
});

function Section({ title, action, children }: { title: string; action?: React.ReactNode; children: React.ReactNode }) {
  return (
    <section aria-label={title} className="flex flex-col gap-3">
      <div className="flex items-center justify-between">
        <h2 className="text-sm font-semibold text-neutral-200">{title}</h2>
        {action}
      </div>
      {children}
    </section>
  );
}

export function Designs({ retry }: { retry(): void }) {
  const listing = useStore(homeListing);
  const archived = useStore(showArchived);
  const search = useStore(homeSearch);
  const view = useStore(homeView);
  const now = useMinuteClock();
  const { list, access } = useRecentDesigns();
  const [renaming, setRenaming] = useState<string | null>(null);
  const documents = listing.state === "loading" ? [] : listing.documents;
  const designs = useMemo(() => listedDesigns(documents, archived, search), [documents, archived, search]);
  const files = useMemo(() => (archived ? [] : localFiles(list, search)), [list, archived, search]);
  // One loader a design, kept while the listing keeps the design unchanged (a changed design is a
  // new object): a card that comes back loads its picture from this page's memory.
  const previews = useMemo(() => new WeakMap<HomeDocument, () => Promise<Uint8Array | null>>(), []);
  const previewOf = (doc: HomeDocument) => {
    let load = previews.get(doc);
    if (!load) {
      const s = storage();
      let loaded: Promise<Uint8Array | null> | null = null;
      load = () =>
        (loaded ??= (s ? loadPreview(doc, { engine: s.engine, current: () => s.preferredProvider(), fetchBytes }) : Promise.resolve(null)).catch((error: unknown) => {
          loaded = null;
          throw error;
        }));
      previews.set(doc, load);
    }
    return load;
  };
  const [designsSlot, designsFrame] = useListFrame();
  const [filesSlot, filesFrame] = useListFrame();
  const searching = search.trim() !== "";
  const ready = listing.state !== "loading";
  const failedEmpty = listing.state === "failed" && documents.length === 0;

  const clearList = () => {
    const restore = access.clear();
    toasts.info(DESIGNS_TEXTS.cleared, restore, DESIGNS_TEXTS.undo);
  };

  return (
    <>
      {ready && searching && designs.length === 0 && files.length === 0 ? <p className="text-sm text-neutral-400">{DESIGNS_TEXTS.noMatch(search.trim())}</p> : null}
      <Section title={archived ? DESIGNS_TEXTS.archived : DESIGNS_TEXTS.recent}>
        <div ref={designsSlot}>
          <CardIconMasks />
          {listing.state === "loading" ? (
            <PlaceholderCards view={view} label={DESIGNS_TEXTS.loading} />
          ) : failedEmpty ? (
            <div role="alert" className="flex flex-col items-start gap-2 rounded-lg border border-neutral-800 p-4">
              <span className="text-sm font-medium text-neutral-100">{DESIGNS_TEXTS.failed}</span>
              <span className="text-xs text-neutral-400">{listing.message}</span>
              <Button size="sm" variant="outline" onClick={retry}>
                {DESIGNS_TEXTS.retry}
              </Button>
            </div>
          ) : designs.length === 0 && !searching ? (
            archived ? (
              <p className="text-sm text-neutral-400">{DESIGNS_TEXTS.noArchived}</p>
            ) : files.length === 0 ? (
              <div className="flex flex-col items-start gap-2">
                <p className="text-sm text-neutral-400">{DESIGNS_TEXTS.nothing}</p>
                <Button size="sm" variant="outline" onClick={() => notAvailable("Getting started")}>
                  {DESIGNS_TEXTS.getStarted}
                </Button>
              </div>
            ) : null
          ) : (
            <CardList
              view={view}
              frame={designsFrame}
              items={designs}
              keyOf={(doc) => doc.id}
              render={(doc, position) => (
                <DesignItem
                  doc={doc}
                  position={position}
                  total={designs.length}
                  view={view}
                  now={now}
                  renaming={renaming === doc.id}
                  setRenaming={setRenaming}
                  preview={previewOf(doc)}
                />
              )}
            />
          )}
        </div>
      </Section>
      {files.length > 0 ? (
        <Section
          title={DESIGNS_TEXTS.localFiles}
          action={
            <button type="button" onClick={clearList} className="text-xs text-sky-400 hover:underline">
              {DESIGNS_TEXTS.clearList}
            </button>
          }
        >
          <div ref={filesSlot}>
            <CardIconMasks />
            <CardList
              view={view}
              frame={filesFrame}
              items={files}
              keyOf={(entry) => entry.id}
              render={(entry, position) => (
                <LocalItem
                  entry={entry}
                  position={position}
                  total={files.length}
                  view={view}
                  now={now}
                  renaming={renaming === entry.id}
                  setRenaming={setRenaming}
                  access={access}
                />
              )}
            />
          </div>
        </Section>
      ) : null}
    </>
  );
}
