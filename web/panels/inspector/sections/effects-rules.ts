// The Effects section's model: shadows and blurs read from an element's style and from the classes of its hidden
// effects, and the class lists an edited list of effects writes back.

import type { ClassEngine, ReadResult, SlotValue, StyleProps, WriteProps } from "../../../document/class-engine";
import type { ElementNode, Operation } from "../../../document/model";
import type { VariantProps } from "./layout-rules";

export type ShadowKind = "drop-shadow" | "inner-shadow";
export type BlurKind = "layer-blur" | "background-blur";
export type EffectKind = ShadowKind | BlurKind;

export interface ShadowEffect {
  kind: ShadowKind;
  x: number;
  y: number;
  blur: number;
  spread: number;
  colour: string;
  visible: boolean;
}
export interface BlurEffect {
  kind: BlurKind;
  radius: number;
  visible: boolean;
}
export interface RawShadowEffect {
  kind: "raw-shadow";
  css: string;
  visible: boolean;
}
export type Effect = ShadowEffect | BlurEffect | RawShadowEffect;

export const EFFECT_KINDS: readonly EffectKind[] = ["drop-shadow", "inner-shadow", "layer-blur", "background-blur"];
export const EFFECT_LABELS: Record<Effect["kind"], string> = {
  "drop-shadow": "Drop shadow",
  "inner-shadow": "Inner shadow",
  "layer-blur": "Layer blur",
  "background-blur": "Background blur",
  "raw-shadow": "Custom shadow",
};

export const HIDDEN_EFFECTS_ATTR = "data-hidden-effects";
export const EFFECTS_LABEL = "Change effects";

export const isShadow = (e: Effect): e is ShadowEffect => e.kind === "drop-shadow" || e.kind === "inner-shadow";
export const isBlur = (e: Effect): e is BlurEffect => e.kind === "layer-blur" || e.kind === "background-blur";

/** Splits at blanks outside brackets. */
function words(text: string): string[] {
  const out: string[] = [];
  let depth = 0;
  let word = "";
  for (const ch of text) {
    if (ch === "(") depth++;
    else if (ch === ")") depth = Math.max(0, depth - 1);
    if (/\s/.test(ch) && depth === 0) {
      if (word) out.push(word);
      word = "";
    } else word += ch;
  }
  if (word) out.push(word);
  return out;
}

const LENGTH = /^(-?(?:\d+\.?\d*|\.\d+))(px|rem|em)?$/;

function lengthOf(word: string): number | undefined {
  const m = LENGTH.exec(word);
  if (!m) return undefined;
  const n = Number(m[1]);
  if (!Number.isFinite(n)) return undefined;
  if (m[2] === undefined) return n === 0 ? 0 : undefined;
  return m[2] === "px" ? n : n * 16;
}

/** One shadow as CSS writes it; what does not read as two to four lengths and a colour stays as its text. */
export function parseShadow(css: string, visible = true): ShadowEffect | RawShadowEffect {
  let inset = false;
  let colour: string | undefined;
  const lengths: number[] = [];
  for (const word of words(css)) {
    if (word === "inset") {
      inset = true;
      continue;
    }
    const n = lengthOf(word);
    if (n !== undefined) lengths.push(n);
    else if (colour === undefined) colour = word;
    else return { kind: "raw-shadow", css, visible };
  }
  if (lengths.length < 2 || lengths.length > 4) return { kind: "raw-shadow", css, visible };
  const [x, y, blur = 0, spread = 0] = lengths;
  return { kind: inset ? "inner-shadow" : "drop-shadow", x, y, blur, spread, colour: colour ?? "currentcolor", visible };
}

const length = (n: number) => (n === 0 ? "0" : `${Math.round(n * 100) / 100}px`);

export function shadowText(e: ShadowEffect | RawShadowEffect): string {
  if (e.kind === "raw-shadow") return e.css;
  return [...(e.kind === "inner-shadow" ? ["inset"] : []), length(e.x), length(e.y), length(e.blur), length(e.spread), e.colour].join(" ");
}

