// What every renderer of designs leaves out, so that a design can never run code or
// load a page of its own. Tag and attribute names are compared in lower case.

export const BLOCKED_TAGS: ReadonlySet<string> = new Set([
  "script", "iframe", "object", "embed", "base", "meta", "link", "style",
  // Other ways of embedding a page or a plug-in.
  "frame", "frameset", "applet", "portal",
]);

const BLOCKED_ATTRS: ReadonlySet<string> = new Set(["dangerouslysetinnerhtml", "ref", "key", "children", "classname", "srcdoc"]);

export const URL_ATTRS: ReadonlySet<string> = new Set([
  "href", "src", "srcset", "xlinkhref", "xlink:href", "action", "formaction", "poster", "cite", "background", "ping",
]);

const SAFE_PREFIXES = ["#", "https:", "data:image/", "blob:"];

/** Whether a URL may be rendered: after tabs and line breaks go and leading controls and blanks are cut, it starts with a safe prefix. */
export function isSafeUrl(value: string): boolean {
  // eslint-disable-next-line no-control-regex
  const cleaned = value.replace(/[\t\n\r]/g, "").replace(/^[\u0000-\u0020]+/, "").toLowerCase();
  return SAFE_PREFIXES.some((p) => cleaned.startsWith(p));
}

/** The candidate URLs of a srcset: split at white space and at commas outside parentheses. */
export function srcsetUrls(value: string): string[] {
  const urls: string[] = [];
  const s = value;
  let i = 0;
  const space = (c: string) => c === " " || c === "\t" || c === "\n" || c === "\r" || c === "\f";
  while (i < s.length) {
    while (i < s.length && (space(s[i]) || s[i] === ",")) i++;
    if (i >= s.length) break;
    const start = i;
    while (i < s.length && !space(s[i])) i++;
    let url = s.slice(start, i);
    if (url.endsWith(",")) {
      url = url.replace(/,+$/, "");
      if (url) urls.push(url);
      continue;
    }
    urls.push(url);
    // Skip the descriptors up to the next comma outside parentheses.
    let depth = 0;
    for (; i < s.length; i++) {
      const c = s[i];
      if (c === "(") depth++;
      else if (c === ")") depth = Math.max(0, depth - 1);
      else if (c === "," && depth === 0) break;
    }
  }
  return urls;
}

export function isSafeSrcset(value: string): boolean {
  const urls = srcsetUrls(value);
  return urls.length > 0 && urls.every(isSafeUrl);
}

/** Whether an element with this tag may be rendered at all. */
export function isTagRendered(tag: string): boolean {
  return !BLOCKED_TAGS.has(tag.toLowerCase());
}

/** Whether an attribute with this name and (resolved) value may be rendered. */
export function isAttributeRendered(name: string, value: unknown): boolean {
  const lower = name.toLowerCase();
  if (lower.startsWith("on") || BLOCKED_ATTRS.has(lower)) return false;
  if (!URL_ATTRS.has(lower)) return true;
  if (typeof value !== "string") return false;
  return lower === "srcset" ? isSafeSrcset(value) : isSafeUrl(value);
}

/** Whether an element may be rendered, given its tag and its attributes with resolved values. */
export function isElementRendered(tag: string, attrs: Iterable<readonly [string, unknown]>): boolean {
  const lower = tag.toLowerCase();
  if (BLOCKED_TAGS.has(lower)) return false;
  if (lower.startsWith("animate") || lower.startsWith("set")) {
    for (const [name, value] of attrs) {
      if (name.toLowerCase() === "attributename" && String(value).toLowerCase().includes("href")) return false;
    }
  }
  return true;
}
