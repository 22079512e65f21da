// Screens and pages on the canvas: AddScreens, Place, AddPage, FindEmptySpace and Archive.

import type { Item, Literal, Page } from "../../document/model";
import { ARCHIVE_PAGE, archivePage, isComponentsPage } from "../../document/pages";
import { PAPER_SIZES } from "../../document/paper";
import { makeRef, type Ref } from "../execute/boundary";
import { HelperError } from "../execute/errors";
import { apply, asScreen, findItem, note, record, resolveTarget, type RunState } from "../execute/state";
import { addScreen } from "./make";
import { assumedHeight, findEmptySpace, freshId, optionsOf, type Direction } from "./shared";

const DIRECTIONS: Direction[] = ["right", "left", "down", "up"];

function pageOption(state: RunState, helper: string, value: unknown): Page {
  if (value === undefined) {
    const page = state.doc.pages.find((p) => p.id === state.pageId);
    if (!page) throw new HelperError(`The design has no page "${state.pageId}"`);
    return page;
  }
  const r = resolveTarget(state, helper, value);
  if (r.kind !== "page") throw new HelperError(`${helper}: page is the id or name of a page, such as "${state.pageId}"`);
  return r.page;
}

function canvasPage(helper: string, page: Page): Page {
  if (isComponentsPage(page)) throw new HelperError(`${helper}: "${page.name}" is the components page, which holds no screens. Pass a canvas page: {page: "id"}.`);
  return page;
}

function numberOption(helper: string, options: Record<string, unknown>, key: string, positive = false): number | undefined {
  const v = options[key];
  if (v === undefined) return undefined;
  if (typeof v !== "number" || !Number.isFinite(v) || (positive && v <= 0)) throw new HelperError(`${helper}: ${key} is a number${positive ? " above 0" : ""}, such as {${key}: ${key === "gap" ? 100 : key === "height" ? 900 : 1440}}`);
  return v;
}

export function findSpace(state: RunState, options: unknown = undefined): { x: number; y: number } {
  const opts = optionsOf("FindEmptySpace", options);
  const page = pageOption(state, "FindEmptySpace", opts.page);
  const width = numberOption("FindEmptySpace", opts, "width", true) ?? 1440;
  const height = numberOption("FindEmptySpace", opts, "height", true) ?? assumedHeight(width);
  const gap = numberOption("FindEmptySpace", opts, "gap");
  if (gap !== undefined && gap < 0) throw new HelperError("FindEmptySpace: gap is a number of 0 or more, such as {gap: 100}");
  const direction = opts.direction;
  if (direction !== undefined && !DIRECTIONS.includes(direction as Direction)) throw new HelperError(`FindEmptySpace: direction is ${DIRECTIONS.map((d) => `"${d}"`).join(", ")}`);
  let near: Item | undefined;
  if (opts.near !== undefined) {
    const r = asScreen(state, resolveTarget(state, "FindEmptySpace", opts.near));
    if (r.kind !== "screen") throw new HelperError("FindEmptySpace: near is a screen, such as the value AddScreen returned");
    near = r.item;
  }
  return findEmptySpace(page, { width, height }, { gap, near, direction: direction as Direction | undefined });
}

export function addScreens(state: RunState, screens: unknown, options: unknown = undefined): Ref[] {
  const opts = optionsOf("AddScreens", options);
  if (!Array.isArray(screens) || screens.length === 0) throw new HelperError('AddScreens takes a list of screens, such as AddScreens([{name: "Home", tsx: "<main />"}, {name: "About", tsx: "<main />"}])');
  const page = canvasPage("AddScreens", pageOption(state, "AddScreens", opts.page));
  const gap = numberOption("AddScreens", opts, "gap") ?? 100;
  const sizes = screens.map((entry, i) => {
    if (!entry || typeof entry !== "object" || Array.isArray(entry)) throw new HelperError(`AddScreens: screen ${i + 1} is an object {name, tsx, width?, height?}`);
    const e = entry as Record<string, unknown>;
    const paper = typeof e.paper === "string" ? PAPER_SIZES.find((p) => p.name === e.paper) : undefined;
    const width = typeof e.width === "number" && e.width > 0 ? e.width : paper ? paper.width : 1440;
    const height = typeof e.height === "number" && e.height > 0 ? e.height : paper ? paper.height : assumedHeight(width);
    return { width, height };
  });
  const total = sizes.reduce((sum, s) => sum + s.width, 0) + gap * (sizes.length - 1);
  const spot = findEmptySpace(page, { width: total, height: Math.max(...sizes.map((s) => s.height)) }, { gap: 100 });
  let x = spot.x;
  return screens.map((entry, i) => {
    const { name, tsx, ...rest } = entry as Record<string, unknown>;
    try {
      const ref = addScreen(state, name, tsx, { ...rest, page: page.id, x, y: spot.y, ...(opts.autofix !== undefined ? { autofix: opts.autofix } : {}) });
      x += sizes[i].width + gap;
      return ref;
    } catch (error) {
      throw new HelperError(`AddScreens: screen ${i + 1} (${String(name)}) failed. ${error instanceof Error ? error.message : String(error)}`);
    }
  });
}

