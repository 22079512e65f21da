// The Size section: width and height with their modes (fixed, hug, fill, auto), and min, max and overflow.

import { useState } from "react";
import type { PopupMenuItem } from "../../../shell/bridge";
import { Section } from "../../kit/sections";
import { DimensionField, FieldRow, MenuButton, MIXED, SelectField } from "../fields";
import type { ElementView } from "../element-view";
import { bind, bindKeyword, computedPx, effectiveProps, flexParentOf } from "./bind";
import { MIN_MAX_KEYS, MODE_NAMES, OVERFLOWS, sizeModeName, sizeModeWrite, typedSizeWrite, type Axis } from "./size-rules";
import { SplitToggle } from "./parts-field";

export const SIZE_TEXTS = {
  title: "Size",
  widthAndHeight: "Width and height",
  width: "Width",
  height: "Height",
  mode: (axis: string) => `${axis} mode`,
  minMax: "Min, max and overflow",
  minMaxWidth: "Min and max width",
  minMaxHeight: "Min and max height",
  minWidth: "Min width",
  maxWidth: "Max width",
  minHeight: "Min height",
  maxHeight: "Max height",
  overflow: "Overflow",
} as const;

// The properties that make a mode, so a mode over several elements that differ in any of them shows "Mixed".
const MODE_KEYS: Record<Axis, string[]> = { width: ["width", "flexGrow", "alignSelf"], height: ["height", "flexGrow", "alignSelf"] };

function AxisField({ view, axis }: { view: ElementView; axis: Axis }) {
  const label = axis === "width" ? SIZE_TEXTS.width : SIZE_TEXTS.height;
  const props = effectiveProps(view);
  const parent = flexParentOf(view);
  const mode = MODE_KEYS[axis].some((k) => view.mixed.has(k)) ? MIXED : sizeModeName(props, axis, parent);
  const field = bind(view, label, axis, axis);
  const items = (): PopupMenuItem[] => [
    ...MODE_NAMES.slice(0, 3).map((m) => ({
      label: m, checked: m === mode,
      run: () => view.write(sizeModeWrite(m, props, axis, parent, computedPx(view, axis))),
    })),
    { type: "separator" as const },
    { label: MODE_NAMES[3], run: () => view.write(sizeModeWrite("Auto", props, axis, parent)) },
  ];
  return (
    <div className="flex min-w-0 items-center gap-0.5">
      <div className="min-w-0 flex-1">
        <DimensionField
          {...field}
          adornment={axis === "width" ? "W" : "H"}
          min={0}
          tokens={{ tokens: view.tokens, namespace: "spacing", computedPx: computedPx(view, axis) }}
          onChange={(value, mergeKey) => view.write(typedSizeWrite(value, props, axis, parent), mergeKey)}
        />
      </div>
      <MenuButton label={SIZE_TEXTS.mode(label)} items={items} className="h-7 rounded px-1 text-[11px] text-neutral-400 hover:bg-neutral-800">
        {mode}
      </MenuButton>
    </div>
  );
}

export function SizeSection({ view }: { view: ElementView }) {
  const props = effectiveProps(view);
  const [open, setOpen] = useState(() => MIN_MAX_KEYS.some((k) => props[k] !== undefined));
  const toggle = (
    <SplitToggle label={SIZE_TEXTS.minMax} text="…" pressedText="…" pressed={open} onToggle={() => setOpen(!open)} />
  );
  const limit = (label: string, key: (typeof MIN_MAX_KEYS)[number], css: string, adornment: string) => (
    <DimensionField {...bind(view, label, key, css)} adornment={adornment} min={0} tokens={{ tokens: view.tokens, namespace: "spacing" }} />
  );
  return (
    <Section id="size" title={SIZE_TEXTS.title} actions={toggle}>
      <FieldRow label={SIZE_TEXTS.widthAndHeight}>
        <AxisField view={view} axis="width" />
        <AxisField view={view} axis="height" />
      </FieldRow>
      {open ? (
        <>
          <FieldRow label={SIZE_TEXTS.minMaxWidth}>
            {limit(SIZE_TEXTS.minWidth, "minWidth", "min-width", "Min W")}
            {limit(SIZE_TEXTS.maxWidth, "maxWidth", "max-width", "Max W")}
          </FieldRow>
          <FieldRow label={SIZE_TEXTS.minMaxHeight}>
            {limit(SIZE_TEXTS.minHeight, "minHeight", "min-height", "Min H")}
            {limit(SIZE_TEXTS.maxHeight, "maxHeight", "max-height", "Max H")}
          </FieldRow>
          <FieldRow label={SIZE_TEXTS.overflow}>
            <SelectField {...bindKeyword(view, SIZE_TEXTS.overflow, "overflow", "overflow")} options={OVERFLOWS.map((value) => ({ value }))} />
          </FieldRow>
        </>
      ) : null}
    </Section>
  );
}
