// Reading a design page back into a document; every problem becomes a diagnostic.
import { emptyHead, emptyTheme, FORMAT, type DesignDocument, type Diagnostic, type Head, type HeadFont, type Theme } from "../model";
import { GOOGLE_FONTS_CSS2, readFontFaces, readGoogleFontsURL, readTheme } from "../theme";
import { readSource } from "../tsx";
import { unescapeSource, unescapeStyle } from "./escape";
import { describeHeadElement, isSafeHeadElement } from "./head-extra";
import { attr, decodeText, LineIndex, tokenize, type ElementToken, type HtmlToken } from "./tokenize";

export type DesignKind = { kind: "design"; format: number } | { kind: "html" };

export interface ReadDesignOptions {
  autofix?: boolean;
}

export interface ReadDesignResult {
  doc: DesignDocument;
  diagnostics: Diagnostic[];
  /** What the page is, as `detectDesign` tells it, so a caller need not look a second time. */
  kind: DesignKind;
}

const isElement = (t: HtmlToken): t is ElementToken => t.kind === "element";

export const THEME_ID = "plovik-theme";
/** The head element that carries the fonts the system provides, which nothing else in a page names. */
export const SYSTEM_FONTS_META = "plovik-system-fonts";

/** The system fonts of the head, from their element's content; what is not a font is skipped. */
function readSystemFonts(content: string): HeadFont[] {
  let list: unknown;
  try {
    list = JSON.parse(content);
  } catch {
    return [];
  }
  if (!Array.isArray(list)) return [];
  return list.flatMap((v) => {
    const f = v as Record<string, unknown>;
    if (!f || typeof f.family !== "string" || !Array.isArray(f.weights) || !f.weights.every((w) => Number.isInteger(w))) return [];
    return [{ family: f.family, weights: f.weights as number[], italic: f.italic === true, source: "system" as const }];
  });
}

function fileDiagnostic(severity: Diagnostic["severity"], code: string, message: string, line = 1, column = 1): Diagnostic {
  return { severity, code, message, line, column, endLine: line, endColumn: column };
}

interface Marker {
  source?: ElementToken;
  isDesign: boolean;
  format: number;
  formatText: string;
}

function findMarker(tokens: HtmlToken[]): Marker {
  const elements = tokens.filter(isElement);
  const source = elements.find((t) => t.name === "script" && attr(t, "id") === "plovik-source");
  const metas = elements.filter((t) => t.name === "meta");
  const generator = metas.some((t) => attr(t, "name") === "generator" && attr(t, "content") === "Plovik");
  const formatMeta = metas.find((t) => attr(t, "name") === "plovik-format");
  const formatText = (formatMeta ? attr(formatMeta, "content") ?? "" : "1").trim();
  const isDesign = !!source && attr(source, "type") === "text/tsx" && (generator || !!formatMeta);
  return { source, isDesign, format: formatMeta ? Number(formatText) : 1, formatText };
}

/** Tells a design page from an ordinary web page. */
export function detectDesign(html: string): DesignKind {
  const marker = findMarker(tokenize(html));
  return marker.isDesign ? { kind: "design", format: marker.format } : { kind: "html" };
}

/** The message of a CSS parser error without the place, which the diagnostic carries. */
function cssError(err: unknown): { message: string; line?: number; column?: number } {
  const e = err as { reason?: string; message?: string; line?: number; column?: number };
  return { message: e.reason ?? e.message ?? String(err), line: e.line, column: e.column };
}

