// Fields that pick from a list: a select with a reset entry that removes the property (a native popup in
// the desktop host, a list box elsewhere), a presets menu, a text field and a group of toggles.

import { useEffect, useState, type KeyboardEvent, type ReactNode } from "react";
import { ChevronDown } from "lucide-react";
import { hasDesktopFacilities, type PopupMenuItem } from "../../../shell/bridge";
import { Icon } from "../../../shell/kit/icon";
import { cn } from "../../../shell/kit/cn";
import { MIXED } from "../../kit/sections";
import type { FieldProps } from "./dimension-field";
import { MenuButton } from "../../../shell/kit/menu-button";
import { memoField } from "./memo-field";

export const DEFAULT_RESET = "Default";

export interface SelectOption {
  value: string;
  label?: string;
}

export interface SelectFieldProps extends FieldProps<string> {
  options: readonly SelectOption[];
  /** Drawn before the value, such as an icon with a tooltip. */
  prefix?: ReactNode;
  /** The menu's unset entry when it is not the placeholder ("None" under "Other"). */
  reset?: string;
}

const optionLabel = (o: SelectOption) => o.label ?? o.value;

/** The native menu of a select: the reset entry (checked when unset), a separator, then the options. */
export function selectMenuItems(props: Pick<SelectFieldProps, "options" | "value" | "placeholder" | "onChange" | "reset">): PopupMenuItem[] {
  const { options, value, placeholder, onChange } = props;
  return [
    { label: props.reset ?? placeholder ?? DEFAULT_RESET, checked: value === undefined, run: () => onChange(undefined) },
    { type: "separator" },
    ...options.map((o) => ({ label: optionLabel(o), checked: o.value === value, run: () => onChange(o.value) })),
  ];
}

const boxClass = "flex h-7 min-w-0 items-center gap-1 rounded bg-neutral-800 px-1.5 text-xs text-neutral-100";

export const SelectField = memoField(SelectFieldBody, "SelectField");

function SelectFieldBody(props: SelectFieldProps) {
  const { label, value, mixed, placeholder, disabled, options, prefix, onChange } = props;
  const current = options.find((o) => o.value === value);
  const reset = placeholder ?? DEFAULT_RESET;
  if (hasDesktopFacilities) {
    return (
      <MenuButton label={label} items={() => selectMenuItems(props)} disabled={disabled} className={cn(boxClass, "w-full text-left")}>
        {prefix}
        <span className={cn("min-w-0 flex-1 truncate", !current && "text-neutral-500")}>{current ? optionLabel(current) : mixed ? MIXED : reset}</span>
        <Icon icon={ChevronDown} size={12} className="text-neutral-500" />
      </MenuButton>
    );
  }
  return (
    <label className={boxClass}>
      {prefix}
      <select
        aria-label={label}
        value={value ?? ""}
        disabled={disabled}
        onChange={(event) => onChange(event.target.value === "" ? undefined : event.target.value)}
        className="min-w-0 flex-1 bg-transparent outline-none"
      >
        <option value="">{mixed ? MIXED : reset}</option>
        {options.map((o) => (
          <option key={o.value} value={o.value}>
            {optionLabel(o)}
          </option>
        ))}
      </select>
    </label>
  );
}

export interface PresetFieldProps {
  label: string;
  items: () => PopupMenuItem[];
  children: ReactNode;
}

/** A menu of presets opened from a small button beside the fields it sets. */
export function PresetField({ label, items, children }: PresetFieldProps) {
  return (
    <MenuButton label={label} items={items} className="h-7 rounded px-1.5 text-xs text-neutral-300 hover:bg-neutral-800">
      {children}
    </MenuButton>
  );
}

export interface TextFieldProps extends FieldProps<string> {
  multiline?: boolean;
  /** Called on every change instead of on commit (a text area that edits as it is typed in). */
  live?: boolean;
}

/** Text committed on Enter or blur and reverted on Escape; an empty text clears the value. */
export const TextField = memoField(TextFieldBody, "TextField");

function TextFieldBody({ label, value, mixed, placeholder, disabled, multiline, live, onChange }: TextFieldProps) {
  const shown = value ?? "";
  const [text, setText] = useState(shown);
  useEffect(() => setText(shown), [shown]);
  const commit = () => {
    if (text !== shown) onChange(text === "" ? undefined : text);
  };
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Enter") (event.preventDefault(), commit());
    else if (event.key === "Escape") (event.preventDefault(), setText(shown));
  };
  const common = { "aria-label": label, placeholder: mixed ? MIXED : placeholder, disabled };
  if (multiline) {
    return (
      <textarea
        {...common}
        value={text}
        rows={3}
        onChange={(event) => (setText(event.target.value), live && onChange(event.target.value))}
        onBlur={live ? undefined : commit}
        className="min-h-16 w-full resize-y rounded bg-neutral-800 p-1.5 text-xs text-neutral-100 outline-none placeholder:text-neutral-500"
      />
    );
  }
  return (
    <input
      {...common}
      value={text}
      onChange={(event) => setText(event.target.value)}
      onBlur={commit}
      onKeyDown={onKeyDown}
      className="h-7 w-full min-w-0 rounded bg-neutral-800 px-1.5 text-xs text-neutral-100 outline-none placeholder:text-neutral-500"
    />
  );
}

export interface ToggleOption {
  value: string;
  label: string;
  icon?: ReactNode;
}

/** A row of buttons of which one is on; pressing the one that is on clears the value. */
export const ToggleGroup = memoField(ToggleGroupBody, "ToggleGroup");

function ToggleGroupBody({ label, value, options, onChange }: FieldProps<string> & { options: readonly ToggleOption[] }) {
  return (
    <div role="group" aria-label={label} className="flex h-7 items-center gap-0.5 rounded bg-neutral-800 p-0.5">
      {options.map((o) => (
        <button
          key={o.value}
          type="button"
          aria-label={o.label}
          aria-pressed={o.value === value}
          onClick={() => onChange(o.value === value ? undefined : o.value)}
          className={cn("flex h-full flex-1 items-center justify-center rounded text-xs text-neutral-400", o.value === value && "bg-neutral-700 text-neutral-100")}
        >
          {o.icon ?? o.label}
        </button>
      ))}
    </div>
  );
}
