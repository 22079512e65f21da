// What several helpers share: component names from text, placement of new screens, reading TSX.

import type { Component, DesignDocument, Item, Node, NodeId, Page, VariantMap } from "../../document/model";
import { newId } from "../../document/ids";
import { parseFragment } from "../../document/tsx";
import { srcsetUrls, URL_ATTRS } from "../../document/safety";
import { HelperError } from "../execute/errors";
import { codeFrame } from "../execute/errors";
import { apply, note, record as record_, resolveTarget, warn, type RunState } from "../execute/state";
import { isComponentsPage } from "../../document/pages";
import { expandIcons, type IconComponent } from "./icons";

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

export type Direction = "right" | "left" | "down" | "up";

/**
 * A free spot for a box on a page: `gap` beyond the screen `near` (else all screens) in `direction`,
 * then pushed past every screen it overlaps, grown by the gap, at most 200 times.
 */
export function findEmptySpace(page: Page, size: { width: number; height: number }, options: { x?: number; y?: number; gap?: number; near?: Item; direction?: Direction } = {}): { x: number; y: number } {
  const gap = options.gap ?? 100;
  const direction = options.direction ?? "right";
  if (page.items.length === 0) return { x: Math.round(options.x ?? 0), y: Math.round(options.y ?? 0) };
  const boxes = page.items.map(boxOf);
  const from: Box = options.near
    ? boxOf(options.near)
    : (() => {
        const left = Math.min(...boxes.map((b) => b.x));
        const top = Math.min(...boxes.map((b) => b.y));
        return { x: left, y: top, width: Math.max(...boxes.map((b) => b.x + b.width)) - left, height: Math.max(...boxes.map((b) => b.y + b.height)) - top };
      })();
  const box: Box = { x: from.x, y: from.y, ...size };
  if (direction === "right") box.x = from.x + from.width + gap;
  else if (direction === "left") box.x = from.x - gap - size.width;
  else if (direction === "down") box.y = from.y + from.height + gap;
  else box.y = from.y - gap - size.height;
  for (let i = 0; i < 200; i++) {
    const grown = { x: box.x - gap, y: box.y - gap, width: box.width + 2 * gap, height: box.height + 2 * gap };
    const hit = boxes.find((b) => overlaps(grown, b));
    if (!hit) break;
    if (direction === "right") box.x = Math.max(box.x + 1, hit.x + hit.width + gap);
    else if (direction === "left") box.x = Math.min(box.x - 1, hit.x - gap - box.width);
    else if (direction === "down") box.y = Math.max(box.y + 1, hit.y + hit.height + gap);
    else box.y = Math.min(box.y - 1, hit.y - gap - box.height);
  }
  return { x: Math.round(options.x ?? box.x), y: Math.round(options.y ?? box.y) };
}

/** A fresh id that no node, page or canvas item of the document uses. */
export function freshId(doc: DesignDocument, also: Set<string> = new Set()): string {
  const id = newId((x) => also.has(x) || doc.nodes.has(x) || doc.pages.some((p) => p.id === x || p.items.some((i) => i.id === x)));
  also.add(id);
  return id;
}

/** A name not taken: the name itself, else with the lowest free number from 2 appended. */
export function freeName(name: string, taken: (name: string) => boolean): string {
  if (!taken(name)) return name;
  for (let n = 2; ; n++) if (!taken(`${name}${n}`)) return `${name}${n}`;
}

/** Whether an address would run script or load a page: javascript:, vbscript:, or data: that is not an image. */
export function isRefusedAddress(value: string): boolean {
  // eslint-disable-next-line no-control-regex
  const cleaned = value.replace(/[\t\n\r]/g, "").replace(/^[\u0000-\u0020]+/, "").toLowerCase();
  return cleaned.startsWith("javascript:") || cleaned.startsWith("vbscript:") || (cleaned.startsWith("data:") && !cleaned.startsWith("data:image/"));
}

