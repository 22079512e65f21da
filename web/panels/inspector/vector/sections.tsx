// The sections of layers inside an svg, which SVG attributes style rather than classes: position and
// size, text, fill, stroke and appearance. Each edit writes every edited layer's attributes at once.

import { useState, type JSX } from "react";
import { Popover } from "@base-ui-components/react/popover";
import type { DesignDocument, ElementNode, Literal, Operation } from "../../../document/model";
import { documentIds } from "../../../session/editing/duplicate";
import { isVectorPart } from "../../../session/editing/queries";
import { ColourField, GradientEditor } from "../colour";
import { printGradient, type Gradient } from "../colour/gradients";
import { swatchBackground } from "../colour/swatch";
import type { ElementView } from "../element-view";
import { FieldRow, NumberField, SelectField, TextField } from "../fields";
import { Section } from "../../kit/sections";
import { STANDARD_WEIGHTS, weightName } from "../typography/families";
import { attrPatch, differs, numberOf, parseDashes, PAINT_DEFAULTS, setValue, type PaintAttribute } from "./attrs";
import { boxChange, transformOps, vectorBox, vectorRotation, type BoxField } from "./geometry";
import { updateGradientOps } from "./gradients";
import { editorStops, paintValue, readPaint, setColourOps, setKindOps, svgStops, type PaintKind, type Side } from "./paint";
import { textMergeKey, VECTOR_LABELS as L, VECTOR_TEXTS as T } from "./texts";

/** A section drawn over the element view, as the inspector's section list takes it. */
type ElementSection = (props: { view: ElementView }) => JSX.Element | null;

/** The layers a vector section edits: the inspected one first, then the other selected vector layers. */
function editedLayers(view: ElementView): { doc: DesignDocument; layers: ElementNode[] } {
  const doc = view.doc();
  const now = (id: string) => {
    const n = doc.nodes.get(id);
    return n?.kind === "element" ? n : null;
  };
  const first = now(view.node.id) ?? view.node;
  const others = view.elements.slice(1).map((e) => now(e.id)).filter((e): e is ElementNode => !!e && (e.tag === "svg" || isVectorPart(doc, e.id)));
  return { doc, layers: [first, ...others] };
}

/** Runs operations built from the layers as they are when the edit happens. */
function editLayers(view: ElementView, label: string, ops: (doc: DesignDocument, layers: ElementNode[]) => Operation[], mergeKey?: string) {
  view.run(label, () => {
    const { doc, layers } = editedLayers(view);
    return ops(doc, layers);
  }, mergeKey);
}

const writeAll = (changes: Record<string, Literal | undefined>) => (_doc: DesignDocument, layers: ElementNode[]) => layers.flatMap((n) => attrPatch(n, changes));

/** A number or select attribute: its value, "Mixed" and the default as placeholder; writes every layer. */
function attributeField(view: ElementView, name: PaintAttribute, label: string) {
  const { doc, layers } = editedLayers(view);
  const value = setValue(doc, layers[0], name);
  return {
    label,
    mixed: differs(doc, layers, (d, n) => setValue(d, n, name) ?? PAINT_DEFAULTS[name]),
    value,
    placeholder: String(PAINT_DEFAULTS[name]),
    write: (next: Literal | undefined, mergeKey?: string) => editLayers(view, L.change(label), writeAll({ [name]: next }), mergeKey),
  };
}

function NumberAttribute({ view, name, label, adornment, min, max, step, scale }: { view: ElementView; name: PaintAttribute; label: string; adornment?: string; min?: number; max?: number; step?: number; scale?: number }) {
  const field = attributeField(view, name, label);
  return (
    <NumberField
      label={label}
      adornment={adornment}
      value={numberOf(field.value)}
      mixed={field.mixed}
      placeholder={field.placeholder}
      min={min}
      max={max}
      step={step}
      scale={scale}
      onChange={(v, key) => field.write(typeof v === "number" ? v : undefined, key)}
    />
  );
}

function SelectAttribute({ view, name, label, prefix, options }: { view: ElementView; name: PaintAttribute; label: string; prefix: string; options: readonly { value: string; label: string }[] }) {
  const field = attributeField(view, name, label);
  const placeholder = options.find((o) => o.value === field.placeholder)?.label ?? field.placeholder;
  return (
    <SelectField
      label={label}
      prefix={<span className="text-neutral-500">{prefix}</span>}
      value={field.value === undefined ? undefined : String(field.value)}
      mixed={field.mixed}
      placeholder={placeholder}
      options={options}
      onChange={(v) => field.write(v)}
    />
  );
}

// ---------------------------------------------------------------------------------------------

