// The Fill section: the element's fills top layer first, each a colour field (solid) or a button
// that opens its kind's editor (gradient, image, CSS).

import { createContext, useContext, useEffect, useState } from "react";
import { Popover } from "@base-ui-components/react/popover";
import { Eye, EyeOff, Minus, Plus } from "lucide-react";
import type { UiStore } from "../../../session/canvas/ui-store";
import { Icon } from "../../../shell/kit/icon";
import { Section } from "../../kit/sections";
import type { ElementView } from "../element-view";
import { SelectField, TextField, ToggleGroup } from "../fields";
import { ColourField } from "./colour-field";
import { addFill, fillName, switchKind, rawFill, type EditableKind } from "./fill-edits";
import { BLEND_MODES, fillsPatch, printFill, readFills, type Fill, type FillColour } from "./fills";
import { GradientEditor } from "./gradient-editor";
import { swatchBackground } from "./swatch";
import { COLOUR_TEXTS as T } from "./texts";

/** The tab's UI store, for the canvas handles of the gradient being edited. */
export const InspectorUiContext = createContext<UiStore | null>(null);

const KIND_OPTIONS = [
  { value: "solid", label: T.solid },
  { value: "gradient", label: T.gradient },
  { value: "image", label: T.image },
];
const BLEND_OPTIONS = BLEND_MODES.filter((m) => m !== "normal").map((m) => ({ value: m, label: m }));

export function FillsSection({ view }: { view: ElementView }) {
  const fills = readFills(view.node, view.variant, view.engine);
  const [editing, setEditing] = useState<number | null>(null);
  const write = (next: Fill[], mergeKey?: string) =>
    view.edit(T.changeFill, (element) => fillsPatch(element, view.variant, next, view.engine), mergeKey);
  const replace = (index: number, fill: Fill | null, mergeKey?: string) =>
    write(fill === null ? fills.filter((_, i) => i !== index) : fills.map((f, i) => (i === index ? fill : f)), mergeKey);
  const add = () => write(addFill(fills));

  return (
    <Section
      id="fill"
      title={T.fill}
      empty={fills.length === 0}
      onAdd={add}
      actions={
        <button type="button" aria-label={T.addFill} title={T.addFill} onClick={add} className="flex size-6 items-center justify-center rounded text-neutral-400 hover:bg-neutral-800">
          <Icon icon={Plus} />
        </button>
      }
    >
      {fills.map((fill, index) => (
        <FillRow
          key={index}
          view={view}
          fill={fill}
          editing={editing === index}
          setEditing={(open) => setEditing(open ? index : null)}
          onChange={(next, key) => replace(index, next, key)}
        />
      ))}
    </Section>
  );
}

interface FillRowProps {
  view: ElementView;
  fill: Fill;
  editing: boolean;
  setEditing(open: boolean): void;
  onChange(fill: Fill | null, mergeKey?: string): void;
}

function FillRow({ view, fill, editing, setEditing, onChange }: FillRowProps) {
  const kindSwitch = (
    <ToggleGroup
      label={T.fillKind}
      value={fill.kind === "raw" ? undefined : fill.kind}
      options={KIND_OPTIONS}
      onChange={(kind) => {
        if (!kind) return;
        onChange(switchKind(fill, kind as EditableKind));
        // Away from solid, the fill's own editor opens.
        if (kind !== "solid") setEditing(true);
      }}
    />
  );
  return (
    <div className="flex items-center gap-1">
      <div className="min-w-0 flex-1">
        {fill.kind === "solid" ? (
          <ColourField
            label={T.fill}
            value={solidValue(fill.colour)}
            tokens={view.tokens}
            resolveToken={(name) => view.engine.token(name)}
            pickerHeader={kindSwitch}
            onChange={(value, key) => {
              if (value === undefined) return onChange(null);
              onChange({ ...fill, colour: value }, key);
            }}
          />
        ) : (
          <FillEditorButton view={view} fill={fill} open={editing} setOpen={setEditing} kindSwitch={kindSwitch} onChange={onChange} />
        )}
      </div>
      <button
        type="button"
        aria-label={fill.visible ? T.hideFill : T.showFill}
        title={fill.visible ? T.hideFill : T.showFill}
        onClick={() => onChange({ ...fill, visible: !fill.visible })}
        className="flex size-6 shrink-0 items-center justify-center rounded text-neutral-400 hover:bg-neutral-800"
      >
        <Icon icon={fill.visible ? Eye : EyeOff} size={12} />
      </button>
      {/* A solid fill's colour field has its own remove button, which removes the fill. */}
      {fill.kind === "solid" ? null : <button
        type="button"
        aria-label={T.removeFill}
        title={T.removeFill}
        onClick={() => onChange(null)}
        className="flex size-6 shrink-0 items-center justify-center rounded text-neutral-400 hover:bg-neutral-800"
      >
        <Icon icon={Minus} size={12} />
      </button>}
    </div>
  );
}

