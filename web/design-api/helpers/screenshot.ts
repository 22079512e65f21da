// Screenshot, CompareShot and the `screenshot` option of the helpers that make layers: the
// arguments are checked when the helper is called, and the pictures are drawn by the host after
// the snippet, at most four per call.

import type { DesignDocument, Item, Node } from "../../document/model";
import { hasChildren } from "../../document/model";
import { HelperError } from "../execute/errors";
import { asScreen, describeNode, findItem, note, record, resolveTarget, warn, type RunState } from "../execute/state";
import { timedOutReason } from "../pictures/health";
import type { PictureHost, ShotTarget } from "../pictures/types";
import { HOSTED_NO_RENDER } from "../repair/hosted";
import { budgetOf, type Measurer } from "./bounds";
import { mergerFor } from "./change";
import { layoutReport } from "./layout";
import { optionsOf } from "./shared";

/** The most pictures one execute call may take. */
export const MAX_SCREENSHOTS = 4;
/** How long one render may take before the call stops taking pictures. */
export const RENDER_LIMIT_MS = 40_000;
/** The longest side a picture may have, in device pixels. */
const LONGEST_SIDE = 1600;
/** The states a picture may draw its targets in, by their variant classes. */
export const SHOT_STATES = ["hover", "focus", "active", "disabled"] as const;
export type ShotState = (typeof SHOT_STATES)[number];

export interface ShotOptions {
  scale: number;
  widths: number[] | null;
  compare: boolean;
  state: ShotState | null;
}

export interface ShotHost {
  capabilities: Record<string, unknown>;
  pictures?: PictureHost;
  measurer?: Measurer;
  /** How long a render may take; tests give less. */
  renderLimitMs?: number;
}


/** A scale option: a number from 0.25 to 4 (1 when left out); Export reads it the same way. */
export function scaleOption(helper: string, value: unknown): number {
  if (value === undefined) return 1;
  if (typeof value !== "number" || !Number.isFinite(value) || value < 0.25 || value > 4) throw new HelperError(`${helper}: scale is a number from 0.25 to 4, such as 2`);
  return value;
}

const SHOT_KEYS = ["scale", "widths", "compare", "state"];

export function readShotOptions(helper: string, value: unknown, keys: readonly string[] = SHOT_KEYS): ShotOptions {
  const opts = value === true ? {} : optionsOf(helper, value);
  for (const key of Object.keys(opts)) {
    if (!keys.includes(key)) throw new HelperError(`${helper}: ${key} is not one of its options; it takes ${keys.join(", ")}, such as ${helper}(screen, {scale: 2})`);
  }
  const scale = scaleOption(helper, opts.scale);
  let widths: number[] | null = null;
  if (opts.widths !== undefined) {
    const w = opts.widths;
    const fine = Array.isArray(w) && w.length >= 1 && w.length <= 4 && new Set(w).size === w.length && w.every((x) => typeof x === "number" && Number.isInteger(x) && x >= 120 && x <= 4000);
    if (!fine) throw new HelperError(`${helper}: widths is a list of 1 to 4 different widths from 120 to 4000 px, such as {widths: [375, 768, 1440]}`);
    widths = w as number[];
  }
  if (opts.compare !== undefined && typeof opts.compare !== "boolean") throw new HelperError(`${helper}: compare is true or false`);
  let shotState: ShotState | null = null;
  if (opts.state !== undefined) {
    if (!SHOT_STATES.includes(opts.state as ShotState)) throw new HelperError(`${helper}: state is "hover", "focus", "active" or "disabled", such as {state: "hover"}`);
    shotState = opts.state as ShotState;
  }
  return { scale, widths, compare: opts.compare === true, state: shotState };
}

interface Aimed {
  key: string;
  label: string;
  item: string | null;
  node: string | null;
}

/** The screen a layer is drawn on: the first canvas item of its component. */
function screenOf(doc: DesignDocument, component: string): Item | null {
  for (const page of doc.pages) for (const item of page.items) if (item.component === component) return item;
  return null;
}

