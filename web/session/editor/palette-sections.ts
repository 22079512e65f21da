// What a design tab adds to the command palette while it is the active tab: its tools, its
// layers page by page and depth first, and its pages; each entry shows its layer or page on the canvas.

import { commandInfo, commandShortcut, formatShortcut, platform, type Platform } from "../../shell/menus/commands";
import { registerPaletteSections } from "../../shell/palette/providers";
import { TOOL_ORDER } from "../../shell/palette/shortcuts";
import type { PaletteEntry, PaletteSection } from "../../shell/palette/rank";
import { hasChildren } from "../../document/model";
import type { Tool } from "../canvas/ui-store";
import type { TabContext } from "../design/context";
import { layerLabel } from "../editing/queries";
import { chooseTool } from "./actions";
import { fitPage, zoomToSelection } from "./fit";

/** Runs `fn` once `count` frames have been painted, so the canvas has drawn what was just chosen. */
function afterFrames(count: number, fn: () => void): void {
  if (count <= 0) return fn();
  requestAnimationFrame(() => afterFrames(count - 1, fn));
}

export function showLayer(ctx: TabContext, pageId: string, id: string): void {
  ctx.ui.setState({ pageId, mode: "design", selection: [id], hover: null });
  afterFrames(2, () => zoomToSelection(ctx));
}

export function showPage(ctx: TabContext, pageId: string): void {
  ctx.ui.setState({ pageId, selection: [], hover: null });
  afterFrames(2, () => fitPage(ctx));
}

/** Chooses a canvas tool as the tool keys do. */
export type ChooseTool = (ctx: TabContext, tool: Tool) => void;

/** One entry per canvas tool: "Move tool" with its key. */
export function toolsSection(ctx: TabContext, choose: ChooseTool = chooseTool, on: Platform = platform): PaletteSection {
  const entries = TOOL_ORDER.map((tool) => {
    const id = `tool.${tool}`;
    return { id: `tool:${tool}`, label: `${commandInfo(id)?.label ?? tool} tool`, shortcut: formatShortcut(commandShortcut(id, on), on), run: () => choose(ctx, tool) };
  });
  return { title: "Tools", entries, limit: 6, idle: true };
}

/** Every canvas item and every element and instance layer under its root, page by page, depth first. */
export function layersSection(ctx: TabContext): PaletteSection {
  const doc = ctx.session.store.document();
  const entries: PaletteEntry[] = [];
  // A component placed twice shows its layers once, under its first frame.
  const listed = new Set<string>();
  const add = (pageId: string, pageName: string, id: string, label: string) => {
    if (listed.has(id)) return;
    listed.add(id);
    entries.push({ id: `layer:${id}`, label, detail: pageName, run: () => showLayer(ctx, pageId, id) });
  };
  for (const page of doc.pages) {
    for (const item of page.items) {
      add(page.id, page.name, item.id, layerLabel(doc, item.id));
      const root = doc.nodes.get(doc.components.get(item.component)?.rootId ?? "");
      if (!root) continue;
      const stack = hasChildren(root) ? [...root.childIds].reverse() : [];
      while (stack.length > 0) {
        const node = doc.nodes.get(stack.pop()!);
        if (!node) continue;
        if (node.kind === "element" || node.kind === "instance") add(page.id, page.name, node.id, layerLabel(doc, node.id));
        if (hasChildren(node)) for (let i = node.childIds.length - 1; i >= 0; i--) stack.push(node.childIds[i]);
      }
    }
  }
  return { title: "Layers", entries, limit: 12, idle: false };
}

export function pagesSection(ctx: TabContext): PaletteSection {
  const entries = ctx.session.store.document().pages.map((page) => ({ id: `page:${page.id}`, label: page.name, run: () => showPage(ctx, page.id) }));
  return { title: "Pages", entries, limit: 6, idle: true };
}

export function designPaletteSections(ctx: TabContext): PaletteSection[] {
  return [toolsSection(ctx), layersSection(ctx), pagesSection(ctx)];
}

/** Lists this tab's sections in the palette; the returned function takes them out. */
export function registerDesignPalette(ctx: TabContext): () => void {
  return registerPaletteSections(() => designPaletteSections(ctx));
}
