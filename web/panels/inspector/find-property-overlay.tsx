// "Find property": the key binding opens a field over the right panel that jumps to one of its fields by name.

import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { tinykeys } from "tinykeys";
import { cn } from "../../shell/kit/cn";
import { commandBindings } from "../../shell/menus/commands";
import { isTextEntry, isTypingTarget, markKeyHandled } from "../../shell/menus/keys";
import { collectFields, findFields, type FoundField } from "./find-property";
import { INSPECTOR_TEXTS as T } from "./texts";

/** Brings the field into view and into use: focused with its text selected, or clicked when it is collapsed. */
function reach(field: FoundField) {
  const el = field.element;
  el.scrollIntoView?.({ block: "nearest" });
  if (el.getAttribute("aria-expanded") === "false") return el.click();
  el.focus();
  if (el instanceof HTMLInputElement || el instanceof HTMLTextAreaElement) el.select();
}

export function FindProperty() {
  const anchor = useRef<HTMLDivElement>(null);
  const [open, setOpen] = useState<{ fields: FoundField[]; back: Element | null } | null>(null);
  const [query, setQuery] = useState("");
  const [at, setAt] = useState(0);

  useEffect(() => {
    const panel = () => (anchor.current?.closest("aside") ?? anchor.current?.parentElement) as HTMLElement | null;
    const start = (event: KeyboardEvent | globalThis.KeyboardEvent) => {
      const here = panel();
      if (!here || here.closest("[hidden],[inert]") || isTextEntry(event.target) || isTypingTarget(event.target)) return;
      // Outside the panel the same key is quick insert's; inside, it stops here.
      if (!(event.target instanceof Node && here.contains(event.target))) return;
      event.preventDefault();
      if (event instanceof Event) markKeyHandled(event);
      setQuery("");
      setAt(0);
      setOpen({ fields: collectFields(here), back: document.activeElement });
    };
    return tinykeys(window, Object.fromEntries(commandBindings("panel.findField").map((b) => [b, start])), { capture: true });
  }, []);

  const close = (refocus = true) => {
    const back = open?.back;
    setOpen(null);
    if (refocus && back instanceof HTMLElement) back.focus();
  };
  const found = open ? findFields(open.fields, query) : [];
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      event.preventDefault();
      setAt((i) => Math.max(0, Math.min(found.length - 1, i + (event.key === "ArrowDown" ? 1 : -1))));
    } else if (event.key === "Enter") {
      event.preventDefault();
      const field = found[at];
      if (!field) return;
      close(false);
      reach(field);
    } else if (event.key === "Escape") {
      event.preventDefault();
      close();
    }
  };

  return (
    <div ref={anchor} className="contents">
      {open ? (
        <div className="absolute inset-x-2 top-2 z-40 rounded-md border border-neutral-700 bg-neutral-900 p-1 shadow-xl">
          <input
            autoFocus
            aria-label={T.findProperty}
            placeholder={T.findProperty}
            value={query}
            onChange={(event) => (setQuery(event.target.value), setAt(0))}
            onKeyDown={onKeyDown}
            onBlur={() => close(false)}
            className="h-7 w-full rounded bg-neutral-800 px-1.5 text-xs text-neutral-100 outline-none"
          />
          {query.trim() ? (
            <div role="listbox" aria-label={T.findProperty} className="mt-1">
              {found.map((f, index) => (
                <div
                  key={`${f.section}:${f.name}`}
                  role="option"
                  aria-selected={index === at}
                  onPointerDown={(event) => (event.preventDefault(), close(false), reach(f))}
                  className={cn("flex h-6 items-center gap-2 rounded px-1.5 text-xs text-neutral-200", index === at && "bg-neutral-800")}
                >
                  <span className="flex-1 truncate">{f.name}</span>
                  {f.section ? <span className="text-neutral-500">{f.section}</span> : null}
                </div>
              ))}
              {found.length === 0 ? <p className="px-1.5 py-1 text-xs text-neutral-500">{T.noProperty(query.trim())}</p> : null}
            </div>
          ) : null}
        </div>
      ) : null}
    </div>
  );
}
