// Textures: a grain of SVG noise in the element's ::before and a progressive blur in its ::after, each kept as a
// set of pseudo-element classes that is read back and rewritten whole.

export interface Grain {
  amount: number;
  size: number;
}
export type BlurDirection = "bottom" | "top" | "left" | "right";
export interface ProgressiveBlur {
  radius: number;
  direction: BlurDirection;
  start: number;
}

export const GRAIN_DEFAULTS: Grain = { amount: 0.25, size: 0.8 };
export const PROGRESSIVE_BLUR_DEFAULTS: ProgressiveBlur = { radius: 16, direction: "bottom", start: 0 };
export const BLUR_DIRECTIONS: readonly { value: BlurDirection; label: string }[] = [
  { value: "bottom", label: "To bottom" },
  { value: "top", label: "To top" },
  { value: "left", label: "To left" },
  { value: "right", label: "To right" },
];

const GRAIN_FIXED = ["before:pointer-events-none", "before:absolute", "before:inset-0", "before:rounded-[inherit]", "before:mix-blend-overlay"];
const BLUR_FIXED = ["after:pointer-events-none", "after:absolute", "after:inset-0", "after:rounded-[inherit]"];
const NOISE_PREFIX = "before:bg-[url(data:image/svg+xml,";
const GRAIN_OPACITY = /^before:opacity-(?:\[(-?[\d.]+)\]|(\d+(?:\.\d+)?))$/;
const BLUR_RADIUS = /^after:backdrop-blur-\[(-?[\d.]+)px\]$/;
const BLUR_MASK = /^after:\[mask-image:linear-gradient\(to_(bottom|top|left|right),transparent_(-?[\d.]+)%,#000\)\]$/;
const PLACED = ["relative", "absolute", "fixed", "sticky"];

const round2 = (n: number) => Math.round(n * 100) / 100;
const clamp = (n: number, min: number, max: number) => Math.min(max, Math.max(min, n));
const finite = (n: number, fallback: number) => (Number.isFinite(n) ? n : fallback);

// Quotes and brackets escaped too, so the image sits safely inside url(…) and a class name.
const encodeSvg = (svg: string) => encodeURIComponent(svg).replace(/'/g, "%27").replace(/\(/g, "%28").replace(/\)/g, "%29");

export function noiseSvg(size: number): string {
  return (
    "<svg xmlns='http://www.w3.org/2000/svg' width='256' height='256'>" +
    `<filter id='n'><feTurbulence type='fractalNoise' baseFrequency='${size}' numOctaves='3' stitchTiles='stitch'/>` +
    "<feColorMatrix type='saturate' values='0'/></filter>" +
    "<rect width='100%' height='100%' filter='url(#n)'/></svg>"
  );
}

const isNoise = (cls: string) => cls.startsWith(NOISE_PREFIX) && cls.includes("feTurbulence");

function decoded(cls: string): string {
  try {
    return decodeURIComponent(cls);
  } catch {
    return cls;
  }
}

export function readGrain(classes: readonly string[]): Grain | undefined {
  const noise = classes.find(isNoise);
  if (!noise) return undefined;
  const freq = /baseFrequency=['"]?(-?[\d.]+)/.exec(decoded(noise));
  let amount = 1;
  for (const cls of classes) {
    const m = GRAIN_OPACITY.exec(cls);
    if (m) amount = m[1] !== undefined ? Number(m[1]) : Number(m[2]) / 100;
  }
  return { amount: finite(amount, 1), size: freq ? finite(Number(freq[1]), GRAIN_DEFAULTS.size) : GRAIN_DEFAULTS.size };
}

export function readProgressiveBlur(classes: readonly string[]): ProgressiveBlur | undefined {
  let radius: number | undefined;
  let mask: RegExpExecArray | null = null;
  for (const cls of classes) {
    const r = BLUR_RADIUS.exec(cls);
    if (r) radius = Number(r[1]);
    mask = BLUR_MASK.exec(cls) ?? mask;
  }
  if (radius === undefined || !mask || !Number.isFinite(radius)) return undefined;
  return { radius, direction: mask[1] as BlurDirection, start: finite(Number(mask[2]), 0) };
}

function grainClasses(g: Grain): string[] {
  const amount = round2(clamp(finite(g.amount, GRAIN_DEFAULTS.amount), 0, 1));
  const size = round2(finite(g.size, GRAIN_DEFAULTS.size));
  return [...GRAIN_FIXED, `${NOISE_PREFIX}${encodeSvg(noiseSvg(size))})]`, `before:opacity-[${amount}]`];
}

function blurClasses(b: ProgressiveBlur): string[] {
  const radius = round2(Math.max(0, finite(b.radius, PROGRESSIVE_BLUR_DEFAULTS.radius)));
  const start = round2(clamp(finite(b.start, 0), 0, 100));
  return [...BLUR_FIXED, `after:backdrop-blur-[${radius}px]`, `after:[mask-image:linear-gradient(to_${b.direction},transparent_${start}%,#000)]`];
}

const ownsGrain = (cls: string) => GRAIN_FIXED.includes(cls) || isNoise(cls) || GRAIN_OPACITY.test(cls) || cls.startsWith("before:opacity-");
const ownsBlur = (cls: string) =>
  BLUR_FIXED.includes(cls) || cls.startsWith("after:backdrop-blur-") || cls.startsWith("after:[mask-image:");

function rewrite(classes: readonly string[], owns: (cls: string) => boolean, fresh: string[] | null): string[] {
  const out = classes.filter((c) => !owns(c));
  if (!fresh) return out;
  out.push(...fresh);
  // The pseudo-element is placed over the element, so the element has to be a containing block.
  if (!out.some((c) => PLACED.includes(c))) out.push("relative");
  return out;
}

/** The class list with the grain set to `grain`, or without grain for null. */
export const withGrain = (classes: readonly string[], grain: Grain | null) =>
  rewrite(classes, ownsGrain, grain ? grainClasses(grain) : null);

export const withProgressiveBlur = (classes: readonly string[], blur: ProgressiveBlur | null) =>
  rewrite(classes, ownsBlur, blur ? blurClasses(blur) : null);

export const TEXTURE_LABELS = {
  grain: { add: "Add grain", change: "Change grain", remove: "Remove grain" },
  blur: { add: "Add progressive blur", change: "Change progressive blur", remove: "Remove progressive blur" },
} as const;
