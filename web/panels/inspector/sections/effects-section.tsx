// The Effects section: shadows and blurs in order, each shown or hidden, with the add menu and shadow presets.

import { ChevronDown, Eye, EyeOff, Minus, Plus } from "lucide-react";
import type { PopupMenuItem } from "../../../shell/bridge";
import { Icon } from "../../../shell/kit/icon";
import { isTokenRef } from "../../../session/values";
import { Section } from "../../kit/sections";
import { ColourField } from "../colour";
import { MenuButton, MIXED, NumberField, TextField } from "../fields";
import type { ElementView } from "../element-view";
import { readerAt } from "./bind";
import {
  canAdd, EFFECT_KINDS, EFFECT_LABELS, EFFECTS_LABEL, effectsOps, elementEffects, newEffect, SHADOW_PRESETS, tokenColour,
  withKind, withPreset, type Effect, type ShadowEffect,
} from "./effects-rules";

export const EFFECTS_TEXTS = {
  title: "Effects",
  add: "Add effect",
  presets: "Shadow presets",
  type: "Effect type",
  hide: "Hide effect",
  show: "Show effect",
  remove: "Remove effect",
  x: "Shadow x offset",
  y: "Shadow y offset",
  blur: "Shadow blur",
  spread: "Shadow spread",
  colour: "Shadow",
  css: "Shadow CSS",
} as const;

const iconButton = "flex size-6 shrink-0 items-center justify-center rounded text-neutral-400 hover:bg-neutral-800 hover:text-neutral-100";
const json = (v: unknown) => JSON.stringify(v);

export function EffectsSection({ view }: { view: ElementView }) {
  const at = readerAt(view.variant);
  const lists = view.elements.map((el) => elementEffects(view.engine, el, at).effects);
  const effects = lists[0] ?? [];
  const mixed = lists.some((l) => json(l) !== json(effects));
  // Each element gets its own list changed, so adding over a mixed selection keeps what each one has.
  const change = (f: (list: Effect[]) => Effect[], mergeKey?: string) =>
    view.edit(EFFECTS_LABEL, (el) => effectsOps(view.engine, el, view.variant, f(elementEffects(view.engine, el, at).effects), at), mergeKey);
  const at_ = (i: number, f: (e: Effect) => Effect) => (list: Effect[]) => list.map((e, j) => (j === i ? f(e) : e));
  const menu = (): PopupMenuItem[] => [
    ...EFFECT_KINDS.map((kind) => ({
      label: EFFECT_LABELS[kind],
      enabled: lists.every((l) => canAdd(l, kind)),
      run: () => change((list) => [...list, newEffect(kind)]),
    })),
    { type: "separator" as const },
    { label: EFFECTS_TEXTS.presets, enabled: false, run: () => {} },
    ...SHADOW_PRESETS.map((p) => ({ label: p.label, run: () => change((list) => withPreset(view.engine, list, p.cls)) })),
  ];
  const addMenu = (
    <MenuButton label={EFFECTS_TEXTS.add} items={menu} className={iconButton}>
      <Icon icon={Plus} />
    </MenuButton>
  );
  const empty = lists.every((l) => l.length === 0);
  return (
    <Section id="effects" title={EFFECTS_TEXTS.title} empty={empty} onAdd={() => change((list) => [...list, newEffect("drop-shadow")])} actions={addMenu}>
      {mixed ? (
        <p className="text-xs text-neutral-400">{MIXED}</p>
      ) : (
        effects.map((effect, i) => (
          <EffectRow
            key={i}
            effect={effect}
            view={view}
            onChange={(f, mergeKey) => change(at_(i, f), mergeKey)}
            onRemove={() => change((list) => list.filter((_, j) => j !== i))}
          />
        ))
      )}
    </Section>
  );
}

interface RowProps {
  effect: Effect;
  view: ElementView;
  onChange(f: (e: Effect) => Effect, mergeKey?: string): void;
  onRemove(): void;
}

function EffectRow({ effect, view, onChange, onRemove }: RowProps) {
  return (
    <div role="group" aria-label={EFFECT_LABELS[effect.kind]} className="flex flex-col gap-1.5 rounded border border-neutral-800 p-1.5">
      <div className="flex items-center gap-0.5">
        <MenuButton
          label={EFFECTS_TEXTS.type}
          items={() => EFFECT_KINDS.map((kind) => ({ label: EFFECT_LABELS[kind], checked: kind === effect.kind, run: () => onChange((e) => withKind(e, kind)) }))}
          className="h-7 min-w-0 flex-1 gap-1 rounded bg-neutral-800 px-1.5 text-xs text-neutral-100"
        >
          <span className="min-w-0 flex-1 truncate text-left">{EFFECT_LABELS[effect.kind]}</span>
          <Icon icon={ChevronDown} size={12} />
        </MenuButton>
        <button
          type="button"
          className={iconButton}
          aria-label={effect.visible ? EFFECTS_TEXTS.hide : EFFECTS_TEXTS.show}
          title={effect.visible ? EFFECTS_TEXTS.hide : EFFECTS_TEXTS.show}
          onClick={() => onChange((e) => ({ ...e, visible: !e.visible }))}
        >
          <Icon icon={effect.visible ? Eye : EyeOff} />
        </button>
        <button type="button" className={iconButton} aria-label={EFFECTS_TEXTS.remove} title={EFFECTS_TEXTS.remove} onClick={onRemove}>
          <Icon icon={Minus} />
        </button>
      </div>
      <EffectFields effect={effect} view={view} onChange={onChange} />
    </div>
  );
}

function EffectFields({ effect, view, onChange }: Omit<RowProps, "onRemove">) {
  if (effect.kind === "raw-shadow") {
    return (
      <TextField
        label={EFFECTS_TEXTS.css}
        value={effect.css}
        onChange={(css) => css && onChange((e) => ({ ...e, css }) as Effect)}
      />
    );
  }
  if (effect.kind === "layer-blur" || effect.kind === "background-blur") {
    return (
      <NumberField
        label={EFFECT_LABELS[effect.kind]}
        adornment="R"
        value={effect.radius}
        min={0}
        onChange={(radius, mergeKey) => radius !== undefined && onChange((e) => ({ ...e, radius }) as Effect, mergeKey)}
      />
    );
  }
  const shadow = effect as ShadowEffect;
  const number = (label: string, key: "x" | "y" | "blur" | "spread", adornment: string, min?: number) => (
    <NumberField
      label={label}
      adornment={adornment}
      value={shadow[key]}
      min={min}
      onChange={(n, mergeKey) => n !== undefined && onChange((e) => ({ ...e, [key]: n }) as ShadowEffect, mergeKey)}
    />
  );
  return (
    <>
      <div className="grid grid-cols-2 gap-1.5">
        {number(EFFECTS_TEXTS.x, "x", "X")}
        {number(EFFECTS_TEXTS.y, "y", "Y")}
        {number(EFFECTS_TEXTS.blur, "blur", "B", 0)}
        {number(EFFECTS_TEXTS.spread, "spread", "S")}
      </div>
      <ColourField
        tokens={view.tokens}
        label={EFFECTS_TEXTS.colour}
        removable={false}
        value={shadow.colour}
        onChange={(colour, mergeKey) => {
          if (colour === undefined) return;
          const text = isTokenRef(colour) ? tokenColour(colour.token) : colour;
          onChange((e) => ({ ...e, colour: text }) as ShadowEffect, mergeKey);
        }}
      />
    </>
  );
}
