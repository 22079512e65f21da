// Which typed link addresses a text layer may carry: web, mail and phone links and links
// within the page; a bare domain or e-mail address is completed, everything else refused.

const KEPT_SCHEMES = new Set(["http:", "https:", "mailto:", "tel:"]);
// Control characters would let a browser read a different scheme than the one compared here.
const BLANK_OR_CONTROL = /[\s\u0000-\u001f\u007f-\u009f]/;
const SCHEME = /^[a-z0-9+.-]+:/i;
const NAME_AND_PORT = /^[^:/?#]+:\d+(?:[/?#]|$)/;
const EMAIL = /^[^@/]+@[^@]*\.[^@]*$/;

/** The address to store for typed link text, or null when it is refused. */
export function checkLinkAddress(typed: string): string | null {
  const text = typed.trim();
  if (text === "" || BLANK_OR_CONTROL.test(text)) return null;
  if (text.startsWith("/") || text.startsWith("#") || text.startsWith("?")) return text;
  const scheme = SCHEME.exec(text);
  if (scheme && !NAME_AND_PORT.test(text)) return KEPT_SCHEMES.has(scheme[0].toLowerCase()) ? text : null;
  if (EMAIL.test(text)) return `mailto:${text}`;
  const host = text.split(/[/?#]/)[0];
  if (/[^.]\.[^.]/.test(host) || text.toLowerCase().startsWith("localhost")) return `https://${text}`;
  return null;
}

const UNSAFE_SCHEMES = ["javascript:", "vbscript:", "data:"];

/** Whether an address read from pasted HTML runs code or embeds data; blanks and control characters inside do not hide it. */
export function isUnsafeAddress(href: string): boolean {
  const squeezed = href.replace(/[\s\u0000-\u001f\u007f-\u009f]+/g, "").toLowerCase();
  return UNSAFE_SCHEMES.some((scheme) => squeezed.startsWith(scheme));
}
