// The static check of a snippet before anything runs: syntax, modules, unknown and blocked names,
// tsx block names, helper argument counts and literal Define sources. Any problem means nothing runs.

import { parse, type Node as AcornNode } from "acorn";
import { ancestor, simple } from "acorn-walk";
import { parseExpression } from "@babel/parser";
import { codeFrame, SnippetError } from "./errors";
import { defineErrors, noteMade, type MadeComponents } from "./check-define";
import { HELPER_ARITIES, HELPER_CONSTANTS } from "./declarations";
import { ALWAYS_DEFINED, BLOCKED_HINTS, HARMLESS_GLOBALS, isBlocked } from "./names";
import type { ParsedSnippet } from "./sandbox";

export const NO_MODULES = "Snippets cannot import modules: every helper is already in scope";
const MAX_LISTED = 30;

export interface CheckContext {
  /** Names of the helpers in scope. */
  helpers: ReadonlySet<string>;
  /** Names kept from earlier calls. */
  globals: ReadonlySet<string>;
  /** The call's tsx blocks, or null when it has none. */
  blocks: ReadonlyMap<string, string> | null;
  /** The design's components, which Define sources may use. */
  components?: ReadonlySet<string>;
}

interface Problem {
  at: number;
  line: number;
  column: number;
  message: string;
  placed?: boolean;
}

type Located = AcornNode & { loc: { start: { line: number; column: number } } };
type AnyNode = AcornNode & Record<string, unknown>;

function editDistance(a: string, b: string): number {
  const x = a.toLowerCase();
  const y = b.toLowerCase();
  let prev = Array.from({ length: y.length + 1 }, (_, i) => i);
  for (let i = 1; i <= x.length; i++) {
    const row = [i];
    for (let j = 1; j <= y.length; j++) row[j] = Math.min(prev[j] + 1, row[j - 1] + 1, prev[j - 1] + (x[i - 1] === y[j - 1] ? 0 : 1));
    prev = row;
  }
  return prev[y.length];
}

/** Up to three close names, closest first, then alphabetical. */
export function closeNames(name: string, candidates: Iterable<string>): string[] {
  const limit = Math.floor(name.length / 3);
  const scored: Array<[number, string]> = [];
  for (const c of new Set(candidates)) {
    if (c === name) continue;
    const d = editDistance(name, c);
    if (d >= 1 && d <= limit) scored.push([d, c]);
  }
  return scored.sort((a, b) => a[0] - b[0] || (a[1] < b[1] ? -1 : a[1] > b[1] ? 1 : 0)).slice(0, 3).map(([, c]) => c);
}

export function didYouMean(names: string[]): string {
  if (names.length === 0) return "";
  const quoted = names.map((n) => `"${n}"`);
  const list = quoted.length === 1 ? quoted[0] : `${quoted.slice(0, -1).join(", ")} or ${quoted[quoted.length - 1]}`;
  return ` Did you mean ${list}?`;
}

const stripPlace = (message: string) => message.replace(/\s*\(\d+:\d+\)$/, "");

function syntaxFailure(code: string, error: { message: string; loc?: { line: number; column: number } }): SnippetError {
  let message = stripPlace(error.message);
  if (/import/i.test(message)) message += `. ${NO_MODULES}`;
  const loc = error.loc ?? { line: 1, column: 0 };
  const frame = codeFrame(code, loc.line, loc.column + 1);
  return new SnippetError(`Syntax error: ${message} at ${loc.line}:${loc.column + 1}${frame ? `\n${frame}` : ""}`, { errorClass: "SyntaxError" });
}

function patternNames(node: AnyNode | null | undefined, into: Set<string>): void {
  if (!node) return;
  switch (node.type) {
    case "Identifier":
      into.add(node.name as string);
      break;
    case "ObjectPattern":
      for (const p of node.properties as AnyNode[]) patternNames((p.type === "RestElement" ? p.argument : p.value) as AnyNode, into);
      break;
    case "ArrayPattern":
      for (const e of node.elements as AnyNode[]) patternNames(e, into);
      break;
    case "AssignmentPattern":
      patternNames(node.left as AnyNode, into);
      break;
    case "RestElement":
      patternNames(node.argument as AnyNode, into);
      break;
  }
}

