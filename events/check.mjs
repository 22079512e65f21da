// Finds event names written as literals where code sends or listens for an event. Product code
// takes every name from the generated table; tests may spell a name out, but only one the table
// has (the event transport's own tests, which send made-up names, are left out).

import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

// The calls that take an event name, and the position of that argument.
const CPP_CALLS = { emit_to: 1, emit_all: 0 };
const TS_CALLS = { listen: 0, listenHere: 0, once: 0, emit: 0, emitTo: 1, requestWindow: 1, answerRequests: 0 };

const SKIP_DIRS = new Set(['node_modules', 'dist', '.git']);
// The event transport's own tests send names of their own on purpose.
const TRANSPORT_TESTS = [/^src\/framework\//, /^web\/shell\/host\//];
const GENERATED = new Set(['web/shell/events.ts']);

export const isTestFile = (path) => /(\.test\.[cm]?[jt]sx?|_test\.cpp|\.e2e\.mjs)$/.test(path) || /(^|\/)e2e\//.test(path);

/** The top-level arguments of the call whose "(" is at `open`, as source text; null when unbalanced. */
export function callArguments(text, open) {
  const args = [];
  let depth = 0;
  let start = open + 1;
  for (let i = open; i < text.length; i++) {
    const c = text[i];
    if (c === '"' || c === "'" || c === '`') {
      const quoteChar = c;
      for (i++; i < text.length && text[i] !== quoteChar; i++) if (text[i] === '\\') i++;
      continue;
    }
    if (c === '(' || c === '[' || c === '{') depth++;
    else if (c === ')' || c === ']' || c === '}') {
      depth--;
      if (depth === 0) {
        args.push(text.slice(start, i).trim());
        return args;
      }
    } else if (c === ',' && depth === 1) {
      args.push(text.slice(start, i).trim());
      start = i + 1;
    }
  }
  return null;
}

const LITERAL = /^(["'`])((?:\\.|(?!\1).)*)\1$/s;

/** Every literal event name in `text`: {name, line}. */
export function literalsIn(text, language) {
  const calls = language === 'cpp' ? CPP_CALLS : TS_CALLS;
  const found = [];
  const pattern = new RegExp(`(?<![A-Za-z0-9_$])(${Object.keys(calls).join('|')})\\s*(?:<[^<>()]*>)?\\s*\\(`, 'g');
  for (const m of text.matchAll(pattern)) {
    const open = m.index + m[0].length - 1;
    const args = callArguments(text, open);
    if (!args) continue;
    const arg = args[calls[m[1]]];
    const literal = arg === undefined ? null : LITERAL.exec(arg);
    if (!literal || (literal[1] === '`' && literal[2].includes('${'))) continue;
    found.push({ name: literal[2], line: text.slice(0, m.index).split('\n').length });
  }
  return found;
}

function* sourceFiles(root, dir) {
  for (const entry of readdirSync(join(root, dir), { withFileTypes: true })) {
    const path = dir ? `${dir}/${entry.name}` : entry.name;
    if (entry.isDirectory()) {
      if (!SKIP_DIRS.has(entry.name)) yield* sourceFiles(root, path);
    } else if (/\.(cpp|h|ts|tsx|mjs|js)$/.test(entry.name)) {
      yield path;
    }
  }
}

/** What breaks the rule in the folders `src` and `web` under `root`: one sentence per finding. */
export function findProblems(root, names) {
  const known = new Set(names);
  const problems = [];
  for (const top of ['src', 'web']) {
    for (const path of sourceFiles(root, top)) {
      if (GENERATED.has(path)) continue;
      const test = isTestFile(path);
      if (test && TRANSPORT_TESTS.some((p) => p.test(path))) continue;
      const language = /\.(cpp|h)$/.test(path) ? 'cpp' : 'ts';
      for (const { name, line } of literalsIn(readFileSync(join(root, path), 'utf8'), language)) {
        if (!known.has(name)) problems.push(`${path}:${line}: the event "${name}" is not in events/table.json.`);
        else if (!test) problems.push(`${path}:${line}: the event "${name}" is written out; use the table's name for it.`);
      }
    }
  }
  return problems;
}
