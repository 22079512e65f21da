// The style sheets of an SVG file folded into its elements: rules whose media match a 1440-pixel
// light screen, matched with css-select, sorted by specificity and order, then the element's own
// style, important declarations last. What cannot be kept becomes a loss note.

import postcss, { type AtRule, type ChildNode, type Declaration, type Rule } from "postcss";
import { is, type Options } from "css-select";
import type { Element, Node } from "@xmldom/xmldom";

export type Note = (what: string) => void;

export interface StyleRule {
  selector: string;
  specificity: [number, number, number];
  order: number;
  declarations: Array<{ prop: string; value: string; important: boolean }>;
}

const ELEMENT = 1;

const children = (node: Node): Node[] => {
  const out: Node[] = [];
  for (let c = node.firstChild; c; c = c.nextSibling) out.push(c);
  return out;
};

export const xmlAdapter: NonNullable<Options<Node, Element>["adapter"]> = {
  isTag: (node): node is Element => node.nodeType === ELEMENT,
  getAttributeValue: (el, name) => (el.hasAttribute(name) ? (el.getAttribute(name) ?? undefined) : undefined),
  getChildren: children,
  getName: (el) => el.localName ?? el.nodeName,
  getParent: (el) => (el.parentNode && el.parentNode.nodeType === ELEMENT ? el.parentNode : null),
  getSiblings: (node) => (node.parentNode ? children(node.parentNode) : [node]),
  getText: (node) => node.textContent ?? "",
  hasAttrib: (el, name) => el.hasAttribute(name),
  removeSubsets: (nodes) => nodes.filter((n, i) => !nodes.some((m, j) => j !== i && m !== n && contains(m, n))),
};

function contains(a: Node, b: Node): boolean {
  for (let at: Node | null = b.parentNode; at; at = at.parentNode) if (at === a) return true;
  return false;
}

const STATES = ["hover", "focus-within", "focus-visible", "focus", "active", "visited", "link", "checked", "target", "disabled", "enabled"];

const short = (s: string) => (s.length > 60 ? `${s.slice(0, 57)}...` : s);