/** Fails when a URL attribute's value is an address a design may not hold. */
export function checkAddress(helper: string, name: string, value: unknown): void {
  if (typeof value !== "string" || !URL_ATTRS.has(name.toLowerCase())) return;
  const addresses = name.toLowerCase() === "srcset" ? srcsetUrls(value) : [value];
  const bad = addresses.find(isRefusedAddress);
  if (bad === undefined) return;
  const scheme = bad.trim().split(":")[0].toLowerCase();
  throw new HelperError(`${helper}: a design runs no code and loads no page of its own, so ${name} cannot hold a ${scheme}: address${scheme === "data" ? " other than an image" : ""}. Use a web address or a # link, such as {attrs: {${name}: "https://example.com"}}`);
}

/** Reads TSX as new nodes of a component under `parentId`; failures name the helper and each diagnostic. */
export function readTsx(state: RunState, helper: string, given: unknown, component: string, parentId: NodeId | null, autofix?: unknown, doc: DesignDocument = state.doc): { rootId: NodeId; nodes: Node[]; maps: VariantMap[] } {
  if (typeof given !== "string") throw new HelperError(`${helper} takes TSX as a string, such as '<section className="flex flex-col gap-4">…</section>'`);
  if (autofix !== undefined && typeof autofix !== "boolean") throw new HelperError(`${helper}: autofix is true or false`);
  const expanded = expandIcons(state, helper, given);
  const tsx = expanded.tsx;
  if (expanded.components.length) {
    defineIconComponents(state, helper, expanded.components);
    // The reader sees the icon components beside what the caller's document holds.
    doc = { ...doc, nodes: state.doc.nodes, components: new Map([...state.doc.components, ...doc.components]) };
  }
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
  for (const node of result.nodes) {
    if (node.kind !== "element") continue;
    for (const a of node.attrs) if (a.value.kind === "literal") checkAddress(helper, a.name, a.value.value);
  }
  return { rootId: result.rootId, nodes: result.nodes, maps: result.maps };
}

/** Makes the components for icons in prop values: an svg root whose classes come from `className`. */
function defineIconComponents(state: RunState, helper: string, components: IconComponent[]): void {
  for (const c of components) {
    const record: Component = { name: c.name, props: [{ name: "className", type: { kind: "string" }, optional: true }], variantMaps: [], rootId: null };
    const scratch = { ...state.doc, components: new Map(state.doc.components).set(c.name, record) };
    const read = parseFragment(c.tsx, { doc: scratch, component: c.name, parentId: null });
    const error = read.diagnostics.find((d) => d.severity === "error");
    if (error || !read.rootId) throw new HelperError(`${helper}: the icon component ${c.name} did not read: ${error?.message ?? "no root"}`);
    apply(state, [
      { op: "component", name: c.name, set: record },
      { op: "insert", component: c.name, parentId: null, index: 0, nodes: read.nodes },
    ]);
    record_(state, `Made component ${c.name} for an icon`, c.name);
  }
}

/** An options object given last, or nothing. */
export function optionsOf(helper: string, value: unknown): Record<string, unknown> {
  if (value === undefined) return {};
  if (value === null || typeof value !== "object" || Array.isArray(value)) throw new HelperError(`${helper} takes an options object last`);
  return value as Record<string, unknown>;
}

/** The canvas page a helper puts screens on: the page the options name, else the run's current page. */
export function screenPage(state: RunState, helper: string, option: unknown): Page {
  let page = state.doc.pages.find((p) => p.id === state.pageId);
  if (option !== undefined) {
    const r = resolveTarget(state, helper, option);
    if (r.kind !== "page") throw new HelperError(`${helper}: page is the id or name of a page, such as "${state.pageId}"`);
    page = r.page;
  }
  if (!page) throw new HelperError(`The design has no page "${state.pageId}"`);
  if (isComponentsPage(page)) throw new HelperError(`${helper}: "${page.name}" is the components page, which holds no screens. Pass a canvas page: {page: "id"}.`);
  return page;
}