function aim(state: RunState, helper: string, targets: unknown): Aimed[] {
  const list = Array.isArray(targets) ? targets : [targets];
  if (list.length === 0) throw new HelperError(`${helper} takes the screens or layers to draw, such as ${helper}(screen) or ${helper}([hero, footer])`);
  const out: Aimed[] = [];
  for (const t of list) {
    const r = asScreen(state, resolveTarget(state, helper, t));
    if (r.kind === "page") {
      for (const item of r.page.items) out.push({ key: item.id, label: item.name ?? item.component, item: item.id, node: null });
      if (r.page.items.length === 0) out.push({ key: r.page.id, label: `page “${r.page.name}”`, item: null, node: null });
    } else if (r.kind === "screen") out.push({ key: r.item.id, label: r.item.name ?? r.item.component, item: r.item.id, node: null });
    else if (r.kind === "component") out.push({ key: r.component.name, label: r.component.name, item: null, node: null });
    else out.push({ key: r.node.id, label: describeNode(state.doc, r.node), item: screenOf(state.doc, r.node.component)?.id ?? null, node: r.node.id });
  }
  return out;
}

const joined = (items: readonly (string | number)[]) => (items.length <= 1 ? items.join("") : `${items.slice(0, -1).join(", ")} and ${items[items.length - 1]}`);

/** The reason this host cannot draw, or null when it can. */
function noRenderReason(host: ShotHost): string | null {
  if (!host.capabilities.screenshot || !host.pictures) return typeof host.capabilities.noRender === "string" ? host.capabilities.noRender : HOSTED_NO_RENDER.offline;
  return host.pictures.noRender();
}

/** The elements of a subtree, the root first. */
function elementsUnder(doc: DesignDocument, id: string): Node[] {
  const out: Node[] = [];
  const walk = (at: string) => {
    const n = doc.nodes.get(at);
    if (!n) return;
    out.push(n);
    if (hasChildren(n)) n.childIds.forEach(walk);
  };
  walk(id);
  return out;
}

/** The document with the state's variant classes of the layers under the roots applied; null when none of them has any. */
export function inState(doc: DesignDocument, roots: readonly string[], shotState: ShotState): DesignDocument | null {
  const merge = mergerFor(doc.theme);
  const prefix = `${shotState}:`;
  let nodes: Map<string, Node> | null = null;
  for (const root of roots) {
    for (const n of elementsUnder(doc, root)) {
      if (n.kind !== "element") continue;
      const lifted = n.className.classes.filter((c) => c.startsWith(prefix)).map((c) => c.slice(prefix.length));
      if (lifted.length === 0) continue;
      nodes ??= new Map(doc.nodes);
      const classes = merge(...n.className.classes, ...lifted).split(/\s+/).filter(Boolean);
      nodes.set(n.id, { ...n, className: { ...n.className, classes } });
    }
  }
  return nodes ? { ...doc, nodes } : null;
}

/** The document with the targets' screens set to a width. */
function atWidth(doc: DesignDocument, items: ReadonlySet<string>, width: number): DesignDocument {
  return { ...doc, pages: doc.pages.map((p) => (p.items.some((i) => items.has(i.id)) ? { ...p, items: p.items.map((i) => (items.has(i.id) ? { ...i, width } : i)) } : p)) };
}

function rootOf(doc: DesignDocument, target: Aimed): string | null {
  if (target.node) return target.node;
  if (!target.item) return null;
  const found = findItem(doc, target.item);
  return found ? doc.components.get(found.item.component)?.rootId ?? null : null;
}

/** The largest scale, in hundredths and at least 0.25, that keeps a box's long side within 1600 px. */
export function cappedScale(longSide: number, scale: number): number {
  if (longSide * scale <= LONGEST_SIDE) return scale;
  return Math.max(0.25, Math.floor((LONGEST_SIDE / longSide) * 100) / 100);
}

class RenderTimeout extends Error {}

