// The "Layers" tab of the left sidebar: the design as a tree of pages, frames and layers,
// with search and filters, selection, rename, lock and hide, drag to reorder and
// type-ahead. Only the rows in view are drawn, so a design of thousands of layers stays quick.

import {
  useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, useSyncExternalStore, type DragEvent, type KeyboardEvent, type MouseEvent,
} from "react";
import { useStore } from "zustand";
import { ListFilter, MoreHorizontal, Search } from "lucide-react";
import { selectLayers, setHover } from "../../session/canvas/ui-store";
import type { TabContext } from "../../session/design/context";
import { canvasMenuEntries } from "../../session/editor/canvas-menu";
import { zoomToSelection } from "../../session/editor/fit";
import {
  allRowIds, idsToReveal, keyStep, restoreExpanded, saveExpanded, setExpanded, typeAhead, type DropPosition, type LayerRow,
} from "../../session/layers";
import { ContextMenuArea } from "../../shell/kit/context-menu-area";
import { cn } from "../../shell/kit/cn";
import { Icon } from "../../shell/kit/icon";
import { MenuButton } from "../../shell/kit/menu-button";
import { menuActions } from "../../shell/menus/actions";
import { markKeyHandled } from "../../shell/menus/keys";
import { notAvailable } from "../../shell/services";
import { clickRow, commitRename, dropRow, toggleRowHidden, toggleRowLock } from "./actions";
import { BulkRenameDialog } from "./bulk-rename-dialog";
import { LayerRowView, rowDomId, type RowHandlers } from "./layer-row";
import { LAYERS_TEXTS } from "./texts";
import { feedTypeAhead, FILTERS, filterLabel, keepUnchanged, resolveDrop, ROW_HEIGHT, visibleRows, type LayerFilter } from "./visible";

export const LAYER_MIME = "application/x-plovik-layer";
export const TYPE_AHEAD_MS = 1000;
/** Rows drawn above and below the visible part, so that scrolling shows no gaps. */
const OVERSCAN = 8;

function useDocument(ctx: TabContext) {
  const { store } = ctx.session;
  return useSyncExternalStore((l) => store.subscribe(l), () => store.document());
}

/** The expanded set: read from what the design remembered, opened for each new selection, written back on change. */
function useExpanded(ctx: TabContext) {
  const { session, ui } = ctx;
  const [expanded, setState] = useState<ReadonlySet<string>>(() => restoreExpanded(session, session.store.document()));
  const update = useCallback((next: ReadonlySet<string>) => {
    setState(next);
    saveExpanded(session, session.store.document(), next);
  }, [session]);
  const latest = useRef(expanded);
  latest.current = expanded;
  useEffect(() => ui.subscribe((now, before) => {
    if (now.selection === before.selection) return;
    const fresh = now.selection.filter((id) => !before.selection.includes(id));
    if (fresh.length === 0) return;
    const reveal = idsToReveal(session.store.document(), fresh);
    if ([...reveal].every((id) => latest.current.has(id))) return;
    update(new Set([...latest.current, ...reveal]));
  }), [ui, session, update]);
  useEffect(() => session.opened?.subscribe(() => setState(restoreExpanded(session, session.store.document()))), [session]);
  return [expanded, update] as const;
}

interface DropMark {
  id: string;
  index: number;
  position: DropPosition;
}

