// The escapes a design page applies so that its text blocks cannot end early, and their undoing.

/** An attribute value in double quotes. */
export function escapeAttribute(value: string): string {
  return value.replace(/&(?=[A-Za-z0-9#])/g, "&amp;").replace(/"/g, "&quot;");
}

/** Element text such as the title. */
export function escapeText(value: string): string {
  return value.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
}

export function escapeStyle(css: string): string {
  return css.replace(/<\/(style)/gi, "<\\/$1");
}

export function unescapeStyle(css: string): string {
  return css.replace(/<\\\/(style)/gi, "</$1");
}

/** The TSX source inside its script block. */
export function escapeSource(source: string): string {
  return source.replace(/<\/(script)/gi, "<\\/$1").replace(/<!--/g, "<\\!--");
}

export function unescapeSource(source: string): string {
  return source.replace(/<\\\/(script)/gi, "</$1").replace(/<\\!--/g, "<!--");
}

/** A script embedded as the text of a script element. */
export function escapeScript(script: string): string {
  return script.replace(/<\/(script)/gi, "<\\/$1");
}