function withLimit<T>(work: Promise<T>, ms: number): Promise<T> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const limit = new Promise<never>((_, reject) => (timer = setTimeout(() => reject(new RenderTimeout()), ms)));
  return Promise.race([work, limit]).finally(() => clearTimeout(timer));
}

const TIMED_OUT = (seconds: number) =>
  `The render took more than ${seconds} s, so it stopped. Do not try again at a smaller scale or with fewer pictures: stop, tell the user that rendering is slow or fails on this host now (GetAppState().capabilities.render says more), and go on without pictures.`;

interface Side {
  prefix: string;
  doc: DesignDocument;
  targets: Aimed[];
}

/** Draws one side at one width: measures, groups by scale, renders each group and keeps the pictures. */
async function drawSide(state: RunState, host: ShotHost, helper: string, side: Side, options: ShotOptions, width: number | null): Promise<void> {
  const pictures = host.pictures!;
  const budget = budgetOf(state);
  const limitMs = host.renderLimitMs ?? RENDER_LIMIT_MS;
  let doc = side.doc;
  const drawn = side.targets.filter((t) => t.item && (!t.node || doc.nodes.has(t.node)) && findItem(doc, t.item));
  for (const t of side.targets) if (!drawn.includes(t)) warn(state, `${helper}: ${t.label} gave no picture: it is not on a screen, has no size or is hidden.`);
  if (drawn.length === 0) return;
  if (width !== null) doc = atWidth(doc, new Set(drawn.map((t) => t.item!)), width);
  if (options.state) {
    const roots = drawn.map((t) => rootOf(doc, t)).filter((id): id is string => id !== null);
    const shown = inState(doc, roots, options.state);
    if (shown) doc = shown;
    else warn(state, `${helper}: ${joined(drawn.map((t) => t.label))} ${drawn.length === 1 ? "has" : "have"} no ${options.state}: classes, so ${drawn.length === 1 ? "it is" : "they are"} drawn as ${drawn.length === 1 ? "it is" : "they are"}.`);
  }
  const shots: Array<ShotTarget & { aimed: Aimed }> = drawn.map((t) => ({ key: t.key, item: t.item!, node: t.node, aimed: t }));
  let boxes: Awaited<ReturnType<PictureHost["measure"]>>;
  const measuredAt = performance.now();
  try {
    boxes = await withLimit(pictures.measure(doc, shots), limitMs);
  } catch (error) {
    if (!(error instanceof RenderTimeout)) throw error;
    const seconds = Math.round(limitMs / 1000);
    pictures.health.record({ kind: "measure", ms: performance.now() - measuredAt, ok: false, reason: timedOutReason(seconds) });
    budget.stopped ??= `the bounds for ${helper} took more than ${seconds} s`;
    warn(state, TIMED_OUT(seconds));
    return;
  }
  const groups = new Map<number, typeof shots>();
  for (const shot of shots) {
    const box = boxes.get(shot.key);
    let scale = options.scale;
    if (box) {
      scale = cappedScale(Math.max(box.width, box.height), options.scale);
      if (scale !== options.scale) note(state, `${helper}: ${shot.aimed.label} is ${Math.round(box.width)}×${Math.round(box.height)} px, so it was drawn at scale ${scale} to stay within ${LONGEST_SIDE} px.`);
    }
    groups.set(scale, [...(groups.get(scale) ?? []), shot]);
  }
  for (const [scale, group] of groups) {
    if (budget.stopped) return;
    const started = performance.now();
    let got: Awaited<ReturnType<PictureHost["render"]>>;
    try {
      got = await withLimit(pictures.render(doc, group, scale), limitMs);
    } catch (error) {
      const ms = performance.now() - started;
      if (error instanceof RenderTimeout) {
        const seconds = Math.round(limitMs / 1000);
        pictures.health.record({ kind: "screenshot", ms, ok: false, reason: timedOutReason(seconds) });
        budget.stopped ??= `a render of this call took more than ${seconds} s`;
        warn(state, TIMED_OUT(seconds));
        const items = new Map(doc.pages.flatMap((p) => p.items).map((i) => [i.id, i]));
        await layoutReport(state, host, helper, doc, group.map((t) => ({ item: items.get(t.item)!, node: t.node })));
        return;
      }
      pictures.health.record({ kind: "screenshot", ms, ok: false, reason: error instanceof Error ? error.message : String(error) });
      throw error;
    }
    pictures.health.record({ kind: "screenshot", ms: performance.now() - started, ok: true });
    for (const shot of group) {
      const picture = got.get(shot.key);
      if (!picture) {
        warn(state, `${helper}: ${shot.aimed.label} gave no picture: it is not on a screen, has no size or is hidden.`);
        continue;
      }
      const label = `${side.prefix}${shot.aimed.label}${width !== null ? ` at ${width} px` : ""}${options.state ? ` (${options.state})` : ""}`;
      state.images.push({ id: `shot-${state.images.length + 1}`, label, mimeType: "image/png", data: picture.data });
    }
  }
}

