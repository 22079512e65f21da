// The element tree of SVG written from a design: attribute names back from the property form
// the design keeps them in, and the printing (two blanks per level, an element that holds text on
// one line, values escaped, a line feed at the end).

export interface SvgElement {
  tag: string;
  attrs: [string, string][];
  children: SvgNode[];
}

export type SvgNode = SvgElement | string;

/** Presentation attributes and the SVG-only attributes whose SVG names are not the property names. */
const SVG_NAMES = [
  "alignment-baseline", "baseline-shift", "clip-path", "clip-rule", "color-interpolation", "color-interpolation-filters", "color-profile",
  "color-rendering", "dominant-baseline", "enable-background", "fill-opacity", "fill-rule", "flood-color", "flood-opacity", "font-family",
  "font-size", "font-size-adjust", "font-stretch", "font-style", "font-variant", "font-weight", "glyph-orientation-horizontal",
  "glyph-orientation-vertical", "image-rendering", "letter-spacing", "lighting-color", "marker-end", "marker-mid", "marker-start",
  "paint-order", "pointer-events", "shape-rendering", "stop-color", "stop-opacity", "stroke-dasharray", "stroke-dashoffset",
  "stroke-linecap", "stroke-linejoin", "stroke-miterlimit", "stroke-opacity", "stroke-width", "text-anchor", "text-decoration",
  "text-rendering", "transform-origin", "unicode-bidi", "vector-effect", "word-spacing", "writing-mode",
  "accent-height", "arabic-form", "cap-height", "glyph-name", "horiz-adv-x", "horiz-origin-x", "horiz-origin-y", "overline-position",
  "overline-thickness", "panose-1", "rendering-intent", "strikethrough-position", "strikethrough-thickness", "underline-position",
  "underline-thickness", "unicode-range", "units-per-em", "v-alphabetic", "v-hanging", "v-ideographic", "v-mathematical", "vert-adv-y",
  "vert-origin-x", "vert-origin-y", "x-height",
  "xlink:actuate", "xlink:arcrole", "xlink:href", "xlink:role", "xlink:show", "xlink:title", "xlink:type", "xml:base", "xml:lang",
  "xml:space", "xmlns:xlink",
];

const propertyName = (svgName: string) => svgName.replace(/[-:]([a-z0-9])/g, (_, c: string) => c.toUpperCase());
const BY_PROPERTY = new Map(SVG_NAMES.map((name) => [propertyName(name), name]));

/** The SVG name of an attribute the design keeps in property form ("strokeWidth" is "stroke-width"). */
export function attributeNameOf(name: string): string {
  return BY_PROPERTY.get(name) ?? name;
}

const escapeValue = (v: string) => v.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");
const escapeText = (v: string) => v.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");

function inline(node: SvgNode): string {
  if (typeof node === "string") return escapeText(node);
  const open = `<${node.tag}${node.attrs.map(([k, v]) => ` ${k}="${escapeValue(v)}"`).join("")}`;
  return node.children.length === 0 ? `${open}/>` : `${open}>${node.children.map(inline).join("")}</${node.tag}>`;
}

function lines(node: SvgNode, depth: number, out: string[]): void {
  const pad = "  ".repeat(depth);
  if (typeof node === "string" || node.children.length === 0 || node.children.some((c) => typeof c === "string")) {
    out.push(pad + inline(node));
    return;
  }
  const open = inline({ ...node, children: [] }).slice(0, -2);
  out.push(`${pad}${open}>`);
  for (const child of node.children) lines(child, depth + 1, out);
  out.push(`${pad}</${node.tag}>`);
}

export function printSvg(root: SvgElement): string {
  const out: string[] = [];
  lines(root, 0, out);
  return `${out.join("\n")}\n`;
}