/** Ids, classes (and attributes and pseudo-classes), tags. */
export function specificity(selector: string): [number, number, number] {
  const s = selector.replace(/\([^)]*\)/g, "");
  const ids = (s.match(/#[\w-]+/g) ?? []).length;
  const classes = (s.match(/\.[\w-]+|\[[^\]]*\]|:(?!:)[\w-]+/g) ?? []).length;
  const tags = (s.replace(/#[\w-]+|\.[\w-]+|\[[^\]]*\]|:[\w-]+/g, " ").match(/(^|[\s>+~])([a-zA-Z][\w-]*)/g) ?? []).length;
  return [ids, classes, tags];
}

/** Media queries for a 1440-pixel-wide light-scheme screen. */
export function mediaMatches(query: string): boolean {
  const q = query.trim().toLowerCase();
  if (q === "") return true;
  return q.split(",").some((part) => {
    let p = part.trim();
    const not = p.startsWith("not ");
    p = p.replace(/^(not|only)\s+/, "");
    const ok = p.split(/\s+and\s+/).every((term) => {
      const t = term.trim();
      if (t === "all" || t === "screen") return true;
      if (t === "print" || t === "speech") return false;
      const m = /^\(\s*([\w-]+)\s*(?::\s*([^)]+))?\)$/.exec(t);
      if (!m) return false;
      const [, feature, raw = ""] = m;
      const value = raw.trim();
      const px = parseFloat(value) * (value.endsWith("em") ? 16 : 1);
      switch (feature) {
        case "min-width": return 1440 >= px;
        case "max-width": return 1440 <= px;
        case "width": return px === 1440;
        case "prefers-color-scheme": return value === "light";
        case "orientation": return value === "landscape";
        default: return false;
      }
    });
    return not ? !ok : ok;
  });
}

/** The rules of the sheets in order, with notes for what is not kept. */
export function readSheets(sheets: readonly string[], note: Note): StyleRule[] {
  const rules: StyleRule[] = [];
  let order = 0;
  const declarations = (container: Rule | AtRule) => {
    const out: StyleRule["declarations"] = [];
    for (const n of container.nodes ?? []) {
      if (n.type !== "decl") continue;
      const d = n as Declaration;
      if (/^(-\w+-)?(animation|transition)/i.test(d.prop)) {
        note("SVG animation and transition styles not kept");
        continue;
      }
      out.push({ prop: d.prop.toLowerCase().startsWith("--") ? d.prop : d.prop.toLowerCase(), value: d.value, important: Boolean(d.important) });
    }
    return out;
  };
  const walk = (nodes: readonly ChildNode[]) => {
    for (const n of nodes) {
      if (n.type === "rule") {
        const rule = n as Rule;
        if ((rule.nodes ?? []).some((c) => c.type === "rule" || c.type === "atrule")) note("SVG nested style rules not kept");
        const decls = declarations(rule);
        for (const selector of rule.selectors) {
          const state = STATES.find((s) => new RegExp(`:${s}(?![\\w-])`, "i").test(selector));
          if (state) {
            note(`SVG style rule for a ${state} state not kept: ${short(selector)}`);
            continue;
          }
          if (/::|:(before|after|first-line|first-letter|marker|placeholder|selection)\b/i.test(selector) || !compiles(selector)) {
            note(`SVG style rule not kept: ${short(selector)}`);
            continue;
          }
          rules.push({ selector, specificity: specificity(selector), order: order++, declarations: decls });
        }
      } else if (n.type === "atrule") {
        const at = n as AtRule;
        const name = at.name.toLowerCase();
        if (name === "media") {
          if (mediaMatches(at.params)) walk(at.nodes ?? []);
        } else if (name === "supports" || name === "layer") walk(at.nodes ?? []);
        else if (name === "keyframes" || name === "-webkit-keyframes") note("SVG animation (@keyframes) not kept");
        else if (name === "font-face") note("SVG font file (@font-face) not kept");
        else if (name === "import") note("SVG linked stylesheet (@import) not kept");
        else note(`SVG style rule @${at.name} not kept`);
      }
    }
  };
  for (const sheet of sheets) {
    try {
      walk(postcss.parse(sheet).nodes);
    } catch {
      note("SVG <style> that is not valid CSS not kept");
    }
  }
  return rules;
}

const probe = new Map<string, boolean>();

function compiles(selector: string): boolean {
  let ok = probe.get(selector);
  if (ok === undefined) {
    try {
      is({ nodeType: ELEMENT, localName: "x", nodeName: "x", hasAttribute: () => false, getAttribute: () => null, parentNode: null, firstChild: null } as unknown as Element, selector, { adapter: xmlAdapter, xmlMode: true });
      ok = true;
    } catch {
      ok = false;
    }
    probe.set(selector, ok);
  }
  return ok;
}

/** The declarations of a `style` attribute; null when it is not valid CSS. */
export function styleDeclarations(text: string): StyleRule["declarations"] | null {
  try {
    const root = postcss.parse(`x{${text}}`);
    const rule = root.nodes[0];
    if (root.nodes.length !== 1 || !rule || rule.type !== "rule") return null;
    return (rule as Rule).nodes.filter((n): n is Declaration => n.type === "decl").map((d) => ({ prop: d.prop.startsWith("--") ? d.prop : d.prop.toLowerCase(), value: d.value, important: Boolean(d.important) }));
  } catch {
    return null;
  }
}

/** The element's declarations in cascade order: rules by specificity and order, the attribute, then the important ones of each. */
export function cascade(el: Element, rules: readonly StyleRule[], own: StyleRule["declarations"]): Map<string, string> {
  const matched = rules.filter((r) => {
    try {
      return is(el, r.selector, { adapter: xmlAdapter, xmlMode: true });
    } catch {
      return false;
    }
  });
  matched.sort((a, b) => a.specificity[0] - b.specificity[0] || a.specificity[1] - b.specificity[1] || a.specificity[2] - b.specificity[2] || a.order - b.order);
  const out = new Map<string, string>();
  const put = (d: StyleRule["declarations"][number]) => {
    out.delete(d.prop);
    out.set(d.prop, d.value);
  };
  for (const r of matched) for (const d of r.declarations) if (!d.important) put(d);
  for (const d of own) if (!d.important) put(d);
  for (const r of matched) for (const d of r.declarations) if (d.important) put(d);
  for (const d of own) if (d.important) put(d);
  return out;
}
