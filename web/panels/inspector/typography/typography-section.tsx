// The Typography section: text style, family, weight, size, spacing, variable axes, resizing,
// alignment, style and case of the inspected text, each control a labelled write.

import { useEffect, useMemo, useState, type JSX, type ReactNode } from "react";
import { AlignCenter, AlignJustify, AlignLeft, AlignRight, MoveHorizontal, RotateCcw, Square, Strikethrough, TriangleAlert, Type, Underline, WrapText } from "lucide-react";
import type { SlotValue, StyleProps } from "../../../document/class-engine";
import { isTokenRef, type ColourValue, type DimensionValue } from "../../../session/values";
import { hasDesktopFacilities } from "../../../shell/bridge";
import { Icon } from "../../../shell/kit/icon";
import { cn } from "../../../shell/kit/cn";
import { Section } from "../../kit/sections";
import { ColourField } from "../colour";
import { boundPlaceholder, type ElementView } from "../element-view";
import { DimensionField, NumberField, SelectField, ToggleGroup, type DimensionFieldProps, type Preset } from "../fields";
import { computedFamily, pickFamily, resizeModeOf, resizeText, writeAs, type ResizeMode } from "./edits";
import { axisName, familyInfo, firstFamily, isAvailable, sliderAxes, weightName, type FontAxis } from "./families";
import { FontFeatures } from "./font-features";
import { FontPicker } from "./font-picker";
import { tokenFamily } from "./missing";
import { withVariation, readSettings } from "./settings";
import { showFonts } from "./show-fonts";
import { TextStyleRow } from "./text-style-row";
import { TYPOGRAPHY_LABELS as L, TYPOGRAPHY_TEXTS as T, axisMergeKey } from "./texts";
import { useFontSources } from "./use-font-sources";

const SIZE_PRESETS: readonly Preset[] = [9, 10, 11, 12, 13, 14, 16, 18, 20, 24, 28, 32, 36, 48, 64, 72, 96].map((n) => ({ label: String(n), value: n }));

/** The shown value of a key over all targets: set here, else inherited (the computed value is the placeholder). */
const shownOf = (view: ElementView, key: keyof StyleProps): SlotValue | undefined => (view.value[key] ?? view.inherited[key]) as SlotValue | undefined;
const isSet = (view: ElementView, key: keyof StyleProps) => view.value[key] !== undefined;
const asDimension = (value: SlotValue | undefined): DimensionValue | undefined =>
  typeof value === "number" || typeof value === "string" || isTokenRef(value) ? (value as DimensionValue) : undefined;
const cssNumber = (text: string | undefined) => {
  const n = Number.parseFloat(text ?? "");
  return Number.isFinite(n) ? n : undefined;
};

export function ResetButton({ name, onClick }: { name: string; onClick(): void }) {
  return (
    <button
      type="button"
      aria-label={T.reset(name)}
      title={T.resetTo}
      onClick={onClick}
      className="flex size-6 shrink-0 items-center justify-center rounded text-neutral-500 hover:bg-neutral-800 hover:text-neutral-100"
    >
      <Icon icon={RotateCcw} size={12} />
    </button>
  );
}

/** A control with its reset button beside it while the property is set. */
function WithReset({ set, name, onReset, children }: { set: boolean; name: string; onReset(): void; children: ReactNode }) {
  return (
    <div className="flex min-w-0 items-center gap-0.5">
      <div className="min-w-0 flex-1">{children}</div>
      {set ? <ResetButton name={name} onClick={onReset} /> : null}
    </div>
  );
}

export function MissingFontRow({ text, family, onReplace }: { text: string; family: string; onReplace(): void }) {
  return (
    <div className="flex items-center gap-1.5 rounded bg-amber-950/40 px-1.5 py-1 text-xs text-amber-200">
      <Icon icon={TriangleAlert} size={12} aria-hidden />
      <span className="min-w-0 flex-1 truncate">{text}</span>
      <button type="button" aria-label={T.replace(family)} onClick={onReplace} className="rounded px-1.5 py-0.5 text-amber-100 hover:bg-amber-900/60">
        {T.replaceShort}
      </button>
    </div>
  );
}

/** Re-renders on the second animation frame after each change, so computed values follow the canvas. */
function useSecondFrame(view: ElementView): void {
  const [, setTick] = useState(0);
  useEffect(() => {
    let second = 0;
    const first = requestAnimationFrame(() => {
      second = requestAnimationFrame(() => setTick((n) => n + 1));
    });
    return () => {
      cancelAnimationFrame(first);
      cancelAnimationFrame(second);
    };
  }, [view.node, view.elements, view.variant]);
}