export const VectorPositionSection: ElementSection = ({ view }) => {
  const { doc, layers } = editedLayers(view);
  if (view.elements.length > 1) return null;
  const node = layers[0];
  const box = vectorBox(doc, node);
  const round = (n: number) => Math.round(n * 100) / 100;
  const change = (field: BoxField, label: string) => (value: unknown) => {
    if (typeof value !== "number") return;
    editLayers(view, label, (d) => {
      const now = d.nodes.get(node.id);
      if (now?.kind !== "element") return [];
      const nowBox = vectorBox(d, now);
      const m = nowBox ? boxChange(now, nowBox, field, value) : null;
      return m ? transformOps(now, m) : [];
    });
  };
  return (
    <Section id="vector-position" title={T.positionAndSize}>
      <FieldRow label={T.position}>
        <NumberField label={T.x} value={box ? round(box.x) : undefined} disabled={!box} onChange={change("x", L.x)} />
        <NumberField label={T.y} value={box ? round(box.y) : undefined} disabled={!box} onChange={change("y", L.y)} />
      </FieldRow>
      <FieldRow label={T.size}>
        <NumberField label={T.width} adornment="W" value={box ? round(box.width) : undefined} min={0.01} disabled={!box} onChange={change("width", L.width)} />
        <NumberField label={T.height} adornment="H" value={box ? round(box.height) : undefined} min={0.01} disabled={!box} onChange={change("height", L.height)} />
      </FieldRow>
      <NumberField label={T.rotation} adornment="°" value={vectorRotation(node)} disabled={!box} onChange={change("rotation", L.rotate)} />
    </Section>
  );
};

/** The first text child with something in it, searched depth first. */
function firstText(doc: DesignDocument, node: ElementNode): { id: string; value: string } | null {
  for (const id of node.childIds) {
    const child = doc.nodes.get(id);
    if (child?.kind === "text" && child.value.trim() !== "") return { id, value: child.value };
    if (child?.kind === "element") {
      const found = firstText(doc, child);
      if (found) return found;
    }
  }
  return null;
}

const WEIGHT_OPTIONS = STANDARD_WEIGHTS.map((w) => ({ value: String(w), label: weightName(w) }));
const weightValue = (v: Literal | undefined) => (v === "bold" ? "700" : v === "normal" ? "400" : v === undefined ? undefined : String(v));

export const VectorTextSection: ElementSection = ({ view }) => {
  const { doc, layers } = editedLayers(view);
  const node = layers[0];
  if (node.tag !== "text" && node.tag !== "tspan") return null;
  const text = firstText(doc, node);
  const writeText = (value: string | undefined) =>
    editLayers(view, L.editText, (d) => {
      const now = d.nodes.get(node.id);
      if (now?.kind !== "element") return [];
      const found = firstText(d, now);
      if (found) return [{ op: "patch", id: found.id, set: { value: value ?? "" } }];
      const id = documentIds(d).next();
      return [{ op: "insert", component: now.component, parentId: now.id, index: now.childIds.length, nodes: [{ id, kind: "text", parentId: now.id, component: now.component, value: value ?? "" }] }];
    }, textMergeKey(node.id));
  const own = (name: string) => setValue(doc, node, name);
  const mixed = (name: string) => differs(doc, layers, (d, n) => setValue(d, n, name) ?? null);
  const write = (name: string, label: string) => (value: Literal | undefined) => editLayers(view, L.change(label), writeAll({ [name]: value }));
  return (
    <Section id="vector-text" title={T.text}>
      <TextField label={T.text} multiline live value={text?.value ?? ""} onChange={writeText} />
      <TextField label={T.fontFamily} value={own("fontFamily") === undefined ? undefined : String(own("fontFamily"))} mixed={mixed("fontFamily")} onChange={(v) => write("fontFamily", T.fontFamily)(v?.trim() ? v.trim() : undefined)} />
      <NumberField label={T.fontSize} adornment={T.fontSizeShort} value={numberOf(own("fontSize"))} mixed={mixed("fontSize")} placeholder={T.fontSizePlaceholder} min={1} onChange={(v) => write("fontSize", T.fontSize)(typeof v === "number" ? v : undefined)} />
      <SelectField label={T.fontWeight} value={weightValue(own("fontWeight"))} mixed={mixed("fontWeight")} placeholder={T.regular} options={WEIGHT_OPTIONS} onChange={(v) => write("fontWeight", T.fontWeight)(v === undefined ? undefined : Number(v))} />
      <SelectField label={T.textAnchor} value={own("textAnchor") === undefined ? undefined : String(own("textAnchor"))} mixed={mixed("textAnchor")} placeholder={T.start} options={T.anchors} onChange={write("textAnchor", T.textAnchor)} />
    </Section>
  );
};

