// The typography section's writes: each a labelled batch through the element view, theme changes
// in the same entry as the class patches they go with.

import type { StyleProps, WriteProps } from "../../../document/class-engine";
import type { DesignDocument, ElementNode, Operation } from "../../../document/model";
import { computedStyleOf, stylePatch } from "../../../session/styles";
import { propsAt, type ElementView } from "../element-view";
import { firstFamily } from "./families";
import { familyStack } from "./font-names";
import { featureWrite, type Feature } from "./settings";
import { applyStyleWrite, detachStyleWrite, newStyleKey, styleTokens, withStyleTokens } from "./text-styles";
import { TYPOGRAPHY_LABELS as L } from "./texts";

/** Writes the props into every element of the view under the control's own label. */
export function writeAs(view: ElementView, label: string, props: WriteProps, mergeKey?: string): void {
  view.edit(label, (e) => stylePatch(view.engine, e, props, view.variant), mergeKey);
}

/** Writes what `perElement` works out from each element's own props at the view's variant. */
export function writeEach(view: ElementView, label: string, perElement: (own: { value: StyleProps; inherited: StyleProps }, element: ElementNode) => WriteProps, mergeKey?: string): void {
  view.edit(label, (e) => stylePatch(view.engine, e, perElement(propsAt(view.engine, e, view.variant), e), view.variant), mergeKey);
}


export function pickFamily(view: ElementView, choice: { family: string; token?: string }): void {
  writeAs(view, L.changeFont, { fontFamily: choice.token ? { token: choice.token } : familyStack(choice.family) });
}

function currentElements(doc: DesignDocument, view: ElementView): ElementNode[] {
  return view.elements.flatMap((e) => {
    const now = doc.nodes.get(e.id);
    return now?.kind === "element" ? [now] : [];
  });
}

/** Makes a style from the inspected layer and applies it to every element, in one entry. */
export function createTextStyle(view: ElementView, name: string): void {
  view.run(L.createStyle, () => {
    const doc = view.doc();
    const key = newStyleKey(name, doc.theme.tokens);
    const tokens = styleTokens(key, { own: ownText(view), computed: view.computed });
    const ops: Operation[] = [{ op: "theme", set: withStyleTokens(doc.theme, key, tokens) }];
    for (const e of currentElements(doc, view)) ops.push(...stylePatch(view.engine, e, applyStyleWrite(key), view.variant));
    return ops;
  });
}

export function updateTextStyle(view: ElementView, key: string): void {
  view.run(L.updateStyle, () => {
    const doc = view.doc();
    return [{ op: "theme", set: withStyleTokens(doc.theme, key, styleTokens(key, { own: ownText(view), computed: view.computed })) }];
  });
}

export function applyTextStyle(view: ElementView, key: string): void {
  writeAs(view, L.applyStyle, applyStyleWrite(key));
}

export function detachTextStyle(view: ElementView, key: string): void {
  const tokens = view.doc().theme.tokens;
  writeEach(view, L.detachStyle, (own) => detachStyleWrite(key, tokens, own.value));
}

// A layer's own companions are what it sets, else what it inherits.
function ownText(view: ElementView): Pick<StyleProps, "lineHeight" | "letterSpacing" | "fontWeight"> {
  const pick = (key: "lineHeight" | "letterSpacing" | "fontWeight") => view.value[key] ?? view.inherited[key];
  return { lineHeight: pick("lineHeight"), letterSpacing: pick("letterSpacing"), fontWeight: pick("fontWeight") };
}

export function switchFeature(view: ElementView, feature: Feature, on: boolean): void {
  writeEach(view, on ? L.turnOn(feature.label) : L.turnOff(feature.label), (own) =>
    featureWrite(feature, on, own.value.fontFeatureSettings ?? own.inherited.fontFeatureSettings),
  );
}

export type ResizeMode = "auto-width" | "auto-height" | "fixed";

/** The text-resizing mode the props stand for, when they match one. */
export function resizeModeOf(props: StyleProps): ResizeMode | undefined {
  if (props.width === "fit" && props.height === undefined && props.whiteSpace === "nowrap") return "auto-width";
  if (typeof props.width === "number" && props.height === undefined) return "auto-height";
  if (typeof props.width === "number" && typeof props.height === "number") return "fixed";
  return undefined;
}

/** The writes of a resizing mode for an element of this computed size (100 × 20 when unknown). */
export function resizeWrite(mode: ResizeMode, size: { width?: number; height?: number }): WriteProps {
  const width = Math.round(size.width ?? 100);
  if (mode === "auto-width") return { width: "fit", height: undefined, whiteSpace: "nowrap" };
  if (mode === "auto-height") return { width, height: undefined, whiteSpace: undefined };
  return { width, height: Math.round(size.height ?? 20) };
}

const px = (css: string | undefined) => {
  const n = Number.parseFloat(css ?? "");
  return Number.isFinite(n) ? n : undefined;
};

export function resizeText(view: ElementView, mode: ResizeMode): void {
  writeEach(view, L.resizeText, (_, e) => {
    const computed = computedStyleOf(e.id);
    return resizeWrite(mode, { width: px(computed?.width), height: px(computed?.height) });
  });
}

/** The computed first family of the view's node, when it is rendered. */
export function computedFamily(view: ElementView): string | undefined {
  const stack = view.computed?.fontFamily;
  return stack ? firstFamily(stack) || undefined : undefined;
}