export function place(state: RunState, component: unknown, options: unknown = undefined): Ref {
  const opts = optionsOf("Place", options);
  if (typeof component !== "string" && !(component && typeof component === "object")) throw new HelperError('Place takes a component name, such as Place("PricingCard", {x: 0, y: 0})');
  const r = resolveTarget(state, "Place", component);
  const c = r.kind === "component" ? r.component : r.kind === "screen" ? state.doc.components.get(r.item.component) : undefined;
  if (!c) throw new HelperError(`Place: ${String(component)} is not a component. Components are listed by Tree().`);
  const page = canvasPage("Place", pageOption(state, "Place", opts.page));
  const width = numberOption("Place", opts, "width", true);
  const height = numberOption("Place", opts, "height", true);
  const props: Record<string, Literal> = {};
  if (opts.props !== undefined) {
    if (!opts.props || typeof opts.props !== "object" || Array.isArray(opts.props)) throw new HelperError('Place: props is an object of prop names and values, such as {props: {label: "Buy"}}');
    for (const [name, value] of Object.entries(opts.props as Record<string, unknown>)) {
      const prop = c.props.find((p) => p.name === name);
      if (!prop) throw new HelperError(`Place: ${c.name} has no prop ${name}. Its props: ${c.props.map((p) => p.name).join(", ") || "none"}.`);
      const kind = prop.type.kind;
      if (kind === "variant" && !(prop.type as { options: string[] }).options.includes(String(value))) throw new HelperError(`Place: the prop ${name} is one of ${(prop.type as { options: string[] }).options.map((o) => `"${o}"`).join(", ")}`);
      if ((kind === "boolean" && typeof value !== "boolean") || (kind === "number" && typeof value !== "number") || (kind === "string" && typeof value !== "string")) throw new HelperError(`Place: the prop ${name} takes a ${kind}`);
      if (typeof value !== "string" && typeof value !== "number" && typeof value !== "boolean") throw new HelperError(`Place: the prop ${name} takes text, a number or a boolean`);
      props[name] = value;
    }
  }
  const w = width ?? 1440;
  const spot = findEmptySpace(page, { width: w, height: height ?? assumedHeight(w) }, { x: numberOption("Place", opts, "x"), y: numberOption("Place", opts, "y") });
  const item: Item = { id: freshId(state.doc), component: c.name, props, x: spot.x, y: spot.y };
  if (width !== undefined) item.width = width;
  if (height !== undefined) item.height = height;
  apply(state, [{ op: "item", pageId: page.id, index: page.items.length, set: item }]);
  record(state, `Placed ${c.name} at (${item.x}, ${item.y})`, c.name);
  return makeRef({ id: item.id, kind: "screen", name: c.name, component: c.name, item: item.id });
}

export function addPage(state: RunState, name: unknown, options: unknown = undefined): Ref {
  const opts = optionsOf("AddPage", options);
  if (typeof name !== "string" || !name.trim()) throw new HelperError('AddPage takes the page name as a string, such as AddPage("Mobile")');
  const kind = opts.kind ?? "canvas";
  if (kind !== "canvas" && kind !== "components") throw new HelperError('AddPage: kind is "canvas" or "components"');
  if (kind === "components" && state.doc.pages.some(isComponentsPage)) throw new HelperError("AddPage: the design already has a components page");
  const page: Page = { id: freshId(state.doc), name: name.trim(), kind, items: [] };
  apply(state, [{ op: "page", index: state.doc.pages.length, set: page }]);
  record(state, `Added page “${page.name}”`, "");
  return makeRef({ id: page.id, kind: "page", name: page.name });
}

export function archive(state: RunState, targets: unknown): { page: string; screens: string[] } {
  const list = Array.isArray(targets) ? targets : [targets];
  if (list.length === 0) throw new HelperError("Archive takes a screen or a list of screens, such as Archive(oldHome)");
  const found = list.map((t) => {
    const r = asScreen(state, resolveTarget(state, "Archive", t));
    if (r.kind !== "screen") throw new HelperError("Archive works on screens: pass a screen's id or the value AddScreen returned");
    return r.item.id;
  });
  let archivePg = archivePage(state.doc);
  if (!archivePg) {
    const page: Page = { id: freshId(state.doc), name: ARCHIVE_PAGE, kind: "canvas", items: [] };
    apply(state, [{ op: "page", index: state.doc.pages.length, set: page }]);
    archivePg = page;
  }
  const moved: string[] = [];
  for (const id of new Set(found)) {
    const at = findItem(state.doc, id)!;
    if (at.page.id === archivePg.id) {
      note(state, `Archive: ${at.item.component} is already on the Archive page.`);
      continue;
    }
    const target = state.doc.pages.find((p) => p.id === archivePg!.id)!;
    const spot = findEmptySpace(target, { width: at.item.width ?? 400, height: at.item.height ?? assumedHeight(at.item.width) }, { direction: "down", gap: 80 });
    apply(state, [
      { op: "item", pageId: at.page.id, index: at.page.items.indexOf(at.item), set: null },
      { op: "item", pageId: target.id, index: target.items.length, set: { ...at.item, ...spot } },
    ]);
    record(state, `Archived screen ${at.item.component}`, at.item.component);
    moved.push(id);
  }
  return { page: archivePg.id, screens: moved };
}
