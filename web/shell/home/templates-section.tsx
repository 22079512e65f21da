// The templates row of Home: the account's templates, then the built-in ones not hidden,
// one grid row unless expanded, and the menu that shows or hides them.

import { useEffect, useRef, useState } from "react";
import { useStore } from "zustand";
import { LayoutTemplate, Loader2, SlidersHorizontal } from "lucide-react";
import type { PopupMenuItem } from "../bridge";
import { Icon } from "../kit/icon";
import { toasts } from "../kit/toasts";
import { notAvailable, service } from "../services";
import { accountTemplates, templateCatalogue, loadTemplateCatalogue, newDesignFrom, templatePicture, TEMPLATES, type Template } from "../templates";
import { hiddenTemplates, setTemplateHidden } from "./state";

export const TEMPLATE_TEXTS = {
  title: "Templates",
  more: "More…",
  less: "Less",
  menu: "Show or hide templates",
  showAll: "Show all",
  hideAll: "Hide all",
  makeFailed: "Could not make a design from the template",
} as const;

/** The width a template card needs, gap included; the row holds as many as fit. */
const CARD_MIN_PX = 188;
const GAP_PX = 12;

export function columnsFor(width: number): number {
  return Math.max(1, Math.floor((width + GAP_PX) / (CARD_MIN_PX + GAP_PX)));
}

/** The cards shown: one row's worth unless expanded, and whether there are more. */
export function visibleTemplates<T>(list: readonly T[], columns: number, expanded: boolean): { shown: readonly T[]; more: boolean } {
  const more = list.length > columns;
  return { shown: expanded || !more ? list : list.slice(0, columns), more };
}

interface Card {
  id: string;
  name: string;
  picture: string | null;
}

export function templateMenu(): PopupMenuItem[] {
  const hidden = new Set(hiddenTemplates.getState());
  return [
    { label: TEMPLATE_TEXTS.showAll, run: () => hiddenTemplates.setState([], true) },
    { label: TEMPLATE_TEXTS.hideAll, run: () => hiddenTemplates.setState(TEMPLATES.map((t) => t.id), true) },
    { type: "separator" },
    ...TEMPLATES.map((t) => ({ label: t.name, checked: !hidden.has(t.id), run: () => setTemplateHidden(t.id, !hidden.has(t.id)) })),
  ];
}

function useColumns(): [React.RefObject<HTMLDivElement | null>, number] {
  const ref = useRef<HTMLDivElement | null>(null);
  const [columns, setColumns] = useState(3);
  useEffect(() => {
    const element = ref.current;
    if (!element || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() => setColumns(columnsFor(element.clientWidth)));
    observer.observe(element);
    setColumns(columnsFor(element.clientWidth));
    return () => observer.disconnect();
  }, []);
  return [ref, columns];
}

export function TemplatesSection({ menuButton }: { menuButton: (label: string, items: () => PopupMenuItem[]) => React.ReactNode }) {
  const catalogue = useStore(templateCatalogue);
  const hidden = useStore(hiddenTemplates);
  const custom = useStore(accountTemplates);
  const [expanded, setExpanded] = useState(false);
  const [making, setMaking] = useState<string | null>(null);
  const [ref, columns] = useColumns();
  useEffect(() => void loadTemplateCatalogue(), []);
  const builtIn: readonly Template[] = catalogue.status === "ready" ? catalogue.templates : [];
  const cards: Card[] = [
    ...custom.map((t) => ({ id: t.id, name: t.name, picture: t.thumbnailURL })),
    ...builtIn.filter((t) => !hidden.includes(t.id)).map((t) => ({ id: t.id, name: t.name, picture: templatePicture(t.id) })),
  ];
  const { shown, more } = visibleTemplates(cards, columns, expanded);

  const make = async (id: string) => {
    setMaking(id);
    try {
      const made = await newDesignFrom(id);
      const open = service("openCloudDesign");
      if (!open) notAvailable("Opening designs");
      else await open(made.documentId);
    } catch (error) {
      toasts.error(TEMPLATE_TEXTS.makeFailed, error);
    } finally {
      setMaking(null);
    }
  };

  return (
    <section aria-label={TEMPLATE_TEXTS.title} className="flex flex-col gap-3">
      <div className="flex items-center justify-between">
        <h2 className="text-sm font-semibold text-neutral-200">{TEMPLATE_TEXTS.title}</h2>
        <div className="flex items-center gap-2">
          {more ? (
            <button type="button" onClick={() => setExpanded(!expanded)} className="text-xs text-sky-400 hover:underline">
              {expanded ? TEMPLATE_TEXTS.less : TEMPLATE_TEXTS.more}
            </button>
          ) : null}
          {menuButton(TEMPLATE_TEXTS.menu, templateMenu)}
        </div>
      </div>
      <div ref={ref} className="grid gap-3" style={{ gridTemplateColumns: `repeat(${columns}, minmax(0, 1fr))` }}>
        {shown.map((card) => (
          <button
            key={card.id}
            type="button"
            disabled={making !== null}
            aria-busy={making === card.id}
            onClick={() => void make(card.id)}
            className="group flex flex-col gap-1.5 rounded-lg text-left outline-none focus-visible:ring-2 focus-visible:ring-sky-500 disabled:opacity-60"
          >
            <div className="relative aspect-[16/10] w-full overflow-hidden rounded-lg border border-neutral-800 bg-neutral-900 group-hover:border-neutral-600">
              {card.picture ? <img src={card.picture} alt="" className="size-full object-cover object-top" loading="lazy" /> : <Icon icon={LayoutTemplate} className="m-auto text-neutral-600" />}
              {making === card.id ? (
                <span className="absolute inset-0 flex items-center justify-center bg-black/50">
                  <Icon icon={Loader2} className="animate-spin text-white" />
                </span>
              ) : null}
            </div>
            <span className="truncate text-xs text-neutral-300">{card.name}</span>
          </button>
        ))}
      </div>
    </section>
  );
}

export const TemplatesMenuIcon = SlidersHorizontal;
