// Editing a text layer in place: its rendered element becomes editable until Enter, a
// blur or Escape. The element's own child nodes belong to the canvas renderer, so the
// edit works on copies and puts the originals back before the document changes.

import { registerMenuActions } from "../../shell/menus/actions";
import type { TabContext } from "../design/context";
import { canEdit, tryEdit } from "../editing/apply";
import { isTextLayer } from "../editing/queries";
import { readRunsFromElement, renderRuns, selectionOffsets, selectOffsets } from "./dom";
import { askLink } from "./link-question";
import { readRichText } from "./rich-text";
import { commonLink, hasAnyMark, linkRangeAt, mergeRuns, plainText, replaceRange, setLink, toggleMark, type MarkName, type Run } from "./runs";
import { writeRuns } from "./write";

export const EDIT_TEXT = "Edit text";
export const EDITING_ATTRIBUTE = "data-pv-editing";

const MARK_KEYS: Record<string, MarkName> = { b: "bold", i: "italic", u: "underline" };
const BLOCKED_INPUT = new Set(["insertParagraph", "insertLineBreak", "insertFromDrop"]);
const HISTORY_INPUT = new Set(["historyUndo", "historyRedo"]);

/** Ends the edit of each tab that has one; false cancels, true commits. */
const finishers = new WeakMap<TabContext["ui"], (commit: boolean) => void>();

export function finishTextEditing(ctx: Pick<TabContext, "ui">, commit: boolean): void {
  finishers.get(ctx.ui)?.(commit);
}

/** Where a range of the frame's document is in window coordinates. */
export function windowBox(el: Element, box: DOMRect): { left: number; top: number; right: number; bottom: number; width: number; height: number } {
  const frame = el.ownerDocument.defaultView?.frameElement;
  const offset = frame ? frame.getBoundingClientRect() : { left: 0, top: 0 };
  return { left: box.left + offset.left, top: box.top + offset.top, right: box.right + offset.left, bottom: box.bottom + offset.top, width: box.width, height: box.height };
}

const isHtmlElement = (el: Element | null): el is HTMLElement => !!el && el.namespaceURI === "http://www.w3.org/1999/xhtml" && "contentEditable" in el;