/** Checks, records and schedules the pictures of one helper call; false when the host cannot draw. */
export function scheduleShots(state: RunState, host: ShotHost, helper: string, targets: unknown, options: ShotOptions): void {
  const aimed = aim(state, helper, targets);
  const sides = options.compare ? 2 : 1;
  const count = aimed.length * (options.widths?.length ?? 1) * sides;
  const budget = budgetOf(state);
  if (budget.asked + count > MAX_SCREENSHOTS) {
    throw new HelperError(`${helper}: at most ${MAX_SCREENSHOTS} images per execute call (each width and each side of a compare is one). Look at fewer, or call execute again.`);
  }
  const reason = noRenderReason(host);
  if (reason !== null) {
    warn(state, `${helper}: no picture was taken, because ${reason}`);
    return;
  }
  budget.asked += count;
  const what = joined(aimed.map((t) => t.label));
  const widths = options.widths ? ` at ${joined(options.widths)} px` : "";
  const inState = options.state ? ` in the ${options.state} state` : "";
  record(state, `${options.compare ? "Compared" : "Took a screenshot of"} ${what}${widths}${inState}`, "");
  const list: Side[] = [];
  if (options.compare) {
    const before = aimed.filter((t) => (t.node ? state.start.nodes.has(t.node) : t.item ? findItem(state.start, t.item) !== null : true));
    for (const t of aimed) if (!before.includes(t)) warn(state, `${helper}: ${t.label} is new in this call, so it has no before picture.`);
    list.push({ prefix: "Before: ", doc: state.start, targets: before });
    list.push({ prefix: "After: ", doc: state.doc, targets: aimed });
  } else list.push({ prefix: "", doc: state.doc, targets: aimed });
  state.deferred.push({
    helper,
    task: async () => {
      for (const side of list) for (const width of options.widths ?? [null]) {
        if (budget.stopped) return;
        await drawSide(state, host, helper, side, options, width);
      }
    },
  });
}

export function screenshot(state: RunState, host: ShotHost, targets: unknown, options: unknown = undefined): void {
  scheduleShots(state, host, "Screenshot", targets, readShotOptions("Screenshot", options));
}

export function compareShot(state: RunState, host: ShotHost, targets: unknown, options: unknown = undefined): void {
  const read = readShotOptions("CompareShot", options, ["scale", "widths", "state"]);
  scheduleShots(state, host, "CompareShot", targets, { ...read, compare: true });
}

/** A helper that makes a layer with a `screenshot` option: the option is checked first and the picture taken of what it made. */
export function withScreenshot<T extends { id: string }>(state: RunState, host: ShotHost, helper: string, options: unknown, make: (options: unknown) => T | T[]): T | T[] {
  if (options === undefined || options === null || typeof options !== "object" || Array.isArray(options) || !("screenshot" in options)) return make(options);
  const { screenshot: wanted, ...rest } = options as Record<string, unknown>;
  const shot = wanted === false || wanted === undefined ? null : readShotOptions(helper, wanted);
  const made = make(rest);
  if (shot) scheduleShots(state, host, helper, Array.isArray(made) ? made.map((r) => r.id) : made.id, shot);
  return made;
}