function shadowsOf(v: SlotValue | undefined, visible: boolean): Effect[] {
  if (v === undefined) return [];
  if (Array.isArray(v)) return v.map((s) => parseShadow(s, visible));
  if (typeof v === "string") return [parseShadow(v, visible)];
  if (typeof v === "object" && "raw" in v) return [{ kind: "raw-shadow", css: v.raw, visible }];
  if (typeof v === "object" && "token" in v) return [{ kind: "raw-shadow", css: `var(${v.token})`, visible }];
  return [];
}

const blurOf = (kind: BlurKind, v: SlotValue | undefined, visible: boolean): Effect[] =>
  typeof v === "number" && Number.isFinite(v) ? [{ kind, radius: v, visible }] : [];

/** A key set at the variant shows what is set there; otherwise what lower variants give. */
const at = (p: VariantProps, key: "shadows" | "blur" | "backdropBlur") =>
  p.value[key] !== undefined ? p.value[key] : p.inherited[key];

function effectsAt(p: VariantProps, visible: boolean): Effect[] {
  return [
    ...shadowsOf(at(p, "shadows"), visible),
    ...blurOf("layer-blur", at(p, "blur"), visible),
    ...blurOf("background-blur", at(p, "backdropBlur"), visible),
  ];
}

/** The visible effects, then the hidden ones. */
export function readEffects(visible: VariantProps, hidden: VariantProps): Effect[] {
  return [...effectsAt(visible, true), ...effectsAt(hidden, false)];
}

const same = (a: unknown, b: unknown) => JSON.stringify(a) === JSON.stringify(b);

/** What one side (visible or hidden) of the effects writes, only for the properties whose effects changed. */
function sideWrite(before: Effect[], after: Effect[], inherited: StyleProps): WriteProps {
  const out: WriteProps = {};
  const shadows = (list: Effect[]) => list.filter((e) => !isBlur(e)) as (ShadowEffect | RawShadowEffect)[];
  const blur = (list: Effect[], kind: BlurKind) => list.find((e) => e.kind === kind) as BlurEffect | undefined;
  const next = shadows(after);
  if (!same(shadows(before), next)) {
    const inheritedShadows = Array.isArray(inherited.shadows) ? inherited.shadows.length > 0 : inherited.shadows !== undefined;
    out.shadows = next.length ? next.map(shadowText) : inheritedShadows ? [] : undefined;
  }
  for (const [kind, key] of [["layer-blur", "blur"], ["background-blur", "backdropBlur"]] as const) {
    const b = blur(after, kind);
    if (same(blur(before, kind), b)) continue;
    out[key] = b ? b.radius : inherited[key] !== undefined ? 0 : undefined;
  }
  return out;
}

/** The classes of an element's hidden effects; an attribute that is not plain text counts as none. */
export function hiddenEffectClasses(element: ElementNode): string[] {
  const attr = element.attrs.find((a) => a.name === HIDDEN_EFFECTS_ATTR);
  if (!attr || attr.value.kind !== "literal" || typeof attr.value.value !== "string") return [];
  return attr.value.value.split(/\s+/).filter(Boolean);
}

/** The attributes with the hidden-effects list replaced in place, appended, or removed when empty. */
export function withHiddenEffects(element: ElementNode, classes: readonly string[]): ElementNode["attrs"] {
  const text = classes.join(" ");
  const i = element.attrs.findIndex((a) => a.name === HIDDEN_EFFECTS_ATTR);
  const attr = { name: HIDDEN_EFFECTS_ATTR, value: { kind: "literal" as const, value: text } };
  if (!text) return element.attrs.filter((a) => a.name !== HIDDEN_EFFECTS_ATTR);
  if (i < 0) return [...element.attrs, attr];
  return element.attrs.map((a, j) => (j === i ? attr : a));
}

