// A small, forgiving HTML tokenizer for design pages: it never fails, and it keeps the
// offsets of every element so parts of the file can be taken verbatim.
import { parseFragment } from "parse5";

export interface Attribute {
  name: string;
  value: string;
}

export type HtmlToken =
  | { kind: "text"; start: number; end: number }
  | { kind: "comment"; start: number; end: number }
  | { kind: "markup"; start: number; end: number; endTag?: string }
  | {
      kind: "element";
      name: string;
      attrs: Attribute[];
      start: number;
      /** Just past the start tag. */
      tagEnd: number;
      contentStart: number;
      contentEnd: number;
      /** Just past the end tag, or the end of the file. */
      end: number;
      closed: boolean;
    };

export type ElementToken = Extract<HtmlToken, { kind: "element" }>;

const VOID = new Set(["area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source", "track", "wbr"]);
const RAW = new Set(["script", "style", "title", "textarea", "noscript", "xmp"]);
const OPEN = new Set(["html", "head", "body"]);
const SPACE = /[\t\n\f\r ]/;

/** Decodes the character references of an attribute value as a browser does. */
export function decodeAttribute(value: string): string {
  if (!value.includes("&")) return value;
  const frag = parseFragment(`<i a="${value.replace(/"/g, "&quot;")}"></i>`);
  const el = frag.childNodes[0] as { attrs?: { name: string; value: string }[] };
  return el.attrs?.[0]?.value ?? value;
}

/** Decodes the character references of raw text that cannot hold "</title". */
export function decodeText(text: string): string {
  if (!text.includes("&")) return text;
  const frag = parseFragment(`<title>${text}</title>`);
  const title = frag.childNodes[0] as { childNodes?: { value?: string }[] };
  return (title.childNodes ?? []).map((c) => c.value ?? "").join("");
}

function findEndTag(html: string, name: string, from: number): { start: number; end: number } | undefined {
  const re = new RegExp(`</${name.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")}(?=[\\t\\n\\f\\r />])`, "gi");
  re.lastIndex = from;
  const m = re.exec(html);
  if (!m) return undefined;
  const close = html.indexOf(">", m.index);
  return { start: m.index, end: close < 0 ? html.length : close + 1 };
}

function findNestedEnd(html: string, name: string, from: number): { start: number; end: number } | undefined {
  const re = new RegExp(`<(/?)${name.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")}(?=[\\t\\n\\f\\r />])`, "gi");
  re.lastIndex = from;
  let depth = 1;
  for (let m = re.exec(html); m; m = re.exec(html)) {
    const close = html.indexOf(">", m.index);
    const end = close < 0 ? html.length : close + 1;
    if (m[1]) {
      depth--;
      if (depth === 0) return { start: m.index, end };
    } else if (html[end - 2] !== "/") depth++;
    re.lastIndex = end;
  }
  return undefined;
}

/** Splits a file into tokens; the insides of html, head and body are tokens of their own. */
export function tokenize(html: string): HtmlToken[] {
  const tokens: HtmlToken[] = [];
  const n = html.length;
  let i = 0;
  let textStart = -1;
  const flushText = (at: number) => {
    if (textStart >= 0 && at > textStart) tokens.push({ kind: "text", start: textStart, end: at });
    textStart = -1;
  };
  while (i < n) {
    if (html[i] !== "<") {
      if (textStart < 0) textStart = i;
      i++;
      continue;
    }
    const next = html[i + 1] ?? "";
    if (html.startsWith("<!--", i)) {
      flushText(i);
      const close = html.indexOf("-->", i + 4);
      const end = close < 0 ? n : close + 3;
      tokens.push({ kind: "comment", start: i, end });
      i = end;
      continue;
    }
    if (next === "!" || next === "?" || (next === "/" && /[A-Za-z]/.test(html[i + 2] ?? ""))) {
      flushText(i);
      const close = html.indexOf(">", i + 2);
      const end = close < 0 ? n : close + 1;
      const token: HtmlToken = { kind: "markup", start: i, end };
      if (next === "/") token.endTag = /^<\/([^\t\n\f\r />]{1,64})/.exec(html.slice(i, end))![1].toLowerCase();
      tokens.push(token);
      i = end;
      continue;
    }
    if (!/[A-Za-z]/.test(next)) {
      if (textStart < 0) textStart = i;
      i++;
      continue;
    }
    flushText(i);
    // The element name: a letter and up to 63 more characters.
    let j = i + 1;
    while (j < n && j - i - 1 < 64 && !SPACE.test(html[j]) && html[j] !== "/" && html[j] !== ">") j++;
    const name = html.slice(i + 1, j).toLowerCase();
    while (j < n && !SPACE.test(html[j]) && html[j] !== "/" && html[j] !== ">") j++;
    const attrs: Attribute[] = [];
    let selfClosed = false;
    while (j < n) {
      while (j < n && SPACE.test(html[j])) j++;
      if (j >= n) break;
      if (html[j] === ">") {
        j++;
        break;
      }
      if (html[j] === "/") {
        if (html[j + 1] === ">") {
          selfClosed = true;
          j += 2;
          break;
        }
        j++;
        continue;
      }
      const nameStart = j;
      j++;
      while (j < n && !SPACE.test(html[j]) && html[j] !== "/" && html[j] !== ">" && html[j] !== "=") j++;
      const attrName = html.slice(nameStart, Math.min(j, nameStart + 256)).toLowerCase();
      let k = j;
      while (k < n && SPACE.test(html[k])) k++;
      let value = "";
      if (html[k] === "=") {
        k++;
        while (k < n && SPACE.test(html[k])) k++;
        const q = html[k];
        if (q === '"' || q === "'") {
          const close = html.indexOf(q, k + 1);
          const end = close < 0 ? n : close;
          value = html.slice(k + 1, end);
          j = close < 0 ? n : close + 1;
        } else {
          let e = k;
          while (e < n && !SPACE.test(html[e]) && html[e] !== ">") e++;
          value = html.slice(k, e);
          j = e;
        }
        value = decodeAttribute(value);
      }
      attrs.push({ name: attrName, value });
    }
    const tagEnd = j;
    let contentStart = tagEnd;
    let contentEnd = tagEnd;
    let end = tagEnd;
    let closed = true;
    if (!OPEN.has(name) && !VOID.has(name) && !selfClosed) {
      const found = RAW.has(name) ? findEndTag(html, name, tagEnd) : findNestedEnd(html, name, tagEnd);
      if (found) {
        contentEnd = found.start;
        end = found.end;
      } else {
        contentEnd = n;
        end = n;
        closed = false;
      }
    }
    tokens.push({ kind: "element", name, attrs, start: i, tagEnd, contentStart, contentEnd, end, closed });
    i = end;
  }
  flushText(n);
  return tokens;
}

export function attr(token: ElementToken, name: string): string | undefined {
  return token.attrs.find((a) => a.name === name)?.value;
}

/** Turns offsets into 1-based lines and columns. */
export class LineIndex {
  private starts: number[] = [0];
  constructor(text: string) {
    for (let i = text.indexOf("\n"); i !== -1; i = text.indexOf("\n", i + 1)) this.starts.push(i + 1);
  }
  at(offset: number): { line: number; column: number } {
    let lo = 0;
    let hi = this.starts.length - 1;
    while (lo < hi) {
      const mid = (lo + hi + 1) >> 1;
      if (this.starts[mid] <= offset) lo = mid;
      else hi = mid - 1;
    }
    return { line: lo + 1, column: offset - this.starts[lo] + 1 };
  }
}
