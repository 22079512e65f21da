// One row of the Layers panel: the expand toggle, the icon, the label (or the rename field),
// and the lock and hide toggles, which show on hover and stay while they are on.

import { memo, useLayoutEffect, useRef, useState, type DragEvent, type KeyboardEvent, type MouseEvent } from "react";
import {
  ChevronDown, ChevronRight, Columns3, Component, Diamond, EyeOff, Eye, File, Frame, Group, Image, Lock, LockOpen, PenTool, Rows3, Type,
  type LucideIcon,
} from "lucide-react";
import type { DropPosition, LayerIcon, LayerRow } from "../../session/layers";
import { rowDescription } from "../../session/layers";
import { cn } from "../../shell/kit/cn";
import { Icon } from "../../shell/kit/icon";
import { LAYERS_TEXTS } from "./texts";
import { ROW_HEIGHT, rowIndent } from "./visible";

const ICONS: Record<LayerIcon, LucideIcon> = {
  page: File, frame: Frame, component: Component, instance: Diamond, row: Columns3, column: Rows3, group: Group,
  text: Type, image: Image, vector: PenTool,
};

export interface RowHandlers {
  click(row: LayerRow, event: MouseEvent): void;
  doubleClick(row: LayerRow): void;
  hover(row: LayerRow, entering: boolean): void;
  toggle(row: LayerRow, deep: boolean): void;
  startRename(row: LayerRow): void;
  endRename(row: LayerRow, typed: string | null): void;
  lock(row: LayerRow): void;
  hide(row: LayerRow): void;
  contextMenu(row: LayerRow): void;
  dragStart(row: LayerRow, event: DragEvent): void;
  dragOver(row: LayerRow, event: DragEvent): void;
  drop(row: LayerRow, event: DragEvent): void;
  dragEnd(): void;
}

export interface LayerRowProps {
  row: LayerRow;
  index: number;
  top: number;
  selected: boolean;
  active: boolean;
  renaming: boolean;
  dropAt: DropPosition | null;
  handlers: RowHandlers;
}

export const rowDomId = (index: number) => `layers-row-${index}`;

function RenameField({ row, onDone }: { row: LayerRow; onDone: (typed: string | null) => void }) {
  const ref = useRef<HTMLInputElement>(null);
  const done = useRef(false);
  useLayoutEffect(() => {
    ref.current?.focus();
    ref.current?.select();
  }, []);
  const finish = (typed: string | null) => {
    if (done.current) return;
    done.current = true;
    onDone(typed);
  };
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    event.stopPropagation();
    if (event.key === "Enter") finish(event.currentTarget.value);
    else if (event.key === "Escape") finish(null);
  };
  return (
    <input
      ref={ref}
      aria-label={LAYERS_TEXTS.layerName}
      defaultValue={row.label}
      onKeyDown={onKeyDown}
      onClick={(e) => e.stopPropagation()}
      onDoubleClick={(e) => e.stopPropagation()}
      onBlur={(e) => finish(e.currentTarget.value === row.label ? null : e.currentTarget.value)}
      className="h-5 min-w-0 flex-1 rounded border border-sky-500 bg-neutral-950 px-1 text-xs text-neutral-100 outline-none"
    />
  );
}

function RowToggle({ label, on, icon, offIcon, onClick }: { label: string; on: boolean; icon: LucideIcon; offIcon: LucideIcon; onClick: () => void }) {
  return (
    <button
      type="button"
      aria-label={label}
      aria-pressed={on}
      tabIndex={-1}
      onClick={(e) => {
        e.stopPropagation();
        onClick();
      }}
      onDoubleClick={(e) => e.stopPropagation()}
      className="grid size-5 place-items-center rounded text-neutral-400 hover:text-neutral-100"
    >
      <Icon icon={on ? icon : offIcon} size={12} />
    </button>
  );
}