function declaredNames(program: AcornNode): Set<string> {
  const names = new Set<string>();
  const fn = (node: AnyNode) => {
    if (node.id) patternNames(node.id as AnyNode, names);
    for (const p of node.params as AnyNode[]) patternNames(p, names);
  };
  simple(program, {
    VariableDeclarator: (n) => patternNames((n as unknown as AnyNode).id as AnyNode, names),
    FunctionDeclaration: (n) => fn(n as unknown as AnyNode),
    FunctionExpression: (n) => fn(n as unknown as AnyNode),
    ArrowFunctionExpression: (n) => fn(n as unknown as AnyNode),
    ClassDeclaration: (n) => patternNames((n as unknown as AnyNode).id as AnyNode, names),
    ClassExpression: (n) => patternNames((n as unknown as AnyNode).id as AnyNode, names),
    CatchClause: (n) => patternNames((n as unknown as AnyNode).param as AnyNode, names),
    AssignmentExpression: (n) => patternNames((n as unknown as AnyNode).left as AnyNode, names),
    ForInStatement: (n) => patternNames((n as unknown as AnyNode).left as AnyNode, names),
    ForOfStatement: (n) => patternNames((n as unknown as AnyNode).left as AnyNode, names),
  });
  return names;
}

function literalText(node: AnyNode | undefined): string | null {
  if (!node) return null;
  if (node.type === "Literal" && typeof node.value === "string") return node.value;
  if (node.type === "TemplateLiteral" && (node.expressions as unknown[]).length === 0) return ((node.quasis as AnyNode[])[0].value as { cooked: string }).cooked;
  return null;
}

/** Define's autofix option when it can be read before the call runs, else null. */
function autofixOption(arg: AnyNode | undefined): boolean | null {
  if (!arg) return false;
  if (arg.type !== "ObjectExpression") return null;
  let autofix = false;
  for (const p of arg.properties as AnyNode[]) {
    if (p.type !== "Property" || p.computed) return null;
    const key = (p.key as AnyNode).type === "Identifier" ? (p.key as AnyNode).name : (p.key as AnyNode).value;
    if (key !== "autofix") continue;
    const v = p.value as AnyNode;
    if (v.type !== "Literal" || typeof v.value !== "boolean") return null;
    autofix = v.value;
  }
  return autofix;
}

function tsxSyntaxError(text: string): string | null {
  try {
    parseExpression(text, { plugins: ["jsx", "typescript"] });
    return null;
  } catch (error) {
    const e = error as { message: string; loc?: { line: number; column: number } };
    const loc = e.loc ?? { line: 1, column: 0 };
    return `syntax at ${loc.line}:${loc.column + 1}: ${stripPlace(e.message)}`;
  }
}

/**
 * Checks the code of a snippet and gives it back with its last expression turned into its value;
 * throws a `SnippetError` naming every problem found.
 */