function GradientButton({ view, side, paint }: { view: ElementView; side: Side; paint: Extract<ReturnType<typeof readPaint>, { gradient: unknown }> }) {
  const [open, setOpen] = useState(false);
  const gradient: Gradient = { type: paint.gradient.type, angle: paint.gradient.angle, stops: editorStops(paint.gradient) };
  const css = gradient.stops.length > 0 ? printGradient(gradient) : undefined;
  const change = (next: Gradient, mergeKey?: string) =>
    editLayers(view, L.gradient, (d) => {
      const now = d.nodes.get(paint.element.id);
      if (now?.kind !== "element") return [];
      // SVG paints no conic gradient, so that choice keeps the definition's type.
      const type = next.type === "conic" ? paint.gradient.type : next.type;
      return updateGradientOps(d, now, { type, angle: next.angle, stops: svgStops(next.stops) }, documentIds(d));
    }, mergeKey ? `${mergeKey}:${side}` : undefined);
  return (
    <Popover.Root open={open} onOpenChange={setOpen}>
      <Popover.Trigger aria-label={T.gradient(side)} className="flex h-7 w-full items-center gap-1.5 rounded bg-neutral-800 px-1.5 text-left text-xs text-neutral-200">
        <span aria-hidden="true" className="size-4 shrink-0 rounded border border-neutral-700" style={{ background: swatchBackground(css, true) }} />
        <span className="min-w-0 truncate">{T.stops(gradient.stops.length)}</span>
      </Popover.Trigger>
      <Popover.Portal>
        <Popover.Positioner side="left" sideOffset={12} className="z-50">
          <Popover.Popup className="flex w-64 flex-col gap-2 rounded-md border border-neutral-700 bg-neutral-900 p-2 shadow-xl outline-none">
            <GradientEditor gradient={gradient} tokens={[]} onChange={change} />
          </Popover.Popup>
        </Popover.Positioner>
      </Popover.Portal>
    </Popover.Root>
  );
}

function PaintSection({ view, side }: { view: ElementView; side: Side }) {
  const { doc, layers } = editedLayers(view);
  const paint = readPaint(doc, layers[0], side);
  const mixed = differs(doc, layers, (d, n) => paintValue(d, n, side));
  const kindValue = mixed || paint.kind === "none" || paint.kind === "other" ? undefined : paint.kind;
  const setKind = (kind: string | undefined) =>
    editLayers(view, L.side(side), (d, now) => setKindOps(d, now, side, (kind ?? "none") as PaintKind, documentIds(d)));
  return (
    <Section id={`vector-${side}`} title={T.side(side)}>
      <SelectField
        label={T.kind(side)}
        value={kindValue}
        mixed={mixed}
        placeholder={paint.kind === "other" ? T.other : T.none}
        reset={T.none}
        options={T.kinds}
        onChange={setKind}
      />
      {paint.kind === "solid" || mixed ? (
        <ColourField
          label={T.side(side)}
          value={paint.kind === "solid" && !mixed ? paint.colour : undefined}
          mixed={mixed}
          tokens={[]}
          acceptsTokens={false}
          onChange={(colour, key) => editLayers(view, L.side(side), (_d, now) => setColourOps(side, now, typeof colour === "string" ? colour : undefined), key)}
        />
      ) : null}
      {"gradient" in paint && !mixed ? <GradientButton view={view} side={side} paint={paint} /> : null}
      {side === "fill" ? <SelectAttribute view={view} name="fillRule" label={T.fillRule} prefix={T.rule} options={T.rules} /> : null}
      {side === "stroke" && paint.kind !== "none" ? <StrokeRows view={view} /> : null}
    </Section>
  );
}

function StrokeRows({ view }: { view: ElementView }) {
  const dashes = attributeField(view, "strokeDasharray", T.dashes);
  const shown = dashes.value === undefined || dashes.value === "none" ? "" : String(dashes.value);
  return (
    <>
      <FieldRow label={T.strokeWidthAndDashes}>
        <NumberAttribute view={view} name="strokeWidth" label={T.strokeWidth} adornment={T.strokeWidthShort} min={0} step={0.5} />
        <TextField label={T.dashes} value={shown} mixed={dashes.mixed} placeholder={T.dashesPlaceholder} onChange={(text) => dashes.write(parseDashes(text ?? ""))} />
      </FieldRow>
      <FieldRow label={T.capAndJoin}>
        <SelectAttribute view={view} name="strokeLinecap" label={T.lineCap} prefix={T.cap} options={T.caps} />
        <SelectAttribute view={view} name="strokeLinejoin" label={T.lineJoin} prefix={T.join} options={T.joins} />
      </FieldRow>
      <FieldRow label={T.miterAndOffset}>
        <NumberAttribute view={view} name="strokeMiterlimit" label={T.miterLimit} adornment={T.miterShort} min={1} />
        <NumberAttribute view={view} name="strokeDashoffset" label={T.dashOffset} adornment={T.dashOffsetShort} />
      </FieldRow>
    </>
  );
}

export const VectorFillSection: ElementSection = ({ view }) => <PaintSection view={view} side="fill" />;
export const VectorStrokeSection: ElementSection = ({ view }) => <PaintSection view={view} side="stroke" />;

export const VectorAppearanceSection: ElementSection = ({ view }) => (
  <Section id="vector-appearance" title={T.appearance}>
    <NumberAttribute view={view} name="opacity" label={T.opacity} adornment="%" min={0} max={1} step={0.01} scale={100} />
  </Section>
);