export function LayersPanel({ ctx }: { ctx: TabContext }) {
  const { ui } = ctx;
  const doc = useDocument(ctx);
  const selection = useStore(ui, (s) => s.selection);
  const renamingId = useStore(ui, (s) => s.renaming);
  const [expanded, setExpandedIds] = useExpanded(ctx);
  const [search, setSearch] = useState("");
  const [filter, setFilter] = useState<LayerFilter>("all");
  const [dropMark, setDropMark] = useState<DropMark | null>(null);
  const [activeIndex, setActiveIndex] = useState(-1);
  const dragged = useRef<string | null>(null);
  const anchor = useRef<string | null>(null);
  const typed = useRef({ text: "", time: 0 });
  const tree = useRef<HTMLDivElement>(null);
  const [view, setView] = useState({ top: 0, height: 600 });

  const previous = useRef<LayerRow[]>([]);
  const list = useMemo(() => (previous.current = keepUnchanged(previous.current, visibleRows(doc, expanded, search, filter))), [doc, expanded, search, filter]);
  const selected = useMemo(() => new Set(selection), [selection]);
  const latest = useRef({ list, doc, expanded });
  latest.current = { list, doc, expanded };

  // The row being renamed is shown and scrolled to, even when it sat inside closed rows.
  useEffect(() => {
    if (renamingId === null) return;
    const reveal = idsToReveal(ctx.session.store.document(), [renamingId]);
    if (![...reveal].every((id) => latest.current.expanded.has(id))) setExpandedIds(new Set([...latest.current.expanded, ...reveal]));
  }, [renamingId, ctx, setExpandedIds]);
  const renamingIndex = renamingId === null ? -1 : list.findIndex((r) => r.id === renamingId);

  const scrollToIndex = useCallback((index: number) => {
    const el = tree.current;
    if (!el || index < 0) return;
    const top = index * ROW_HEIGHT;
    if (top < el.scrollTop) el.scrollTop = top;
    else if (top + ROW_HEIGHT > el.scrollTop + el.clientHeight) el.scrollTop = top + ROW_HEIGHT - el.clientHeight;
  }, []);
  useLayoutEffect(() => scrollToIndex(renamingIndex), [renamingIndex, scrollToIndex]);

  useLayoutEffect(() => {
    const el = tree.current;
    if (!el) return;
    const measure = () => setView({ top: el.scrollTop, height: el.clientHeight || 600 });
    measure();
    const observer = typeof ResizeObserver === "function" ? new ResizeObserver(measure) : null;
    observer?.observe(el);
    return () => observer?.disconnect();
  }, []);

  const toggleRow = useCallback((row: LayerRow, open: boolean, deep: boolean) => {
    const { doc: now, expanded: current } = latest.current;
    if (deep) setExpandedIds(setExpanded(current, now, row.id, open));
    else {
      const next = new Set(current);
      if (open) next.add(row.id);
      else next.delete(row.id);
      setExpandedIds(next);
    }
  }, [setExpandedIds]);

  const handlers = useMemo<RowHandlers>(() => ({
    click(row, event: MouseEvent) {
      tree.current?.focus({ preventScroll: true });
      setActiveIndex(latest.current.list.indexOf(row));
      anchor.current = clickRow(ctx, latest.current.list, row, { shift: event.shiftKey, toggle: event.metaKey || event.ctrlKey }, anchor.current);
    },
    doubleClick(row) {
      if (row.kind === "page") return;
      selectLayers(ui, [row.id]);
      requestAnimationFrame(() => zoomToSelection(ctx));
    },
    hover(row, entering) {
      if (row.kind !== "page") setHover(ui, row.id, entering);
    },
    toggle(row, deep) {
      toggleRow(row, !row.expanded, deep);
    },
    startRename(row) {
      selectLayers(ui, [row.id]);
      ui.setState({ renaming: row.id });
    },
    endRename(row, text) {
      ui.setState({ renaming: null });
      if (text !== null) commitRename(ctx, row.id, text);
      tree.current?.focus({ preventScroll: true });
    },
    lock(row) {
      toggleRowLock(ctx, row.id);
    },
    hide(row) {
      toggleRowHidden(ctx, row.id);
    },
    contextMenu(row) {
      if (row.kind !== "page" && !ui.getState().selection.includes(row.id)) selectLayers(ui, [row.id]);
    },
    dragStart(row, event: DragEvent) {
      if (row.kind === "page" || ui.getState().renaming === row.id) {
        event.preventDefault();
        return;
      }
      dragged.current = row.id;
      event.dataTransfer.setData(LAYER_MIME, row.id);
      event.dataTransfer.effectAllowed = "move";
    },
    dragOver(row, event: DragEvent) {
      const from = dragged.current;
      if (!from || !event.dataTransfer.types.includes(LAYER_MIME)) return;
      const box = event.currentTarget.getBoundingClientRect();
      const drop = resolveDrop(latest.current.doc, from, row, (event.clientY - box.top) / box.height);
      if (!drop) {
        setDropMark(null);
        return;
      }
      event.preventDefault();
      event.dataTransfer.dropEffect = "move";
      const index = latest.current.list.indexOf(row);
      setDropMark((mark) => (mark && mark.index === index && mark.position === drop.position ? mark : { id: row.id, index, position: drop.position }));
    },
    drop(row, event: DragEvent) {
      const from = dragged.current ?? event.dataTransfer.getData(LAYER_MIME);
      event.preventDefault();
      setDropMark(null);
      dragged.current = null;
      if (!from) return;
      const box = event.currentTarget.getBoundingClientRect();
      dropRow(ctx, from, row, (event.clientY - box.top) / box.height);
    },
    dragEnd() {
      dragged.current = null;
      setDropMark(null);
    },
  }), [ctx, ui, toggleRow]);

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.target !== event.currentTarget || renamingId !== null || event.metaKey || event.ctrlKey) return;
    const current = activeIndex >= 0 && activeIndex < list.length && list[activeIndex] ? activeIndex : list.findIndex((r) => r.id === selection[selection.length - 1]);
    const step = keyStep(list, current, event.key, event.altKey);
    if (step) {
      // The tree's keys are its own: the canvas would nudge the selection with the same arrows.
      event.preventDefault();
      markKeyHandled(event.nativeEvent);
      if (step.kind === "open") {
        const row = list.find((r) => r.id === step.id);
        if (row) toggleRow(row, step.open, step.deep);
      } else if (step.index >= 0) {
        selectRowAt(step.index);
      }
      return;
    }
    if (event.key.length !== 1 || event.altKey) return;
    const next = feedTypeAhead(typed.current, event.key, Date.now(), TYPE_AHEAD_MS);
    if (!next) return;
    event.preventDefault();
    markKeyHandled(event.nativeEvent);
    typed.current = next;
    const found = typeAhead(list, current, typed.current.text);
    if (found >= 0) selectRowAt(found);
  };

  const selectRowAt = (index: number) => {
    const row = list[index];
    if (!row) return;
    setActiveIndex(index);
    scrollToIndex(index);
    if (row.kind === "page") ui.setState({ pageId: row.id, selection: [] });
    else {
      anchor.current = row.id;
      clickRow(ctx, list, row, { shift: false, toggle: false }, null);
    }
  };

  const first = Math.max(0, Math.floor(view.top / ROW_HEIGHT) - OVERSCAN);
  const last = Math.min(list.length, Math.ceil((view.top + view.height) / ROW_HEIGHT) + OVERSCAN);
  const shown = list.slice(first, last);
  const active = activeIndex >= 0 && activeIndex < list.length ? activeIndex : list.findIndex((r) => selected.has(r.id));

  return (
    <div className="flex h-full min-h-0 flex-col">
      <Header
        search={search}
        setSearch={setSearch}
        filter={filter}
        setFilter={setFilter}
        collapseAll={() => setExpandedIds(new Set(doc.pages.filter((p) => expanded.has(p.id)).map((p) => p.id)))}
        expandAll={() => setExpandedIds(new Set(allRowIds(doc)))}
      />
      {filter !== "all" ? <p className="shrink-0 px-3 pb-1 text-[11px] text-neutral-400">{LAYERS_TEXTS.showingOnly(filterLabel(filter))}</p> : null}
      {list.length === 0 ? <p className="px-3 py-2 text-xs text-neutral-500">{LAYERS_TEXTS.noMatch}</p> : null}
      <ContextMenuArea entries={() => canvasMenuEntries(menuActions.getState())} menuClassName="min-w-[13rem]" className="relative min-h-0 flex-1">
        <div
          ref={tree}
          role="tree"
          aria-label={LAYERS_TEXTS.tree}
          aria-multiselectable
          aria-activedescendant={active >= 0 ? rowDomId(active) : undefined}
          tabIndex={0}
          onKeyDown={onKeyDown}
          onScroll={(e) => setView({ top: e.currentTarget.scrollTop, height: e.currentTarget.clientHeight || 600 })}
          onDragLeave={(e) => {
            if (!e.currentTarget.contains(e.relatedTarget as Node | null)) setDropMark(null);
          }}
          className="absolute inset-0 overflow-y-auto outline-none focus-visible:ring-1 focus-visible:ring-inset focus-visible:ring-sky-500/50"
        >
          <div style={{ height: list.length * ROW_HEIGHT }} className="relative">
            {shown.map((row, i) => {
              const index = first + i;
              return (
                <LayerRowView
                  key={`${index}:${row.id}`}
                  row={row}
                  index={index}
                  top={index * ROW_HEIGHT}
                  selected={row.kind !== "page" && selected.has(row.id)}
                  active={index === active}
                  renaming={index === renamingIndex}
                  dropAt={dropMark && dropMark.index === index ? dropMark.position : null}
                  handlers={handlers}
                />
              );
            })}
          </div>
        </div>
      </ContextMenuArea>
      <BulkRenameDialog ctx={ctx} />
    </div>
  );
}

