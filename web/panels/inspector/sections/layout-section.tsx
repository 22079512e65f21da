// The Layout section: auto layout (direction, gap, alignment, padding), display, and clipping.

import { useState } from "react";
import { ArrowDown, ArrowRight, WrapText } from "lucide-react";
import { Icon } from "../../../shell/kit/icon";
import { cn } from "../../../shell/kit/cn";
import { Section } from "../../kit/sections";
import { DimensionField, FieldRow, SelectField, ToggleGroup } from "../fields";
import type { ElementView } from "../element-view";
import { bind, bindKeyword, viewProps } from "./bind";
import {
  ADD_AUTO_LAYOUT, ALIGNMENT_CELLS, alignmentCurrent, alignmentProps, autoGapOf, autoGapProps, clipContentOf, clipContentProps,
  directionOf, directionProps, DISPLAYS, displayOf, hasAutoLayout, layoutEmpty, paddingSidesDiffer, removeAutoLayout,
  type Direction, type VariantProps,
} from "./layout-rules";
import { CombinedPartsField, SIDES, SplitPartsFields, SplitToggle } from "./parts-field";

export const LAYOUT_TEXTS = {
  title: "Layout",
  add: "Add auto layout (Shift+A)",
  remove: "Remove auto layout",
  directionAndGap: "Direction and gap",
  direction: "Direction",
  gap: "Gap",
  autoGap: "Auto",
  autoGapTip: "Auto gap: spread the layers out",
  fixedGapTip: "Fixed gap",
  rowGap: "Row gap",
  alignment: "Alignment",
  padding: "Padding",
  horizontalPadding: "Horizontal padding",
  verticalPadding: "Vertical padding",
  paddingSides: "Padding for each side",
  sides: "Sides",
  eachSide: "Each side",
  display: "Display",
  clip: "Clip content",
} as const;

const DIRECTIONS = [
  { value: "row", label: "Horizontal", icon: <Icon icon={ArrowRight} /> },
  { value: "column", label: "Vertical", icon: <Icon icon={ArrowDown} /> },
  { value: "wrap", label: "Wrap", icon: <Icon icon={WrapText} /> },
];

const smallButton = "h-6 rounded px-1.5 text-[11px] text-neutral-400 hover:bg-neutral-800 hover:text-neutral-100";

export function LayoutSection({ view }: { view: ElementView }) {
  const p = viewProps(view);
  const display = displayOf(p, view.computed?.getPropertyValue("display"));
  const auto = hasAutoLayout(display);
  const [split, setSplit] = useState(() => paddingSidesDiffer(p));
  const empty = layoutEmpty(p, display);
  const add = () => view.write(ADD_AUTO_LAYOUT);
  const actions = (
    <button
      type="button"
      className={smallButton}
      aria-label={auto ? LAYOUT_TEXTS.remove : LAYOUT_TEXTS.add}
      title={auto ? LAYOUT_TEXTS.remove : LAYOUT_TEXTS.add}
      onClick={() => view.write(auto ? removeAutoLayout(p) : ADD_AUTO_LAYOUT)}
    >
      {auto ? "−" : "+"}
    </button>
  );
  return (
    <Section id="layout" title={LAYOUT_TEXTS.title} empty={empty} onAdd={add} actions={actions}>
      {auto ? <AutoLayout view={view} p={p} split={split} setSplit={setSplit} /> : <PlainLayout view={view} display={display} />}
      <label className="flex h-7 items-center gap-2 text-xs text-neutral-300">
        <input
          type="checkbox"
          checked={clipContentOf(p)}
          ref={(el) => {
            if (el) el.indeterminate = view.mixed.has("overflow");
          }}
          onChange={(event) => view.write(clipContentProps(event.target.checked, p))}
        />
        {LAYOUT_TEXTS.clip}
      </label>
    </Section>
  );
}

