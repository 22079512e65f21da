// The searchable list of the command palette (and of quick insert): a query box over titled
// sections of ranked entries, with a keyboard highlight that always rests on an entry.

import { useEffect, useId, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { cn } from "../kit/cn";
import { rankSections, type PaletteEntry, type PaletteSection } from "./rank";

export const NOTHING_MATCHES = "Nothing matches your search";

export interface SearchListProps {
  sections: readonly PaletteSection[];
  query: string;
  onQueryChange: (query: string) => void;
  /** Also the query box's accessible name. */
  placeholder: string;
  onRun: (entry: PaletteEntry) => void;
}

export function SearchList({ sections, query, onQueryChange, placeholder, onRun }: SearchListProps) {
  const shown = useMemo(() => rankSections(sections, query), [sections, query]);
  const flat = useMemo(() => shown.flatMap((s) => s.entries), [shown]);
  // The highlight names an entry for the query it was moved under; a new query starts at the top.
  const [highlight, setHighlight] = useState<{ query: string; id: string } | null>(null);
  const at = highlight && highlight.query === query ? Math.max(0, flat.findIndex((e) => e.id === highlight.id)) : 0;
  const current = flat[at];
  const listId = useId();
  const optionId = (index: number) => `${listId}-${index}`;
  const input = useRef<HTMLInputElement>(null);
  const list = useRef<HTMLDivElement>(null);

  useEffect(() => input.current?.focus(), []);
  useEffect(() => {
    const el = list.current?.querySelector<HTMLElement>(`[data-index="${at}"]`);
    el?.scrollIntoView?.({ block: "nearest" });
  }, [at, flat]);

  const move = (step: number) => {
    if (flat.length === 0) return;
    const next = (((at + step) % flat.length) + flat.length) % flat.length;
    setHighlight({ query, id: flat[next].id });
  };
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.nativeEvent.isComposing) return;
    if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      event.preventDefault();
      move(event.key === "ArrowDown" ? 1 : -1);
    } else if (event.key === "Enter") {
      event.preventDefault();
      if (current) onRun(current);
    }
  };

  let index = 0;
  return (
    <div className="flex min-h-0 flex-col">
      <input
        ref={input}
        type="text"
        role="combobox"
        aria-expanded="true"
        aria-controls={listId}
        aria-autocomplete="list"
        aria-activedescendant={current ? optionId(at) : undefined}
        aria-label={placeholder}
        placeholder={placeholder}
        value={query}
        spellCheck={false}
        autoComplete="off"
        onChange={(e) => onQueryChange(e.target.value)}
        onKeyDown={onKeyDown}
        className="h-11 w-full border-b border-neutral-800 bg-transparent px-4 text-sm text-neutral-100 outline-none placeholder:text-neutral-500"
      />
      <div ref={list} id={listId} role="listbox" aria-label={placeholder} className="min-h-0 flex-1 overflow-y-auto p-1.5">
        {shown.length === 0 ? (
          <p role="status" className="px-3 py-6 text-center text-sm text-neutral-500">
            {NOTHING_MATCHES}
          </p>
        ) : (
          shown.map((section, sectionAt) => (
            <div key={section.title} role="group" aria-labelledby={`${listId}-s${sectionAt}`} className="pb-1">
              <div id={`${listId}-s${sectionAt}`} role="presentation" className="px-2.5 pt-2 pb-1 text-xs font-medium text-neutral-500">
                {section.title}
              </div>
              {section.entries.map((entry) => {
                const i = index++;
                return (
                  <div
                    key={entry.id}
                    id={optionId(i)}
                    role="option"
                    aria-selected={i === at}
                    data-index={i}
                    // The query box keeps the focus, so the query and the caret stay as they were.
                    onMouseDown={(e) => e.preventDefault()}
                    onMouseMove={() => i !== at && setHighlight({ query, id: entry.id })}
                    onClick={() => onRun(entry)}
                    className={cn("flex h-8 cursor-default items-center gap-2 rounded-md px-2.5 text-sm text-neutral-200", i === at && "bg-sky-600/30 text-neutral-50")}
                  >
                    {entry.picture ? <img src={entry.picture} alt="" className="size-4 shrink-0 rounded-sm object-cover" /> : null}
                    <span className="truncate">{entry.label}</span>
                    {entry.detail ? <span className="truncate text-neutral-500">{entry.detail}</span> : null}
                    {entry.shortcut ? <kbd className="ml-auto shrink-0 pl-3 font-sans text-xs text-neutral-500">{entry.shortcut}</kbd> : null}
                  </div>
                );
              })}
            </div>
          ))
        )}
      </div>
    </div>
  );
}
