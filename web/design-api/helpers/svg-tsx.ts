// SVG markup from outside (a brand logo) as one TSX layer: elements and presentation attributes
// kept, attribute names in their TSX form, scripts, styles, event handlers and foreign content left out.

const DROPPED = new Set(["script", "style", "foreignobject", "title", "desc", "metadata"]);
const KEEP_HYPHEN = /^(?:data-|aria-)/;
const PRESENTATION = new Set(["fill", "fill-opacity", "fill-rule", "stroke", "stroke-width", "stroke-opacity", "stroke-linecap", "stroke-linejoin", "stroke-miterlimit", "stroke-dasharray", "opacity", "stop-color", "stop-opacity", "clip-rule", "color"]);

const camel = (name: string) => name.replace(/[-:]([a-z])/g, (_, c: string) => c.toUpperCase());
const escapeAttr = (text: string) => text.replace(/&/g, "&amp;").replace(/"/g, "&quot;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
const decode = (text: string) => text.replace(/&quot;/g, '"').replace(/&apos;/g, "'").replace(/&lt;/g, "<").replace(/&gt;/g, ">").replace(/&amp;/g, "&");

function attributes(text: string): Array<[string, string]> {
  const out: Array<[string, string]> = [];
  for (const m of text.matchAll(/([^\s=/>]+)\s*=\s*(?:"([^"]*)"|'([^']*)')/g)) out.push([m[1], decode(m[2] ?? m[3] ?? "")]);
  return out;
}

function tsxAttributes(tag: string, list: Array<[string, string]>): string[] {
  const out: string[] = [];
  for (const [raw, value] of list) {
    const name = raw.toLowerCase();
    if (name.startsWith("on") || name === "xmlns" || name.startsWith("xmlns:") || name === "class" || name === "id" && tag === "svg") continue;
    if (name === "style") {
      // Presentation properties written as style become attributes; the rest is left out.
      for (const part of value.split(";")) {
        const [k, ...v] = part.split(":");
        const key = k?.trim().toLowerCase();
        if (key && PRESENTATION.has(key) && v.length) out.push(`${camel(key)}="${escapeAttr(v.join(":").trim())}"`);
      }
      continue;
    }
    const tsxName = name === "xlink:href" ? "href" : KEEP_HYPHEN.test(raw) ? raw : camel(raw);
    out.push(`${tsxName}="${escapeAttr(value)}"`);
  }
  return out;
}

/** The root `svg` of some markup: its own attributes as written, and its content as TSX; null when it is not SVG. */
export function svgParts(markup: string): { tag: string; attributes: Array<[string, string]>; inner: string } | null {
  const text = markup.replace(/^\uFEFF/, "").replace(/<\?[\s\S]*?\?>/g, "").replace(/<!--[\s\S]*?-->/g, "").replace(/<!DOCTYPE[^>]*>/gi, "").replace(/<!\[CDATA\[[\s\S]*?\]\]>/g, "");
  const tokens = text.matchAll(/<\/?([A-Za-z][\w:.-]*)((?:[^>"']|"[^"]*"|'[^']*')*)>|([^<]+)/g);
  const out: string[] = [];
  const stack: string[] = [];
  let dropping = 0;
  let root: { tag: string; attributes: Array<[string, string]> } | null = null;
  for (const m of tokens) {
    if (m[3] !== undefined) {
      const t = m[3].trim();
      if (t && !dropping && stack.length) out.push(`{${JSON.stringify(decode(t))}}`);
      continue;
    }
    const whole = m[0];
    const tag = m[1];
    const lower = tag.toLowerCase();
    const closing = whole.startsWith("</");
    const selfClosing = !closing && /\/\s*>$/.test(whole);
    if (closing) {
      if (stack.length && stack[stack.length - 1] === tag) {
        stack.pop();
        if (stack.length === 0) break;
        if (dropping) dropping--;
        else out.push(`</${tag}>`);
      }
      continue;
    }
    if (!root) {
      if (lower !== "svg") return null;
      root = { tag, attributes: attributes(m[2].replace(/\/\s*$/, "")) };
      if (selfClosing) break;
      stack.push(tag);
      continue;
    }
    const drop = dropping > 0 || DROPPED.has(lower);
    if (drop) {
      if (!selfClosing) {
        stack.push(tag);
        dropping++;
      }
      continue;
    }
    const attrs = tsxAttributes(lower, attributes(m[2].replace(/\/\s*$/, "")));
    out.push(`<${tag}${attrs.length ? ` ${attrs.join(" ")}` : ""}${selfClosing ? " />" : ">"}`);
    if (!selfClosing) stack.push(tag);
  }
  if (!root || stack.length) return null;
  return { ...root, inner: out.join("") };
}

/** The markup's root `svg` as TSX with the given class, name and label; null when it is not SVG. */
export function svgToTsx(markup: string, root: { className: string; dataName: string; ariaLabel: string }): string | null {
  const parts = svgParts(markup);
  if (!parts) return null;
  const attrs = [`data-name="${escapeAttr(root.dataName)}"`, ...tsxAttributes("svg", parts.attributes), `className="${escapeAttr(root.className)}"`, 'role="img"', `aria-label="${escapeAttr(root.ariaLabel)}"`];
  return `<${parts.tag} ${attrs.join(" ")}>${parts.inner}</${parts.tag}>`;
}
