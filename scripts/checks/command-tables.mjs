#!/usr/bin/env node
// Fails when a host command is registered outside the command tables, when the page names an app
// command by a string instead of through web/shell/host-commands.ts (generated from the table), or
// when a row of the app's table and its handler disagree on the arguments or the kind of answer.
// Usage: node scripts/checks/command-tables.mjs [repository root]
import { readdirSync, readFileSync } from 'node:fs';
import { join, relative, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

// Where each registering call may appear: its definition, and the one place that installs the tables.
const HOST_RULES = [
  { call: 'register_plugin_command(', allowed: ['src/framework/plugin.h', 'src/framework/core/dispatch.cpp'] },
  { call: 'install_plugin_commands(', allowed: ['src/framework/plugin.h', 'src/framework/core/dispatch.cpp', 'src/lib/install.cpp'] },
  { call: 'set_command_hook(', allowed: ['src/framework/invoke.h', 'src/framework/core/dispatch.cpp', 'src/lib/install.cpp'] },
];

// Tests and the test host register fixtures of their own.
const isTestFile = (path) => /_test\.cpp$|\/testing\/|\/e2e\//.test(path) || /\.test\.tsx?$|\/e2e\/|\/test-support\//.test(path);

function walk(root, dir, exts, out = []) {
  for (const entry of readdirSync(join(root, dir), { withFileTypes: true })) {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) {
      if (entry.name !== 'node_modules' && entry.name !== 'dist') walk(root, path, exts, out);
    } else if (exts.some((e) => entry.name.endsWith(e))) out.push(path);
  }
  return out;
}

/** The sentences for host files (path → text) that register a command outside the tables. */
export function hostViolations(files) {
  const found = [];
  for (const [path, text] of files) {
    if (isTestFile(path)) continue;
    for (const rule of HOST_RULES)
      if (text.includes(rule.call) && !rule.allowed.includes(path))
        found.push(`${path} calls ${rule.call}…): host commands are declared in a table and installed by src/lib/install.cpp.`);
  }
  return found;
}

const LITERAL = /\binvoke(?:Host)?(?:<[^>()]*>)?\(\s*["'`](?!plugin:)([a-z_]+)["'`]/g;

/** The sentences for page files (path → text) that call an app command by a string. */
export function pageViolations(files) {
  const found = [];
  for (const [path, text] of files) {
    if (isTestFile(path)) continue;
    for (const match of text.matchAll(LITERAL))
      found.push(`${path} calls the command "${match[1]}" by a string: use HOST_COMMANDS from web/shell/host-commands.ts.`);
  }
  return found;
}

const APP_TABLE = 'src/lib/commands.cpp';
const ROW = /^\s*\{"([a-z_]+)",\s*\w+,\s*\{(.*)\},\s*[^,{}]+,\s*(?:Answer::)?(\w+),\s*\w+,\s*(\w+)\},?\s*$/;
const ARG = /\{"(\w+)",\s*\w+(,\s*opt)?\}/g;
const READ = /\bcall\.(arg|optional_arg)<[^()]*>\("(\w+)"\)/g;

/** Each handler of the table's file by name: the keys it reads (and how), and whether it answers with bytes. */
function handlers(text) {
  const found = new Map();
  for (const match of text.matchAll(/^framework::Reply (\w+)\(const Call&[^)]*\) \{$/gm)) {
    const end = text.indexOf('\n}\n', match.index);
    const body = text.slice(match.index, end < 0 ? text.length : end);
    const reads = [...body.matchAll(READ)].map(([, how, key]) => ({ key, optional: how === 'optional_arg' }));
    found.set(match[1], { reads, bytes: body.includes('framework::Bytes{') });
  }
  return found;
}

/**
 * The sentences for the app's table (the text of src/lib/commands.cpp) where a row and its handler
 * disagree: a key read that the row does not declare (the process stops), a required read of an
 * optional argument, an argument declared and never read, or an answer of another kind than the row's.
 */
export function argumentViolations(text) {
  const found = [];
  const defined = handlers(text);
  let rows = 0;
  for (const line of text.split('\n')) {
    const row = ROW.exec(line);
    if (!row) continue;
    rows++;
    const [, name, argText, answer, handler] = row;
    if (handler === 'not_available') continue;
    const declared = new Map([...argText.matchAll(ARG)].map(([, key, opt]) => [key, Boolean(opt)]));
    const reading = defined.get(handler);
    if (!reading) {
      found.push(`${APP_TABLE}: the handler ${handler} of ${name} is not defined beside the table.`);
      continue;
    }
    for (const { key, optional } of reading.reads) {
      if (!declared.has(key)) found.push(`${APP_TABLE}: ${handler} reads "${key}", which the row of ${name} does not declare.`);
      else if (declared.get(key) && !optional) found.push(`${APP_TABLE}: ${handler} reads the optional "${key}" of ${name} as required.`);
      else if (!declared.get(key) && optional) found.push(`${APP_TABLE}: ${handler} reads the required "${key}" of ${name} as optional.`);
    }
    for (const key of declared.keys())
      if (!reading.reads.some((r) => r.key === key)) found.push(`${APP_TABLE}: the row of ${name} declares "${key}", which ${handler} never reads.`);
    if (reading.bytes !== (answer === 'Bytes')) found.push(`${APP_TABLE}: ${handler} answers ${reading.bytes ? 'bytes' : 'JSON'}, but the row of ${name} declares ${answer === 'Bytes' ? 'bytes' : 'JSON'}.`);
  }
  if (rows === 0) found.push(`${APP_TABLE}: no row of the command table was recognised.`);
  return found;
}

function read(root, paths) {
  return paths.map((p) => [p, readFileSync(join(root, p), 'utf8')]);
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const root = resolve(process.argv[2] ?? join(dirname(fileURLToPath(import.meta.url)), '../..'));
  const host = read(root, walk(root, 'src', ['.cpp', '.h']).map((p) => relative(root, join(root, p))));
  const page = read(root, walk(root, 'web', ['.ts', '.tsx']));
  const table = readFileSync(join(root, APP_TABLE), 'utf8');
  const problems = [...hostViolations(host), ...pageViolations(page), ...argumentViolations(table)];
  for (const p of problems) console.error(p);
  process.exit(problems.length ? 1 : 0);
}
