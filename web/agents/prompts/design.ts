// The design as the agent is told it: the brief that opens a new chat, the update that
// opens a resumed one, and the state lines both carry.

import type { Component, DesignDocument, Item, Node, Page, Prop } from "../../document/model";
import { hasChildren } from "../../document/model";
import { isArchivePage, isComponentsPage, isMainItem } from "../../document/pages";
import { TEMPLATES } from "../../shell/templates/catalogue";
import { dataName } from "./layers";
import { cheatSheet } from "./texts";

export interface PromptDesign {
  doc: DesignDocument | null;
  /** The tab's name; the document title stands in when absent. */
  name: string | null;
  /** The id of the canvas item in view, or null. */
  focus: string | null;
}

export const FRAME_LIMIT = 24;
export const COMPONENT_LIMIT = 30;
export const TOKEN_LIMIT = 36;
export const VIEW_LAYER_LIMIT = 24;
export const VIEW_TEXT_LIMIT = 700;
const DEFAULT_CUT = 23;

const NO_DESIGN = "No design is open. Call GetAppState() first.";

function pageNote(page: Page): string {
  if (isComponentsPage(page)) return ", the Components page";
  if (isArchivePage(page)) return ", the Archive page of old ideas: leave it alone unless the user asks";
  return "";
}

const size = (v: number | undefined) => (v === undefined ? "auto" : String(v));

function frameLine(doc: DesignDocument, item: Item): string {
  const root = doc.components.get(item.component)?.rootId ?? "none";
  const modes = item.modes && Object.keys(item.modes).length ? ` ${JSON.stringify(item.modes)}` : "";
  return `  - ${item.component}: frame ${item.id}, root ${root}, ${size(item.width)}×${size(item.height)} at ${item.x},${item.y}${modes}`;
}

function pageLines(doc: DesignDocument): string[] {
  const lines: string[] = [];
  let listed = 0;
  let left = 0;
  for (const page of doc.pages) {
    const mains = page.items.filter((item) => isMainItem(doc, page, item.component)).length;
    lines.push(`- Page "${page.name}" (id ${page.id}${pageNote(page)}): ${page.items.length} frames${mains ? `, ${mains} mains of components` : ""}`);
    if (isComponentsPage(page) || isArchivePage(page)) continue;
    for (const item of page.items) {
      if (listed < FRAME_LIMIT) {
        lines.push(frameLine(doc, item));
        listed++;
      } else left++;
    }
  }
  if (left > 0) lines.push(`  - and ${left} more frames: Tree() lists them`);
  return lines;
}

const cutText = (s: string, limit: number) => (s.length > limit ? `${s.slice(0, limit)}…` : s);

function propText(prop: Prop): string {
  if (prop.type.kind === "variant") return `${prop.name}: ${prop.type.options.join("|")}`;
  if (prop.default === undefined || typeof prop.default === "object") return prop.name;
  const value = typeof prop.default === "string" ? JSON.stringify(cutText(prop.default, DEFAULT_CUT)) : String(prop.default);
  return `${prop.name} = ${value}`;
}

function componentEntry(c: Component): string {
  const props = c.props.filter((p) => p.name !== "className").map(propText).join(", ");
  return `${c.name}${c.locked ? " (locked)" : ""}(${props})`;
}

function listLine(lead: string, entries: string[], limit: number): string {
  const shown = entries.slice(0, limit).join("; ");
  const more = entries.length > limit ? `, and ${entries.length - limit} more` : "";
  return `${lead}${shown}${more}.`;
}

function componentLine(doc: DesignDocument): string {
  const all = [...doc.components.values()];
  if (all.length === 0) return "Components: none yet.";
  return listLine("Components: ", all.map(componentEntry), COMPONENT_LIMIT);
}

function tokenLines(doc: DesignDocument): string[] {
  const { tokens, modes } = doc.theme;
  const lines = [tokens.length === 0 ? "Tokens: none yet. Set them before the first screen." : listLine("Tokens: ", tokens.map((t) => `${t.name}: ${t.value}`), TOKEN_LIMIT)];
  for (const set of modes) {
    const values = set.modes.map((m) => m.value).filter((v) => v !== "");
    if (values.length === 0) continue;
    lines.push(`Modes: ${set.attribute} is ${values.map((v) => `'${v}'`).join(", ")}, as in Place(name, { modes: { ${set.attribute}: '${values[0]}' } }).`);
  }
  return lines;
}

function childrenOf(doc: DesignDocument, node: Node): Node[] {
  if (!hasChildren(node)) return [];
  return node.childIds.map((id) => doc.nodes.get(id)).filter((n): n is Node => !!n);
}

/** Layers under a node as the eye sees them: conditions and fragments add no level. */
function visibleChildren(doc: DesignDocument, node: Node): Node[] {
  return childrenOf(doc, node).flatMap((child) => (child.kind === "if" || child.kind === "fragment" ? visibleChildren(doc, child) : [child]));
}

function countImages(doc: DesignDocument, node: Node): number {
  const own = node.kind === "element" && node.tag === "img" ? 1 : 0;
  return own + childrenOf(doc, node).reduce((sum, child) => sum + countImages(doc, child), 0);
}

function describeViewLayer(node: Node, level: number): string | null {
  if (node.kind === "instance") return `<${node.of}>`;
  if (node.kind !== "element") return null;
  const name = dataName(node);
  if (name) return `${node.tag} “${name}”`;
  return level === 1 ? node.tag : null;
}