export function TypographySection({ view }: { view: ElementView }) {
  useSecondFrame(view);
  const sources = useFontSources(view);
  const [pickerOpen, setPickerOpen] = useState(false);
  const doc = view.doc();

  const familyValue = shownOf(view, "fontFamily");
  const tokenName = isTokenRef(familyValue) ? familyValue.token.replace(/^--font-/, "") : undefined;
  const family =
    (isTokenRef(familyValue)
      ? tokenFamily(`var(${familyValue.token})`, view.tokens)
      : typeof familyValue === "string"
        ? firstFamily(familyValue)
        : computedFamily(view)) || undefined;
  const familyMixed = view.mixed.has("fontFamily");
  const info = useMemo(() => familyInfo(family ?? "", { head: doc.head.fonts, installed: sources.installed }), [family, doc.head.fonts, sources.installed]);
  const available = family === undefined || isAvailable(family, sources.availability);

  const weightShown = shownOf(view, "fontWeight");
  const weight = typeof weightShown === "number" ? weightShown : cssNumber(view.computed?.fontWeight);
  const weights = weight !== undefined && !info.weights.includes(weight) ? [...info.weights, weight].sort((a, b) => a - b) : info.weights;
  const computedSize = cssNumber(view.computed?.fontSize);

  return (
    <Section
      id="typography"
      title={T.typography}
      actions={
        <>
          <FontFeatures view={view} />
          {hasDesktopFacilities ? (
            <button type="button" aria-label={T.showFonts} title={T.showFonts} onClick={() => showFonts(view)} className="flex size-6 items-center justify-center rounded text-neutral-400 hover:bg-neutral-800 hover:text-neutral-100">
              <Icon icon={Type} size={12} />
            </button>
          ) : null}
        </>
      }
    >
      <TextStyleRow view={view} />
      <WithReset set={isSet(view, "fontFamily")} name="font" onReset={() => writeAs(view, L.resetFont, { fontFamily: undefined })}>
        <FontPicker
          shown={familyMixed ? T.mixed : (family ?? T.default)}
          family={familyMixed ? undefined : family}
          tokenName={familyMixed ? undefined : tokenName}
          sources={sources.picker}
          current={isTokenRef(familyValue) ? familyValue.token : family}
          open={pickerOpen}
          onOpenChange={setPickerOpen}
          onPick={(row) => pickFamily(view, row)}
        />
      </WithReset>
      {!familyMixed && family && !available ? <MissingFontRow text={T.notInstalled(family)} family={family} onReplace={() => setPickerOpen(true)} /> : null}
      <div className="grid grid-cols-2 gap-1.5">
        <WithReset set={isSet(view, "fontWeight")} name={T.fontWeight} onReset={() => writeAs(view, L.resetWeight, { fontWeight: undefined })}>
          <SelectField
            label={T.fontWeight}
            value={typeof view.value.fontWeight === "number" ? String(view.value.fontWeight) : undefined}
            mixed={view.mixed.has("fontWeight")}
            placeholder={view.mixed.has("fontWeight") ? T.mixed : weight !== undefined ? weightName(weight) : T.resetTo}
            options={weights.map((w) => ({ value: String(w), label: weightName(w) }))}
            onChange={(v) => writeAs(view, v === undefined ? L.resetWeight : L.changeWeight, { fontWeight: v === undefined ? undefined : Number(v) })}
          />
        </WithReset>
        <TextDimension view={view} slot="fontSize" label={T.fontSize} css="font-size" change={L.changeSize} reset={L.resetSize} min={1} presets={SIZE_PRESETS} tokens={{ tokens: view.tokens, namespace: "text", computedPx: computedSize }} />
        <TextDimension view={view} slot="lineHeight" label={T.lineHeight} css="line-height" change={L.changeLineHeight} reset={L.resetLineHeight} normal="Auto" min={0} />
        <TextDimension view={view} slot="letterSpacing" label={T.letterSpacing} css="letter-spacing" change={L.changeLetterSpacing} reset={L.resetLetterSpacing} normal="0" step={0.1} />
      </div>
      {sliderAxes(info.axes).map((axis) => (
        <AxisRow key={axis.tag} view={view} axis={axis} computedSize={computedSize} />
      ))}
      <TextLayoutRows view={view} />
    </Section>
  );
}

interface TextDimensionProps extends Pick<DimensionFieldProps, "min" | "step" | "presets" | "tokens"> {
  view: ElementView;
  slot: "fontSize" | "lineHeight" | "letterSpacing";
  label: string;
  css: string;
  change: string;
  reset: string;
  /** What the field shows when the computed value is "normal" and nothing is inherited. */
  normal?: string;
}

