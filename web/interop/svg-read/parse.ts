// Finding the SVG in a file's text and parsing it: XML first, the HTML parser as the repair road.
// No document type declaration is kept and no entity of one expands: the internal subset is cut
// away and unknown entity references stay text; nothing outside is fetched.

import { DOMParser, type Document, type Element } from "@xmldom/xmldom";
import { parse as parseHtml } from "parse5";

export const SVG_NS = "http://www.w3.org/2000/svg";
export const XLINK_NS = "http://www.w3.org/1999/xlink";
export const NOT_SVG = "@plovik/interchange: the file is not an SVG";
export const REPAIRED = "SVG that is not valid XML repaired";

const NAMED: Record<string, number> = {
  nbsp: 160, copy: 169, reg: 174, deg: 176, middot: 183, ndash: 8211, mdash: 8212, lsquo: 8216, rsquo: 8217, ldquo: 8220, rdquo: 8221, bull: 8226, hellip: 8230, trade: 8482,
};
const XML_ENTITIES = new Set(["amp", "lt", "gt", "quot", "apos"]);

/** Blanks, processing instructions, declarations, comments and tags are all that may stand around the SVG. */
const SURROUNDING = /^(?:\s+|<\?[\s\S]*?\?>|<!--[\s\S]*?-->|<![A-Za-z][^>]*(?:\[[\s\S]*?\])?\s*>|<\/?[A-Za-z][^>]*>)*$/;

/** The SVG part of the text: from the first `<svg` to the end of the last `</svg>`, with an XML declaration before it kept. */
export function findSvg(text: string): string {
  const body = text.replace(/^\uFEFF/, "");
  const start = body.search(/<svg[\s>]/);
  const endTag = body.lastIndexOf("</svg>");
  if (start < 0 || endTag < start) return body;
  const end = endTag + "</svg>".length;
  const before = body.slice(0, start);
  const after = body.slice(end);
  if (!SURROUNDING.test(before) || !SURROUNDING.test(after)) return body;
  const declaration = /^\s*(<\?xml[\s\S]*?\?>)/.exec(before)?.[1] ?? "";
  return declaration + body.slice(start, end);
}

/** Document type declarations (with any internal subset) cut; named entities numeric; unknown ones left as text. */
export function neutralise(text: string): string {
  return text
    .replace(/<!DOCTYPE(?:[^>[]|\[[\s\S]*?\])*>/gi, "")
    .replace(/&([A-Za-z][A-Za-z0-9]*);/g, (all, name: string) => (XML_ENTITIES.has(name) ? all : name in NAMED ? `&#${NAMED[name]};` : `&amp;${name};`));
}

export interface Parsed {
  doc: Document;
  root: Element;
}

/** The parsed document when its root is an `svg`; the parser's complaints are not fatal (the repair road follows). */
function parseXml(text: string): Parsed | null {
  const parser = new DOMParser({ onError: () => {} });
  let doc: Document;
  try {
    doc = parser.parseFromString(text, "image/svg+xml") as unknown as Document;
  } catch {
    return null;
  }
  const root = doc.documentElement as Element | null;
  if (!root || root.localName !== "svg") return null;
  return { doc, root };
}

const MOVED_OUT = new Set(["rect", "circle", "ellipse", "line", "polyline", "polygon", "path", "image", "use", "stop"]);
const escAttr = (v: string) => v.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");
const escText = (v: string) => v.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");

interface Html {
  nodeName: string;
  tagName?: string;
  attrs?: Array<{ name: string; value: string; prefix?: string }>;
  childNodes?: Html[];
  value?: string;
  content?: Html;
}

function firstSvg(node: Html): Html | null {
  if (node.tagName === "svg") return node;
  for (const c of node.childNodes ?? []) {
    const found = firstSvg(c);
    if (found) return found;
  }
  return null;
}

function printHtml(node: Html, root: boolean): string {
  if (node.nodeName === "#text") return escText(node.value ?? "");
  if (!node.tagName) return "";
  const attrs = (node.attrs ?? []).filter((a) => a.name !== "xmlns" && !a.name.startsWith("xmlns:") && /^[A-Za-z_][\w.:-]*$/.test(a.name));
  const head = [node.tagName, ...(root ? [`xmlns="${SVG_NS}"`, `xmlns:xlink="${XLINK_NS}"`] : []), ...attrs.map((a) => `${a.prefix ? `${a.prefix}:` : ""}${a.name}="${escAttr(a.value)}"`)].join(" ");
  const children = (node.childNodes ?? []).map((c) => printHtml(c, false)).join("");
  if (MOVED_OUT.has(node.tagName)) return `<${head}/>${children}`;
  return `<${head}>${children}</${node.tagName}>`;
}

/** The file's parse: lenient XML, else the HTML parser's first `svg` printed back as XML; repairs are said. */
export function parseLenient(text: string): Parsed & { repaired: boolean } {
  const found = neutralise(findSvg(text));
  const direct = parseXml(found);
  if (direct) return { ...direct, repaired: false };
  const svg = firstSvg(parseHtml(found) as unknown as Html);
  if (svg) {
    const again = parseXml(printHtml(svg, true));
    if (again) return { ...again, repaired: true };
  }
  throw new Error(NOT_SVG);
}