function visibleTexts(doc: DesignDocument, node: Node, into: string[]): void {
  if (node.kind === "text") {
    const text = node.value.replace(/\s+/g, " ").trim();
    if (text) into.push(text);
  }
  if (node.kind === "instance") {
    const props = doc.components.get(node.of)?.props ?? [];
    for (const p of node.props) {
      if (p.value.kind !== "literal" || typeof p.value.value !== "string") continue;
      if (props.find((d) => d.name === p.name)?.type.kind === "variant") continue;
      const text = p.value.value.trim();
      if (text) into.push(text);
    }
  }
  for (const child of childrenOf(doc, node)) visibleTexts(doc, child, into);
}

function viewLines(doc: DesignDocument, focus: string | null): string[] {
  if (!focus) return [];
  const item = doc.pages.flatMap((p) => p.items).find((it) => it.id === focus);
  if (!item) return [];
  const rootId = doc.components.get(item.component)?.rootId ?? null;
  const root = rootId ? doc.nodes.get(rootId) : undefined;
  if (!root) return [`In view: ${item.component} (frame ${item.id}, root none). "This screen" means it.`];
  const lines = [`In view: ${item.component} (frame ${item.id}, root ${root.id}). "This screen" means it. Layers:`];
  const layers: string[] = [];
  const walk = (node: Node, level: number) => {
    for (const child of visibleChildren(doc, node)) {
      const description = describeViewLayer(child, level);
      if (description) {
        const images = countImages(doc, child);
        layers.push(`- ${description} ${child.id}${images === 1 ? " (1 image)" : images > 1 ? ` (${images} images)` : ""}`);
      }
      if (level < 2) walk(child, level + 1);
    }
  };
  walk(root, 1);
  lines.push(...layers.slice(0, VIEW_LAYER_LIMIT));
  const texts: string[] = [];
  visibleTexts(doc, root, texts);
  const distinct = [...new Set(texts)];
  if (distinct.length) lines.push(`Text: ${cutText(distinct.map((t) => `“${t}”`).join(", "), VIEW_TEXT_LIMIT)}`);
  lines.push(`Images: ${countImages(doc, root)}.`);
  return lines;
}

/** The lines that tell the agent the state of the open design. */
export function designState(design: PromptDesign): string {
  const { doc } = design;
  if (!doc) return NO_DESIGN;
  const name = design.name?.trim() || doc.head.title;
  const empty = doc.components.size === 0 && doc.theme.tokens.length === 0;
  const lines = [`Design "${name}".${empty ? " It is empty: no screens, components or tokens yet." : ""}`, ...pageLines(doc), componentLine(doc), ...tokenLines(doc)];
  if (doc.head.fonts.length) lines.push(`Fonts: ${doc.head.fonts.map((f) => f.family).join(", ")}.`);
  lines.push(...viewLines(doc, design.focus));
  return lines.join("\n");
}

const BRIEF_LEAD =
  "This brief holds the working rules of the design API and the state of the design that is open now. Everything your first edit needs is here: make it without a search, ReadSkill or GetAppState call first.";

/** The first message of a new chat opens with this, a blank line, then the user's message. */
export function brief(design: PromptDesign): string {
  return ["<plovik-brief>", BRIEF_LEAD, cheatSheet(TEMPLATES), "## The open design", designState(design), "</plovik-brief>"].join("\n\n");
}

/** The first message of a resumed chat opens with this. */
export function update(design: PromptDesign): string {
  return ["<plovik-design>", "The design may have changed since this chat was last open. This is the design now.", designState(design), "</plovik-design>"].join("\n\n");
}

/** A system prompt that carries the brief. */
export function withBrief(preamble: string, design: PromptDesign): string {
  return `${preamble}\n\n${brief(design)}`;
}

export interface ViewPoint {
  /** The current page. */
  pageId: string | null;
  /** The viewport's centre in canvas coordinates. */
  centre: { x: number; y: number } | null;
  /** The selected layer: a canvas item or a node. */
  selectedId: string | null;
}

const UNSIZED = 1000;

/** The canvas item a person looks at: the selected layer's, else the one nearest the centre of the view. */
export function screenInView(doc: DesignDocument, view: ViewPoint): string | null {
  const items = doc.pages.flatMap((p) => p.items);
  if (view.selectedId) {
    const own = items.find((it) => it.id === view.selectedId);
    if (own) return own.id;
    const node = doc.nodes.get(view.selectedId);
    const page = doc.pages.find((p) => p.id === view.pageId);
    const ofComponent = node && ((page?.items ?? []).find((it) => it.component === node.component) ?? items.find((it) => it.component === node.component));
    if (ofComponent) return ofComponent.id;
  }
  const page = doc.pages.find((p) => p.id === view.pageId);
  if (!page || !view.centre || page.items.length === 0) return null;
  const { x, y } = view.centre;
  const distance = (it: Item) => {
    const w = it.width ?? UNSIZED;
    const h = it.height ?? UNSIZED;
    const dx = Math.max(it.x - x, 0, x - (it.x + w));
    const dy = Math.max(it.y - y, 0, y - (it.y + h));
    return Math.hypot(dx, dy);
  };
  return page.items.reduce((best, it) => (distance(it) < distance(best) ? it : best)).id;
}