/** A number field of the grid with its reset button, written under the control's own labels. */
function TextDimension({ view, slot, label, css, change, reset, normal, ...range }: TextDimensionProps) {
  const placeholder = normal !== undefined && view.computed?.getPropertyValue(css) === "normal" && view.inherited[slot] === undefined ? normal : boundPlaceholder(view, slot, css);
  return (
    <WithReset set={isSet(view, slot)} name={label} onReset={() => writeAs(view, reset, { [slot]: undefined })}>
      <DimensionField
        {...range}
        label={label}
        value={asDimension(view.value[slot])}
        mixed={view.mixed.has(slot)}
        placeholder={placeholder}
        onChange={(v, mergeKey) => writeAs(view, v === undefined ? reset : change, { [slot]: v }, mergeKey)}
      />
    </WithReset>
  );
}

function AxisRow({ view, axis, computedSize }: { view: ElementView; axis: FontAxis; computedSize?: number }) {
  const [start, setStart] = useState(0);
  const label = axis.tag === "wght" ? "Weight" : axis.tag === "wdth" ? "Width" : axisName(axis.tag);
  const clamp = (n: number) => Math.min(axis.max, Math.max(axis.min, n));
  const settings = view.value.fontVariationSettings ?? view.inherited.fontVariationSettings;
  let set: boolean;
  let shown: number;
  let write: (value: number | undefined, mergeKey?: string) => void;
  if (axis.tag === "wght") {
    set = isSet(view, "fontWeight");
    const w = shownOf(view, "fontWeight");
    shown = typeof w === "number" ? w : (cssNumber(view.computed?.fontWeight) ?? axis.default);
    write = (value, mergeKey) =>
      writeAs(view, value === undefined ? L.resetWeight : L.changeWeight, { fontWeight: value === undefined ? undefined : Math.round(value) }, mergeKey);
  } else if (axis.tag === "wdth") {
    set = isSet(view, "fontStretch");
    const s = shownOf(view, "fontStretch");
    shown = typeof s === "number" ? s : axis.default;
    write = (value, mergeKey) => writeAs(view, value === undefined ? L.resetWidth : L.changeWidth, { fontStretch: value }, mergeKey);
  } else {
    const entries = readSettings(settings);
    set = readSettings(view.value.fontVariationSettings).has(axis.tag);
    shown = entries.get(axis.tag) ?? (axis.tag === "opsz" && computedSize !== undefined ? clamp(computedSize) : axis.default);
    write = (value, mergeKey) =>
      writeAs(view, value === undefined ? L.resetAxis(label) : L.changeAxis(label), { fontVariationSettings: withVariation(settings, axis.tag, value) }, mergeKey);
  }
  const step = axis.tag === "wdth" ? 0.5 : axis.tag === "wght" ? 1 : axis.max - axis.min > 10 ? 1 : 0.1;
  return (
    <div role="group" aria-label={label} className="flex items-center gap-1.5">
      <span className="w-16 shrink-0 truncate text-[11px] text-neutral-400">{label}</span>
      <input
        type="range"
        aria-label={label}
        min={axis.min}
        max={axis.max}
        step={step}
        value={clamp(shown)}
        onPointerDown={() => setStart(Date.now())}
        onChange={(event) => write(Number(event.target.value), axisMergeKey(label, start || Date.now()))}
        className="min-w-0 flex-1 accent-sky-500"
      />
      <div className="w-16 shrink-0">
        <NumberField label={`${label} value`} value={set ? shown : undefined} placeholder={String(Math.round(shown * 100) / 100)} min={axis.min} max={axis.max} step={step} numeric onChange={(v, mergeKey) => write(typeof v === "number" ? v : undefined, mergeKey)} />
      </div>
      {set ? <ResetButton name={label} onClick={() => write(undefined)} /> : null}
    </div>
  );
}

const glyph = (icon: typeof AlignLeft) => <Icon icon={icon} size={12} />;
const ALIGN_OPTIONS = [
  { value: "left", label: T.alignLeft, icon: glyph(AlignLeft) },
  { value: "center", label: T.alignCentre, icon: glyph(AlignCenter) },
  { value: "right", label: T.alignRight, icon: glyph(AlignRight) },
  { value: "justify", label: T.justify, icon: glyph(AlignJustify) },
];
const RESIZE_OPTIONS: { value: ResizeMode; label: string; icon: JSX.Element }[] = [
  { value: "auto-width", label: T.autoWidth, icon: glyph(MoveHorizontal) },
  { value: "auto-height", label: T.autoHeight, icon: glyph(WrapText) },
  { value: "fixed", label: T.fixedSize, icon: glyph(Square) },
];
const CASE_OPTIONS = [
  { value: "none", label: T.asTyped },
  { value: "uppercase", label: T.upperCase },
  { value: "lowercase", label: T.lowerCase },
  { value: "capitalize", label: T.titleCase },
];

