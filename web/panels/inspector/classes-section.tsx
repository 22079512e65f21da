// The Classes section: the classes every selected element shares as removable chips, the parts bound to
// props as fixed chips, and a field that adds classes with suggestions from the theme's class names.

import { useRef, useState, type KeyboardEvent } from "react";
import { X } from "lucide-react";
import { Icon } from "../../shell/kit/icon";
import { cn } from "../../shell/kit/cn";
import { Section } from "../kit/sections";
import { addClasses, classNamesFor, removeClass, sharedClasses } from "../../session/styles";
import { boundPartText, classSuggestions, withSuggestion } from "./class-suggestions";
import type { ElementView } from "./element-view";
import { INSPECTOR_TEXTS as T, LABELS } from "./texts";

export function ClassesSection({ view, themeCss }: { view: ElementView; themeCss: string }) {
  const { classes, mixed } = sharedClasses(view.elements);
  const passthrough = new Set(view.engine.read(view.node.className.classes).passthrough);
  const parts = view.node.className.parts;
  return (
    <Section id="classes" title={T.classes}>
      <div className="flex flex-wrap gap-1">
        {classes.map((name) => (
          <span key={name} className={cn("flex h-6 max-w-full min-w-0 items-center gap-1 rounded bg-neutral-800 pl-1.5 pr-0.5 font-mono text-[11px] text-neutral-200", passthrough.has(name) && "text-neutral-500")}>
            {/* A long arbitrary value (an inline image address) stays inside the panel; its whole text is the tooltip. */}
            <span className="truncate" title={name}>{name}</span>
            <button
              type="button"
              aria-label={T.removeClass(name)}
              onClick={() => view.edit(LABELS.removeClass, (e) => removeClass(e, name))}
              className="flex size-4 shrink-0 items-center justify-center rounded text-neutral-500 hover:text-neutral-100"
            >
              <Icon icon={X} size={10} />
            </button>
          </span>
        ))}
        {parts.map((part, index) => (
          <span key={`part-${index}`} title={T.boundClass} className="flex h-6 items-center rounded border border-dashed border-neutral-700 px-1.5 font-mono text-[11px] text-neutral-400">
            {boundPartText(part)}
          </span>
        ))}
      </div>
      {mixed ? <p className="text-xs text-neutral-500">{T.mixed}</p> : null}
      <AddClassesField themeCss={themeCss} onAdd={(text) => view.edit(LABELS.addClasses, (e) => addClasses(e, text))} />
    </Section>
  );
}

function AddClassesField({ themeCss, onAdd }: { themeCss: string; onAdd(text: string): void }) {
  const [text, setText] = useState("");
  const [names, setNames] = useState<readonly string[]>([]);
  const [highlight, setHighlight] = useState(-1);
  const asked = useRef<string | null>(null);
  const suggestions = classSuggestions(names, text);

  const load = () => {
    if (asked.current === themeCss) return;
    asked.current = themeCss;
    void classNamesFor(themeCss).then((list) => {
      if (asked.current === themeCss) setNames(list);
    });
  };
  const submit = () => {
    if (text.trim()) onAdd(text);
    setText("");
    setHighlight(-1);
  };
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      if (suggestions.length === 0) return;
      event.preventDefault();
      const by = event.key === "ArrowDown" ? 1 : -1;
      setHighlight((h) => (h + by + suggestions.length) % suggestions.length);
    } else if (event.key === "Enter") {
      event.preventDefault();
      if (highlight >= 0 && suggestions[highlight]) (setText(withSuggestion(text, suggestions[highlight]) + " "), setHighlight(-1));
      else submit();
    } else if (event.key === "Escape") {
      setText("");
      setHighlight(-1);
    }
  };
  return (
    <div className="relative">
      <input
        aria-label={T.addClasses}
        placeholder={T.addClasses}
        value={text}
        onFocus={load}
        onChange={(event) => (setText(event.target.value), setHighlight(-1))}
        onKeyDown={onKeyDown}
        className="h-7 w-full rounded bg-neutral-800 px-1.5 font-mono text-xs text-neutral-100 outline-none placeholder:font-sans placeholder:text-neutral-500"
      />
      {suggestions.length > 0 ? (
        <div role="listbox" aria-label={T.addClasses} className="absolute inset-x-0 top-8 z-30 max-h-48 overflow-y-auto rounded-md border border-neutral-700 bg-neutral-900 p-1 shadow-xl">
          {suggestions.map((s, index) => (
            <div
              key={s}
              role="option"
              aria-selected={index === highlight}
              onPointerDown={(event) => (event.preventDefault(), setText(withSuggestion(text, s) + " "))}
              className={cn("rounded px-1.5 py-0.5 font-mono text-[11px] text-neutral-200", index === highlight && "bg-neutral-800")}
            >
              {s}
            </div>
          ))}
        </div>
      ) : null}
    </div>
  );
}
