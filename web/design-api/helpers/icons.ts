// Icons for agents from the bundled Lucide set (no request leaves the app): the names a snippet
// quotes are looked up before it runs, `<Icon name="…" />` in TSX becomes the icon's SVG layer, and
// InsertIcon adds one icon to a layer.

import { parse } from "@babel/parser";
import type { DesignDocument } from "../../document/model";
import { iconTsx, loadIconSet, searchIcons, type Icon, type IconSet } from "../../session/quick-insert/icons";
import { HelperError } from "../execute/errors";
import { note, type RunState } from "../execute/state";

const MAX_PREPARED = 200;
const ICON_NAME = /^[a-z][a-z0-9]*(?:-[a-z0-9]+)*$/;
const QUOTED = /(["'`])([a-z][a-z0-9]*(?:-[a-z0-9]+)*)\1/g;
const DEFINES_ICON = /\b(?:function|const|let|var|class)\s+Icon\b/;

interface Prepared {
  set: IconSet;
  /** The icons of the quoted names found, by every name that reaches them. */
  found: Map<string, Icon>;
}

const prepared = new WeakMap<RunState, Prepared>();

function byName(set: IconSet): Map<string, Icon> {
  const map = new Map<string, Icon>();
  for (const icon of set.icons) {
    map.set(icon.name, icon);
    for (const alias of icon.aliases) if (!map.has(alias)) map.set(alias, icon);
  }
  return map;
}

let index: { set: IconSet; names: Map<string, Icon> } | null = null;
export async function iconIndex(): Promise<{ set: IconSet; names: Map<string, Icon> }> {
  const set = await loadIconSet();
  if (!index || index.set !== set) index = { set, names: byName(set) };
  return index;
}

/** Whether the design or the snippet has an `Icon` of its own, which `<Icon>` then means. */
const ownIcon = (doc: DesignDocument, source: string) => doc.components.has("Icon") || DEFINES_ICON.test(source);

/**
 * Looks up, before the snippet runs, the quoted names in its source that look like icon names (at
 * most 200), unless the design or the source has its own `Icon`. A set that does not load leaves
 * nothing prepared, so `<Icon>` then says its name was not loaded.
 */
export async function prepareIcons(state: RunState, source: string): Promise<void> {
  // Only <Icon> in TSX needs the names ready; a source that never says "Icon" has none to read.
  if (!source.includes("Icon") || ownIcon(state.doc, source)) return;
  const names = new Set<string>();
  for (const m of source.matchAll(QUOTED)) {
    names.add(m[2]);
    if (names.size >= MAX_PREPARED) break;
  }
  if (names.size === 0) return;
  try {
    const { set, names: all } = await iconIndex();
    const found = new Map<string, Icon>();
    for (const name of names) {
      const icon = all.get(name);
      if (icon) found.set(name, icon);
    }
    prepared.set(state, { set, found });
  } catch {
    // Without the set every <Icon> fails with its own sentence.
  }
}

function distance(a: string, b: string): number {
  const row = Array.from({ length: b.length + 1 }, (_, j) => j);
  for (let i = 1; i <= a.length; i++) {
    let last = row[0];
    row[0] = i;
    for (let j = 1; j <= b.length; j++) {
      const keep = row[j];
      row[j] = Math.min(row[j] + 1, row[j - 1] + 1, last + (a[i - 1] === b[j - 1] ? 0 : 1));
      last = keep;
    }
  }
  return row[b.length];
}

/** Up to five icon names close to an unknown one: spelt alike first, then those that hold its words. */
function closeNames(set: IconSet, name: string): string[] {
  const limit = Math.max(2, Math.floor(name.length / 3));
  const alike = set.icons
    .map((icon, at) => ({ name: icon.name, d: distance(name, icon.name), at }))
    .filter((x) => x.d <= limit)
    .sort((a, b) => a.d - b.d || a.at - b.at)
    .map((x) => x.name);
  const out = [...alike];
  for (const icon of searchIcons(set, name.replace(/-/g, " "), 5)) if (!out.includes(icon.name)) out.push(icon.name);
  return out.slice(0, 5);
}

export function unknownIcon(helper: string, name: string, set: IconSet, line?: number): HelperError {
  const close = closeNames(set, name);
  const where = line === undefined ? "" : ` (line ${line})`;
  return new HelperError(`${helper}: there is no Lucide icon "${name}"${where}.${close.length ? ` Close names: ${close.join(", ")}.` : ""} Icon names are lower case with hyphens, such as "arrow-right".`);
}

const SIZE_CLASS = /^(?:size|w|h)-/;
/** Whether the classes size the icon themselves (a size, width or height class, any variant). */
const sized = (classes: string) => classes.split(/\s+/).some((c) => SIZE_CLASS.test(c.slice(c.lastIndexOf(":") + 1).replace(/^!/, "")));

const escapeAttr = (text: string) => text.replace(/&/g, "&amp;").replace(/"/g, "&quot;").replace(/</g, "&lt;").replace(/>/g, "&gt;");

export interface IconLayer {
  className?: string;
  dataName?: string;
  ariaLabel?: string;
  /** Other attributes as TSX text, kept as written. */
  rest?: string[];
}

/** The icon's SVG layer as TSX: "size-6" unless the classes size it, named, hidden from assistive tech unless labelled. */
export function iconLayer(set: IconSet, icon: Icon, layer: IconLayer = {}): string {
  const plain = iconTsx(set, icon);
  const body = plain.slice(plain.indexOf(">") + 1, plain.lastIndexOf("</svg>"));
  const given = (layer.className ?? "").trim();
  const classes = sized(given) ? given : `size-6${given ? ` ${given}` : ""}`;
  const attrs = [`data-name="${escapeAttr(layer.dataName ?? icon.name)}"`, `viewBox="${set.viewBox}"`, `className="${escapeAttr(classes)}"`];
  if (layer.ariaLabel !== undefined) attrs.push('role="img"', `aria-label="${escapeAttr(layer.ariaLabel)}"`);
  else attrs.push('aria-hidden="true"');
  attrs.push(...(layer.rest ?? []));
  return `<svg ${attrs.join(" ")}>${body}</svg>`;
}

// ---------------------------------------------------------------------------
// <Icon> in TSX

type AstNode = { type: string; start: number; end: number; loc: { start: { line: number } }; [key: string]: unknown };

function walk(node: unknown, visit: (n: AstNode, parent: AstNode | null, grand: AstNode | null) => boolean, parent: AstNode | null = null, grand: AstNode | null = null): void {
  if (!node || typeof node !== "object") return;
  if (Array.isArray(node)) {
    for (const n of node) walk(n, visit, parent, grand);
    return;
  }
  const n = node as AstNode;
  if (typeof n.type !== "string") return;
  if (!visit(n, parent, grand)) return;
  for (const [key, value] of Object.entries(n)) {
    if (key === "loc" || key === "leadingComments" || key === "trailingComments" || key === "extra") continue;
    if (value && typeof value === "object") walk(value, visit, n, parent);
  }
}

const isIconElement = (n: AstNode) => n.type === "JSXElement" && (n.openingElement as AstNode & { name: AstNode & { name?: string } }).name.type === "JSXIdentifier" && (n.openingElement as { name: { name: string } }).name.name === "Icon";

/** A string the attribute's value is written as, or null for an expression. */
function literalOf(value: AstNode | null): string | null {
  if (!value) return null;
  if (value.type === "StringLiteral") return value.value as string;
  if (value.type === "JSXExpressionContainer") {
    const e = value.expression as AstNode;
    if (e.type === "StringLiteral") return e.value as string;
    if (e.type === "TemplateLiteral" && (e.expressions as unknown[]).length === 0) return ((e.quasis as Array<{ value: { cooked: string } }>)[0]).value.cooked;
  }
  return null;
}

interface Replacement {
  start: number;
  end: number;
  text: string;
}

/** A component made for an icon that a prop value holds: its name and its root as TSX. */
export interface IconComponent {
  name: string;
  tsx: string;
}

/** The component name for an icon in a prop value: "arrow-right" → IconArrowRight. */
export const iconComponentName = (name: string) => `Icon${name.split("-").map((w) => w[0].toUpperCase() + w.slice(1)).join("")}`;

/**
 * TSX with each `<Icon name="…" />` turned into its SVG layer, unless the design or the source has its
 * own `Icon`; in a prop value it becomes an instance of a component made for that icon (listed in
 * `components` when the design lacks it). Failures name the helper and the line.
 */
export function expandIcons(state: RunState, helper: string, tsx: string): { tsx: string; components: IconComponent[] } {
  const components: IconComponent[] = [];
  if (!tsx.includes("<Icon") || ownIcon(state.doc, tsx)) return { tsx, components };
  let ast: unknown;
  try {
    ast = parse(tsx, { sourceType: "module", plugins: ["jsx", "typescript"], allowReturnOutsideFunction: true });
  } catch {
    // The TSX reader reports the syntax error with its own place.
    return { tsx, components };
  }
  const ready = prepared.get(state);
  const replacements: Replacement[] = [];
  const conditional: string[] = [];
  const lookUp = (name: string, line: number): { set: IconSet; icon: Icon } => {
    if (!ICON_NAME.test(name)) {
      const kebab = name.trim().replace(/([a-z0-9])([A-Z])/g, "$1-$2").replace(/[\s_]+/g, "-").toLowerCase();
      throw new HelperError(`${helper}: "${name}" (line ${line}) is not a Lucide icon name; they are lower case with hyphens, such as "${ICON_NAME.test(kebab) ? kebab : "arrow-right"}".`);
    }
    const icon = ready?.found.get(name);
    if (icon && ready) return { set: ready.set, icon };
    if (ready && !byNameOf(ready.set).has(name)) throw unknownIcon(helper, name, ready.set, line);
    throw new HelperError(`${helper}: the icon "${name}" (line ${line}) was not loaded before the call ran. Write its name as quoted text in the snippet, such as <Icon name="${name}" />, so it is looked up first.`);
  };
  walk((ast as { program: unknown }).program, (n, parent, grand) => {
    if (!isIconElement(n)) return true;
    const line = n.loc.start.line;
    const opening = n.openingElement as { attributes: AstNode[] };
    let nameAttr: AstNode | null | undefined;
    const layer: IconLayer = { rest: [] };
    let size: number | null = null;
    for (const a of opening.attributes) {
      if (a.type !== "JSXAttribute") {
        layer.rest!.push(tsx.slice(a.start, a.end));
        continue;
      }
      const key = (a.name as { name: string }).name;
      const value = a.value as AstNode | null;
      if (key === "name") nameAttr = value;
      else if (key === "className" || key === "data-name" || key === "aria-label") {
        const text = literalOf(value);
        if (text === null) layer.rest!.push(tsx.slice(a.start, a.end));
        else if (key === "className") layer.className = text;
        else if (key === "data-name") layer.dataName = text;
        else layer.ariaLabel = text;
      } else if (key === "size") {
        const e = value?.type === "JSXExpressionContainer" ? (value.expression as AstNode) : value;
        const n = e?.type === "NumericLiteral" ? (e.value as number) : e?.type === "StringLiteral" ? Number(e.value) : NaN;
        if (!Number.isFinite(n) || n <= 0) throw new HelperError(`${helper}: the <Icon> at line ${line} takes size as a number of pixels, such as size={20}`);
        size = n;
      } else layer.rest!.push(tsx.slice(a.start, a.end));
    }
    if (size !== null) layer.className = `size-[${size}px]${layer.className ? ` ${layer.className}` : ""}`;
    if (nameAttr === undefined || nameAttr === null) throw new HelperError(`${helper}: the <Icon> at line ${line} has no name. Give the Lucide name, such as <Icon name="arrow-right" />`);
    const literal = literalOf(nameAttr);
    const inProp = parent?.type === "JSXAttribute" || (parent?.type === "JSXExpressionContainer" && grand?.type === "JSXAttribute");
    if (inProp) {
      if (literal === null) throw new HelperError(`${helper}: the <Icon> at line ${line} is in a prop value, where its name must be text, such as icon={<Icon name="arrow-right" />}`);
      const { set, icon } = lookUp(literal, line);
      const name = iconComponentName(icon.name);
      if (!state.doc.components.has(name) && !components.some((c) => c.name === name)) {
        components.push({ name, tsx: iconLayer(set, icon, {}).replace(/className="[^"]*"/, "className={className}") });
      }
      const given = (layer.className ?? "").trim();
      const classes = sized(given) ? given : `size-6${given ? ` ${given}` : ""}`;
      const instance = `<${name} className="${escapeAttr(classes)}" />`;
      replacements.push({ start: n.start, end: n.end, text: parent?.type === "JSXAttribute" ? `{${instance}}` : instance });
      return false;
    }
    let text: string;
    if (literal !== null) {
      const { set, icon } = lookUp(literal, line);
      text = iconLayer(set, icon, layer);
    } else {
      const e = nameAttr.type === "JSXExpressionContainer" ? (nameAttr.expression as AstNode) : null;
      const branch = (x: unknown) => literalOf({ type: "JSXExpressionContainer", expression: x } as unknown as AstNode);
      const yes = e?.type === "ConditionalExpression" ? branch(e.consequent) : null;
      const no = e?.type === "ConditionalExpression" ? branch(e.alternate) : null;
      if (!e || yes === null || no === null) throw new HelperError(`${helper}: the <Icon> at line ${line} gives its name as an expression. Write the name as text, such as name="arrow-right", or choose between two names with name={open ? "chevron-up" : "chevron-down"}.`);
      const inJsx = parent?.type === "JSXElement" || parent?.type === "JSXFragment";
      if (!inJsx) throw new HelperError(`${helper}: the <Icon> at line ${line} chooses its name by a condition, which needs a parent element. Wrap it, such as <span>{…}</span>.`);
      const a = lookUp(yes, line);
      const b = lookUp(no, line);
      const test = tsx.slice((e.test as AstNode).start, (e.test as AstNode).end);
      text = `{${test} ? ${iconLayer(a.set, a.icon, layer)} : ${iconLayer(b.set, b.icon, layer)}}`;
      conditional.push(yes, no);
    }
    replacements.push({ start: n.start, end: n.end, text });
    return false;
  });
  if (conditional.length) note(state, `Plovik made conditional icons from the name ternary (${conditional.join(", ")}): one <Icon> for each name.`);
  let out = tsx;
  for (const r of replacements.sort((x, y) => y.start - x.start)) out = out.slice(0, r.start) + r.text + out.slice(r.end);
  return { tsx: out, components };
}

/** The source of a component made for an icon, as Define reads it. */
export const iconComponentSource = (c: IconComponent) => `export function ${c.name}({ className }: { className?: string }) {\n  return ${c.tsx};\n}\n`;

const namesBySet = new WeakMap<IconSet, Map<string, Icon>>();
function byNameOf(set: IconSet): Map<string, Icon> {
  let map = namesBySet.get(set);
  if (!map) namesBySet.set(set, (map = byName(set)));
  return map;
}