function TextLayoutRows({ view }: { view: ElementView }) {
  const effective = { ...view.inherited, ...view.value } as StyleProps;
  const computedAlign = view.computed?.textAlign;
  const align = (shownOf(view, "textAlign") as string | undefined) ?? (computedAlign === "start" ? "left" : computedAlign === "end" ? "right" : computedAlign);
  const decoration = shownOf(view, "textDecoration") as string | undefined;
  const italic = (shownOf(view, "fontStyle") ?? view.computed?.fontStyle) === "italic";
  return (
    <>
      <Row label={T.resize}>
        <ToggleGroup label={T.textResizing} value={resizeModeOf(effective)} options={RESIZE_OPTIONS} onChange={(v) => v && resizeText(view, v as ResizeMode)} />
      </Row>
      <Row label={T.align} reset={isSet(view, "textAlign") ? () => writeAs(view, L.resetAlignment, { textAlign: undefined }) : undefined} resetName={T.align}>
        <ToggleGroup
          label={T.textAlign}
          value={align}
          options={ALIGN_OPTIONS}
          onChange={(v) => writeAs(view, v === undefined ? L.resetAlignment : L.alignText, { textAlign: v })}
        />
      </Row>
      <Row label={T.style}>
        <WithReset set={isSet(view, "fontStyle")} name={T.italic} onReset={() => writeAs(view, L.resetItalic, { fontStyle: undefined })}>
          <button
            type="button"
            aria-label={T.italic}
            aria-pressed={italic}
            onClick={() => writeAs(view, L.changeItalic, { fontStyle: italic ? "normal" : "italic" })}
            className={cn("h-7 w-full rounded bg-neutral-800 text-xs italic text-neutral-400", italic && "bg-neutral-700 text-neutral-100")}
          >
            {T.italic}
          </button>
        </WithReset>
        <WithReset set={isSet(view, "textDecoration")} name={T.decoration} onReset={() => writeAs(view, L.resetDecoration, { textDecoration: undefined })}>
          <ToggleGroup
            label={T.decoration}
            value={decoration}
            options={[
              { value: "underline", label: T.underline, icon: glyph(Underline) },
              { value: "line-through", label: T.strikethrough, icon: glyph(Strikethrough) },
            ]}
            onChange={(v) => writeAs(view, L.changeDecoration, { textDecoration: v ?? "none" })}
          />
        </WithReset>
      </Row>
      <WithReset set={isSet(view, "textTransform")} name={T.case} onReset={() => writeAs(view, L.resetCase, { textTransform: undefined })}>
        <SelectField
          label={T.case}
          value={view.value.textTransform as string | undefined}
          mixed={view.mixed.has("textTransform")}
          placeholder={CASE_OPTIONS.find((o) => o.value === (view.inherited.textTransform ?? view.computed?.textTransform))?.label ?? T.asTyped}
          options={CASE_OPTIONS}
          onChange={(v) => writeAs(view, v === undefined ? L.resetCase : L.changeCase, { textTransform: v })}
        />
      </WithReset>
      <WithReset set={isSet(view, "colour")} name={T.colour} onReset={() => writeAs(view, L.resetColour, { colour: undefined })}>
        <ColourField
          label={T.textColour}
          value={view.value.colour as ColourValue | undefined}
          mixed={view.mixed.has("colour")}
          placeholder={(view.inherited.colour as string | undefined) ?? view.computed?.color}
          tokens={view.tokens}
          onChange={(v, mergeKey) => writeAs(view, v === undefined ? L.resetColour : L.changeColour, { colour: v }, mergeKey)}
        />
      </WithReset>
    </>
  );
}

function Row({ label, children, reset, resetName }: { label: string; children: ReactNode; reset?: () => void; resetName?: string }) {
  return (
    <div role="group" aria-label={label} className="flex items-center gap-1.5">
      <span className="w-16 shrink-0 truncate text-[11px] text-neutral-400">{label}</span>
      <div className="flex min-w-0 flex-1 gap-1.5 [&>*]:flex-1">{children}</div>
      {reset && resetName ? <ResetButton name={resetName} onClick={reset} /> : null}
    </div>
  );
}
