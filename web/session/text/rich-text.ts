// Reading clipboard HTML as paragraphs of runs. The HTML is parsed into an inert document
// (nothing in it loads or runs); any element that is neither a paragraph break nor inline
// formatting makes the whole reading fail, so the caller falls back to its other readers.

import { isUnsafeAddress } from "./link";
import { mergeRuns, type Marks, type Run } from "./runs";

const SKIPPED = new Set(["meta", "style", "script", "title", "link", "head", "template"]);
const BLOCKS = new Set(["p", "div", "h1", "h2", "h3", "h4", "h5", "h6", "li", "ul", "ol", "blockquote", "section", "article", "header", "footer", "main"]);
const INLINE = new Set(["span", "b", "strong", "i", "em", "u", "a", "font", "small", "mark", "code", "s", "sub", "sup", "abbr", "cite", "q", "time", "label", "html", "body"]);

class NotRichText extends Error {}

function marksOf(el: Element, outer: Marks): Marks {
  const tag = el.localName;
  const marks: Marks = { ...outer };
  if (tag === "b" || tag === "strong") marks.bold = true;
  if (tag === "i" || tag === "em") marks.italic = true;
  if (tag === "u") marks.underline = true;
  if (tag === "a") {
    const href = el.getAttribute("href");
    if (href !== null && !isUnsafeAddress(href)) marks.href = href;
  }
  const style = (el as HTMLElement).style;
  if (style) {
    const weight = style.fontWeight;
    if (weight) marks.bold = weight === "bold" || weight === "bolder" || Number(weight) >= 600;
    if (style.fontStyle) marks.italic = style.fontStyle === "italic";
    if ((style.textDecorationLine || style.textDecoration).includes("underline")) marks.underline = true;
  }
  return marks;
}

function tidy(paragraph: Run[]): Run[] {
  const runs = paragraph.map((run) => ({ text: run.text.replace(/\s+/g, " "), marks: run.marks }));
  for (let i = 1; i < runs.length; i++) {
    if (runs[i - 1].text.endsWith(" ") && runs[i].text.startsWith(" ")) runs[i] = { ...runs[i], text: runs[i].text.slice(1) };
  }
  const kept = runs.filter((run) => run.text !== "");
  if (kept.length > 0) {
    kept[0] = { ...kept[0], text: kept[0].text.trimStart() };
    const last = kept.length - 1;
    kept[last] = { ...kept[last], text: kept[last].text.trimEnd() };
  }
  return mergeRuns(kept);
}

/** The paragraphs of clipboard HTML as runs, or null when the HTML holds more than formatted text. */
export function readRichText(html: string): Run[][] | null {
  const doc = new DOMParser().parseFromString(html, "text/html");
  const paragraphs: Run[][] = [];
  let current: Run[] = [];
  const end = () => {
    if (current.length > 0) paragraphs.push(current);
    current = [];
  };
  const walk = (node: Node, marks: Marks) => {
    if (node.nodeType === Node.TEXT_NODE) {
      current.push({ text: node.nodeValue ?? "", marks });
      return;
    }
    if (node.nodeType !== Node.ELEMENT_NODE) return;
    const el = node as Element;
    const tag = el.localName;
    if (SKIPPED.has(tag)) return;
    if (tag === "br") return end();
    const block = BLOCKS.has(tag);
    if (!block && !INLINE.has(tag)) throw new NotRichText(tag);
    if (block) end();
    const inner = marksOf(el, marks);
    for (const child of el.childNodes) walk(child, inner);
    if (block) end();
  };
  try {
    for (const part of [doc.head, doc.body]) for (const child of part.childNodes) walk(child, {});
  } catch (error) {
    if (error instanceof NotRichText) return null;
    throw error;
  }
  end();
  return paragraphs.map(tidy).filter((p) => p.length > 0);
}
