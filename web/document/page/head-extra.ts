// Head elements come from files other people send, so only those that cannot run code are kept.
import { tokenize, type ElementToken } from "./tokenize";

const KEPT = new Set(["link", "style", "base"]);
const SCRIPT_ADDRESS = /^(javascript|vbscript):/;

function runsCode(el: ElementToken): boolean {
  if (!KEPT.has(el.name)) return true;
  for (const a of el.attrs) {
    if (a.name.startsWith("on")) return true;
    // Browsers ignore white space and control characters inside the scheme.
    const compact = a.value.replace(/[\u0000-\u0020\u007f]/g, "").toLowerCase();
    if (SCRIPT_ADDRESS.test(compact)) return true;
  }
  return false;
}

/** The one element an entry holds, when it holds exactly one and nothing else but blanks. */
function soleElement(html: string): ElementToken | undefined {
  const tokens = tokenize(html);
  const meaningful = tokens.filter((t) => !(t.kind === "text" && !html.slice(t.start, t.end).trim()));
  if (meaningful.length !== 1 || meaningful[0].kind !== "element") return undefined;
  return meaningful[0];
}

/** Whether a head entry is one element that cannot run code. */
export function isSafeHeadElement(html: string): boolean {
  const el = soleElement(html);
  return !!el && el.closed && !runsCode(el);
}

/** The name of an element for a message, such as "<script>". */
export function describeHeadElement(html: string): string {
  const m = /^\s*<([A-Za-z][^\s/>]*)/.exec(html);
  return m ? `<${m[1].toLowerCase()}>` : "markup";
}
