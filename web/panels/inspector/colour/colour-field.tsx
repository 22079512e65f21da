// The one-row colour field: a swatch that opens the picker, the colour as hex or its token chip, the
// opacity in whole percent and the remove button.

import { useEffect, useRef, useState, type ReactNode } from "react";
import { Popover } from "@base-ui-components/react/popover";
import { X } from "lucide-react";
import { parse } from "culori";
import { shortTokenName } from "../../../document/theme";
import { colourParts, colourToCss, colourToHex, hexDisplay, isTokenRef, parseColourInput, withAlpha, type ColourValue, type ThemeTokens } from "../../../session/values";
import { Icon } from "../../../shell/kit/icon";
import { ColourPicker } from "./colour-picker";
import { addRecentColour } from "./picker-model";
import { swatchBackground } from "./swatch";
import { openColourPanel } from "./system-panel";
import { commitKeys } from "./gestures";
import { COLOUR_TEXTS as T } from "./texts";
import { memoField } from "../fields/memo-field";

export interface ColourFieldProps {
  label: string;
  value: ColourValue | undefined;
  mixed?: boolean;
  /** The inherited or computed colour the empty field shows. */
  placeholder?: string;
  tokens: ThemeTokens;
  /** Whether the theme's colour tokens can be picked. */
  acceptsTokens?: boolean;
  /** Nothing removes the colour when absent. */
  removable?: boolean;
  /** Above the picker's area (the fill kind switch). */
  pickerHeader?: ReactNode;
  /** The value of a token the document's theme does not define (the engine's built-in colours). */
  resolveToken?: (name: string) => string | undefined;
  onChange(value: ColourValue | undefined, mergeKey?: string): void;
}

