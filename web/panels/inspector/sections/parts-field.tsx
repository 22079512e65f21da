// Four-part fields: sides (padding, inset, border widths) or corners (radius), as one combined field over some
// parts or as one field per part.

import type { ReactNode } from "react";
import type { SlotValue, WriteProps } from "../../../document/class-engine";
import { DimensionField, type TokenSource } from "../fields";
import type { ElementView } from "../element-view";
import { computedPx, dimensionOf, placeholderOf } from "./bind";

export type Group = "padding" | "inset" | "radius" | "borderWidth";

export const SIDES = [
  { key: "top", name: "Top", css: "top" },
  { key: "right", name: "Right", css: "right" },
  { key: "bottom", name: "Bottom", css: "bottom" },
  { key: "left", name: "Left", css: "left" },
] as const;
export const CORNERS = [
  { key: "topLeft", name: "Top left", css: "top-left" },
  { key: "topRight", name: "Top right", css: "top-right" },
  { key: "bottomRight", name: "Bottom right", css: "bottom-right" },
  { key: "bottomLeft", name: "Bottom left", css: "bottom-left" },
] as const;
export type Part = (typeof SIDES)[number] | (typeof CORNERS)[number];

// The CSS property of one part, for the rendered placeholder.
const CSS: Record<Group, (part: Part) => string> = {
  padding: (p) => `padding-${p.css}`,
  inset: (p) => p.css,
  radius: (p) => `border-${p.css}-radius`,
  borderWidth: (p) => `border-${p.css}-width`,
};

const NAMESPACES: Partial<Record<Group, string>> = { padding: "spacing", inset: "spacing", radius: "radius" };

const json = (v: unknown) => JSON.stringify(v ?? null);

function common(values: (SlotValue | undefined)[]): { value: SlotValue | undefined; differ: boolean } {
  const differ = values.some((v) => json(v) !== json(values[0]));
  return { value: differ ? undefined : values[0], differ };
}

export interface PartsFieldProps {
  view: ElementView;
  group: Group;
  label: string;
  parts: readonly Part[];
  adornment?: ReactNode;
  min?: number;
  /** What is written for a typed value (such as a width never below 0); by default the value itself. */
  written?: (value: unknown) => unknown;
}

/** One field over the given parts: their common value, or "Mixed" when they differ; it writes every part. */
export function CombinedPartsField({ view, group, label, parts, adornment, min, written = (v) => v }: PartsFieldProps) {
  const own = (view.value[group] ?? {}) as Record<string, SlotValue | undefined>;
  const inherited = (view.inherited[group] ?? {}) as Record<string, SlotValue | undefined>;
  const set = common(parts.map((p) => own[p.key]));
  const below = common(parts.map((p) => inherited[p.key]));
  const rendered = common(parts.map((p) => computedPx(view, CSS[group](p))));
  const placeholder = below.differ ? "Mixed" : placeholderOf(below.value, view) ?? (rendered.differ || rendered.value === undefined ? undefined : String(rendered.value));
  const namespace = NAMESPACES[group];
  const tokens: TokenSource | undefined = namespace ? { tokens: view.tokens, namespace, computedPx: rendered.value as number | undefined } : undefined;
  return (
    <DimensionField
      label={label}
      adornment={adornment}
      value={dimensionOf(set.value)}
      mixed={set.differ || view.mixed.has(group)}
      placeholder={placeholder}
      min={min}
      tokens={tokens}
      onChange={(value, mergeKey) =>
        view.write({ [group]: Object.fromEntries(parts.map((p) => [p.key, written(value)])) } as WriteProps, mergeKey)
      }
    />
  );
}

/** One field per part, labelled by the field's label and the part's name. */
export function SplitPartsFields(props: PartsFieldProps) {
  const { view, group, label, parts, min, written = (v) => v } = props;
  const own = (view.value[group] ?? {}) as Record<string, SlotValue | undefined>;
  const inherited = (view.inherited[group] ?? {}) as Record<string, SlotValue | undefined>;
  const namespace = NAMESPACES[group];
  return (
    <>
      {parts.map((p) => (
        <DimensionField
          key={p.key}
          label={`${label} ${p.name.toLowerCase()}`}
          adornment={p.name.split(" ").map((w) => w[0]).join("")}
          value={dimensionOf(own[p.key])}
          mixed={view.mixed.has(group)}
          placeholder={placeholderOf(inherited[p.key], view, CSS[group](p))}
          min={min}
          tokens={namespace ? { tokens: view.tokens, namespace, computedPx: computedPx(view, CSS[group](p)) } : undefined}
          onChange={(value, mergeKey) => view.write({ [group]: { [p.key]: written(value) } } as WriteProps, mergeKey)}
        />
      ))}
    </>
  );
}

/** A small button that switches a four-part field between combined and split. */
export function SplitToggle({ label, text, pressedText, pressed, onToggle }: {
  label: string; text: string; pressedText: string; pressed: boolean; onToggle(): void;
}) {
  return (
    <button
      type="button"
      aria-label={label}
      aria-pressed={pressed}
      title={label}
      onClick={onToggle}
      className="h-6 shrink-0 rounded px-1.5 text-[11px] text-neutral-400 hover:bg-neutral-800 hover:text-neutral-100 aria-pressed:bg-neutral-800 aria-pressed:text-neutral-100"
    >
      {pressed ? pressedText : text}
    </button>
  );
}
