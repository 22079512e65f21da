// The Frame section of a canvas item: position and rotation, size with the paper sizes, the root element's
// radius, the theme's mode sets and the component's props for this frame.

import type { ReactNode } from "react";
import { Layers } from "lucide-react";
import type { Component, DesignDocument, Item, Literal } from "../../document/model";
import { PAPER_SIZES } from "../../document/paper";
import { Icon } from "../../shell/kit/icon";
import { FieldRow, Section } from "../kit/sections";
import { ComponentPropRows } from "./component-props-section";
import type { ElementView, Run } from "./element-view";
import { DimensionField, NumberField, PresetField, SelectField } from "./fields";
import { changedItem, frameChangeLabel, paperOf, type FrameChange } from "./frame-edits";
import { INSPECTOR_TEXTS as T } from "./texts";

export interface FrameSectionProps {
  doc: DesignDocument;
  pageId: string;
  index: number;
  item: Item;
  component: Component | undefined;
  /** The root element's view at `base`, when the root is an element and the engine is ready. */
  view: ElementView | null;
  run: Run;
}

const CORNERS = ["topLeft", "topRight", "bottomRight", "bottomLeft"] as const;

/** The radius all four corners share, if they do. */
function commonRadius(view: ElementView) {
  const radius = view.value.radius as Record<string, unknown> | undefined;
  if (!radius) return undefined;
  const first = JSON.stringify(radius.topLeft);
  return CORNERS.every((c) => JSON.stringify(radius[c]) === first) ? (radius.topLeft as number | string | { token: string }) : undefined;
}

export function FrameSection({ doc, pageId, index, item, component, view, run }: FrameSectionProps) {
  const change = (c: FrameChange) => run(frameChangeLabel(c), () => [{ op: "item", pageId, index, set: changedItem(item, c) }]);
  const paper = paperOf(item);
  const [firstMode, ...otherModes] = doc.theme.modes;
  const modeSelect = (set: (typeof doc.theme.modes)[number], prefix: ReactNode) => (
    <SelectField
      key={set.attribute}
      label={`data-${set.attribute}`}
      value={item.modes?.[set.attribute]}
      placeholder={set.defaultValue || "Default"}
      options={set.modes.map((m) => ({ value: m.value }))}
      prefix={prefix}
      onChange={(value) => change({ mode: { attribute: set.attribute, value } })}
    />
  );
  return (
    <>
      <Section id="frame" title={T.frame}>
        <FieldRow label={T.positionAndRotation}>
          <NumberField label={T.frameX} adornment="X" value={item.x} placeholder="0" onChange={(x) => change({ x })} />
          <NumberField label={T.frameY} adornment="Y" value={item.y} placeholder="0" onChange={(y) => change({ y })} />
          {view ? (
            <NumberField
              label={T.rotation}
              adornment="°"
              value={typeof view.value.rotate === "number" ? view.value.rotate : undefined}
              placeholder="0"
              onChange={(rotate) => view.write({ rotate })}
            />
          ) : null}
        </FieldRow>
        <FieldRow label={T.size}>
          <NumberField label={T.frameWidth} adornment="W" min={0} value={item.width} placeholder={T.hug} onChange={(width) => change({ width })} />
          <NumberField label={T.frameHeight} adornment="H" min={0} value={item.height} placeholder={T.hug} onChange={(height) => change({ height })} />
          <PresetField
            label={T.framePaperSize}
            items={() => PAPER_SIZES.map((p) => ({ label: `${p.label} ${p.width} × ${p.height}`, checked: paper === p.name, run: () => change({ paper: p.name }) }))}
          >
            {T.pageSize}
          </PresetField>
        </FieldRow>
        {view || firstMode ? (
          <FieldRow label={T.radiusAndMode}>
            {view ? (
              <DimensionField
                label={T.radius}
                value={commonRadius(view)}
                min={0}
                tokens={{ tokens: view.tokens, namespace: "radius" }}
                onChange={(radius, key) => view.write({ radius }, key)}
              />
            ) : null}
            {firstMode ? modeSelect(firstMode, <span title={`data-${firstMode.attribute}`}><Icon icon={Layers} size={12} /></span>) : null}
          </FieldRow>
        ) : null}
        {otherModes.map((set) => modeSelect(set, <span className="text-neutral-500">{set.attribute}</span>))}
      </Section>
      {component && component.props.length > 0 ? (
        <Section id="frame-props" title={T.props}>
          <ComponentPropRows
            props={component.props}
            value={(name) => item.props[name]}
            onChange={(name, value: Literal | undefined) => change({ prop: { name, value } })}
          />
        </Section>
      ) : null}
    </>
  );
}
