// Names inside design folder files: what a file declares and exports, and where it uses a name.
import { parse } from "@babel/parser";
import type * as t from "@babel/types";

export interface FileNames {
  declared: string[];
  exported: string[];
}

function declarationNames(node: t.Node): string[] {
  switch (node.type) {
    case "FunctionDeclaration":
    case "ClassDeclaration":
    case "TSTypeAliasDeclaration":
    case "TSInterfaceDeclaration":
    case "TSEnumDeclaration":
      return node.id ? [node.id.name] : [];
    case "VariableDeclaration":
      return node.declarations.flatMap((d) => (d.id.type === "Identifier" ? [d.id.name] : []));
    default:
      return [];
  }
}

/** The top-level names a file's text declares, and those it exports, in order. */
export function fileNames(text: string): FileNames {
  const declared: string[] = [];
  const exported: string[] = [];
  let body: t.Statement[];
  try {
    body = parse(text, { sourceType: "module", plugins: ["jsx", "typescript"], errorRecovery: true }).program.body;
  } catch {
    return { declared, exported };
  }
  const add = (list: string[], names: string[]) => {
    for (const n of names) if (!list.includes(n)) list.push(n);
  };
  for (const stmt of body) {
    if (stmt.type === "ExportNamedDeclaration") {
      if (stmt.declaration) {
        const names = declarationNames(stmt.declaration);
        add(declared, names);
        add(exported, names);
      } else if (!stmt.source) {
        for (const s of stmt.specifiers) {
          if (s.type === "ExportSpecifier") add(exported, [s.exported.type === "Identifier" ? s.exported.name : s.exported.value]);
        }
      }
    } else add(declared, declarationNames(stmt));
  }
  return { declared, exported };
}

const escapeRe = (s: string) => s.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");

/** Whether a text uses a name as a word of code: not part of a longer name, a member or a string. */
export function usesName(text: string, name: string): boolean {
  return new RegExp(`(?<![A-Za-z0-9_$.'"-])${escapeRe(name)}(?![A-Za-z0-9_$'"-])`).test(text);
}

/** A string literal in single quotes for generated TypeScript. */
export function tsString(value: string): string {
  return `'${value.replace(/[\\'\n\r\u2028\u2029]/g, (c) => ({ "\\": "\\\\", "'": "\\'", "\n": "\\n", "\r": "\\r", "\u2028": "\\u2028", "\u2029": "\\u2029" })[c]!)}'`;
}

/** A string in single quotes for generated CSS. */
export function cssString(value: string): string {
  return `'${value.replace(/[\\'\n\r\f]/g, (c) => (c === "\\" || c === "'" ? `\\${c}` : `\\${c.charCodeAt(0).toString(16)} `))}'`;
}

/** The top-level statements of a text with their spans, or none when it does not parse. */
function topStatements(text: string): t.Statement[] {
  try {
    return parse(text, { sourceType: "module", plugins: ["jsx", "typescript"], errorRecovery: true }).program.body;
  } catch {
    return [];
  }
}

/** The text without the top-level declarations of these names (each with the blank line after it). */
export function withoutDeclarations(text: string, names: ReadonlySet<string>): string {
  if (!names.size) return text;
  const cut = topStatements(text)
    .filter((s) => {
      const decl = s.type === "ExportNamedDeclaration" ? s.declaration : s;
      const declared = decl ? declarationNames(decl) : [];
      return declared.length > 0 && declared.every((n) => names.has(n));
    })
    .map((s) => [s.start!, s.end!] as const);
  let out = text;
  for (const [start, end] of cut.reverse()) {
    const after = /^[ \t]*\n?(?:[ \t]*\n)?/.exec(out.slice(end))![0].length;
    out = out.slice(0, start) + out.slice(end + after);
  }
  return out.replace(/\n+$/, "");
}

/** The text with `export` put before the top-level declarations of these names that lack it. */
export function exportingDeclarations(text: string, names: ReadonlySet<string>): string {
  if (!names.size) return text;
  const at = topStatements(text)
    .filter((s) => s.type !== "ExportNamedDeclaration" && declarationNames(s).some((n) => names.has(n)))
    .map((s) => s.start!);
  let out = text;
  for (const start of at.reverse()) out = out.slice(0, start) + "export " + out.slice(start);
  return out;
}

/** The `export { … }` statements of a text (without `from`), each as written, with the local names they export. */
export function exportLists(text: string): { text: string; locals: string[] }[] {
  return topStatements(text)
    .filter((s): s is t.ExportNamedDeclaration => s.type === "ExportNamedDeclaration" && !s.declaration && !s.source)
    .map((s) => ({
      text: text.slice(s.start!, s.end!),
      locals: s.specifiers.flatMap((x) => (x.type === "ExportSpecifier" ? [x.local.name] : [])),
    }));
}
