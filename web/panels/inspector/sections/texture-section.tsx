// The Texture section: grain and progressive blur over the element, each added, changed and removed whole.

import type { ReactNode } from "react";
import { Minus, Plus } from "lucide-react";
import type { ElementNode, Operation } from "../../../document/model";
import type { PopupMenuItem } from "../../../shell/bridge";
import { Icon } from "../../../shell/kit/icon";
import { Section } from "../../kit/sections";
import { FieldRow, MenuButton, MIXED, NumberField, SelectField } from "../fields";
import type { ElementView } from "../element-view";
import {
  BLUR_DIRECTIONS, GRAIN_DEFAULTS, PROGRESSIVE_BLUR_DEFAULTS, readGrain, readProgressiveBlur, TEXTURE_LABELS, withGrain,
  withProgressiveBlur, type BlurDirection, type Grain, type ProgressiveBlur,
} from "./texture-rules";

export const TEXTURE_TEXTS = {
  title: "Texture",
  add: "Add texture",
  grain: "Grain",
  progressiveBlur: "Progressive blur",
  amount: "Amount",
  size: "Size",
  blur: "Blur",
  start: "Start",
  direction: "Direction",
} as const;

const iconButton = "flex size-6 shrink-0 items-center justify-center rounded text-neutral-400 hover:bg-neutral-800 hover:text-neutral-100";

function classesPatch(el: ElementNode, classes: string[]): Operation[] {
  const now = el.className.classes;
  if (classes.length === now.length && classes.every((c, i) => c === now[i])) return [];
  return [{ op: "patch", id: el.id, set: { className: { ...el.className, classes } } }];
}

interface Texture<T> {
  read(classes: readonly string[]): T | undefined;
  write(classes: readonly string[], value: T | null): string[];
  defaults: T;
  labels: { add: string; change: string; remove: string };
}

const GRAIN: Texture<Grain> = { read: readGrain, write: withGrain, defaults: GRAIN_DEFAULTS, labels: TEXTURE_LABELS.grain };
const BLUR: Texture<ProgressiveBlur> = {
  read: readProgressiveBlur, write: withProgressiveBlur, defaults: PROGRESSIVE_BLUR_DEFAULTS, labels: TEXTURE_LABELS.blur,
};

export function TextureSection({ view }: { view: ElementView }) {
  const read = view.elements.map((el) => ({ grain: GRAIN.read(el.className.classes), blur: BLUR.read(el.className.classes) }));
  const first = read[0] ?? {};
  const mixed = read.some((r) => JSON.stringify(r) !== JSON.stringify(first));
  function add<T>(t: Texture<T>) {
    view.edit(t.labels.add, (el) => (t.read(el.className.classes) ? [] : classesPatch(el, t.write(el.className.classes, t.defaults))));
  }
  function change<T>(t: Texture<T>, value: T, mergeKey?: string) {
    view.edit(t.labels.change, (el) => classesPatch(el, t.write(el.className.classes, value)), mergeKey);
  }
  function remove<T>(t: Texture<T>) {
    view.edit(t.labels.remove, (el) => (t.read(el.className.classes) ? classesPatch(el, t.write(el.className.classes, null)) : []));
  }
  const menu = (): PopupMenuItem[] => [
    { label: TEXTURE_TEXTS.grain, enabled: !read.every((r) => r.grain), run: () => add(GRAIN) },
    { label: TEXTURE_TEXTS.progressiveBlur, enabled: !read.every((r) => r.blur), run: () => add(BLUR) },
  ];
  const actions = (
    <MenuButton label={TEXTURE_TEXTS.add} items={menu} className={iconButton}>
      <Icon icon={Plus} />
    </MenuButton>
  );
  const group = (title: string, removeLabel: string, onRemove: () => void, body: ReactNode) => (
    <div role="group" aria-label={title} className="flex flex-col gap-1.5">
      <div className="flex items-center justify-between text-xs text-neutral-300">
        {title}
        <button type="button" className={iconButton} aria-label={removeLabel} title={removeLabel} onClick={onRemove}>
          <Icon icon={Minus} />
        </button>
      </div>
      {body}
    </div>
  );
  const { grain, blur } = first;
  return (
    <Section id="texture" title={TEXTURE_TEXTS.title} actions={actions}>
      {mixed ? <p className="text-xs text-neutral-400">{MIXED}</p> : null}
      {!mixed && grain ? group(TEXTURE_TEXTS.grain, GRAIN.labels.remove, () => remove(GRAIN), (
          <FieldRow label={TEXTURE_TEXTS.grain}>
            <NumberField label={TEXTURE_TEXTS.amount} value={grain.amount} scale={100} min={0} max={1} step={0.01}
              onChange={(amount, key) => amount !== undefined && change(GRAIN, { ...grain, amount }, key)} />
            <NumberField label={TEXTURE_TEXTS.size} value={grain.size} min={0.05} max={4} step={0.05}
              onChange={(size, key) => size !== undefined && change(GRAIN, { ...grain, size }, key)} />
          </FieldRow>
      )) : null}
      {!mixed && blur ? group(TEXTURE_TEXTS.progressiveBlur, BLUR.labels.remove, () => remove(BLUR), (
        <>
          <FieldRow label={TEXTURE_TEXTS.progressiveBlur}>
            <NumberField label={TEXTURE_TEXTS.blur} value={blur.radius} min={0}
              onChange={(radius, key) => radius !== undefined && change(BLUR, { ...blur, radius }, key)} />
            <NumberField label={TEXTURE_TEXTS.start} value={blur.start} min={0} max={100}
              onChange={(start, key) => start !== undefined && change(BLUR, { ...blur, start }, key)} />
          </FieldRow>
          <SelectField label={TEXTURE_TEXTS.direction} value={blur.direction} options={BLUR_DIRECTIONS}
            onChange={(direction) => direction && change(BLUR, { ...blur, direction: direction as BlurDirection })} />
        </>
      )) : null}
    </Section>
  );
}