export function checkSnippet(code: string, context: CheckContext): ParsedSnippet {
  let program: AcornNode;
  try {
    program = parse(code, { ecmaVersion: "latest", sourceType: "script", allowReturnOutsideFunction: true, allowAwaitOutsideFunction: true, locations: true });
  } catch (error) {
    throw syntaxFailure(code, error as { message: string; loc?: { line: number; column: number } });
  }
  let importAt: Located | null = null;
  simple(program, {
    ImportExpression: (n) => void (importAt ??= n as Located),
    MetaProperty: (n) => {
      if (((n as unknown as AnyNode).meta as AnyNode).name === "import") importAt ??= n as Located;
    },
  });
  if (importAt) {
    const { line, column } = (importAt as Located).loc.start;
    const frame = codeFrame(code, line, column + 1);
    throw new SnippetError(`${NO_MODULES} (line ${line}:${column + 1})${frame ? `\n${frame}` : ""}`, { errorClass: "SyntaxError" });
  }

  const declared = declaredNames(program);
  const problems: Problem[] = [];
  const reported = new Set<string>();
  const add = (node: Located, message: string) => problems.push({ at: node.start, line: node.loc.start.line, column: node.loc.start.column + 1, message });
  const known = (name: string) =>
    declared.has(name) || context.helpers.has(name) || context.globals.has(name) || ALWAYS_DEFINED.has(name) || HARMLESS_GLOBALS.has(name);
  const candidates = () => [...declared, ...context.helpers, ...context.globals];
  const made: MadeComponents = { names: new Set(), any: false };
  const defines: Array<{ node: Located; source: string; autofix: boolean }> = [];
  /** An argument's literal text: a string, a template without substitutions, or a tsx block. */
  const literalArg = (arg: AnyNode | undefined): string | null => {
    if (!arg) return null;
    const text = literalText(arg);
    if (text !== null) return text;
    if (arg.type === "MemberExpression" && (arg.object as AnyNode).type === "Identifier" && (arg.object as AnyNode).name === "tsx" && !arg.computed) return context.blocks?.get((arg.property as AnyNode).name as string) ?? null;
    return null;
  };

  ancestor(program, {
    Identifier(node, _state, ancestors) {
      const name = (node as unknown as AnyNode).name as string;
      const parent = ancestors[ancestors.length - 2] as AnyNode | undefined;
      if (parent?.type === "UnaryExpression" && parent.operator === "typeof") return;
      if (name === "tsx" && parent?.type === "MemberExpression" && parent.object === node) return;
      if (known(name) || reported.has(name)) return;
      reported.add(name);
      if (isBlocked(name)) return add(node as Located, `${name} is not available in execute. ${BLOCKED_HINTS[name]}`);
      const close = closeNames(name, candidates());
      const hint = close.length ? didYouMean(close) : /^[A-Z]/.test(name) ? ' It is not a helper: ReadSkill("api.d.ts") lists them.' : ' Keep a value for later calls with a bare assignment (name = …) or {as: "name"}.';
      add(node as Located, `${name} is not defined.${hint}`);
    },
    MemberExpression(node) {
      const n = node as unknown as AnyNode;
      const object = n.object as AnyNode;
      if (object.type !== "Identifier" || object.name !== "tsx" || declared.has("tsx")) return;
      const property = n.property as AnyNode;
      const block = !n.computed && property.type === "Identifier" ? (property.name as string) : literalText(property);
      if (block === null) return;
      if (context.blocks === null || context.blocks.size === 0) {
        if (!context.globals.has("tsx")) add(node as Located, `tsx.${block}: this call has no tsx blocks.`);
        return;
      }
      if (!context.blocks.has(block)) {
        const names = [...context.blocks.keys()];
        add(node as Located, `There is no tsx block named ${block}.${didYouMean(closeNames(block, names))} Blocks: ${names.join(", ")}.`);
      }
    },
    CallExpression(node) {
      const n = node as unknown as AnyNode;
      const callee = n.callee as AnyNode;
      if (callee.type !== "Identifier") return;
      const helper = callee.name as string;
      if (declared.has(helper) || !context.helpers.has(helper)) return;
      const args = n.arguments as AnyNode[];
      noteMade(made, helper, args.length, (i) => literalArg(args[i]));
      if (helper === "Define") {
        const source = literalArg(args[0]);
        const autofix = autofixOption(args[1]);
        if (source !== null && autofix !== null) defines.push({ node: node as Located, source, autofix });
      }
      const arity = HELPER_ARITIES.get(helper);
      if (arity && !HELPER_CONSTANTS.has(helper) && !args.some((a) => a.type === "SpreadElement") && (args.length < arity.min || args.length > arity.max)) {
        add(node as Located, `${helper} was given ${args.length} argument(s). It takes: ${arity.forms.join(" or ")}`);
      }
      if ((helper === "Insert" || helper === "Replace" || helper === "AddScreen") && args[1]) {
        let text = literalText(args[1]);
        const arg = args[1];
        if (text === null && arg.type === "MemberExpression" && (arg.object as AnyNode).name === "tsx" && !arg.computed) {
          text = context.blocks?.get((arg.property as AnyNode).name as string) ?? null;
        }
        const problem = text === null ? null : tsxSyntaxError(text);
        if (problem) add(node as Located, `${helper}: the TSX has a syntax error. ${problem}`);
      }
    },
  });

  const exists = (name: string) => made.any || made.names.has(name) || context.components?.has(name) === true;
  for (const d of defines) for (const message of defineErrors(d.source, exists, d.autofix)) add(d.node, message);

  if (problems.length > 0) {
    problems.sort((a, b) => a.at - b.at);
    const shown = problems.slice(0, MAX_LISTED).map((p) => {
      const frame = p.placed ? "" : codeFrame(code, p.line, p.column);
      return `Line ${p.line}: ${p.message}${frame ? `\n${frame}` : ""}`;
    });
    if (problems.length > MAX_LISTED) shown.push(`… and ${problems.length - MAX_LISTED} more.`);
    const head = problems.length === 1 ? "The snippet has a problem, so nothing ran:" : `The snippet has ${problems.length} problems, so nothing ran:`;
    throw new SnippetError(`${head}\n\n${shown.join("\n\n")}`, { errorClass: "Error" });
  }

  // The last expression becomes the snippet's value.
  const body = (program as unknown as AnyNode).body as Array<AnyNode & Located>;
  const last = body[body.length - 1];
  if (last && last.type === "ExpressionStatement") {
    const expression = last.expression as AnyNode;
    const rewritten = `${code.slice(0, last.start)}return (${code.slice(expression.start, expression.end)});${code.slice(last.end)}`;
    return { code: rewritten, returnLine: last.loc.start.line, original: code };
  }
  return { code, original: code };
}
