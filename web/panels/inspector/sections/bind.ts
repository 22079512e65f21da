// Binding the inspector's fields to style properties of the inspected elements: the value set at the variant,
// the placeholder (mixed, inherited or as rendered) and the write.

import type { SlotValue, StyleProps, WriteProps } from "../../../document/class-engine";
import { displayDimension, mergeProps, valueAtVariant, type DimensionValue, type PropSet, type VariantValues } from "../../../session/values";
import type { ReadResult } from "../../../document/class-engine";
import type { FlexParent } from "../../../session/editing/resize";
import { boundPlaceholder, type ElementView } from "../element-view";
import type { VariantProps } from "./layout-rules";

/** A slot value as a field shows it; lists are not field values. */
export function dimensionOf(v: SlotValue | undefined): DimensionValue | undefined {
  if (v === undefined || Array.isArray(v)) return undefined;
  if (typeof v === "object" && "raw" in v) return v.raw;
  return v as DimensionValue;
}

/** A computed length in px, when the element is rendered and the property is a px value. */
export function computedPx(view: ElementView, css: string): number | undefined {
  const text = view.computed?.getPropertyValue(css);
  if (!text || !/^-?[\d.]+px$/.test(text.trim())) return undefined;
  const n = Number.parseFloat(text);
  return Number.isFinite(n) ? n : undefined;
}

/** What an empty bound field shows: the inherited value, else the rendered one (a px value as its number). */
export function placeholderOf(inherited: SlotValue | undefined, view: ElementView, css?: string): string | undefined {
  const shown = dimensionOf(inherited);
  if (shown !== undefined) return displayDimension(shown);
  if (!css) return undefined;
  const px = computedPx(view, css);
  if (px !== undefined) return String(Math.round(px * 100) / 100);
  const text = view.computed?.getPropertyValue(css).trim();
  return text || undefined;
}

const show = (v: unknown) => displayDimension(dimensionOf(v as SlotValue));

export const viewProps = (view: ElementView): VariantProps => ({ value: view.value, inherited: view.inherited });

/** A class list's read at the view's variant, for the per-element edits. */
export const readerAt = (variant: string) => (read: ReadResult): VariantProps =>
  valueAtVariant(read as unknown as VariantValues, variant) as VariantProps;

export interface Bound<V> {
  label: string;
  value: V | undefined;
  mixed: boolean;
  placeholder?: string;
  onChange(value: V | undefined, mergeKey?: string): void;
}

type StandaloneKey = Exclude<keyof StyleProps, "padding" | "margin" | "inset" | "radius" | "borderWidth" | "outline">;

/** A field bound to one property: writes "Change style" under the field's merge key. */
export function bind(view: ElementView, label: string, key: StandaloneKey, css?: string): Bound<DimensionValue> {
  return {
    label,
    value: dimensionOf(view.value[key]),
    mixed: view.mixed.has(key),
    placeholder: boundPlaceholder(view, key, css, show),
    onChange: (value, mergeKey) => view.write({ [key]: value } as WriteProps, mergeKey),
  };
}

/** A select bound to one keyword property. */
export function bindKeyword(view: ElementView, label: string, key: StandaloneKey, css?: string): Bound<string> {
  const v = view.value[key];
  return {
    label,
    value: typeof v === "string" ? v : undefined,
    mixed: view.mixed.has(key),
    placeholder: boundPlaceholder(view, key, css, show),
    onChange: (value, mergeKey) => view.write({ [key]: value } as WriteProps, mergeKey),
  };
}

/** The parent's layout as the sizing rules take it: flex or not, and its direction. */
export function flexParentOf(view: ElementView): FlexParent {
  const layout = view.parentLayout as { display?: unknown; flexDirection?: unknown } | null | undefined;
  const flex = layout?.display === "flex" || layout?.display === "inline-flex";
  return { flex, row: flex && !String(layout?.flexDirection ?? "row").startsWith("col") };
}

/** The inspected element's style with the variant's values over the inherited ones. */
export const effectiveProps = (view: ElementView): StyleProps => mergeProps(view.inherited as PropSet, view.value as PropSet) as StyleProps;
