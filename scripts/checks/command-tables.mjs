#!/usr/bin/env node
// Fails when a host command is registered outside the command tables, or when the page names an
// app command by a string instead of through web/shell/host-commands.ts (generated from the table).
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

function read(root, paths) {
  return paths.map((p) => [p, readFileSync(join(root, p), 'utf8')]);
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const root = resolve(process.argv[2] ?? join(dirname(fileURLToPath(import.meta.url)), '../..'));
  const host = read(root, walk(root, 'src', ['.cpp', '.h']).map((p) => relative(root, join(root, p))));
  const page = read(root, walk(root, 'web', ['.ts', '.tsx']));
  const problems = [...hostViolations(host), ...pageViolations(page)];
  for (const p of problems) console.error(p);
  process.exit(problems.length ? 1 : 0);
}
