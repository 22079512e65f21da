#!/usr/bin/env node
// Fails when a host command is registered outside the command tables, when the page names an app
// command by a string instead of through web/shell/host-commands.ts (generated from the table), or
// when a row of the app's table and its handler disagree on the arguments or the kind of answer, or
// when a plugin row lacks its thread, arguments or answer kind or its handler reads an undeclared key.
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


// The plugin tables: the framework's own plugins and those of src/framework/plugins.
const PLUGIN_DIRS = ['src/framework/plugins/', 'src/framework/builtin/'];
const isPluginSource = (path) => PLUGIN_DIRS.some((d) => path.startsWith(d)) && !isTestFile(path) && /\.(cpp|h)$/.test(path);
const stripComments = (text) => text.replace(/\/\/[^\n]*/g, '');

/** The text from `open` (an index of "{" or "(") to its matching close, both included. */
function balanced(text, open) {
  const pairs = { '{': '}', '(': ')' };
  const closing = pairs[text[open]];
  let depth = 0;
  for (let i = open; i < text.length; i++) {
    const c = text[i];
    if (c === '"') {
      for (i++; i < text.length && text[i] !== '"'; i++) if (text[i] === '\\') i++;
      continue;
    }
    if (c === text[open]) depth++;
    else if (c === closing && --depth === 0) return text.slice(open, i + 1);
  }
  return text.slice(open);
}

