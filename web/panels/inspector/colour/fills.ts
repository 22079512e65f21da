// An element's fills: the background colour, gradients, images and other CSS layers kept as
// Tailwind classes, and the hidden ones kept in `data-hidden-fills`.

import type { ClassEngine, SlotValue, StyleProps } from "../../../document/class-engine";
import type { Attr, ElementNode, Operation } from "../../../document/model";
import { splitTopLevel } from "../../../import/capture/style";
import { atVariant, gradientClassesAt, variantPrefix } from "./gradient-classes";
import { headerless, parseGradient, printGradient, type Gradient } from "./gradients";

export const BLEND_MODES = [
  "normal", "multiply", "screen", "overlay", "darken", "lighten", "color-dodge", "color-burn",
  "hard-light", "soft-light", "difference", "exclusion", "hue", "saturation", "color", "luminosity",
] as const;
export type BlendMode = (typeof BLEND_MODES)[number];

/** A colour string or a theme token such as {token: "--color-brand"}. */
export type FillColour = string | { token: string };

export type FillKind =
  | { kind: "solid"; colour: FillColour }
  | { kind: "gradient"; gradient: Gradient }
  | { kind: "image"; url: string }
  | { kind: "raw"; css: string };

export type Fill = FillKind & { visible: boolean; blend: BlendMode };

export const HIDDEN_FILLS = "data-hidden-fills";
const BLEND_CLASS = /^\[background-blend-mode:(.*)\]$/;

const isBlend = (text: string): text is BlendMode => (BLEND_MODES as readonly string[]).includes(text);

/** One layer of `background-image` as a fill kind. */
export function readLayer(css: string): FillKind {
  const text = css.trim();
  const url = /^url\(\s*(?:"((?:[^"\\]|\\.)*)"|'([^']*)'|([^)]*?))\s*\)$/i.exec(text);
  if (url) {
    let address = url[2] ?? url[3] ?? "";
    if (url[1] !== undefined) {
      try {
        address = JSON.parse(`"${url[1]}"`) as string;
      } catch {
        address = url[1];
      }
    }
    return { kind: "image", url: address };
  }
  const gradient = parseGradient(text);
  if (!gradient) return { kind: "raw", css: text };
  const [a, b] = gradient.stops;
  if (headerless(text) && gradient.stops.length === 2 && a.at === 0 && b.at === 100 && a.colour.toLowerCase() === b.colour.toLowerCase()) {
    const token = /^var\((--[\w-]+)\)$/.exec(a.colour);
    return { kind: "solid", colour: token ? { token: token[1] } : a.colour };
  }
  return { kind: "gradient", gradient };
}

/** A token's CSS: `var(--color-name)`, or the full `--` name as written. */
export function tokenCss(token: string): string {
  return `var(${token.startsWith("--") ? token : `--color-${token}`})`;
}

export function colourCss(colour: FillColour): string {
  return typeof colour === "string" ? colour : tokenCss(colour.token);
}

/** A fill as one `background-image` layer. */
export function printFill(fill: FillKind): string {
  switch (fill.kind) {
    case "solid": {
      const c = colourCss(fill.colour);
      return `linear-gradient(${c}, ${c})`;
    }
    case "image":
      return `url(${JSON.stringify(fill.url)})`;
    case "raw":
      return fill.css;
    case "gradient":
      return printGradient(fill.gradient);
  }
}

function propsAt(engine: ClassEngine, classes: readonly string[], variant: string): StyleProps {
  const read = engine.read(classes);
  return variant === "base" ? read.props : (read.byVariant[variant] ?? {});
}

function blendListAt(classes: readonly string[], variant: string): string[] | null {
  for (const cls of classes) {
    const body = atVariant(cls, variant);
    const m = body === null ? null : BLEND_CLASS.exec(body);
    if (m) return m[1].replace(/_/g, " ").split(",").map((s) => s.trim());
  }
  return null;
}

function literalAttr(element: ElementNode, name: string): string | undefined {
  const attr = element.attrs.find((a) => a.name === name);
  return attr?.value.kind === "literal" && typeof attr.value.value === "string" ? attr.value.value : undefined;
}

interface HiddenFill {
  at: number;
  css: string;
  blend?: string;
}

/** The readable entries of `data-hidden-fills`; anything else is left out. */
export function hiddenFills(text: string | undefined): HiddenFill[] {
  if (!text) return [];
  let list: unknown;
  try {
    list = JSON.parse(text);
  } catch {
    return [];
  }
  if (!Array.isArray(list)) return [];
  return list.filter(
    (e): e is HiddenFill =>
      typeof e === "object" && e !== null && Number.isInteger((e as HiddenFill).at) && (e as HiddenFill).at >= 0 &&
      typeof (e as HiddenFill).css === "string" && (e as HiddenFill).css.trim() !== "",
  );
}

function hasColourToken(engine: ClassEngine) {
  return (name: string) => engine.token(`--color-${name}`) !== undefined;
}

function setsFills(props: StyleProps, gradient: unknown): boolean {
  return props.background !== undefined || props.backgroundImage !== undefined || gradient !== null;
}

function imageText(value: SlotValue | undefined): string | undefined {
  if (value === undefined) return undefined;
  if (typeof value === "string") return value;
  if (typeof value === "object" && value !== null && "raw" in value) return value.raw;
  return undefined;
}

