// The design's naming rules for what an import makes: components, props, identifiers, uniqueness.

const RESERVED = new Set(("arguments await break case catch class const continue debugger default delete do else enum eval export extends false finally for function if " +
  "implements import in instanceof interface let new null package private protected public return static super switch this throw true try typeof undefined var void while with yield " +
  "children className key ref style").split(" "));

const DEFAULT_NAMES = "frame rectangle group ellipse vector line polygon star union subtract intersect exclude image section component instance text arrow slice path shape boolean layer rect div span container node copy".split(" ");
const DEFAULT_NAME = new RegExp(`^(${DEFAULT_NAMES.join("|")})( \\d+)?( copy( \\d+)?)?$`, "i");

export function words(name: string): string[] {
  const cut = name.replace(/#[^#]*$/, "");
  return cut
    .replace(/([\p{Ll}\d])(\p{Lu})/gu, "$1 $2")
    .split(/[^\p{L}\d]+/u)
    .filter(Boolean);
}

const cap = (w: string) => w.charAt(0).toUpperCase() + w.slice(1);

export function componentName(name: string, fallback: string): string {
  let out = words(name).map(cap).join("");
  if (out === "") return fallback;
  if (!/^\p{L}/u.test(out)) out = fallback + out;
  if (out === "React" || out === "Fragment") out += fallback;
  return out;
}

export function propName(name: string, fallback: string): string {
  const ws = words(name);
  let out = ws.map((w, i) => (i === 0 ? w.charAt(0).toLowerCase() + w.slice(1) : cap(w))).join("");
  if (out === "") out = fallback;
  else if (!/^\p{L}/u.test(out)) out = fallback + cap(out);
  if (RESERVED.has(out)) out += "Prop";
  return out;
}

export function identifier(name: string, fallback: string): string {
  const out = words(name).map((w) => w.toLowerCase()).join("-");
  return out === "" ? fallback : out;
}

/** The name itself when free, else with 2, 3, … appended; the name is then taken. */
export function unique(name: string, taken: Set<string>): string {
  let out = name;
  for (let n = 2; taken.has(out); n++) out = `${name}${n}`;
  taken.add(out);
  return out;
}

/** Whether a layer's name says something: not empty, not the start of its own text, not a default name. */
export function meaningful(name: string, ownText?: string): boolean {
  const t = name.trim();
  if (t === "") return false;
  if (ownText !== undefined && ownText.startsWith(t)) return false;
  return !DEFAULT_NAME.test(t);
}
