// The Position, Appearance and Border sections.

import { useState } from "react";
import { Section } from "../../kit/sections";
import { ColourField } from "../colour";
import { DimensionField, FieldRow, NumberField, SelectField } from "../fields";
import type { ElementView } from "../element-view";
import { bind, bindKeyword, viewProps } from "./bind";
import {
  ADD_BORDER, ADD_POSITION, BLEND_MODES, BORDER_STYLES, borderSidesDiffer, borderWidthValue, cornersDiffer, hasBorder,
  OPACITY_SCALE, POSITION_KINDS, positionEmpty, positionOf,
} from "./box-rules";
import { CombinedPartsField, CORNERS, SIDES, SplitPartsFields, SplitToggle } from "./parts-field";

export const BOX_TEXTS = {
  position: "Position",
  positionAndStacking: "Position and stacking order",
  zIndex: "Z index",
  inset: "Inset",
  appearance: "Appearance",
  opacityAndRadius: "Opacity and radius",
  opacity: "Opacity",
  radius: "Radius",
  radiusCorners: "Radius for each corner",
  rotationAndBlend: "Rotation and blend mode",
  rotation: "Rotation",
  blend: "Blend mode",
  border: "Border",
  borderColour: "Border colour",
  widthAndStyle: "Width and style",
  borderWidth: "Border width",
  borderStyle: "Border style",
  borderSides: "Border for each side",
} as const;

const options = (values: readonly string[]) => values.map((value) => ({ value }));
const grid2 = "grid grid-cols-2 gap-1.5";

export function PositionSection({ view }: { view: ElementView }) {
  const p = viewProps(view);
  const position = positionOf(p, view.computed?.getPropertyValue("position"));
  const z = bind(view, BOX_TEXTS.zIndex, "zIndex", "z-index");
  return (
    <Section id="position" title={BOX_TEXTS.position} empty={positionEmpty(p, position)} onAdd={() => view.write(ADD_POSITION)}>
      <FieldRow label={BOX_TEXTS.positionAndStacking}>
        <SelectField {...bindKeyword(view, BOX_TEXTS.position, "position", "position")} options={options(POSITION_KINDS)} />
        <NumberField {...z} value={typeof z.value === "number" ? z.value : undefined} adornment="Z" />
      </FieldRow>
      {position !== undefined && position !== "static" ? (
        <div role="group" aria-label={BOX_TEXTS.inset} className={grid2}>
          <SplitPartsFields view={view} group="inset" label={BOX_TEXTS.inset} parts={SIDES} />
        </div>
      ) : null}
    </Section>
  );
}

/** The radius of the element: one field over the four corners, split on demand. */
export function RadiusFields({ view }: { view: ElementView }) {
  const [split, setSplit] = useState(() => cornersDiffer(viewProps(view)));
  return (
    <>
      <div className="flex min-w-0 items-center gap-0.5">
        <div className="min-w-0 flex-1">
          <CombinedPartsField view={view} group="radius" label={BOX_TEXTS.radius} adornment="R" parts={CORNERS} min={0} />
        </div>
        <SplitToggle label={BOX_TEXTS.radiusCorners} text="◻" pressedText="◰" pressed={split} onToggle={() => setSplit(!split)} />
      </div>
      {split ? (
        <div className={`${grid2} col-span-2`}>
          <SplitPartsFields view={view} group="radius" label={BOX_TEXTS.radius} parts={CORNERS} min={0} />
        </div>
      ) : null}
    </>
  );
}

export function AppearanceSection({ view }: { view: ElementView }) {
  const opacity = bind(view, BOX_TEXTS.opacity, "opacity", "opacity");
  const rotation = bind(view, BOX_TEXTS.rotation, "rotate");
  return (
    <Section id="appearance" title={BOX_TEXTS.appearance}>
      <div role="group" aria-label={BOX_TEXTS.opacityAndRadius} className={grid2}>
        <NumberField {...opacity} value={typeof opacity.value === "number" ? opacity.value : undefined} scale={OPACITY_SCALE} min={0} max={1} step={0.01} adornment="%" />
        <RadiusFields view={view} />
      </div>
      <FieldRow label={BOX_TEXTS.rotationAndBlend}>
        <NumberField {...rotation} value={typeof rotation.value === "number" ? rotation.value : undefined} adornment="°" />
        <SelectField {...bindKeyword(view, BOX_TEXTS.blend, "blend", "mix-blend-mode")} options={options(BLEND_MODES)} />
      </FieldRow>
    </Section>
  );
}

export function BorderSection({ view }: { view: ElementView }) {
  const p = viewProps(view);
  const [split, setSplit] = useState(() => borderSidesDiffer(p));
  const colour = bind(view, BOX_TEXTS.borderColour, "borderColour", "border-top-color");
  return (
    <Section id="border" title={BOX_TEXTS.border} empty={!hasBorder(p)} onAdd={() => view.write(ADD_BORDER)}>
      <ColourField
        tokens={view.tokens}
        label={colour.label}
        value={colour.value as string | { token: string } | undefined}
        mixed={colour.mixed}
        placeholder={colour.placeholder}
        onChange={(value, mergeKey) => view.write({ borderColour: value }, mergeKey)}
      />
      <FieldRow label={BOX_TEXTS.widthAndStyle}>
        <div className="flex min-w-0 items-center gap-0.5">
          <div className="min-w-0 flex-1">
            <CombinedPartsField view={view} group="borderWidth" label={BOX_TEXTS.borderWidth} adornment="W" parts={SIDES} min={0} written={borderWidthValue} />
          </div>
          <SplitToggle label={BOX_TEXTS.borderSides} text="◻" pressedText="◰" pressed={split} onToggle={() => setSplit(!split)} />
        </div>
        <SelectField {...bindKeyword(view, BOX_TEXTS.borderStyle, "borderStyle", "border-top-style")} options={options(BORDER_STYLES)} />
      </FieldRow>
      {split ? (
        <div className={grid2}>
          <SplitPartsFields view={view} group="borderWidth" label={BOX_TEXTS.borderWidth} parts={SIDES} min={0} written={borderWidthValue} />
        </div>
      ) : null}
    </Section>
  );
}
