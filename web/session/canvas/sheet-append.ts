// Bringing the rules of new classes to a frame as a style sheet of their own, appended after the others. Some
// engines (WebKit) restyle every element of the document on any change to a sheet it already has, but match the
// rules of an appended sheet without cascade layers against the elements they can apply to only.
//
// An appended rule is outside the cascade layers the generated text puts it in, so it beats every layered rule
// and is the last of all. That shows the same as the whole text only where no rule that should beat it sets a
// property it sets too. Those rules are found here: the utilities after it in the text's order, those before it
// whose selector may weigh more than its one class, and rules outside any layer. Each of them must be a rule of
// one class, so that it can only matter on an element that has both classes: the plan then holds a guard, the
// selector of such elements, and the sheets must be written whole as soon as one exists. The frame's other sheets
// may hold rules outside any layer too (the surface's own), which beat every utility but precede an appended
// rule: those guard the elements they select that have the appended rule's class.

/** At most this many new rules in one change are appended; more are written into the sheet. */
export const MAX_APPENDED_RULES = 16;

/** The layers the class engine's text declares, in their order; rules in any other layer are not reasoned about. */
const KNOWN_LAYERS = new Set(["properties", "theme", "base", "components", "utilities"]);
const UTILITIES = "utilities";

export interface AppendPlan {
  /** The texts of the new rules, in the order the whole text has them. */
  rules: string[];
  /** Selectors of the elements on which an appended rule would not show what the whole text shows; empty when none can. */
  guards: string[];
}

type GroupRule = CSSRule & { readonly cssRules: CSSRuleList };
type StyleRule = CSSRule & { readonly selectorText: string; readonly style: CSSStyleDeclaration; readonly cssRules?: CSSRuleList };

// The text of a rule of the last parse is asked for again when the next change is compared with it.
const texts = new WeakMap<CSSRule, string>();
const textOf = (rule: CSSRule) => {
  let text = texts.get(rule);
  if (text === undefined) texts.set(rule, (text = rule.cssText));
  return text;
};

const kind = (rule: CSSRule) => Object.prototype.toString.call(rule).slice(8, -1);
const isStyle = (rule: CSSRule): rule is StyleRule => "selectorText" in rule && "style" in rule;
const hasStyle = (rule: CSSRule): rule is CSSRule & { readonly style: CSSStyleDeclaration } => "style" in rule;
const isGroup = (rule: CSSRule): rule is GroupRule => "cssRules" in rule;
const layerName = (rule: CSSRule) => {
  const k = kind(rule);
  return k === "CSSLayerBlockRule" ? (rule as CSSRule & { name: string }).name : null;
};

/**
 * The rules `after` adds to `before` as an appended sheet, or null when the change is anything else (a rule
 * changed or removed, a rule outside the utilities, an `!important`) or the appended rules could show otherwise
 * on an element the guards cannot tell. `beside` are the rules of the frame's other sheets, which are outside any
 * layer and come before the appended sheets.
 */
export function planAppend(before: CSSRuleList, after: CSSRuleList, beside: Iterable<CSSRule> = []): AppendPlan | null {
  const was = topLevel(before);
  const now = topLevel(after);
  if (!was || !now || was.others.length !== now.others.length) return null;
  for (let i = 0; i < was.others.length; i++) if (textOf(was.others[i]) !== textOf(now.others[i])) return null;

  const have = [...was.utilities.cssRules].map(textOf);
  const list = [...now.utilities.cssRules];
  const added: number[] = [];
  let h = 0;
  for (let i = 0; i < list.length; i++) {
    if (h < have.length && textOf(list[i]) === have[h]) h++;
    else added.push(i);
  }
  if (h !== have.length || added.length > MAX_APPENDED_RULES) return null;

  const unlayered = now.unlayeredStyles();
  const others = besideStyles(beside);
  if (others === null) return null;
  const guards: string[] = [];
  for (const p of added) {
    const rule = list[p];
    const subject = isStyle(rule) ? subjectClass(rule.selectorText) : null;
    if (!isStyle(rule) || subject === null || !onItsElement(rule)) return null;
    const sets = families(rule);
    if (sets === null) return null;
    if (unlayered.some((u) => overlaps(declared(u), sets))) return null;
    const beaters: string[] = [];
    for (const other of others) {
      if (!overlaps(declared(other), sets)) continue;
      // The elements it selects, told by attributes only: a state it matched on would change without a mutation.
      if (other.selectorText.includes(":")) return null;
      beaters.push(other.selectorText);
    }
    for (let q = 0; q < list.length; q++) {
      if (q === p) continue;
      const other = list[q];
      const leaves = styleLeaves(other);
      if (leaves === null) return null;
      for (const leaf of leaves) {
        if (!overlaps(declared(leaf), sets)) continue;
        // An earlier rule of one class and no nested rules weighs no more than this one, which follows it.
        if (q < p && leaf === other && oneClass(leaf.selectorText) && !leaf.cssRules?.length) continue;
        const beater = subjectClass(leaf.selectorText);
        if (beater === null || !onItsElement(leaf)) return null;
        beaters.push(beater);
      }
    }
    if (beaters.length) guards.push(`${subject}:is(${[...new Set(beaters)].join(", ")})`);
  }
  return { rules: added.map((p) => textOf(list[p])), guards };
}