/** Whether typed text carries its own alpha ("#f808", "rgb(0 0 0 / 50%)"). */
function hasOwnAlpha(text: string): boolean {
  const t = text.trim();
  if (/^#?([0-9a-f]{4}|[0-9a-f]{8})$/i.test(t)) return true;
  return /^[a-z]/i.test(t) && parse(t)?.alpha !== undefined;
}

/** The field's typed text as a colour value, keeping the field's alpha when the text has none. */
export function typedColour(text: string, tokens: ThemeTokens, alpha: number): ColourValue | undefined {
  const read = parseColourInput(text, tokens);
  if (read === undefined) return undefined;
  return alpha < 1 && !hasOwnAlpha(text) ? withAlpha(read, alpha) : read;
}

/** Keeps one receiver of the system colour panel for the field's life; the newest opening wins. */
function useSystemColourPanel(onColour: (colour: string, mergeKey: string) => void) {
  const release = useRef<(() => void) | null>(null);
  const latest = useRef(onColour);
  latest.current = onColour;
  useEffect(() => () => release.current?.(), []);
  return (alpha: number) => {
    release.current?.();
    // The panel opens on black at the picker's alpha and answers with whole colours.
    release.current = openColourPanel({ red: 0, green: 0, blue: 0, alpha }, (colour, gesture) => latest.current(colour, `colour-panel:${gesture}`));
  };
}

export const ColourField = memoField(ColourFieldBody, "ColourField", ["resolveToken"]);

function ColourFieldBody({ label, value, mixed, placeholder, tokens, acceptsTokens = true, removable = true, pickerHeader, resolveToken, onChange }: ColourFieldProps) {
  const parts = value === undefined ? undefined : colourParts(value);
  const alpha = parts?.alpha ?? 1;
  const resolved = value === undefined ? placeholder : (colourToCss(value, tokens) ?? builtIn(parts, resolveToken));
  const keyed = (key?: string) => (key === undefined ? undefined : `${key}:${label}`);
  const lastWritten = useRef<string | undefined>(undefined);
  const [open, setOpen] = useState(false);

  const write = (next: ColourValue | undefined, key?: string) => {
    if (typeof next === "string") lastWritten.current = next;
    onChange(next, keyed(key));
  };
  const fromPicker = (next: ColourValue, key: string) => write(isTokenRef(next) ? withAlpha(next, alpha) : next, key);
  const systemPanel = useSystemColourPanel((colour, key) => write(colour, key));

  const baseText = parts === undefined ? "" : isTokenRef(parts.base) ? "" : baseHex(parts.base, tokens);
  // What the user is typing; the value's own text shows whenever nothing is being typed.
  const [draft, setDraft] = useState<string | null>(null);
  const text = draft ?? baseText;
  const setText = (next: string | null) => setDraft(next);
  const commit = () => {
    setDraft(null);
    if (text === baseText) return;
    const next = typedColour(text, tokens, alpha);
    if (next !== undefined) write(next);
  };
  const [alphaDraft, setAlphaDraft] = useState<string | null>(null);
  const alphaText = alphaDraft ?? alphaDisplay(value, alpha);
  const setAlphaText = (next: string | null) => setAlphaDraft(next);
  const commitAlpha = () => {
    setAlphaDraft(null);
    if (value === undefined || alphaText === alphaDisplay(value, alpha)) return;
    const n = alphaText.trim() === "" ? 100 : Number(alphaText.replace(/%$/, ""));
    if (Number.isFinite(n)) write(withAlpha(value, Math.min(100, Math.max(0, n)) / 100));
  };

  const onOpenChange = (next: boolean) => {
    setOpen(next);
    if (next) lastWritten.current = undefined;
    else if (lastWritten.current) addRecentColour(lastWritten.current);
  };
  const token = parts && isTokenRef(parts.base) ? parts.base.token : undefined;

  return (
    <div className="flex items-center gap-1" role="group" aria-label={label}>
      <Popover.Root open={open} onOpenChange={onOpenChange}>
        <Popover.Trigger
          aria-label={T.swatch(label)}
          className="size-6 shrink-0 rounded border border-neutral-700"
          style={{ background: swatchBackground(resolved) }}
        />
        <Popover.Portal>
          <Popover.Positioner side="left" sideOffset={12} className="z-50">
            <Popover.Popup className="rounded-md border border-neutral-700 bg-neutral-900 shadow-xl outline-none">
              <ColourPicker
                value={resolved}
                tokens={acceptsTokens ? tokens : undefined}
                currentToken={token}
                onChange={fromPicker}
                onSystemPanel={systemPanel}
                header={pickerHeader}
              />
            </Popover.Popup>
          </Popover.Positioner>
        </Popover.Portal>
      </Popover.Root>
      {token !== undefined ? (
        <div className="flex h-7 min-w-0 flex-1 items-center gap-1 rounded bg-neutral-800 px-1.5 text-xs text-sky-300">
          <span className="min-w-0 flex-1 truncate">{shortTokenName(token.startsWith("--") ? token : `--color-${token}`) || token}</span>
          <button
            type="button"
            className="text-[10px] text-neutral-400 hover:text-neutral-100"
            onClick={() => {
              const hex = colourToHex({ token }, tokens) ?? (resolved ? colourToHex(withAlpha(resolved, 1), tokens) : undefined);
              if (hex) write(withAlpha(hex, alpha));
            }}
          >
            {T.detach}
          </button>
        </div>
      ) : (
        <input
          aria-label={label}
          value={text}
          placeholder={mixed ? T.mixed : placeholder ? hexDisplay(baseHex(placeholder, tokens)) : undefined}
          onChange={(event) => setText(event.target.value)}
          onBlur={commit}
          onKeyDown={commitKeys(commit, () => setText(null))}
          className="h-7 min-w-0 flex-1 rounded bg-neutral-800 px-1.5 font-mono text-[11px] text-neutral-100 outline-none placeholder:text-neutral-500"
        />
      )}
      <input
        aria-label={T.opacityOf(label)}
        value={alphaText}
        placeholder={mixed ? T.mixed : "100"}
        onChange={(event) => setAlphaText(event.target.value)}
        onBlur={commitAlpha}
        onKeyDown={commitKeys(commitAlpha, () => setAlphaText(null))}
        className="h-7 w-11 shrink-0 rounded bg-neutral-800 px-1.5 text-right text-[11px] tabular-nums text-neutral-100 outline-none"
      />
      {removable && (value !== undefined || mixed) ? (
        <button type="button" aria-label={T.remove(label)} title={T.remove(label)} onClick={() => onChange(undefined)} className="flex size-6 shrink-0 items-center justify-center rounded text-neutral-400 hover:bg-neutral-800">
          <Icon icon={X} size={12} />
        </button>
      ) : null}
    </div>
  );
}

/** A token of the engine's own colours at the value's alpha. */
function builtIn(parts: ReturnType<typeof colourParts> | undefined, resolveToken?: (name: string) => string | undefined): string | undefined {
  if (!parts || !isTokenRef(parts.base) || !resolveToken) return undefined;
  const name = parts.base.token.startsWith("--") ? parts.base.token : `--color-${parts.base.token}`;
  const css = resolveToken(name);
  if (css === undefined) return undefined;
  const out = withAlpha(css, parts.alpha);
  return typeof out === "string" ? out : undefined;
}

/** A parseable colour as six upper-case hex digits; other text as written. */
function baseHex(base: string, tokens: ThemeTokens): string {
  if (parse(base) === undefined) return base;
  const hex = colourToHex(withAlpha(base, 1), tokens);
  return hex ? hex.slice(1).toUpperCase() : base;
}

function alphaDisplay(value: ColourValue | undefined, alpha: number): string {
  return value === undefined ? "" : String(Math.round(alpha * 100));
}