export const LayerRowView = memo(function LayerRowView({ row, index, top, selected, active, renaming, dropAt, handlers }: LayerRowProps) {
  const isPage = row.kind === "page";
  // The toggles are drawn only while the pointer is over the row or while they are on: most rows draw none.
  const [pointer, setPointer] = useState(false);
  return (
    <div
      id={rowDomId(index)}
      role="treeitem"
      aria-label={rowDescription(row)}
      aria-level={row.depth + 1}
      aria-posinset={row.position}
      aria-setsize={row.siblings}
      aria-selected={selected}
      aria-expanded={row.expandable ? row.expanded : undefined}
      data-layer-id={row.id}
      data-drop={dropAt ?? undefined}
      draggable={!isPage && !renaming}
      onClick={(e) => handlers.click(row, e)}
      onDoubleClick={() => handlers.doubleClick(row)}
      onMouseEnter={() => {
        setPointer(true);
        handlers.hover(row, true);
      }}
      onMouseLeave={() => {
        setPointer(false);
        handlers.hover(row, false);
      }}
      onContextMenu={() => handlers.contextMenu(row)}
      onDragStart={(e) => handlers.dragStart(row, e)}
      onDragOver={(e) => handlers.dragOver(row, e)}
      onDrop={(e) => handlers.drop(row, e)}
      onDragEnd={() => handlers.dragEnd()}
      style={{ top, height: ROW_HEIGHT, paddingLeft: rowIndent(row.depth) }}
      className={cn(
        "group absolute inset-x-0 flex cursor-default items-center gap-1 pr-1 text-xs select-none",
        selected ? "bg-sky-600/30 text-neutral-50" : "text-neutral-300 hover:bg-neutral-800",
        active && "outline outline-1 -outline-offset-1 outline-sky-500/60",
        isPage && "font-medium text-neutral-200",
        row.hidden && "text-neutral-500",
        dropAt === "inside" && "bg-sky-500/25 ring-1 ring-inset ring-sky-400",
      )}
    >
      {dropAt === "before" || dropAt === "after" ? (
        <span
          aria-hidden
          style={{ left: rowIndent(row.depth), [dropAt === "before" ? "top" : "bottom"]: 0 }}
          className="pointer-events-none absolute right-0 h-0.5 bg-sky-400"
        />
      ) : null}
      {row.expandable ? (
        <button
          type="button"
          tabIndex={-1}
          aria-label={row.expanded ? LAYERS_TEXTS.collapse : LAYERS_TEXTS.expand}
          onClick={(e) => {
            e.stopPropagation();
            handlers.toggle(row, e.altKey);
          }}
          onDoubleClick={(e) => e.stopPropagation()}
          className="grid size-4 shrink-0 place-items-center text-neutral-500 hover:text-neutral-100"
        >
          <Icon icon={row.expanded ? ChevronDown : ChevronRight} size={12} />
        </button>
      ) : (
        <span className="size-4 shrink-0" />
      )}
      <Icon icon={ICONS[row.icon]} size={12} className={cn("shrink-0", row.icon === "component" || row.icon === "instance" ? "text-violet-400" : "text-neutral-500")} />
      {renaming ? (
        <RenameField row={row} onDone={(typed) => handlers.endRename(row, typed)} />
      ) : (
        <span
          className="min-w-0 flex-1 truncate"
          onDoubleClick={(e) => {
            if (isPage) return;
            e.stopPropagation();
            handlers.startRename(row);
          }}
        >
          {row.label}
        </span>
      )}
      {!isPage && (pointer || row.locked) ? (
        <RowToggle label={LAYERS_TEXTS.lock} on={row.locked} icon={Lock} offIcon={LockOpen} onClick={() => handlers.lock(row)} />
      ) : null}
      {!isPage && (pointer || row.hidden) ? (
        <RowToggle label={LAYERS_TEXTS.hide} on={row.hidden} icon={EyeOff} offIcon={Eye} onClick={() => handlers.hide(row)} />
      ) : null}
    </div>
  );
});