/** The utilities block and the other top-level rules, or null when the layers are not the engine's own. */
function topLevel(rules: CSSRuleList) {
  let utilities: GroupRule | null = null;
  const others: CSSRule[] = [];
  for (const rule of rules) {
    const k = kind(rule);
    if (k === "CSSLayerStatementRule") {
      if (!(rule as CSSRule & { nameList: string[] }).nameList.every((n) => KNOWN_LAYERS.has(n))) return null;
    } else if (k === "CSSLayerBlockRule") {
      const name = layerName(rule);
      if (!name || !KNOWN_LAYERS.has(name)) return null;
      if (name === UTILITIES) {
        if (utilities) return null;
        utilities = rule as GroupRule;
        continue;
      }
    } else if (k === "CSSImportRule") return null;
    others.push(rule);
  }
  if (!utilities) return null;
  return {
    utilities,
    others,
    /** Style rules outside every layer, which beat the utilities (and an appended rule follows them). */
    unlayeredStyles(): StyleRule[] {
      const out: StyleRule[] = [];
      const walk = (list: Iterable<CSSRule>) => {
        for (const r of list) {
          if (layerName(r) !== null) continue;
          if (isStyle(r)) out.push(r);
          else if (isGroup(r)) walk(r.cssRules);
        }
      };
      walk(others);
      return out;
    },
  };
}

/** The style rules of the frame's other sheets, inside media and supports too; null for any other rule there. */
function besideStyles(rules: Iterable<CSSRule>): StyleRule[] | null {
  const out: StyleRule[] = [];
  for (const rule of rules) {
    if (kind(rule) === "CSSFontFaceRule") continue;
    const leaves = styleLeaves(rule);
    if (leaves === null || leaves.some((leaf) => leaf.cssRules?.length)) return null;
    out.push(...leaves);
  }
  return out;
}

/**
 * The style rules a utility's rule consists of for comparing weights: itself, or those a top-level grouping rule
 * (media, supports) holds; null for anything else.
 */
function styleLeaves(rule: CSSRule): StyleRule[] | null {
  if (isStyle(rule)) return [rule];
  const k = kind(rule);
  if (k !== "CSSMediaRule" && k !== "CSSSupportsRule" && k !== "CSSContainerRule") return null;
  const out: StyleRule[] = [];
  for (const inner of (rule as GroupRule).cssRules) {
    const leaves = styleLeaves(inner);
    if (leaves === null) return null;
    out.push(...leaves);
  }
  return out;
}

const CLASS = /^\.(?:\\[0-9a-fA-F]{1,6} ?|\\[^0-9a-fA-F\n]|[\w-]|[^\x00-\x7f])+/;

/** A selector of one class and nothing else, such as `.px-\[9px\]`. */
function oneClass(selector: string): boolean {
  const s = selector.trim();
  return CLASS.exec(s)?.[0].length === s.length;
}

/**
 * The class a selector's element must have, where the selector styles that element itself (`.px-2`,
 * `.hover\:p-6:hover`, `.group-hover\:x:is(:where(.group):hover *)`); null for any other selector.
 */
function subjectClass(selector: string): string | null {
  const s = selector.trim();
  const m = CLASS.exec(s);
  return m && oneCompound(s.slice(m[0].length)) ? m[0] : null;
}

/** Whether every nested rule styles the element of the class itself (`&:hover`), not another (`& > *`). */
function onItsElement(rule: StyleRule): boolean {
  const nested = (list: CSSRuleList | undefined): boolean => {
    if (!list) return true;
    for (const r of list) {
      if (isStyle(r)) {
        if (!splitList(r.selectorText).every((p) => p.startsWith("&") && oneCompound(p.slice(1))) || !nested(r.cssRules)) return false;
      } else if (isGroup(r)) {
        const k = kind(r);
        if (k !== "CSSMediaRule" && k !== "CSSSupportsRule" && k !== "CSSContainerRule") return false;
        if (!nested(r.cssRules)) return false;
      } else if (kind(r) !== "CSSNestedDeclarations") return false;
    }
    return true;
  };
  return nested(rule.cssRules);
}

