// One token row of the Tokens panel: its preview, its name and value with their inline editors,
// how many layers use it, and its menu.

import { useRef, useState, type KeyboardEvent } from "react";
import { Popover } from "@base-ui-components/react/popover";
import { MoreHorizontal } from "lucide-react";
import { fullTokenName } from "../../document/theme";
import type { Token } from "../../document/model";
import { isTokenRef, type ColourValue } from "../../session/values";
import { MenuButton } from "../../shell/kit/menu-button";
import { Icon } from "../../shell/kit/icon";
import type { PopupMenuItem } from "../../shell/bridge";
import { ColourPicker } from "../inspector/colour";
import { swatchBackground } from "../inspector/colour/swatch";
import { displayValue, rowName, typedValue } from "./model";
import { TOKENS_TEXTS as T } from "./texts";

const capped = (value: string, max: number) => `min(${value}, ${max}px)`;

/** The small picture of a token's value, by its group. */
function Preview({ token, namespace }: { token: Token; namespace: string | undefined }) {
  const box = "flex size-5 shrink-0 items-center justify-center overflow-hidden rounded text-neutral-200";
  switch (namespace) {
    case "text":
      return <span className={box} style={{ fontSize: capped(token.value, 14), lineHeight: 1 }}>Aa</span>;
    case "font":
      return <span className={box} style={{ fontFamily: token.value, fontSize: 12 }}>Aa</span>;
    case "radius":
      return (
        <span className={box}>
          <span className="size-4 border-l-2 border-t-2 border-neutral-300" style={{ borderTopLeftRadius: capped(token.value, 14) }} />
        </span>
      );
    case "spacing":
      return (
        <span className={box}>
          <span className="h-1.5 rounded-sm bg-sky-400" style={{ width: capped(token.value, 16) }} />
        </span>
      );
    case "shadow":
      return (
        <span className={box}>
          <span className="size-3.5 rounded-sm bg-neutral-200" style={{ boxShadow: token.value }} />
        </span>
      );
    default:
      return (
        <span className={box}>
          <span className="size-1.5 rounded-full bg-neutral-400" />
        </span>
      );
  }
}

function ColourSwatch({ token, others, onPick }: { token: Token; others: readonly Token[]; onPick(value: string, mergeKey: string): void }) {
  const pick = (value: ColourValue, mergeKey: string) =>
    onPick(isTokenRef(value) ? `var(${fullTokenName("color", value.token)})` : value, `${mergeKey}:${token.name}`);
  return (
    <Popover.Root>
      <Popover.Trigger aria-label={T.swatch(token.name)} className="size-5 shrink-0 rounded border border-neutral-700" style={{ background: swatchBackground(token.value) }} />
      <Popover.Portal>
        <Popover.Positioner side="left" sideOffset={12} className="z-50">
          <Popover.Popup className="rounded-md border border-neutral-700 bg-neutral-900 shadow-xl outline-none">
            <ColourPicker value={token.value} tokens={others} onChange={pick} />
          </Popover.Popup>
        </Popover.Positioner>
      </Popover.Portal>
    </Popover.Root>
  );
}

/** A text field over a row's name or value: Enter or leaving commits a changed, non-empty text; Escape cancels. */
export function InlineEditor({ label, initial, onCommit, onClose }: { label: string; initial: string; onCommit(text: string): void; onClose(): void }) {
  const [text, setText] = useState(initial);
  const done = useRef(false);
  const finish = (commit: boolean) => {
    if (done.current) return;
    done.current = true;
    if (commit && text.trim() !== "" && text !== initial) onCommit(text);
    onClose();
  };
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Enter") {
      event.preventDefault();
      finish(true);
    } else if (event.key === "Escape") {
      // Handled here, so the panel around keeps its own Escape.
      event.preventDefault();
      event.stopPropagation();
      finish(false);
    }
  };
  return (
    <input
      aria-label={label}
      value={text}
      autoFocus
      spellCheck={false}
      onFocus={(e) => e.currentTarget.select()}
      onChange={(e) => setText(e.target.value)}
      onKeyDown={onKeyDown}
      onBlur={() => finish(true)}
      className="h-6 min-w-0 flex-1 rounded bg-neutral-800 px-1.5 text-xs text-neutral-100 outline-none ring-1 ring-sky-600"
    />
  );
}

export interface TokenRowProps {
  token: Token;
  namespace: string | undefined;
  /** The other colour tokens, offered by a colour swatch's picker. */
  colourTokens: readonly Token[];
  uses: number;
  onRename?(to: string): void;
  onChange(value: string, mergeKey?: string): void;
  onSelectLayers(): void;
  /** "Delete Token" on a token, "Remove Override" on a mode's override. */
  onRemove: { label: string; run(): void };
}

export function TokenRow({ token, namespace, colourTokens, uses, onRename, onChange, onSelectLayers, onRemove }: TokenRowProps) {
  const [editing, setEditing] = useState<"name" | "value" | null>(null);
  const close = () => setEditing(null);
  const items = (): PopupMenuItem[] => [
    ...(onRename ? [{ label: T.menuRename, run: () => setEditing("name") }] : []),
    { label: T.menuEditValue, run: () => setEditing("value") },
    ...(uses > 0 ? [{ label: T.menuSelectLayers, run: onSelectLayers }] : []),
    { type: "separator" },
    { label: onRemove.label, run: onRemove.run },
  ];
  const shown = rowName(token.name, namespace);
  return (
    <li data-token={token.name} className="group/row flex h-7 items-center gap-1.5 rounded px-1 hover:bg-neutral-800/60">
      {namespace === "color" ? (
        <ColourSwatch token={token} others={colourTokens.filter((t) => t.name !== token.name)} onPick={onChange} />
      ) : (
        <Preview token={token} namespace={namespace} />
      )}
      {editing === "name" && onRename ? (
        <InlineEditor label={T.nameField(token.name)} initial={token.name} onCommit={(text) => onRename(text.trim())} onClose={close} />
      ) : (
        <button
          type="button"
          aria-label={T.rename(token.name)}
          disabled={!onRename}
          onClick={() => setEditing("name")}
          className="min-w-10 flex-1 truncate text-left text-xs text-neutral-100 disabled:cursor-default"
        >
          {shown}
        </button>
      )}
      {editing === "value" ? (
        <InlineEditor label={T.valueField(token.name)} initial={token.value} onCommit={(text) => onChange(typedValue(text))} onClose={close} />
      ) : (
        <button
          type="button"
          aria-label={T.editValue(token.name)}
          title={token.value}
          onClick={() => setEditing("value")}
          className="min-w-0 max-w-[45%] truncate text-right font-mono text-[11px] text-neutral-400 hover:text-neutral-100"
        >
          {displayValue(token.value, namespace)}
        </button>
      )}
      <button
        type="button"
        aria-label={T.usedBy(uses)}
        title={T.usedBy(uses)}
        disabled={uses === 0}
        onClick={onSelectLayers}
        className="w-6 shrink-0 text-right text-[11px] tabular-nums text-neutral-500 hover:text-neutral-100 disabled:opacity-50 disabled:hover:text-neutral-500"
      >
        {uses}
      </button>
      <MenuButton label={T.rowActions(shown)} items={items} align="end" className="size-5 justify-center rounded text-neutral-500 hover:bg-neutral-700 hover:text-neutral-100">
        <Icon icon={MoreHorizontal} />
      </MenuButton>
    </li>
  );
}
