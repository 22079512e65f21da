// The small XML tree the SVG writer builds and its printing: two blanks per level, an element
// whose only child is text on one line, empty elements self-closed, values escaped.

export interface XmlElement {
  name: string;
  /** Attributes in writing order; a missing value leaves the attribute out. */
  attrs: [string, string | number | undefined | null][];
  children: XmlNode[];
}

export type XmlNode = XmlElement | string;

export function el(name: string, attrs: XmlElement["attrs"] = [], children: XmlNode[] = []): XmlElement {
  return { name, attrs, children };
}

export const escapeAttribute = (v: string) => v.replace(/&/g, "&amp;").replace(/"/g, "&quot;").replace(/</g, "&lt;");
export const escapeText = (v: string) => v.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");

function openTag(e: XmlElement): string {
  let out = `<${e.name}`;
  for (const [k, v] of e.attrs) if (v !== undefined && v !== null) out += ` ${k}="${escapeAttribute(String(v))}"`;
  return out;
}

export function printXml(node: XmlNode, depth = 0): string {
  const pad = "  ".repeat(depth);
  if (typeof node === "string") return pad + escapeText(node);
  const open = openTag(node);
  if (node.children.length === 0) return `${pad}${open}/>`;
  if (node.children.length === 1 && typeof node.children[0] === "string") return `${pad}${open}>${escapeText(node.children[0])}</${node.name}>`;
  return [`${pad}${open}>`, ...node.children.map((c) => printXml(c, depth + 1)), `${pad}</${node.name}>`].join("\n");
}
