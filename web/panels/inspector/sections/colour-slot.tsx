// The colour control of the style sections: a typed colour (hex, a colour token's name or any CSS colour).

import { colourToCss, displayDimension, parseColourInput, type ColourValue } from "../../../session/values";
import { TextField } from "../fields";
import type { ElementView } from "../element-view";

export interface ColourSlotProps {
  view: ElementView;
  label: string;
  value: ColourValue | undefined;
  mixed?: boolean;
  placeholder?: string;
  onChange(value: ColourValue | undefined, mergeKey?: string): void;
}

export function ColourSlot({ view, label, value, mixed, placeholder, onChange }: ColourSlotProps) {
  const css = value === undefined ? undefined : colourToCss(value, view.tokens);
  return (
    <div className="flex min-w-0 items-center gap-1">
      <span aria-hidden="true" className="size-5 shrink-0 rounded border border-neutral-700" style={{ background: css ?? "transparent" }} />
      <div className="min-w-0 flex-1">
        <TextField
          label={label}
          value={value === undefined ? undefined : displayDimension(value)}
          mixed={mixed}
          placeholder={placeholder}
          onChange={(text) => onChange(text === undefined ? undefined : parseColourInput(text, view.tokens))}
        />
      </div>
    </div>
  );
}
