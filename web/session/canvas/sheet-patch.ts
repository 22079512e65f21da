// Bringing a live style sheet to a new text by inserting and deleting rules where the two differ. Writing the
// whole text again makes the engine parse it and restyle every element of the frame (and lay them all out), even
// when the new text only adds the rule of one class; a rule inserted through the object model is matched against
// the elements it can apply to only. The rules keep their order, so the cascade is the same as the text's.

/** The rule containers both sheets and grouping rules (layer blocks, media, supports, container) are. */
interface RuleContainer {
  readonly cssRules: CSSRuleList;
  insertRule(rule: string, index?: number): number;
  deleteRule(index: number): void;
}

/** More changes than this and writing the text again is the cheaper way. */
export const MAX_RULE_CHANGES = 64;

// A style rule may hold nested rules, but it is compared and replaced whole; keyframes have no insertRule.
const isGroup = (rule: CSSRule): rule is CSSRule & RuleContainer =>
  "cssRules" in rule && "insertRule" in rule && "deleteRule" in rule && !("selectorText" in rule);

/** What makes two grouping rules the same container: their kind and condition, or their text before the block. */
const head = (rule: CSSRule) => {
  const kind = Object.prototype.toString.call(rule);
  const r = rule as CSSRule & { name?: unknown; conditionText?: unknown; containerName?: unknown };
  if (typeof r.name === "string") return `${kind} ${r.name}`;
  if (typeof r.conditionText === "string") return `${kind} ${typeof r.containerName === "string" ? r.containerName : ""} ${r.conditionText}`;
  const text = rule.cssText;
  const brace = text.indexOf("{");
  return brace < 0 ? text : text.slice(0, brace).trim();
};

/**
 * Changes `live` into the rules of `fresh` (a sheet parsed from the new text) and returns true, or returns false
 * when that takes more than `MAX_RULE_CHANGES` insertions and deletions or a rule is refused; `live` is then part
 * way and must be written whole.
 */
export function patchSheet(live: RuleContainer, fresh: CSSRuleList): boolean {
  const budget = { left: MAX_RULE_CHANGES };
  try {
    return patchRules(live, fresh, budget);
  } catch {
    return false;
  }
}

// The live sheet's rules keep their objects from one change to the next, so their keys are worked out once.
const keys = new WeakMap<CSSRule, string>();

/** A leaf rule's text, or a grouping rule's head, which its children are then compared under. */
const keyOf = (rule: CSSRule) => (isGroup(rule) ? `{${head(rule)}` : rule.cssText);

const liveKey = (rule: CSSRule) => {
  let key = keys.get(rule);
  if (key === undefined) keys.set(rule, (key = keyOf(rule)));
  return key;
};

function patchRules(live: RuleContainer, fresh: CSSRuleList, budget: { left: number }): boolean {
  const wantKeys: string[] = [];
  for (let k = 0; k < fresh.length; k++) wantKeys.push(keyOf(fresh[k]));
  const wanted = new Set(wantKeys);
  const haveKeys: string[] = [];
  for (let k = 0; k < live.cssRules.length; k++) haveKeys.push(liveKey(live.cssRules[k]));
  // live[0, i) is fresh[0, i) throughout, and haveKeys mirrors live.
  let i = 0;
  while (i < fresh.length) {
    const want = wantKeys[i];
    if (i < haveKeys.length) {
      const have = haveKeys[i];
      if (have === want) {
        const rule = fresh[i];
        if (isGroup(rule) && !patchRules(live.cssRules[i] as CSSRule & RuleContainer, rule.cssRules, budget)) return false;
        i++;
        continue;
      }
      // A rule the new text no longer has goes; one it still has further on stays for a later match.
      if (!wanted.has(have)) {
        if (--budget.left < 0) return false;
        live.deleteRule(i);
        haveKeys.splice(i, 1);
        continue;
      }
    }
    if (--budget.left < 0) return false;
    live.insertRule(fresh[i].cssText, i);
    haveKeys.splice(i, 0, want);
    i++;
  }
  while (haveKeys.length > fresh.length) {
    if (--budget.left < 0) return false;
    live.deleteRule(haveKeys.length - 1);
    haveKeys.pop();
  }
  return true;
}
