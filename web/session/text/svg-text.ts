// Editing the text of an SVG `text` or `tspan`: a small field laid over the element on
// the page, since SVG text cannot be edited in place.

import type { DesignDocument, ElementNode, TextNode } from "../../document/model";
import { createIdSource } from "../../document/ids";
import type { TabContext } from "../design/context";
import { canEdit, tryEdit } from "../editing/apply";
import { EDIT_TEXT, windowBox } from "./inline";

export const SVG_TEXT_LABEL = "SVG text";
export const SVG_TEXT_CLASS = "fixed z-50 rounded-lg bg-popover text-foreground ring-2 ring-ring outline-none";

function insideSvg(doc: DesignDocument, node: ElementNode): boolean {
  for (let id = node.parentId; id !== null; ) {
    const parent = doc.nodes.get(id);
    if (!parent) return false;
    if (parent.kind === "element" && parent.tag === "svg") return true;
    id = parent.parentId;
  }
  return false;
}

/** The text node an SVG text element shows: its first non-blank text child, else the first among its descendants. */
export function svgTextNode(doc: DesignDocument, el: ElementNode): TextNode | null {
  const children = el.childIds.map((id) => doc.nodes.get(id));
  const own = children.find((c): c is TextNode => c?.kind === "text" && c.value.trim() !== "");
  if (own) return own;
  for (const child of children) {
    if (child?.kind !== "element") continue;
    const deeper = svgTextNode(doc, child);
    if (deeper) return deeper;
  }
  return null;
}

/** Where the field goes and how its text looks, from the element's box and font in window pixels. */
export function svgFieldStyle(box: { left: number; top: number; width: number; height: number }, font: { size: number; family: string; weight: string }): Partial<CSSStyleDeclaration> {
  return {
    left: `${box.left - 4}px`,
    top: `${box.top - 4}px`,
    width: `${Math.max(box.width, 4 * font.size) + 24}px`,
    height: `${Math.max(box.height, font.size) + 8}px`,
    padding: "0 4px",
    // The class list names theme colours this app's theme does not define; the editor's own dark field colours stand in.
    background: "#171717",
    color: "#fafafa",
    fontFamily: font.family,
    fontWeight: font.weight,
    fontSize: `${Math.max(0.85 * font.size, 11)}px`,
  };
}

const closers = new WeakMap<TabContext["ui"], (commit: boolean) => void>();

export function finishSvgTextEditing(ctx: Pick<TabContext, "ui">, commit: boolean): void {
  closers.get(ctx.ui)?.(commit);
}

/** Opens the field over an SVG text element; nothing when another edit is open or the layer is not SVG text. */
export function startSvgTextEditing(ctx: TabContext, id: string): boolean {
  const { ui, session, surface } = ctx;
  const doc = session.store.document();
  const node = doc.nodes.get(id);
  if (ui.getState().editingText !== null || !canEdit(ctx) || node?.kind !== "element") return false;
  if ((node.tag !== "text" && node.tag !== "tspan") || !insideSvg(doc, node)) return false;
  const element = surface.elementFor(id);
  if (!element) return false;
  const textNode = svgTextNode(doc, node);
  const view = element.ownerDocument.defaultView;
  const computed = view?.getComputedStyle(element);
  const scale = ui.getState().viewport.scale;
  const size = (parseFloat(computed?.fontSize ?? "") || 16) * scale;

  const input = document.createElement("input");
  input.type = "text";
  input.setAttribute("aria-label", SVG_TEXT_LABEL);
  input.spellcheck = false;
  input.className = SVG_TEXT_CLASS;
  input.value = textNode?.value ?? "";
  Object.assign(input.style, svgFieldStyle(windowBox(element, element.getBoundingClientRect()), { size, family: computed?.fontFamily ?? "", weight: computed?.fontWeight ?? "" }));

  let done = false;
  const finish = (commit: boolean) => {
    if (done) return;
    done = true;
    closers.delete(ui);
    input.removeEventListener("blur", onBlur);
    input.remove();
    ui.setState({ editingText: null });
    if (!commit) return;
    const value = input.value;
    tryEdit(ctx, EDIT_TEXT, () => {
      const now = session.store.document();
      const el = now.nodes.get(id);
      const text = textNode ? now.nodes.get(textNode.id) : undefined;
      if (text?.kind === "text") return text.value === value ? [] : [{ op: "patch", id: text.id, set: { value } }];
      if (el?.kind !== "element" || value === "") return [];
      const newId = createIdSource((t) => now.nodes.has(t)).next();
      return [{ op: "insert", component: el.component, parentId: el.id, index: el.childIds.length, nodes: [{ id: newId, parentId: el.id, component: el.component, kind: "text", value }] }];
    });
  };
  const onBlur = () => finish(true);
  input.addEventListener("keydown", (e) => {
    e.stopPropagation();
    if (e.isComposing || e.keyCode === 229) return;
    if (e.key === "Enter") {
      e.preventDefault();
      finish(true);
    } else if (e.key === "Escape") {
      e.preventDefault();
      finish(false);
    }
  });
  input.addEventListener("blur", onBlur);
  document.body.appendChild(input);
  closers.set(ui, finish);
  ui.setState({ editingText: id });
  input.focus();
  input.select();
  return true;
}
