// Measured bounds for the helpers: one way to ask the host for the boxes of layers as they are laid
// out, within a time limit, and what a call's rendering has used (a time-out stops the call's
// further rendering and measuring).

import type { DesignDocument, Item } from "../../document/model";
import type { Box, Measurer, PictureHost, ShotTarget } from "../pictures/types";
import type { RunState } from "../execute/state";

export type { Measurer };

export interface BoundsHost {
  capabilities: Record<string, unknown>;
  measurer?: Measurer;
  pictures?: PictureHost;
  /** How long measuring may take in place of each limit (tests give less). */
  boundsLimitMs?: number;
}

/** Why this host measures nothing (no layout engine), or null when it can. */
export function measuringUnavailable(host: BoundsHost): string | null {
  const m = measurerOf(host);
  return typeof m === "string" ? m : null;
}

/** Why a host without a layout engine measures nothing. */
export const NO_LAYOUT = "this host does not lay out designs yet";
/** How long the checks may measure. */
export const CHECK_BOUNDS_MS = 20_000;

/** The measurer of a host, or the reason it has none. */
function measurerOf(host: BoundsHost): Measurer | string {
  const m = host.measurer ?? host.pictures;
  if (host.capabilities.layout === true && m) return m;
  return typeof host.capabilities.noRender === "string" ? host.capabilities.noRender : NO_LAYOUT;
}

/** What a call's pictures and bounds have used: the pictures asked for, and why rendering stopped (null while it goes on). */
const budgets = new WeakMap<RunState, { asked: number; stopped: string | null }>();
export function budgetOf(state: RunState): { asked: number; stopped: string | null } {
  let b = budgets.get(state);
  if (!b) budgets.set(state, (b = { asked: 0, stopped: null }));
  return b;
}

/** Why this call measures nothing (no layout engine, or a render of the call stopped), or null when it can measure. */
export function boundsUnavailable(state: RunState, host: BoundsHost): string | null {
  const m = measurerOf(host);
  if (typeof m === "string") return m;
  return budgetOf(state).stopped;
}

export class BoundsTimeout extends Error {
  constructor(readonly seconds: number) {
    super(`the bounds took more than ${seconds} s`);
  }
}

/** A layer's measured box: from its screen's top left, and on the page. */
export interface Measured {
  item: Item;
  box: Box;
  page: Box;
}

/** The screen that shows a component: its first canvas item. */
export function screenOfComponent(doc: DesignDocument, component: string): Item | null {
  for (const page of doc.pages) for (const item of page.items) if (item.component === component) return item;
  return null;
}

/**
 * Measures layers by id (or screens by item id) on the given screens (else the first screen of
 * each layer's component). A layer that is not drawn has no box. A time-out throws `BoundsTimeout`
 * and stops the call's further rendering with `stopReason`.
 */
export async function measureLayers(
  state: RunState,
  host: BoundsHost,
  doc: DesignDocument,
  layers: ReadonlyArray<{ id: string; item?: Item | null }>,
  limitMs: number,
  stopReason: string,
): Promise<Map<string, Measured>> {
  try {
    return await measureBoxes(host, doc, layers, limitMs);
  } catch (error) {
    if (error instanceof BoundsTimeout) budgetOf(state).stopped ??= stopReason;
    throw error;
  }
}

/**
 * Measures as `measureLayers` does, outside a call: a time-out throws `BoundsTimeout` and is kept
 * in the render health, with nothing else stopped.
 */
export async function measureBoxes(host: BoundsHost, doc: DesignDocument, layers: ReadonlyArray<{ id: string; item?: Item | null }>, limitMs: number): Promise<Map<string, Measured>> {
  const m = measurerOf(host);
  if (typeof m === "string") throw new Error(m);
  const items = new Map(doc.pages.flatMap((p) => p.items).map((i) => [i.id, i]));
  const targets: ShotTarget[] = [];
  const itemOf = new Map<string, Item>();
  for (const { id, item: given } of layers) {
    const asItem = items.get(id);
    const node = doc.nodes.get(id);
    const item = asItem ?? given ?? (node ? screenOfComponent(doc, node.component) : null);
    if (!item || itemOf.has(id)) continue;
    itemOf.set(id, item);
    targets.push({ key: id, item: item.id, node: asItem ? null : id });
  }
  const out = new Map<string, Measured>();
  if (targets.length === 0) return out;
  let timer: ReturnType<typeof setTimeout> | undefined;
  const limit = new Promise<never>((_, reject) => (timer = setTimeout(() => reject(new BoundsTimeout(Math.round(limitMs / 1000))), host.boundsLimitMs ?? limitMs)));
  const started = performance.now();
  let boxes: Map<string, Box>;
  try {
    boxes = await Promise.race([m.measure(doc, targets), limit]);
  } catch (error) {
    if (error instanceof BoundsTimeout) host.pictures?.health.record({ kind: "measure", ms: performance.now() - started, ok: false, reason: `it took more than ${error.seconds} s and stopped` });
    throw error;
  } finally {
    clearTimeout(timer);
  }
  for (const [id, box] of boxes) {
    const item = itemOf.get(id);
    if (item) out.set(id, { item, box, page: { x: item.x + box.x, y: item.y + box.y, width: box.width, height: box.height } });
  }
  return out;
}

/** A box for an answer: whole pixels where they are whole, else two decimals. */
export const shownBox = (b: Box): Box => ({ x: round2(b.x), y: round2(b.y), width: round2(b.width), height: round2(b.height) });
const round2 = (n: number) => Math.round(n * 100) / 100;