/** Every function defined in `text`: name → bodies (overloads and methods of any class share a name). */
function functionsOf(text, out = new Map()) {
  for (const match of text.matchAll(/^[ \t]*[\w:<>,&*\s]*?\b(\w+)\(([^()]*(?:\([^()]*\)[^()]*)*)\)\s*(?:const\s*)?(?:->[^{;]*)?\{/gm)) {
    if (['if', 'for', 'while', 'switch', 'return'].includes(match[1])) continue;
    const body = balanced(text, match.index + match[0].length - 1);
    if (!out.has(match[1])) out.set(match[1], []);
    out.get(match[1]).push({ params: match[2], body });
  }
  return out;
}

const INV = String.raw`(?:inv|i|invocation)`;
/** The keys `body` reads from the argument object, following the helpers it hands that object to. */
function readsOf(body, functions, seen = new Set()) {
  const keys = new Set();
  const patterns = [
    new RegExp(String.raw`\b(?:${INV}\.)?args(?:\.value|\.contains|\.find|\.at)?[(\[]"(\w+)"`, 'g'),
    new RegExp(String.raw`\b(?:${INV}\.)?args,\s*"(\w+)"(?:,\s*"(\w+)")?`, 'g'),
    new RegExp(String.raw`\bargs::(?:required|optional)<[^>]*>\(${INV},\s*"(\w+)"`, 'g'),
    new RegExp(String.raw`\bchannel_arg\(\w+,\s*${INV},\s*"(\w+)"`, 'g'),
  ];
  for (const pattern of patterns) for (const m of body.matchAll(pattern)) for (const k of m.slice(1)) if (k) keys.add(k);
  if (new RegExp(String.raw`options_arg\((?:${INV}\.)?args\)`).test(body)) keys.add('options');
  const calls = new RegExp(String.raw`\b(\w+)\((?:[^(),]*,\s*)?(?:${INV}\.args|args|${INV})\s*[,)]`, 'g');
  for (const [, name] of body.matchAll(calls)) {
    if (seen.has(name) || !functions.has(name)) continue;
    seen.add(name);
    for (const f of functions.get(name)) if (/json& args|Invocation&/.test(f.params)) for (const k of readsOf(f.body, functions, seen)) keys.add(k);
  }
  return keys;
}

/** The keys an argument list of a row declares, with its named lists and specs looked up in the file. */
function declaredOf(argText, fileText, functions) {
  const keys = new Set([...argText.matchAll(/\{"(\w+)",\s*[\w:]+/g)].map((m) => m[1]));
  for (const [, name] of argText.matchAll(/\b([a-z]\w*)\b/g)) {
    if (name === 'opt' || name === 'true') continue;
    const definition = new RegExp(String.raw`\b${name}\{"(\w+)",\s*[\w:]+[^}]*\}|\b${name}\{\{`, 'g');
    for (const m of fileText.matchAll(definition)) {
      if (m[1]) keys.add(m[1]);
      else for (const k of balanced(fileText, m.index + name.length).matchAll(/\{"(\w+)",\s*[\w:]+/g)) keys.add(k[1]);
    }
    const copy = new RegExp(String.raw`\b${name}\s*=\s*(\w+);`).exec(fileText);
    if (copy) for (const k of declaredOf(copy[1], fileText, functions)) keys.add(k);
    for (const m of fileText.matchAll(new RegExp(String.raw`\b${name}\.(?:push_back|insert)\([^;]*`, 'g')))
      for (const k of m[0].matchAll(/\{"(\w+)",\s*[\w:]+/g)) keys.add(k[1]);
    for (const f of functions.get(name) ?? []) for (const k of f.body.matchAll(/\{"(\w+)",\s*[\w:]+/g)) keys.add(k[1]);
  }
  return keys;
}

/** The text of one argument of a row starting at `at`: a braced list, or a name or call. */
function argumentAt(text, at) {
  const start = text.slice(at).search(/\S/) + at;
  if (text[start] === '{') return balanced(text, start);
  const m = /^\w+(?:\([^()]*\))?/.exec(text.slice(start));
  return m ? m[0] : '';
}

/**
 * The sentences for the plugin sources (path → text): a row that does not name its thread, its
 * arguments and its answer kind in the one form, and a handler that reads a key its row does not declare.
 */
export function pluginViolations(files) {
  const found = [];
  const sources = files.filter(([path]) => isPluginSource(path)).map(([path, text]) => [path, stripComments(text)]);
  // A plugin's methods are in its own sources: fs.cpp, fs_handles.cpp … for `fs`.
  const methodsOf = (plugin) => {
    const map = new Map();
    for (const [p, text] of sources) if (new RegExp(String.raw`/${plugin}(?:_(?!commands)\w+)?\.(?:cpp|h)$`).test(p)) functionsOf(text, map);
    return map;
  };
  const KEY = /(?:std::string\()?"(plugin:[\w-]+\|\w*)"\)?(?:\s*\+\s*\w+)?/g;
  for (const [path, text] of sources) {
    const local = functionsOf(text);
    const aliases = new Map([...text.matchAll(/using (\w+) = (\w+)::Plugin;/g)].map((m) => [m[1], m[2]]));
    for (const key of text.matchAll(KEY)) {
      const name = key[1] + (key[0].includes('+') ? '…' : '');
      const before = text.slice(0, key.index).trimEnd();
      const helper = /(?:add_main_row\(\s*\w+,|method_row\()$/.test(before);
      if (!helper && !before.endsWith('{')) {
        found.push(`${path}: the key ${name} is not the start of a row of the one form.`);
        continue;
      }
      let at = key.index + key[0].length;
      const form = helper ? /^\s*,/.exec(text.slice(at)) : /^\s*,\s*Runs::(?:Main|Async|Blocking)\s*,/.exec(text.slice(at));
      if (!form) {
        found.push(`${path}: the row of ${name} does not name its thread (Runs::…) after its key.`);
        continue;
      }
      at += form[0].length;
      const args = argumentAt(text, at);
      at = text.indexOf(args, at) + args.length;
      if (!helper && !/^\s*,\s*Answer::(?:Json|Bytes)\s*,/.test(text.slice(at))) {
        found.push(`${path}: the row of ${name} does not name its answer kind (Answer::…) after its arguments.`);
        continue;
      }
      const rowText = balanced(text, helper ? text.lastIndexOf('(', key.index) : before.length - 1);
      const handler = rowText.slice(rowText.indexOf(args) + args.length);
      const declared = declaredOf(args, text, local);
      const reads = readsOf(handler, local);
      // A named handler or helper of this file, and a method of a plugin the row hands its arguments to.
      for (const [, fn] of handler.matchAll(/^\s*,\s*(?:Answer::\w+\s*,\s*)?(\w+)\s*\}?\s*$/gm)) for (const f of local.get(fn) ?? []) for (const k of readsOf(f.body, local)) reads.add(k);
      const methods = [...handler.matchAll(/&(\w+)::(?:Plugin::)?(\w+)/g)].map((m) => [aliases.get(m[1]) ?? m[1], m[2]]);
      methods.push(...[...handler.matchAll(/\bs\.(\w+)(?:\(\))?\.(\w+)\(inv\.args/g)].map((m) => [m[1], m[2]]));
      methods.push(...[...handler.matchAll(/\b(\w+)::(\w+)\([^;]*inv\.args/g)].map((m) => [m[1], m[2]]));
      for (const [plugin, method] of methods) {
        const pluginFunctions = methodsOf(plugin);
        const bodies = pluginFunctions.get(method);
        if (!bodies) {
          found.push(`${path}: the method ${plugin}::${method} that ${name} runs is not found among the plugin sources.`);
          continue;
        }
        for (const f of bodies) if (/json&\s*(args)?[,)]?/.test(f.params)) for (const k of readsOf(f.body, pluginFunctions)) reads.add(k);
      }
      for (const k of reads) if (!declared.has(k)) found.push(`${path}: the handler of ${name} reads "${k}", which its row does not declare.`);
    }
  }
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
  const problems = [...hostViolations(host), ...pageViolations(page), ...argumentViolations(table), ...pluginViolations(host)];
  for (const p of problems) console.error(p);
  process.exit(problems.length ? 1 : 0);
}