function solidValue(colour: FillColour) {
  return typeof colour === "string" ? colour : { token: colour.token };
}

function FillEditorButton({ view, fill, open, setOpen, kindSwitch, onChange }: Omit<FillRowProps, "editing" | "setEditing"> & { open: boolean; setOpen(open: boolean): void; kindSwitch: React.ReactNode }) {
  const ui = useContext(InspectorUiContext);
  const name = fillName(fill, T);
  const kindWord = fill.kind === "raw" ? T.css : fill.kind === "gradient" ? T.gradient : T.image;

  // While a gradient's editor is open the canvas shows its handles and drags them through here.
  useEffect(() => {
    if (!ui || !open || fill.kind !== "gradient") return;
    ui.setState({ gradientEdit: { id: view.node.id, fill, onChange: (next, key) => onChange(next as Fill, key ?? "gradient-handles") } });
  }, [ui, open, fill, view.node.id, onChange]);
  useEffect(() => {
    if (!ui || !open) return;
    return () => {
      if (ui.getState().gradientEdit?.id === view.node.id) ui.setState({ gradientEdit: null });
    };
  }, [ui, open, view.node.id]);

  return (
    <Popover.Root open={open} onOpenChange={setOpen}>
      <Popover.Trigger aria-label={T.editFill(kindWord)} className="flex h-7 w-full items-center gap-1.5 rounded bg-neutral-800 px-1.5 text-left text-xs text-neutral-200">
        <span aria-hidden="true" className="size-4 shrink-0 rounded border border-neutral-700" style={{ background: swatchBackground(printFill(fill), true) }} />
        <span className="min-w-0 truncate">{name}</span>
      </Popover.Trigger>
      <Popover.Portal>
        <Popover.Positioner side="left" sideOffset={12} className="z-50">
          <Popover.Popup className="flex w-64 flex-col gap-2 rounded-md border border-neutral-700 bg-neutral-900 p-2 shadow-xl outline-none">
            {kindSwitch}
            <SelectField
              label={T.blendMode}
              value={fill.blend === "normal" ? undefined : fill.blend}
              placeholder={T.normal}
              options={BLEND_OPTIONS}
              onChange={(blend) => onChange({ ...fill, blend: (blend ?? "normal") as Fill["blend"] })}
            />
            {fill.kind === "gradient" ? (
              <GradientEditor
                gradient={fill.gradient}
                tokens={view.tokens}
                onChange={(gradient, key) => onChange({ ...fill, gradient }, key)}
              />
            ) : fill.kind === "image" ? (
              <TextField
                label={T.imageUrl}
                value={fill.url}
                placeholder={T.imageUrlPlaceholder}
                onChange={(url) => onChange({ ...fill, url: url ?? "" })}
              />
            ) : (
              <TextField
                label={T.fillCss}
                value={fill.kind === "raw" ? fill.css : ""}
                multiline
                onChange={(css) => {
                  const next = rawFill(fill, css ?? "");
                  if (next) onChange(next);
                }}
              />
            )}
          </Popover.Popup>
        </Popover.Positioner>
      </Popover.Portal>
    </Popover.Root>
  );
}

