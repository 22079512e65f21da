// The number field of the inspector: a label or adornment that scrubs, a text box that takes numbers with
// units, keywords, token names and relative edits, and a token chip when the value is a token.

import { useEffect, useRef, useState, type KeyboardEvent, type ReactNode } from "react";
import { displayDimension, round2, type DimensionValue } from "../../../session/values";
import { hasDesktopFacilities, menuPositionBelow, popupMenu } from "../../../shell/bridge";
import { cn } from "../../../shell/kit/cn";
import { MIXED } from "../../kit/sections";
import { committedValue, stepFactor, stepped, type NumberRange } from "./field-math";
import { memoField } from "./memo-field";
import { startScrub } from "./scrub";
import { TokenChip, type TokenSource } from "./token-chip";

export interface FieldProps<V> {
  label: string;
  value: V | undefined;
  mixed?: boolean;
  /** What the empty field shows; "Mixed" overrides it. */
  placeholder?: string;
  disabled?: boolean;
  onChange(value: V | undefined, mergeKey?: string): void;
}

export interface Preset {
  label: string;
  value: DimensionValue;
}

export interface DimensionFieldProps extends FieldProps<DimensionValue>, NumberRange {
  /** A short adornment drawn instead of the label ("W", an icon). */
  adornment?: ReactNode;
  /** The theme tokens a token value is picked from. */
  tokens?: TokenSource;
  /** Offered as "{label} presets" in the desktop host. */
  presets?: readonly Preset[];
  /** Only numbers are values: a keyword or token name typed in reverts. */
  numeric?: boolean;
}

export const presetsLabel = (label: string) => `${label} presets`;

/** The text a field shows for its value, scaled fields multiplied out. */
export function fieldText(value: DimensionValue | undefined, scale = 1): string {
  if (typeof value === "number") return String(round2(value * scale));
  return displayDimension(value);
}

const placeholderNumber = (text: string | undefined) => {
  const n = text === undefined ? NaN : Number.parseFloat(text);
  return Number.isFinite(n) ? n : undefined;
};

/** A placeholder (inherited or rendered, in stored units) as a scaled field shows it: 0.5 opacity as 50. */
const placeholderText = (text: string | undefined, scale: number) =>
  scale !== 1 && text !== undefined && /^-?\d*\.?\d+$/.test(text) ? fieldText(Number(text), scale) : text;

function DimensionFieldBody(props: DimensionFieldProps) {
  const { label, value, mixed, placeholder, disabled, onChange, adornment, tokens, presets } = props;
  const range: NumberRange = { min: props.min, max: props.max, step: props.step, scale: props.scale };
  const scale = range.scale ?? 1;
  const shown = fieldText(value, scale);
  const [text, setText] = useState(shown);
  const editing = useRef(false);
  useEffect(() => {
    if (!editing.current) setText(shown);
  }, [shown]);

  const current = (): number => {
    if (typeof value === "number") return value;
    const fromPlaceholder = placeholderNumber(placeholder);
    return fromPlaceholder ?? 0;
  };
  const commit = () => {
    editing.current = false;
    if (text === shown) return;
    const next = committedValue(text, value, range);
    if (next === null || (props.numeric && next !== undefined && typeof next !== "number")) return setText(shown);
    // What was written, not what was typed: a clamped or evaluated value may leave the prop as it was.
    setText(next === undefined ? "" : fieldText(next, scale));
    onChange(next);
  };
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Enter") {
      event.preventDefault();
      commit();
    } else if (event.key === "Escape") {
      event.preventDefault();
      editing.current = false;
      setText(shown);
    } else if (event.key === "ArrowUp" || event.key === "ArrowDown") {
      event.preventDefault();
      const next = stepped(current(), (event.key === "ArrowUp" ? 1 : -1) * stepFactor(event), range);
      editing.current = false;
      setText(fieldText(next, scale));
      onChange(next);
    }
  };

  const token = typeof value === "object" && value !== null && "token" in value ? value.token : undefined;
  return (
    <div className={cn("flex h-7 min-w-0 items-center gap-1 rounded bg-neutral-800 px-1.5 text-xs", disabled && "opacity-50")}>
      <span
        aria-hidden="true"
        title={label}
        onPointerDown={(event) =>
          !disabled && startScrub(event, { label, range, start: current, write: (n, key) => (setText(fieldText(n, scale)), onChange(n, key)) })
        }
        className="shrink-0 cursor-ew-resize select-none text-neutral-500"
      >
        {adornment ?? label}
      </span>
      {token !== undefined && tokens ? (
        <TokenChip label={label} token={token} source={tokens} onChange={(v) => onChange(v)} />
      ) : (
        <input
          aria-label={label}
          value={text}
          disabled={disabled}
          placeholder={mixed ? MIXED : placeholderText(placeholder, scale)}
          onChange={(event) => ((editing.current = true), setText(event.target.value))}
          onBlur={commit}
          onKeyDown={onKeyDown}
          className="min-w-0 flex-1 bg-transparent text-neutral-100 tabular-nums outline-none placeholder:text-neutral-500"
        />
      )}
      {presets && presets.length > 0 && hasDesktopFacilities ? (
        <button
          type="button"
          aria-label={presetsLabel(label)}
          aria-haspopup="menu"
          onClick={(event) => {
            const at = menuPositionBelow(event.currentTarget);
            void popupMenu(presets.map((p) => ({ label: p.label, run: () => onChange(p.value) })), at);
          }}
          className="shrink-0 text-neutral-500 hover:text-neutral-200"
        >
          ▾
        </button>
      ) : null}
    </div>
  );
}

export const DimensionField = memoField(DimensionFieldBody, "DimensionField");

/** A plain number: the dimension field without keywords or tokens. */
export function NumberField(props: Omit<DimensionFieldProps, "value" | "onChange" | "tokens"> & FieldProps<number>) {
  const { value, onChange, ...rest } = props;
  return (
    <DimensionField
      {...rest}
      numeric
      value={value}
      onChange={(next, key) => {
        if (next === undefined || typeof next === "number") onChange(next, key);
      }}
    />
  );
}
