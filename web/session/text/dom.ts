// The runs of an element being edited in place, and back: what the browser's editing left
// in the element read as runs, the runs written into it as formatting elements, and the
// selection as character offsets into its plain text.

import { runTree, type Marks, type Run, type RunTree } from "./runs";

/** Text as a run holds it: line breaks with the white space around them become one blank, as do non-breaking spaces. */
export const flattenText = (text: string): string => text.replace(/[ \t\f\v]*[\r\n]+\s*/g, " ").replace(/\u00a0/g, " ");

const BOLD_TAGS = new Set(["strong", "b"]);
const ITALIC_TAGS = new Set(["em", "i"]);

function elementMarks(el: HTMLElement, outer: Marks): Marks {
  const marks: Marks = { ...outer };
  const tag = el.localName;
  if (tag === "a" && el.hasAttribute("href")) marks.href = el.getAttribute("href") ?? "";
  if (BOLD_TAGS.has(tag) || el.classList.contains("font-bold")) marks.bold = true;
  if (ITALIC_TAGS.has(tag) || el.classList.contains("italic")) marks.italic = true;
  if (tag === "u" || el.classList.contains("underline")) marks.underline = true;
  const style = el.style;
  if (style) {
    const weight = style.fontWeight;
    if (weight === "bold" || (Number(weight) >= 600 && Number(weight) <= 900)) marks.bold = true;
    if (style.fontStyle === "italic") marks.italic = true;
    if ((style.textDecorationLine || style.textDecoration || "").includes("underline")) marks.underline = true;
  }
  return marks;
}

/** The runs of an element's content. */
export function readRunsFromElement(root: Element): Run[] {
  const runs: Run[] = [];
  const walk = (node: Node, marks: Marks) => {
    if (node.nodeType === Node.TEXT_NODE) runs.push({ text: flattenText(node.nodeValue ?? ""), marks });
    else if (node.nodeType === Node.ELEMENT_NODE) {
      const inner = elementMarks(node as HTMLElement, marks);
      for (const child of node.childNodes) walk(child, inner);
    }
  };
  for (const child of root.childNodes) walk(child, {});
  return runs;
}

function build(doc: Document, tree: RunTree): Node {
  if (tree.kind === "text") return doc.createTextNode(tree.text);
  const el = doc.createElement(tree.kind);
  if (tree.kind === "a") el.setAttribute("href", tree.href);
  for (const child of tree.children) el.appendChild(build(doc, child));
  return el;
}

/** Replaces the element's content with the runs as formatting elements. */
export function renderRuns(root: Element, runs: readonly Run[]): void {
  const doc = root.ownerDocument;
  root.replaceChildren(...runTree(runs).map((tree) => build(doc, tree)));
}

function textNodes(root: Element): Text[] {
  const out: Text[] = [];
  const walker = root.ownerDocument.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  for (let n = walker.nextNode(); n; n = walker.nextNode()) out.push(n as Text);
  return out;
}

/** The character offset in the element's plain text of a boundary point of a range. */
function offsetOf(root: Element, container: Node, offset: number): number {
  const probe = root.ownerDocument.createRange();
  probe.selectNodeContents(root);
  probe.setEnd(container, offset);
  return flattenText(probe.toString()).length;
}

/** The selection inside the element as offsets, or null when it is elsewhere. */
export function selectionOffsets(root: Element): { start: number; end: number } | null {
  const selection = root.ownerDocument.getSelection();
  if (!selection || selection.rangeCount === 0) return null;
  const range = selection.getRangeAt(0);
  if (!root.contains(range.startContainer) || !root.contains(range.endContainer)) return null;
  const start = offsetOf(root, range.startContainer, range.startOffset);
  const end = offsetOf(root, range.endContainer, range.endOffset);
  return { start: Math.min(start, end), end: Math.max(start, end) };
}

function pointAt(root: Element, offset: number): [Node, number] {
  let left = offset;
  const texts = textNodes(root);
  for (const text of texts) {
    const length = (text.nodeValue ?? "").length;
    if (left <= length) return [text, left];
    left -= length;
  }
  const last = texts[texts.length - 1];
  return last ? [last, (last.nodeValue ?? "").length] : [root, root.childNodes.length];
}

/** Selects a range of the element's plain text (written by `renderRuns`, so one character per offset). */
export function selectOffsets(root: Element, start: number, end: number): Range {
  const range = root.ownerDocument.createRange();
  const [startNode, startOffset] = pointAt(root, start);
  const [endNode, endOffset] = pointAt(root, end);
  range.setStart(startNode, startOffset);
  range.setEnd(endNode, endOffset);
  const selection = root.ownerDocument.getSelection();
  selection?.removeAllRanges();
  selection?.addRange(range);
  return range;
}
