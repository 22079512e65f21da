// The font family picker: a trigger in the family's own font and a searchable list of the theme's
// font tokens, the design's families and the installed ones.

import { useMemo, useState, type KeyboardEvent } from "react";
import { ChevronDown } from "lucide-react";
import type { Token } from "../../../document/model";
import { Icon } from "../../../shell/kit/icon";
import { cn } from "../../../shell/kit/cn";
import { tokenFamily } from "./missing";
import type { InstalledFamily } from "./families";
import { TYPOGRAPHY_TEXTS as T } from "./texts";

export interface FontRow {
  label: string;
  family: string;
  detail?: string;
  /** Set on theme font rows: picking writes the token. */
  token?: string;
}

export interface FontGroup {
  title: string;
  rows: FontRow[];
  /** Rows past the shown ones. */
  more: number;
}

export const ROW_LIMIT = 80;
const PREVIEW_STACK = "ui-sans-serif, system-ui, sans-serif";
export const previewFont = (family: string) => `"${family.replace(/["\\]/g, "\\$&")}", ${PREVIEW_STACK}`;

export interface FontSources {
  tokens: readonly Token[];
  /** The design's families with whether each can be shown. */
  design: readonly { family: string; available: boolean }[];
  installed: readonly InstalledFamily[];
}

/** The picker's groups for a query: each family once (the first group wins), at most 80 rows a group. */
export function fontGroups(sources: FontSources, query: string): FontGroup[] {
  const seen = new Set<string>();
  const needle = query.trim().toLowerCase();
  const keep = (row: FontRow) => needle === "" || row.label.toLowerCase().includes(needle) || (row.detail ?? "").toLowerCase().includes(needle);
  const group = (title: string, candidates: FontRow[]): FontGroup => {
    const rows: FontRow[] = [];
    for (const row of candidates) {
      const key = row.family.toLowerCase();
      if (seen.has(key)) continue;
      seen.add(key);
      if (keep(row)) rows.push(row);
    }
    return { title, rows: rows.slice(0, ROW_LIMIT), more: Math.max(0, rows.length - ROW_LIMIT) };
  };
  const themeRows = sources.tokens
    .filter((t) => t.name.startsWith("--font-") && !t.name.startsWith("--font-weight"))
    .flatMap((t): FontRow[] => {
      const family = tokenFamily(t.value, sources.tokens);
      return family ? [{ label: t.name.slice("--font-".length), family, token: t.name }] : [];
    });
  const groups = [
    group(T.themeFonts, themeRows),
    group(T.inThisDesign, sources.design.map((d) => ({ label: d.family, family: d.family, detail: d.available ? undefined : T.missingDetail }))),
    group(T.installed, sources.installed.map((f) => ({ label: f.family, family: f.family, detail: f.axes.length > 0 ? T.variable : undefined }))),
  ];
  return groups.filter((g) => g.rows.length > 0 || g.more > 0);
}

export interface FontPickerProps {
  /** What the trigger shows: the family, "Mixed" or "Default". */
  shown: string;
  /** The family the trigger is drawn in, when there is one. */
  family?: string;
  /** The token's short name when the family comes from a token. */
  tokenName?: string;
  sources: FontSources;
  /** The current row's family or token, marked in the list. */
  current?: string;
  open: boolean;
  onOpenChange(open: boolean): void;
  onPick(row: FontRow): void;
  label?: string;
}

export function FontPicker({ shown, family, tokenName, sources, current, open, onOpenChange, onPick, label = T.fontFamily }: FontPickerProps) {
  const [query, setQuery] = useState("");
  const groups = useMemo(() => (open ? fontGroups(sources, query) : []), [open, sources, query]);
  const pick = (row: FontRow) => {
    onOpenChange(false);
    setQuery("");
    onPick(row);
  };
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Enter") {
      event.preventDefault();
      const first = groups.find((g) => g.rows.length > 0)?.rows[0];
      if (first) pick(first);
    } else if (event.key === "Escape") {
      event.preventDefault();
      onOpenChange(false);
    }
  };
  return (
    <div className="relative min-w-0 flex-1">
      <button
        type="button"
        aria-label={label}
        aria-expanded={open}
        onClick={() => onOpenChange(!open)}
        className="flex h-7 w-full min-w-0 items-center gap-1 rounded bg-neutral-800 px-1.5 text-left text-xs text-neutral-100"
      >
        <span className="min-w-0 flex-1 truncate" style={family ? { fontFamily: previewFont(family) } : undefined}>
          {shown}
        </span>
        {tokenName ? <span className="rounded bg-neutral-700 px-1 text-[10px] text-neutral-300">{tokenName}</span> : null}
        <Icon icon={ChevronDown} size={12} className="text-neutral-500" />
      </button>
      {open ? (
        <div role="dialog" aria-label={label} className="mt-1 flex max-h-80 flex-col rounded border border-neutral-700 bg-neutral-900 p-1 shadow-lg">
          <input
            autoFocus
            aria-label={T.searchFonts}
            placeholder={T.searchFonts}
            value={query}
            onChange={(event) => setQuery(event.target.value)}
            onKeyDown={onKeyDown}
            className="mb-1 h-7 rounded bg-neutral-800 px-1.5 text-xs text-neutral-100 outline-none placeholder:text-neutral-500"
          />
          <div role="listbox" aria-label={label} className="min-h-0 flex-1 overflow-y-auto">
            {groups.length === 0 ? <p className="px-1.5 py-1 text-xs text-neutral-500">{T.noFont}</p> : null}
            {groups.map((g) => (
              <div key={g.title} role="group" aria-label={g.title}>
                <p className="px-1.5 pt-1 text-[10px] font-medium uppercase text-neutral-500">{g.title}</p>
                {g.rows.map((row) => {
                  const isCurrent = current !== undefined && (row.token ?? row.family).toLowerCase() === current.toLowerCase();
                  return (
                    <button
                      key={row.token ?? row.family}
                      type="button"
                      role="option"
                      aria-selected={isCurrent}
                      onClick={() => pick(row)}
                      className={cn("flex h-7 w-full items-center gap-2 rounded px-1.5 text-left text-xs text-neutral-100 hover:bg-neutral-800", isCurrent && "bg-neutral-800")}
                    >
                      <span className="min-w-0 flex-1 truncate" style={{ fontFamily: previewFont(row.family) }}>
                        {row.label}
                      </span>
                      {row.detail ? <span className="text-[10px] text-neutral-500">{row.detail}</span> : null}
                    </button>
                  );
                })}
                {g.more > 0 ? <p className="px-1.5 py-1 text-[11px] text-neutral-500">{T.more(g.more)}</p> : null}
              </div>
            ))}
          </div>
        </div>
      ) : null}
    </div>
  );
}