/** The element's fills at a variant, top layer first. */
export function readFills(element: ElementNode, variant: string, engine: ClassEngine): Fill[] {
  const classes = element.className.classes;
  const hasColour = hasColourToken(engine);
  let source = variant;
  let props = propsAt(engine, classes, variant);
  let gradient = gradientClassesAt(classes, variant, hasColour);
  const own = variant === "base" || setsFills(props, gradient);
  if (!own) {
    source = "base";
    props = propsAt(engine, classes, "base");
    gradient = gradientClassesAt(classes, "base", hasColour);
  }
  const blends = blendListAt(classes, source) ?? [];
  const image = gradient ? gradient.css : imageText(props.backgroundImage);
  const fills: Fill[] = [];
  const layers = image === undefined || image.trim() === "none" ? [] : gradient && !gradient.readable ? [image] : splitTopLevel(image, ",");
  layers.forEach((layer, i) => {
    const kind: FillKind = gradient && !gradient.readable ? { kind: "raw", css: layer } : readLayer(layer);
    const blend = blends[i];
    fills.push({ ...kind, visible: true, blend: blend && isBlend(blend) ? blend : "normal" });
  });
  const bg = props.background;
  if (bg !== undefined) {
    const colour: FillColour = typeof bg === "object" && bg !== null && "token" in bg ? { token: bg.token } : typeof bg === "object" && bg !== null && "raw" in bg ? bg.raw : String(bg);
    fills.push({ kind: "solid", colour, visible: true, blend: "normal" });
  }
  if (own) {
    for (const h of [...hiddenFills(literalAttr(element, HIDDEN_FILLS))].sort((a, b) => a.at - b.at)) {
      const blend = h.blend !== undefined && isBlend(h.blend) ? h.blend : "normal";
      fills.splice(Math.min(h.at, fills.length), 0, { ...readLayer(h.css), visible: false, blend });
    }
  }
  return fills;
}

function sameAttrs(a: readonly Attr[], b: readonly Attr[]): boolean {
  return JSON.stringify(a) === JSON.stringify(b);
}

/**
 * The patch that writes `fills` into the element at a variant ("Change fill"), or nothing when the
 * element stays as it is.
 */
export function fillsPatch(element: ElementNode, variant: string, fills: readonly Fill[], engine: ClassEngine): Operation[] {
  const classes = element.className.classes;
  const hasColour = hasColourToken(engine);
  const visible = fills.filter((f) => f.visible);
  const last = visible[visible.length - 1];
  let background: SlotValue | undefined;
  let layers = visible;
  if (last && last.kind === "solid" && last.blend === "normal") {
    background = typeof last.colour === "string" ? last.colour : { token: last.colour.token };
    layers = visible.slice(0, -1);
  }
  const image = layers.length > 0 ? layers.map(printFill).join(", ") : undefined;
  const blends = layers.map((f) => f.blend);
  const gradient = gradientClassesAt(classes, variant, hasColour);
  const keepGradient = gradient !== null && image !== undefined && gradient.css === image;
  let kept = classes.filter((cls) => {
    if (gradient && !keepGradient && gradient.classes.includes(cls)) return false;
    const body = atVariant(cls, variant);
    return !(body !== null && BLEND_CLASS.test(body));
  });
  const props: Record<string, SlotValue | undefined> = { background, backgroundImage: keepGradient ? undefined : image };
  if (variant !== "base") {
    const base = readFills({ ...element, attrs: [] }, "base", engine);
    if (base.length > 0) {
      props.background ??= "transparent";
      if (!keepGradient) props.backgroundImage ??= "none";
    }
  }
  if (keepGradient) {
    // The gradient classes already say it; the engine must leave them and any image class alone.
    const { backgroundImage: _ignored, ...rest } = props;
    kept = engine.write(kept, rest, { variant });
  } else {
    kept = engine.write(kept, props, { variant });
  }
  if (blends.some((b) => b !== "normal")) kept = [...kept, `${variantPrefix(variant)}[background-blend-mode:${blends.join(",")}]`];
  const hidden: HiddenFill[] = [];
  fills.forEach((f, at) => {
    if (!f.visible) hidden.push(f.blend === "normal" ? { at, css: printFill(f) } : { at, css: printFill(f), blend: f.blend });
  });
  const others = element.attrs.filter((a) => a.name !== HIDDEN_FILLS);
  let attrs: Attr[] = others;
  if (hidden.length > 0) {
    const value: Attr = { name: HIDDEN_FILLS, value: { kind: "literal", value: JSON.stringify(hidden) } };
    const at = element.attrs.findIndex((a) => a.name === HIDDEN_FILLS);
    attrs = at < 0 ? [...others, value] : element.attrs.map((a) => (a.name === HIDDEN_FILLS ? value : a));
  }
  const set: { className?: ElementNode["className"]; attrs?: Attr[] } = {};
  if (kept.length !== classes.length || kept.some((c, i) => c !== classes[i])) set.className = { ...element.className, classes: kept };
  if (!sameAttrs(attrs, element.attrs)) set.attrs = attrs;
  return Object.keys(set).length === 0 ? [] : [{ op: "patch", id: element.id, set }];
}
