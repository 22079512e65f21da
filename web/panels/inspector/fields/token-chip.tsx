// A token value shown as a chip: it opens the namespace's tokens with a search box, and can be detached
// into the size it stands for.

import { useMemo, useRef, useState, type KeyboardEvent } from "react";
import { X } from "lucide-react";
import type { Token } from "../../../document/model";
import type { DimensionValue } from "../../../session/values";
import { Icon } from "../../../shell/kit/icon";
import { cn } from "../../../shell/kit/cn";
import { committedValue } from "./field-math";
import { fullTokenName, shortTokenName } from "../../../document/theme";
import { rankedTokens, tokenChoices, tokenSizePx, type TokenChoice } from "./token-list";

export interface TokenSource {
  tokens: readonly Token[];
  /** The theme namespace of the field's tokens ("spacing", "radius", "text", "color"). */
  namespace: string;
  /** The computed size of the property in px, the detach fallback. */
  computedPx?: number;
}

export const TOKEN_TEXTS = {
  search: "Search or type a value",
  detach: "Detach",
  detachToken: "Detach token",
  noTokens: "No tokens of this kind",
  useTyped: (text: string) => `Press Enter to use ${text}`,
  chip: (label: string, name: string) => `${label}: token ${name}`,
} as const;

const isColour = (namespace: string) => namespace === "color";

export function TokenChip({ label, token, source, onChange }: { label: string; token: string; source: TokenSource; onChange(value: DimensionValue | undefined): void }) {
  const [open, setOpen] = useState(false);
  const [query, setQuery] = useState("");
  const [highlight, setHighlight] = useState(0);
  const chip = useRef<HTMLButtonElement>(null);
  const { namespace } = source;
  const full = fullTokenName(namespace, token);
  const short = shortTokenName(full);
  const choices = useMemo(() => tokenChoices(source.tokens, namespace, token), [source.tokens, namespace, token]);
  const shown = rankedTokens(choices, query);
  const detached = tokenSizePx(source.tokens, namespace, full) ?? source.computedPx;

  const close = () => {
    setOpen(false);
    setQuery("");
    chip.current?.focus();
  };
  const pick = (choice: TokenChoice) => {
    onChange({ token: choice.full });
    close();
  };
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      event.preventDefault();
      setHighlight((h) => Math.max(0, Math.min(shown.length - 1, h + (event.key === "ArrowDown" ? 1 : -1))));
    } else if (event.key === "Enter") {
      event.preventDefault();
      const chosen = shown[highlight];
      if (chosen) return pick(chosen);
      const typed = committedValue(query, undefined);
      if (typed !== null) (onChange(typed), close());
    } else if (event.key === "Escape") {
      event.preventDefault();
      close();
    }
  };

  return (
    <span className="relative flex min-w-0 flex-1 items-center gap-1">
      <button
        ref={chip}
        type="button"
        aria-label={TOKEN_TEXTS.chip(label, short)}
        aria-haspopup="listbox"
        aria-expanded={open}
        onClick={() => (setOpen((o) => !o), setHighlight(0))}
        className="min-w-0 truncate rounded bg-sky-900/60 px-1 text-sky-100"
      >
        {short}
      </button>
      {detached !== undefined ? (
        <button type="button" aria-label={TOKEN_TEXTS.detachToken} onClick={() => onChange(detached)} className="text-neutral-500 hover:text-neutral-200">
          <Icon icon={X} size={10} />
        </button>
      ) : null}
      {open ? (
        <div className="absolute left-0 top-6 z-30 w-56 rounded-md border border-neutral-700 bg-neutral-900 p-1 shadow-xl">
          <input
            autoFocus
            aria-label={TOKEN_TEXTS.search}
            placeholder={TOKEN_TEXTS.search}
            value={query}
            onChange={(event) => (setQuery(event.target.value), setHighlight(0))}
            onKeyDown={onKeyDown}
            className="mb-1 h-7 w-full rounded bg-neutral-800 px-1.5 text-xs text-neutral-100 outline-none"
          />
          <div role="listbox" aria-label={label} className="max-h-56 overflow-y-auto">
            {shown.map((choice, index) => (
              <div
                key={choice.full}
                role="option"
                aria-selected={index === highlight}
                onPointerDown={(event) => (event.preventDefault(), pick(choice))}
                className={cn("flex h-6 items-center gap-2 rounded px-1.5 text-xs text-neutral-200", index === highlight && "bg-neutral-800")}
              >
                {isColour(namespace) ? <span className="size-3 rounded-sm border border-neutral-600" style={{ background: `var(${choice.full})` }} /> : null}
                <span className="min-w-0 flex-1 truncate">{choice.name}</span>
                {isColour(namespace) ? null : <span className="text-neutral-500">{choice.value}</span>}
              </div>
            ))}
            {shown.length === 0 ? (
              <p className="px-1.5 py-1 text-xs text-neutral-500">{query.trim() ? TOKEN_TEXTS.useTyped(query.trim()) : TOKEN_TEXTS.noTokens}</p>
            ) : null}
          </div>
          {detached !== undefined ? (
            <button type="button" onClick={() => (onChange(detached), close())} className="mt-1 h-6 w-full rounded px-1.5 text-left text-xs text-neutral-300 hover:bg-neutral-800">
              {TOKEN_TEXTS.detach}
            </button>
          ) : null}
        </div>
      ) : null}
    </span>
  );
}
