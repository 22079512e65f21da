// Joining the files of a design folder back into one document.
import { emptyHead, emptyTheme, FORMAT, type DesignDocument, type Diagnostic, type Head, type HeadFont, type Theme } from "../model";
import { describeHeadElement, isSafeHeadElement } from "../page/head-extra";
import { readTheme } from "../theme";
import { readSource } from "../tsx";

/** A diagnostic that names the folder file it is about. */
export type FolderDiagnostic = Diagnostic & { file?: string };

export type FolderFiles = ReadonlyMap<string, string> | Readonly<Record<string, string>>;

export interface JoinResult {
  doc: DesignDocument;
  diagnostics: FolderDiagnostic[];
}

export function filesMap(files: FolderFiles): Map<string, string> {
  return files instanceof Map ? new Map(files) : new Map(Object.entries(files as Record<string, string>));
}

function folderDiagnostic(severity: Diagnostic["severity"], code: string, message: string, file: string): FolderDiagnostic {
  return { severity, code, message, line: 1, column: 1, endLine: 1, endColumn: 1, file };
}

const RELATIVE_IMPORT = /^\s*import\b[\s\S]*?\bfrom\s*(['"])\.\.?\/[^'"]*\1\s*;?\s*$|^\s*import\s*(['"])\.\.?\/[^'"]*\2\s*;?\s*$/;
const REACT_NODE_IMPORT = /^\s*import\s+type\s*\{\s*ReactNode\s*\}\s*from\s*(['"])react\1\s*;?\s*$/;
const EXPORT_LIST = /^\s*export\s*\{[^}]*\}\s*;?\s*$/;

interface Stripped {
  lines: string[];
  /** The 1-based file line of each kept line. */
  origin: number[];
}

/** A file's lines without the imports and export lists the split adds, nor empty lines at its ends. */
export function strip(text: string): Stripped {
  const raw = text.replace(/\r\n?/g, "\n").split("\n");
  const lines: string[] = [];
  const origin: number[] = [];
  for (let i = 0; i < raw.length; i++) {
    const line = raw[i];
    // A statement of these kinds may run over several lines; take it whole.
    if (/^\s*import\b/.test(line) || /^\s*export\s*\{/.test(line)) {
      let j = i;
      let statement = line;
      const done = (s: string) => /\bfrom\s*(['"])[^'"]*\1\s*;?\s*$/.test(s) || /^\s*import\s*(['"])[^'"]*\1\s*;?\s*$/.test(s) || (/^\s*export\s*\{/.test(s) && /\}\s*;?\s*$/.test(s));
      while (!done(statement) && j + 1 < raw.length && j - i < 50) statement += "\n" + raw[++j];
      if (RELATIVE_IMPORT.test(statement) || REACT_NODE_IMPORT.test(statement) || EXPORT_LIST.test(statement)) {
        i = j;
        continue;
      }
    }
    lines.push(line);
    origin.push(i + 1);
  }
  while (lines.length && !lines[0].trim()) {
    lines.shift();
    origin.shift();
  }
  while (lines.length && !lines[lines.length - 1].trim()) {
    lines.pop();
    origin.pop();
  }
  return { lines, origin };
}

function readMeta(files: Map<string, string>, diagnostics: FolderDiagnostic[]): Record<string, unknown> {
  const text = files.get("design.json");
  if (text === undefined) {
    diagnostics.push(folderDiagnostic("warning", "folder/meta", "The design folder has no design.json, so the design has the default title, language and fonts.", "design.json"));
    return {};
  }
  try {
    const meta = JSON.parse(text) as unknown;
    if (meta && typeof meta === "object" && !Array.isArray(meta)) return meta as Record<string, unknown>;
  } catch {
    // reported below
  }
  diagnostics.push(folderDiagnostic("error", "folder/meta", "design.json is not valid JSON.", "design.json"));
  return {};
}

function isFont(v: unknown): v is HeadFont {
  if (!v || typeof v !== "object") return false;
  const f = v as Record<string, unknown>;
  const source = f.source;
  const sourceOk = source === "google" || source === "system" || (!!source && typeof source === "object" && Array.isArray((source as { faces?: unknown }).faces));
  return typeof f.family === "string" && Array.isArray(f.weights) && f.weights.every((w) => typeof w === "number") && typeof f.italic === "boolean" && sourceOk;
}

function headOf(meta: Record<string, unknown>, diagnostics: FolderDiagnostic[]): Head {
  const head = emptyHead();
  if (typeof meta.title === "string") head.title = meta.title;
  if (typeof meta.lang === "string") head.lang = meta.lang;
  if (Array.isArray(meta.fonts)) head.fonts = meta.fonts.filter(isFont);
  if (Array.isArray(meta.extra)) {
    for (const entry of meta.extra) {
      if (typeof entry !== "string") continue;
      if (isSafeHeadElement(entry)) head.extra.push(entry);
      else {
        diagnostics.push(
          folderDiagnostic("warning", "folder/head", `Plovik removed ${describeHeadElement(entry)} from the head because it can run code. A design keeps only styles and links there.`, "design.json"),
        );
      }
    }
  }
  return head;
}

function themeOf(files: Map<string, string>, diagnostics: FolderDiagnostic[]): Theme {
  const css = files.get("theme.css");
  if (css === undefined) return emptyTheme();
  try {
    return readTheme(css);
  } catch (err) {
    const e = err as { reason?: string; message?: string; line?: number; column?: number };
    const d = folderDiagnostic("error", "folder/theme", e.reason ?? e.message ?? String(err), "theme.css");
    if (e.line) Object.assign(d, { line: e.line, column: e.column ?? 1, endLine: e.line, endColumn: e.column ?? 1 });
    diagnostics.push(d);
    // The style sheet stays as it was, so saving again loses none of it.
    return { tokens: [], modes: [], extraCss: css.trim() };
  }
}

const isSyntax = (d: Diagnostic) => /(^|\/)syntax$/.test(d.code);

/** The TSX files at the top of the folder in join order. */
export function joinOrder(files: Map<string, string>, listed: unknown): string[] {
  const tsx = [...files.keys()].filter((f) => f.endsWith(".tsx") && !f.includes("/"));
  const order: string[] = [];
  if (Array.isArray(listed)) for (const f of listed) if (typeof f === "string" && f !== "canvas.tsx" && tsx.includes(f) && !order.includes(f)) order.push(f);
  const rest = tsx.filter((f) => !order.includes(f) && f !== "canvas.tsx").sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
  order.push(...rest);
  if (tsx.includes("canvas.tsx")) order.push("canvas.tsx");
  return order;
}

export function joinFiles(input: FolderFiles): JoinResult {
  const files = filesMap(input);
  const diagnostics: FolderDiagnostic[] = [];
  const meta = readMeta(files, diagnostics);
  const head = headOf(meta, diagnostics);
  const theme = themeOf(files, diagnostics);
  const order = joinOrder(files, meta.files);
  if (Array.isArray(meta.files)) {
    for (const f of meta.files) {
      if (typeof f === "string" && f !== "canvas.tsx" && !files.has(f)) {
        diagnostics.push(folderDiagnostic("error", "folder/file", `design.json lists ${f}, but the design folder has no such file. Restore it, or remove it from the list.`, f));
      }
    }
  }
  if (!files.has("canvas.tsx")) diagnostics.push(folderDiagnostic("error", "folder/canvas", "The design folder has no canvas.tsx. Restore it.", "canvas.tsx"));

  // One source of all files, remembering where each of its lines came from.
  const stripped = order.map((f) => strip(files.get(f)!));
  const joined: string[] = [];
  const from: { file: string; line: number }[] = [];
  stripped.forEach((s, i) => {
    if (!s.lines.length) return;
    if (joined.length) {
      joined.push("");
      from.push({ file: order[i], line: s.origin[0] });
    }
    s.lines.forEach((l, k) => {
      joined.push(l);
      from.push({ file: order[i], line: s.origin[k] });
    });
  });
  const read = readSource(joined.join("\n") + "\n");
  const place = (d: Diagnostic, map: (line: number) => { file: string; line: number } | undefined): FolderDiagnostic => {
    if (d.line <= 0) return { ...d };
    const start = map(d.line);
    if (!start) return { ...d };
    const end = map(d.endLine);
    const sameFile = end && end.file === start.file;
    return { ...d, file: start.file, line: start.line, endLine: sameFile ? end.line : start.line, endColumn: sameFile ? d.endColumn : d.column };
  };
  let source = read.diagnostics.map((d) => place(d, (line) => from[line - 1]));
  if (read.diagnostics.some(isSyntax)) {
    // Joined, a syntax error can run on into the next file; read alone, each file tells its own.
    for (let i = 0; i < order.length; i++) {
      const alone = readSource(stripped[i].lines.join("\n") + "\n").diagnostics.filter(isSyntax);
      if (!alone.length) continue;
      const mapped = alone.map((d) => place(d, (line) => (stripped[i].origin[line - 1] ? { file: order[i], line: stripped[i].origin[line - 1] } : undefined)));
      source = [...mapped, ...source.filter((d) => !isSyntax(d))];
      break;
    }
  }
  const doc: DesignDocument = {
    format: FORMAT,
    head,
    theme,
    components: read.components,
    order: read.order,
    pages: read.pages,
    nodes: read.nodes,
  };
  return { doc, diagnostics: [...source, ...diagnostics] };
}
