// What several helpers share: component names from text, placement of new screens, reading TSX.

import type { DesignDocument, Item, Node, NodeId, Page, VariantMap } from "../../document/model";
import { parseFragment } from "../../document/tsx";
import { HelperError } from "../execute/errors";
import { codeFrame } from "../execute/errors";
import { note, warn, type RunState } from "../execute/state";

export function componentName(helper: string, text: unknown): string {
  if (typeof text !== "string") throw new HelperError(`${helper}: a component name is a string such as "PricingCard"`);
  const name = text
    .split(/[^A-Za-z0-9]+/)
    .filter(Boolean)
    .map((w) => w[0].toUpperCase() + w.slice(1))
    .join("");
  if (!/^[A-Za-z]/.test(name)) throw new HelperError(`${helper}: "${text}" does not make a component name; start it with a letter, such as "Pricing"`);
  return name;
}

/** The height placement assumes for a screen of this width. */
export function assumedHeight(width: number | undefined): number {
  if (width === undefined) return 400;
  return width >= 1000 ? 1024 : 844;
}

interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

const boxOf = (item: Item): Box => ({ x: item.x, y: item.y, width: item.width ?? 400, height: item.height ?? assumedHeight(item.width) });
const overlaps = (a: Box, b: Box) => a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;

/** A free spot for a box on a page: beyond the screens to the right, pushed past any it overlaps. */
export function findEmptySpace(page: Page, size: { width: number; height: number }, options: { x?: number; y?: number; gap?: number } = {}): { x: number; y: number } {
  const gap = options.gap ?? 100;
  if (page.items.length === 0) return { x: Math.round(options.x ?? 0), y: Math.round(options.y ?? 0) };
  const boxes = page.items.map(boxOf);
  const left = Math.min(...boxes.map((b) => b.x));
  const top = Math.min(...boxes.map((b) => b.y));
  const right = Math.max(...boxes.map((b) => b.x + b.width));
  const box: Box = { x: right + gap, y: top, ...size };
  void left;
  for (let i = 0; i < 200; i++) {
    const grown = { x: box.x - gap, y: box.y - gap, width: box.width + 2 * gap, height: box.height + 2 * gap };
    const hit = boxes.find((b) => overlaps(grown, b));
    if (!hit) break;
    box.x = Math.max(box.x + 1, hit.x + hit.width + gap);
  }
  return { x: Math.round(options.x ?? box.x), y: Math.round(options.y ?? box.y) };
}

/** Reads TSX as new nodes of a component under `parentId`; failures name the helper and each diagnostic. */
export function readTsx(state: RunState, helper: string, tsx: unknown, component: string, parentId: NodeId | null, autofix?: unknown, doc: DesignDocument = state.doc): { rootId: NodeId; nodes: Node[]; maps: VariantMap[] } {
  if (typeof tsx !== "string") throw new HelperError(`${helper} takes TSX as a string, such as '<section className="flex flex-col gap-4">…</section>'`);
  if (autofix !== undefined && typeof autofix !== "boolean") throw new HelperError(`${helper}: autofix is true or false`);
  const result = parseFragment(tsx, { doc, component, parentId, autofix: autofix === true });
  const errors = result.diagnostics.filter((d) => d.severity === "error");
  if (errors.length > 0) {
    const shown = errors.slice(0, 30).map((d) => {
      const frame = d.line > 0 ? codeFrame(tsx, d.line, d.column) : "";
      return `${d.code} at ${d.line}:${d.column}: ${d.message}${d.fix ? ` Fix: ${d.fix}` : ""}${frame ? `\n${frame}` : ""}`;
    });
    if (errors.length > 30) shown.push(`… and ${errors.length - 30} more.`);
    throw new HelperError(`${helper}: the TSX has ${errors.length === 1 ? "an error" : `${errors.length} errors`}.\n\n${shown.join("\n\n")}`);
  }
  for (const d of result.diagnostics) {
    if (d.severity === "warning") warn(state, `${helper}: ${d.message}`);
    else if (d.severity === "info") note(state, `${helper}: ${d.message} (line ${d.line})`);
  }
  if (!result.rootId) throw new HelperError(`${helper}: the TSX has no root element`);
  return { rootId: result.rootId, nodes: result.nodes, maps: result.maps };
}

/** An options object given last, or nothing. */
export function optionsOf(helper: string, value: unknown): Record<string, unknown> {
  if (value === undefined) return {};
  if (value === null || typeof value !== "object" || Array.isArray(value)) throw new HelperError(`${helper} takes an options object last`);
  return value as Record<string, unknown>;
}