/** Reads a class list at the inspected variant. */
export type VariantReader = (read: ReadResult) => VariantProps;

export interface ElementEffects {
  effects: Effect[];
  visible: VariantProps;
  hidden: VariantProps;
  hiddenClasses: string[];
}

export function elementEffects(engine: ClassEngine, element: ElementNode, atVariant: VariantReader): ElementEffects {
  const hiddenClasses = hiddenEffectClasses(element);
  const visible = atVariant(engine.read(element.className.classes));
  const hidden = atVariant(engine.read(hiddenClasses));
  return { effects: readEffects(visible, hidden), visible, hidden, hiddenClasses };
}

const sameList = (a: readonly string[], b: readonly string[]) => a.length === b.length && a.every((c, i) => c === b[i]);

/** The patch that gives an element the effects `next`, setting the class name and the attribute only where they change. */
export function effectsOps(engine: ClassEngine, element: ElementNode, variant: string, next: Effect[], atVariant: VariantReader): Operation[] {
  const now = elementEffects(engine, element, atVariant);
  const visibleWrite = sideWrite(now.effects.filter((e) => e.visible), next.filter((e) => e.visible), now.visible.inherited);
  const hiddenWrite = sideWrite(now.effects.filter((e) => !e.visible), next.filter((e) => !e.visible), now.hidden.inherited);
  const options = { variant };
  const classes = Object.keys(visibleWrite).length ? engine.write(element.className.classes, visibleWrite, options) : element.className.classes;
  const hidden = Object.keys(hiddenWrite).length ? engine.write(now.hiddenClasses, hiddenWrite, options) : now.hiddenClasses;
  const set: Extract<Operation, { op: "patch" }>["set"] = {};
  if (!sameList(classes, element.className.classes)) set.className = { ...element.className, classes };
  if (!sameList(hidden, now.hiddenClasses)) set.attrs = withHiddenEffects(element, hidden);
  return Object.keys(set).length ? [{ op: "patch", id: element.id, set }] : [];
}

export const NEW_SHADOW: Omit<ShadowEffect, "kind" | "visible"> = { x: 0, y: 4, blur: 4, spread: 0, colour: "#00000040" };
export const NEW_BLUR_RADIUS = 4;

export function newEffect(kind: EffectKind, visible = true): Effect {
  if (kind === "layer-blur" || kind === "background-blur") return { kind, radius: NEW_BLUR_RADIUS, visible };
  return { kind, ...NEW_SHADOW, visible };
}

/** Changing the kind keeps the numbers between two shadows or two blurs; otherwise the new kind starts afresh. */
export function withKind(e: Effect, kind: EffectKind): Effect {
  if (isShadow(e) && (kind === "drop-shadow" || kind === "inner-shadow")) return { ...e, kind };
  if (isBlur(e) && (kind === "layer-blur" || kind === "background-blur")) return { ...e, kind };
  return newEffect(kind, e.visible);
}

/** Only one blur of each kind: a kind already present cannot be added again. */
export const canAdd = (effects: readonly Effect[], kind: EffectKind) =>
  !(kind === "layer-blur" || kind === "background-blur") || !effects.some((e) => e.kind === kind);

export const SHADOW_PRESETS = [
  { label: "Shadow sm", cls: "shadow-sm" },
  { label: "Shadow md", cls: "shadow-md" },
  { label: "Shadow lg", cls: "shadow-lg" },
  { label: "Shadow xl", cls: "shadow-xl" },
] as const;

/** A preset replaces every shadow with the theme's, keeping the blurs. */
export function withPreset(engine: ClassEngine, effects: readonly Effect[], cls: string): Effect[] {
  const shadows = shadowsOf(engine.read([cls]).props.shadows, true);
  return [...shadows, ...effects.filter(isBlur)];
}

/** A picked colour token, as a shadow colour. */
export const tokenColour = (name: string) => `var(--color-${name.replace(/^--color-/, "")})`;
