// The breadcrumb over the canvas from the page down to the selected layer: a crumb
// selects its layer alone, the page crumb clears the selection.

import { ChevronRight } from "lucide-react";
import { useStore } from "zustand";
import { useSyncExternalStore } from "react";
import { selectLayers } from "../../session/canvas/ui-store";
import type { TabContext } from "../../session/design/context";
import { cn } from "../../shell/kit/cn";
import { SELECTION_PATH_LABEL, selectionCrumbs } from "./crumbs";

export function SelectionPath({ ctx }: { ctx: TabContext }) {
  const { ui, session } = ctx;
  const selection = useStore(ui, (s) => s.selection);
  const pageId = useStore(ui, (s) => s.pageId);
  const hidden = useStore(ui, (s) => s.mode === "preview" || s.readOnly !== null);
  const doc = useSyncExternalStore((l) => session.store.subscribeDocument(l), () => session.store.document());
  if (hidden || selection.length === 0) return null;
  const crumbs = selectionCrumbs(doc, selection, pageId);
  const choose = (id: string | null) => {
    if (ui.getState().readOnly !== null) return;
    selectLayers(ui, id === null ? [] : [id]);
  };
  return (
    <nav
      aria-label={SELECTION_PATH_LABEL}
      style={{ left: "var(--left-slot)", top: "var(--canvas-top)", maxWidth: "calc(100% - var(--left-slot) - var(--right-slot))" }}
      className="absolute z-20 flex items-center gap-0.5 overflow-hidden rounded-md bg-neutral-900/90 px-1 py-0.5 text-xs text-neutral-300 shadow"
    >
      {crumbs.map((crumb, i) => (
        <span key={crumb.id ?? "page"} className="flex min-w-0 items-center gap-0.5">
          {i > 0 ? <ChevronRight aria-hidden size={12} className="shrink-0 text-neutral-500" /> : null}
          <button
            type="button"
            aria-current={i === crumbs.length - 1 ? "location" : undefined}
            onClick={() => choose(crumb.id)}
            className={cn(
              "max-w-[10rem] truncate rounded px-1 hover:bg-neutral-800",
              crumb.component && "text-violet-300",
              i === crumbs.length - 1 && "text-neutral-100",
            )}
          >
            {crumb.name}
          </button>
        </span>
      ))}
    </nav>
  );
}