export function readDesign(html: string, options: ReadDesignOptions = {}): ReadDesignResult {
  const tokens = tokenize(html);
  const lines = new LineIndex(html);
  const marker = findMarker(tokens);
  const fileDiagnostics: Diagnostic[] = [];
  const at = (offset: number) => lines.at(offset);

  // The source.
  let sourceDiagnostics: Diagnostic[] = [];
  let read: ReturnType<typeof readSource> | undefined;
  if (marker.source) {
    const src = marker.source;
    const start = at(src.contentStart);
    const text = unescapeSource(html.slice(src.contentStart, src.contentEnd));
    read = readSource(text, { frame: { firstLine: start.line, firstColumn: start.column, indent: 0 }, autofix: options.autofix });
    sourceDiagnostics = read.diagnostics;
    if (!src.closed) {
      const p = at(src.start);
      fileDiagnostics.push(
        fileDiagnostic("error", "file/truncated", "The file ends inside script#plovik-source, so it may be cut short. Restore the end of the file from a copy.", p.line, p.column),
      );
    }
  }

  // Marker and format.
  if (!marker.source) {
    fileDiagnostics.unshift(fileDiagnostic("error", "file/source", "The file has no script#plovik-source. Restore the TSX source block."));
  } else if (!marker.isDesign) {
    fileDiagnostics.unshift(fileDiagnostic("error", "file/marker", "This is not a Plovik design. Import it as a web page."));
  } else if (marker.format !== FORMAT) {
    fileDiagnostics.unshift(
      fileDiagnostic("error", "file/version", `Unsupported Plovik format ${Number.isFinite(marker.format) ? marker.format : marker.formatText}. Update Plovik to open this file.`),
    );
  }

  // The head. A page this app wrote marks its theme; a style sheet of the user's kind is the
  // theme only in a page without that mark.
  const marked = tokens.some((t) => isElement(t) && t.name === "style" && attr(t, "id") === THEME_ID);
  const isTheme = (el: ElementToken) => (marked ? attr(el, "id") === THEME_ID : attr(el, "type") === "text/tailwindcss");
  const head: Head = emptyHead();
  let theme: Theme = emptyTheme();
  let themeSeen = false;
  let titleSeen = false;
  let inHead = false;
  let headSeen = false;
  let htmlSeen = false;
  for (const token of tokens) {
    if (token.kind === "markup" && token.endTag === "head") {
      inHead = false;
      continue;
    }
    if (token.kind !== "element") continue;
    const el = token;
    if (el.name === "html" && !htmlSeen) {
      htmlSeen = true;
      head.lang = attr(el, "lang") ?? "en";
      continue;
    }
    if (el.name === "head") {
      inHead = !headSeen;
      headSeen = true;
      continue;
    }
    if (el.name === "body") {
      inHead = false;
      continue;
    }
    const content = html.slice(el.contentStart, el.contentEnd);
    if (el.name === "title") {
      if (!titleSeen) head.title = decodeText(content);
      titleSeen = true;
      continue;
    }
    if (el.name === "meta" && attr(el, "name") === SYSTEM_FONTS_META) {
      for (const f of readSystemFonts(attr(el, "content") ?? "")) if (!head.fonts.some((g) => g.family === f.family && g.source === "system")) head.fonts.push(f);
      continue;
    }
    if (el.name === "style" && !themeSeen && isTheme(el)) {
      themeSeen = true;
      const css = unescapeStyle(content);
      try {
        theme = readTheme(css);
      } catch (err) {
        const e = cssError(err);
        const start = at(el.contentStart);
        const line = e.line !== undefined ? start.line + e.line - 1 : start.line;
        const column = e.line === 1 && e.column !== undefined ? start.column + e.column - 1 : (e.column ?? start.column);
        fileDiagnostics.push(fileDiagnostic("error", "file/theme", e.message, line, column));
        // The style sheet is kept as it was, so saving again loses none of it.
        theme = { tokens: [], modes: [], extraCss: css.trim() };
      }
      const faces = readFontFaces(theme.extraCss, head.fonts);
      theme = { ...theme, extraCss: faces.extraCss };
      head.fonts = faces.fonts;
      continue;
    }
    const googleAddress =
      el.name === "link" ? attr(el, "href") : el.name === "style" ? attr(el, "data-plovik-fonts") : undefined;
    if (googleAddress !== undefined && googleAddress.startsWith(GOOGLE_FONTS_CSS2)) {
      const fonts = readGoogleFontsURL(googleAddress);
      if (!fonts.length) {
        const p = at(el.start);
        fileDiagnostics.push(fileDiagnostic("error", "file/font", "Invalid Google Fonts URL.", p.line, p.column));
      }
      for (const f of fonts) if (!head.fonts.some((g) => g.family === f.family && g.source === "google")) head.fonts.push(f);
      continue;
    }
    if (!inHead || el.name === "meta" || el.name === "script") continue;
    const verbatim = html.slice(el.start, el.end);
    if (isSafeHeadElement(verbatim)) head.extra.push(verbatim);
    else {
      const p = at(el.start);
      fileDiagnostics.push(
        fileDiagnostic(
          "warning",
          "file/head",
          `Plovik removed ${describeHeadElement(verbatim)} from the head because it can run code. A design page keeps only styles and links there.`,
          p.line,
          p.column,
        ),
      );
    }
  }

  const doc: DesignDocument = {
    format: FORMAT,
    head,
    theme,
    components: read?.components ?? new Map(),
    order: read?.order ?? [],
    pages: read?.pages ?? [],
    nodes: read?.nodes ?? new Map(),
  };
  const kind: DesignKind = marker.isDesign ? { kind: "design", format: marker.format } : { kind: "html" };
  return { doc, diagnostics: [...sourceDiagnostics, ...fileDiagnostics], kind };
}