function AutoLayout({ view, p, split, setSplit }: { view: ElementView; p: VariantProps; split: boolean; setSplit(s: boolean): void }) {
  const direction = directionOf(p);
  const gap = bind(view, LAYOUT_TEXTS.gap, "gap", "column-gap");
  // Gap reads as one value when row and column gaps agree; the engine keeps the two apart otherwise.
  const autoGap = autoGapOf(p);
  return (
    <>
      <FieldRow label={LAYOUT_TEXTS.directionAndGap}>
        <ToggleGroup
          label={LAYOUT_TEXTS.direction}
          value={direction}
          mixed={view.mixed.has("flexDirection") || view.mixed.has("flexWrap")}
          options={DIRECTIONS}
          onChange={(choice) => view.write(directionProps((choice ?? direction) as Direction, direction))}
        />
        <div className="flex min-w-0 items-center gap-1">
          {autoGap ? (
            <span title={LAYOUT_TEXTS.fixedGapTip} className="flex h-7 min-w-0 flex-1 items-center rounded bg-neutral-800 px-1.5 text-xs text-neutral-300">
              {LAYOUT_TEXTS.autoGap}
            </span>
          ) : (
            <div className="min-w-0 flex-1">
              <DimensionField {...gap} min={0} tokens={{ tokens: view.tokens, namespace: "spacing" }} />
            </div>
          )}
          <button
            type="button"
            aria-label={LAYOUT_TEXTS.autoGap}
            aria-pressed={autoGap}
            title={LAYOUT_TEXTS.autoGapTip}
            onClick={() => view.write(autoGapProps(!autoGap))}
            className={cn(smallButton, autoGap && "bg-neutral-800 text-neutral-100")}
          >
            {LAYOUT_TEXTS.autoGap}
          </button>
        </div>
      </FieldRow>
      {direction === "wrap" ? (
        <FieldRow label={LAYOUT_TEXTS.rowGap}>
          <DimensionField {...bind(view, LAYOUT_TEXTS.rowGap, "rowGap", "row-gap")} min={0} tokens={{ tokens: view.tokens, namespace: "spacing" }} />
        </FieldRow>
      ) : null}
      <div className="grid grid-cols-[auto_1fr] gap-1.5">
        <AlignmentGrid view={view} p={p} direction={direction} />
        <div className="flex min-w-0 flex-col gap-1.5">
          <Padding view={view} split={split} />
          <div className="flex justify-end">
            <SplitToggle
              label={LAYOUT_TEXTS.paddingSides}
              text={LAYOUT_TEXTS.sides}
              pressedText={LAYOUT_TEXTS.eachSide}
              pressed={split}
              onToggle={() => setSplit(!split)}
            />
          </div>
        </div>
      </div>
    </>
  );
}

function AlignmentGrid({ view, p, direction }: { view: ElementView; p: VariantProps; direction: Direction }) {
  return (
    <div role="group" aria-label={LAYOUT_TEXTS.alignment} className="grid size-[72px] grid-cols-3 grid-rows-3 gap-0.5 rounded bg-neutral-800 p-1">
      {ALIGNMENT_CELLS.map((cell) => {
        const current = alignmentCurrent(cell, p, direction);
        return (
          <button
            key={cell.label}
            type="button"
            aria-label={cell.label}
            aria-pressed={current}
            title={cell.label}
            onClick={() => view.write(alignmentProps(cell, p, direction))}
            className="flex items-center justify-center rounded hover:bg-neutral-700"
          >
            <span className={cn("rounded-full", current ? "size-2 bg-sky-400" : "size-1 bg-neutral-500")} />
          </button>
        );
      })}
    </div>
  );
}

const HORIZONTAL = [SIDES[1], SIDES[3]];
const VERTICAL = [SIDES[0], SIDES[2]];

function Padding({ view, split }: { view: ElementView; split: boolean }) {
  if (split) {
    return (
      <div className="grid grid-cols-2 gap-1.5">
        <SplitPartsFields view={view} group="padding" label={LAYOUT_TEXTS.padding} parts={SIDES} min={0} />
      </div>
    );
  }
  return (
    <FieldRow label={LAYOUT_TEXTS.padding}>
      <CombinedPartsField view={view} group="padding" label={LAYOUT_TEXTS.horizontalPadding} adornment="↔" parts={HORIZONTAL} min={0} />
      <CombinedPartsField view={view} group="padding" label={LAYOUT_TEXTS.verticalPadding} adornment="↕" parts={VERTICAL} min={0} />
    </FieldRow>
  );
}

function PlainLayout({ view, display }: { view: ElementView; display: string | undefined }) {
  return (
    <>
      {display !== undefined && display !== "block" ? (
        <FieldRow label={LAYOUT_TEXTS.display}>
          <SelectField {...bindKeyword(view, LAYOUT_TEXTS.display, "display", "display")} options={DISPLAYS.map((value) => ({ value }))} />
        </FieldRow>
      ) : null}
      {display === "grid" ? (
        <FieldRow label={LAYOUT_TEXTS.gap}>
          <DimensionField {...bind(view, LAYOUT_TEXTS.gap, "gap", "column-gap")} min={0} tokens={{ tokens: view.tokens, namespace: "spacing" }} />
        </FieldRow>
      ) : null}
      <Padding view={view} split={false} />
    </>
  );
}