interface HeaderProps {
  search: string;
  setSearch: (text: string) => void;
  filter: LayerFilter;
  setFilter: (filter: LayerFilter) => void;
  collapseAll: () => void;
  expandAll: () => void;
}

function Header({ search, setSearch, filter, setFilter, collapseAll, expandAll }: HeaderProps) {
  const filtered = filter !== "all";
  const filterName = filtered ? LAYERS_TEXTS.filterOn(filterLabel(filter)) : LAYERS_TEXTS.filter;
  return (
    <div className="shrink-0 space-y-1.5 px-2 pt-2 pb-1.5">
      <div className="flex h-6 items-center gap-1">
        <h2 className="flex-1 px-1 text-xs font-semibold text-neutral-200">{LAYERS_TEXTS.title}</h2>
        <MenuButton
          label={filterName}
          items={() => FILTERS.map((f) => ({ label: f.label, checked: f.value === filter, run: () => setFilter(f.value) }))}
          className={cn("size-6 justify-center rounded hover:bg-neutral-800", filtered ? "bg-sky-600/30 text-sky-300" : "text-neutral-400")}
        >
          <Icon icon={ListFilter} size={13} />
        </MenuButton>
        <MenuButton
          label={LAYERS_TEXTS.actions}
          align="end"
          items={() => [
            { label: LAYERS_TEXTS.collapseAll, run: collapseAll },
            { label: LAYERS_TEXTS.expandAll, run: expandAll },
            { type: "separator" },
            { label: LAYERS_TEXTS.problems, run: () => notAvailable(LAYERS_TEXTS.problems) },
          ]}
          className="size-6 justify-center rounded text-neutral-400 hover:bg-neutral-800"
        >
          <Icon icon={MoreHorizontal} size={13} />
        </MenuButton>
      </div>
      <label className="flex h-7 items-center gap-1.5 rounded border border-neutral-800 bg-neutral-950 px-2 text-neutral-500 focus-within:border-sky-600">
        <Icon icon={Search} size={12} />
        <input
          type="search"
          aria-label={LAYERS_TEXTS.search}
          placeholder={LAYERS_TEXTS.search}
          value={search}
          onChange={(e) => setSearch(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === "Escape" && search !== "") {
              e.stopPropagation();
              e.preventDefault();
              setSearch("");
            }
          }}
          className="min-w-0 flex-1 bg-transparent text-xs text-neutral-100 outline-none placeholder:text-neutral-500"
        />
      </label>
    </div>
  );
}
