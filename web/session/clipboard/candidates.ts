// What pasted or dropped content can become on the canvas: TSX texts, offered one after the
// other and each computed only when the ones before it were not placed. Pasted content is
// never trusted: HTML is only ever read into an inert document.

import { service } from "../../shell/services";
import { readRichText } from "../text/rich-text";
import { runTree, type Run, type RunTree } from "../text/runs";

/** What a paste or drop brings: the clipboard's plain text, HTML and files. */
export interface ClipboardInput {
  text: string;
  html: string;
  files: File[];
}

/** The text with the five characters TSX text may not hold as they are written as entities. */
export const escapeTsxText = (text: string): string =>
  text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/{/g, "&#123;").replace(/}/g, "&#125;");

const escapeAddress = (href: string): string => href.replace(/&/g, "&amp;").replace(/"/g, "&quot;");

const HTML_START = /^<(\?xml|!doctype|!--|html|head|body|meta|svg)(?![\w-])/i;
const HTML_ATTRIBUTE = /\s(class|style|stroke-width|fill-rule|clip-rule|xlink:href)="/i;

/** Whether markup reads as HTML or SVG rather than TSX. */
export function looksLikeHtmlOrSvg(text: string): boolean {
  return HTML_START.test(text) || HTML_ATTRIBUTE.test(text);
}

function treeTsx(tree: RunTree): string {
  if (tree.kind === "text") return escapeTsxText(tree.text);
  const inner = tree.children.map(treeTsx).join("");
  return tree.kind === "a" ? `<a href="${escapeAddress(tree.href)}">${inner}</a>` : `<${tree.kind}>${inner}</${tree.kind}>`;
}

/** Paragraphs of runs as TSX: one `p` each, several in a fragment. */
export function paragraphsTsx(paragraphs: readonly Run[][]): string | null {
  if (paragraphs.length === 0) return null;
  const written = paragraphs.map((runs) => `<p>${runTree(runs).map(treeTsx).join("")}</p>`);
  return written.length === 1 ? written[0] : `<>${written.join("")}</>`;
}

/** HTML read as formatted text, or null when it holds more than that. */
export function richTextTsx(html: string): string | null {
  const paragraphs = readRichText(html);
  return paragraphs ? paragraphsTsx(paragraphs) : null;
}

/** Plain text as one paragraph, its runs of white space made single blanks. */
export const paragraphTsx = (text: string): string => `<p>${escapeTsxText(text.replace(/\s+/g, " "))}</p>`;

const colourScheme = (): "light" | "dark" =>
  typeof matchMedia === "function" && matchMedia("(prefers-color-scheme: dark)").matches ? "dark" : "light";

/** HTML or SVG markup converted to TSX by the importer's converter; nothing while that converter is not here. */
async function convertedHtml(markup: string): Promise<string | null> {
  const convert = service("htmlFragmentTSX");
  if (!convert) return null;
  return (await convert(markup, { colorScheme: colourScheme() })) ?? null;
}

/** The TSX candidates of an input, in the order they are tried. */
export async function* tsxCandidates(input: Pick<ClipboardInput, "text" | "html">): AsyncGenerator<string> {
  const text = input.text.trim();
  const markup = text.startsWith("<");
  if (markup && !looksLikeHtmlOrSvg(text)) yield text;
  if (markup) {
    const converted = await convertedHtml(text);
    if (converted) yield converted;
  }
  if (input.html) {
    const rich = richTextTsx(input.html);
    if (rich) yield rich;
    const converted = await convertedHtml(input.html);
    if (converted) yield converted;
  }
  if (!markup && text !== "") yield paragraphTsx(text);
}
