// The two collapsible sections the panels are built from: panel sections, open unless
// collapsed, and the inspector's sections, closed unless opened; both remember their
// state across tabs and windows.

import { useEffect, useRef, type ReactNode } from "react";
import { useStore } from "zustand";
import { ChevronRight, Plus } from "lucide-react";
import { Icon } from "../../shell/kit/icon";
import { cn } from "../../shell/kit/cn";
import { collapsedSections, openPanelSections, revealSection, sectionReveal, toggleCollapsedSection, toggleOpenSection } from "../../shell/preferences";

/** What a field shows when the selected layers differ in it. */
export const MIXED = "Mixed";
export const ADD = "Add";

export interface SectionProps {
  /** The key of its collapsed state; the title without one. */
  id?: string;
  title: string;
  /** Nothing to show: the title is muted, the section cannot collapse and never shows its content. */
  empty?: boolean;
  /** Offered on an empty section as "Add" (named "Add {title}"). */
  onAdd?: () => void;
  /** Buttons of the header's right end, on a section that is not empty. */
  actions?: ReactNode;
  children?: ReactNode;
}

const chevronClass = (open: boolean) =>
  cn("shrink-0 text-neutral-500 transition-transform", open && "rotate-90");

export function Section({ id, title, empty = false, onAdd, actions, children }: SectionProps) {
  const key = id ?? title;
  const collapsed = useStore(collapsedSections, (keys) => keys.includes(key));
  const open = !empty && !collapsed;
  return (
    <section aria-label={title} className="group/section border-b border-neutral-800 py-1.5">
      <div className="flex h-7 items-center gap-1 px-3">
        {empty ? (
          <h3 className="min-w-0 flex-1 truncate text-xs font-medium text-neutral-500">{title}</h3>
        ) : (
          <button
            type="button"
            aria-expanded={open}
            onClick={() => toggleCollapsedSection(key)}
            className="group/header flex h-full min-w-0 flex-1 items-center gap-1 text-left text-xs font-medium text-neutral-200 outline-none"
          >
            <span className="min-w-0 truncate">{title}</span>
            <Icon
              icon={ChevronRight}
              size={12}
              className={cn(chevronClass(open), "opacity-0 group-hover/section:opacity-100 group-focus-visible/header:opacity-100")}
            />
          </button>
        )}
        {empty ? (
          onAdd ? (
            <button
              type="button"
              aria-label={`${ADD} ${title.toLowerCase()}`}
              onClick={onAdd}
              className="flex size-6 items-center justify-center rounded text-neutral-400 hover:bg-neutral-800 hover:text-neutral-100"
            >
              <Icon icon={Plus} />
            </button>
          ) : null
        ) : (
          actions
        )}
      </div>
      {open ? <div className="flex flex-col gap-1.5 px-3 pt-1">{children}</div> : null}
    </section>
  );
}

/** A labelled row of fields in two columns; a single field spans both. */
export function FieldRow({ label, children }: { label: string; children: ReactNode }) {
  const single = Array.isArray(children) ? children.filter(Boolean).length <= 1 : true;
  return (
    <div role="group" aria-label={label} className={cn("grid grid-cols-2 gap-1.5", single && "[&>*]:col-span-2")}>
      {children}
    </div>
  );
}

export interface InspectorSectionProps {
  id: string;
  title: string;
  /** A number shown beside the title; assistive technology reads the content instead. */
  count?: number;
  actions?: ReactNode;
  children?: ReactNode;
}

export function InspectorSection({ id, title, count, actions, children }: InspectorSectionProps) {
  const open = useStore(openPanelSections, (ids) => ids.includes(id));
  const ref = useRef<HTMLElement>(null);

  // A reveal naming this section brings it into view once its body has been drawn.
  useEffect(() => {
    let frame = 0;
    const answer = (request: { id: string } | null) => {
      if (request?.id !== id) return;
      sectionReveal.setState(null, true);
      cancelAnimationFrame(frame);
      frame = requestAnimationFrame(() => ref.current?.scrollIntoView({ block: "nearest" }));
    };
    answer(sectionReveal.getState());
    const stop = sectionReveal.subscribe(answer);
    return () => {
      stop();
      cancelAnimationFrame(frame);
    };
  }, [id]);

  return (
    <section ref={ref} aria-label={title} data-section={id} className="border-b border-neutral-800">
      <div className="flex h-9 items-center gap-1 px-3">
        <button
          type="button"
          aria-expanded={open}
          onClick={() => (open ? toggleOpenSection(id) : revealSection(id))}
          className="flex h-full min-w-0 flex-1 items-center gap-1.5 text-left outline-none focus-visible:ring-1 focus-visible:ring-sky-500"
        >
          <Icon icon={ChevronRight} size={12} className={chevronClass(open)} />
          <h3 className="min-w-0 truncate text-xs font-medium text-neutral-200">{title}</h3>
          {count !== undefined ? (
            <span aria-hidden="true" className="rounded bg-neutral-800 px-1 text-[10px] text-neutral-400 tabular-nums">
              {count}
            </span>
          ) : null}
        </button>
        {actions}
      </div>
      {open ? <div className="px-3 pb-2">{children}</div> : null}
    </section>
  );
}