/** Starts editing a text layer in place; false when it is not a rendered text layer or another edit is open. */
export function startTextEditing(ctx: TabContext, id: string): boolean {
  const { ui, session, surface } = ctx;
  if (ui.getState().editingText !== null || !canEdit(ctx) || !isTextLayer(session.store.document(), id)) return false;
  const found = surface.elementFor(id);
  if (!isHtmlElement(found)) return false;
  const el: HTMLElement = found;

  const kept = [...el.childNodes];
  const spellcheck = el.getAttribute("spellcheck");
  const editable = el.getAttribute("contenteditable");
  // Once the markup has been rewritten the browser's own undo no longer matches the element.
  let rewritten = false;
  let linkOpen = false;
  let done = false;

  const runs = (): Run[] => mergeRuns(readRunsFromElement(el));
  const show = (next: Run[], start: number, end: number) => {
    renderRuns(el, next);
    rewritten = true;
    selectOffsets(el, start, end);
  };

  const toggle = (mark: MarkName) => {
    const range = selectionOffsets(el);
    if (!range || range.start === range.end) return;
    show(toggleMark(runs(), range.start, range.end, mark), range.start, range.end);
  };

  const editLink = () => {
    const now = runs();
    const selected = selectionOffsets(el);
    if (!selected) return;
    const range = selected.start === selected.end ? linkRangeAt(now, selected.start) : selected;
    if (!range || range.start === range.end) return;
    // Offsets select characters one for one only in markup written from the runs.
    if (el.textContent !== plainText(now)) show(now, range.start, range.end);
    const box = windowBox(el, selectOffsets(el, range.start, range.end).getBoundingClientRect());
    linkOpen = true;
    askLink({
      anchor: { x: box.left, y: box.bottom },
      href: commonLink(now, range.start, range.end),
      answer: (href) => {
        linkOpen = false;
        if (done) return;
        el.focus();
        if (href === null) selectOffsets(el, range.start, range.end);
        else show(setLink(runs(), range.start, range.end, href === "" ? null : href), range.start, range.end);
      },
    });
  };

  const onKey = (e: KeyboardEvent) => {
    e.stopPropagation();
    // Enter and the other keys belong to the input method while it composes.
    if (e.isComposing || e.keyCode === 229) return;
    const key = e.key.toLowerCase();
    const chord = (e.ctrlKey || e.metaKey) && !e.altKey && !e.shiftKey;
    if (chord && MARK_KEYS[key]) {
      e.preventDefault();
      toggle(MARK_KEYS[key]);
    } else if (chord && key === "k") {
      e.preventDefault();
      editLink();
    } else if (e.key === "Escape") {
      e.preventDefault();
      finish(false);
    } else if (e.key === "Enter") {
      e.preventDefault();
      if (!e.shiftKey) finish(true);
    }
  };

  const onBeforeInput = (e: InputEvent) => {
    const type = e.inputType;
    if (type.startsWith("format") || BLOCKED_INPUT.has(type) || (rewritten && HISTORY_INPUT.has(type))) e.preventDefault();
  };

  const onPaste = (e: ClipboardEvent) => {
    e.preventDefault();
    const data = e.clipboardData;
    const html = data?.getData("text/html") ?? "";
    const rich = html ? readRichText(html) : null;
    if (rich && rich.some((paragraph) => paragraph.some((run) => hasAnyMark(run.marks)))) {
      const pasted = rich.flatMap((paragraph, i) => (i === 0 ? paragraph : [{ text: " ", marks: {} }, ...paragraph]));
      const now = runs();
      const range = selectionOffsets(el) ?? { start: plainText(now).length, end: plainText(now).length };
      const caret = range.start + plainText(pasted).length;
      show(replaceRange(now, range.start, range.end, pasted), caret, caret);
      return;
    }
    const text = (data?.getData("text/plain") ?? "").replace(/\s*[\r\n]+\s*/g, " ");
    if (text !== "") el.ownerDocument.execCommand("insertText", false, text);
  };

  const onBlur = () => {
    if (!linkOpen) finish(true);
  };

  el.replaceChildren(...kept.map((node) => node.cloneNode(true)));
  el.contentEditable = "true";
  el.spellcheck = true;
  el.setAttribute(EDITING_ATTRIBUTE, "");
  el.addEventListener("keydown", onKey);
  el.addEventListener("beforeinput", onBeforeInput);
  el.addEventListener("paste", onPaste);
  el.addEventListener("blur", onBlur);
  ui.setState({ editingText: id, hover: null });
  const removeCommands = registerMenuActions({
    "text.bold": () => toggle("bold"),
    "text.italic": () => toggle("italic"),
    "text.underline": () => toggle("underline"),
  });

  function finish(commit: boolean) {
    if (done) return;
    done = true;
    const result = runs();
    el.removeEventListener("keydown", onKey);
    el.removeEventListener("beforeinput", onBeforeInput);
    el.removeEventListener("paste", onPaste);
    el.removeEventListener("blur", onBlur);
    removeCommands();
    finishers.delete(ui);
    el.replaceChildren(...kept);
    el.removeAttribute(EDITING_ATTRIBUTE);
    if (editable === null) el.removeAttribute("contenteditable");
    else el.setAttribute("contenteditable", editable);
    if (spellcheck === null) el.removeAttribute("spellcheck");
    else el.setAttribute("spellcheck", spellcheck);
    ui.setState({ editingText: null });
    el.blur();
    (el.ownerDocument.defaultView?.frameElement as HTMLElement | null)?.blur();
    if (commit) tryEdit(ctx, EDIT_TEXT, () => writeRuns(session.store.document(), id, result));
  }
  finishers.set(ui, finish);

  el.focus();
  const selection = el.ownerDocument.getSelection();
  selection?.selectAllChildren(el);
  return true;
}