/** The top-level parts of a selector list. */
function splitList(selector: string): string[] {
  const parts: string[] = [];
  let depth = 0;
  let from = 0;
  for (let i = 0; i < selector.length; i++) {
    const c = selector[i];
    if (c === "\\") i++;
    else if (c === "(" || c === "[") depth++;
    else if (c === ")" || c === "]") depth--;
    else if (c === "," && depth === 0) (parts.push(selector.slice(from, i)), (from = i + 1));
  }
  parts.push(selector.slice(from));
  return parts.map((p) => p.trim());
}

/** More simple selectors of the compound before it: no combinator, list, nesting or pseudo-element outside brackets. */
function oneCompound(rest: string): boolean {
  let depth = 0;
  for (let i = 0; i < rest.length; i++) {
    const c = rest[i];
    if (c === "\\") i++;
    else if (c === "(" || c === "[") depth++;
    else if (c === ")" || c === "]") depth--;
    else if (depth === 0 && (c === " " || c === ">" || c === "+" || c === "~" || c === "&" || c === ",")) return false;
    else if (depth === 0 && c === ":" && rest[i + 1] === ":") return false;
  }
  return depth === 0;
}

// Properties that shorthands and logical forms tie across their first word; a conservative join only costs a
// sheet written whole where it was not needed.
const JOINED: Record<string, string> = {
  top: "inset", right: "inset", bottom: "inset", left: "inset",
  place: "align", justify: "align",
  line: "font",
  row: "grid", column: "grid", columns: "grid", gap: "grid",
  white: "text", word: "text", overflow: "text", hyphens: "text", tab: "text", letter: "text",
  translate: "transform", rotate: "transform", scale: "transform", perspective: "transform",
  width: "size", height: "size", inline: "size", block: "size", min: "size", max: "size", aspect: "size",
};

/**
 * The family of a declared property and the side of the box it sets, if any: `padding inline-start` for
 * `padding-inline-start`. Logical sides of one axis never meet those of the other in an element, but a physical
 * side may be any of them, depending on the writing mode.
 */
function family(property: string): string {
  if (property.startsWith("--")) return property;
  const bare = property.replace(/^-(?:webkit|moz|ms)-/, "");
  const first = bare.split("-")[0];
  const name = JOINED[first] ?? first;
  if (PHYSICAL.has(bare)) return `${name} ${bare}`;
  const side = /-(top|right|bottom|left|inline-start|inline-end|block-start|block-end)(?=-|$)/.exec(bare);
  return side ? `${name} ${side[1]}` : name;
}

const PHYSICAL = new Set(["top", "right", "bottom", "left"]);

/** Whether two families from `family` can set the same property of an element. */
function meets(a: string, b: string): boolean {
  if (a === b) return true;
  const [fa, sa] = a.split(" ");
  const [fb, sb] = b.split(" ");
  if (fa !== fb) return false;
  if (sa === undefined || sb === undefined) return true;
  // Two different sides meet only where one is physical and the other logical.
  return PHYSICAL.has(sa) !== PHYSICAL.has(sb);
}

/** The families a rule and its nested rules set; null when one of them is `!important`. */
function families(rule: StyleRule): Set<string> | null {
  const out = new Set<string>();
  const walk = (r: CSSRule): boolean => {
    if (hasStyle(r)) {
      for (let i = 0; i < r.style.length; i++) {
        const p = r.style.item(i);
        if (r.style.getPropertyPriority(p)) return false;
        out.add(family(p));
      }
    }
    if (isGroup(r)) for (const inner of r.cssRules) if (!walk(inner)) return false;
    return true;
  };
  return walk(rule) ? out : null;
}

// A rule's families by its text: every change parses the whole text again, so the rule objects are new each time.
const declaredByText = new Map<string, Set<string>>();

/** The families a rule sets, `!important` ones too. */
function declared(rule: CSSRule): Set<string> {
  const text = textOf(rule);
  const known = declaredByText.get(text);
  if (known) return known;
  if (declaredByText.size > 20_000) declaredByText.clear();
  const out = new Set<string>();
  declaredByText.set(text, out);
  const walk = (r: CSSRule) => {
    if (hasStyle(r)) for (let i = 0; i < r.style.length; i++) out.add(family(r.style.item(i)));
    if (isGroup(r)) for (const inner of r.cssRules) walk(inner);
  };
  walk(rule);
  return out;
}

function overlaps(a: Set<string>, b: Set<string>): boolean {
  if (a.has("all") || b.has("all")) return true;
  for (const x of a) {
    if (b.has(x)) return true;
    for (const y of b) if (meets(x, y)) return true;
  }
  return false;
}
