#!/usr/bin/env node
// Writes the event table (table.json) as the host's C++ names and as the page's TypeScript module,
// so that both sides spell every event the same way.
// Usage: node generate.mjs --cpp <folder>   (writes <folder>/events/names.h and <folder>/names.cpp)
//        node generate.mjs --ts <file>      (writes the page's module)
//        node generate.mjs --print-ts       (prints the page's module)
// A malformed table stops the build with a sentence saying what is wrong.

import { mkdirSync, readFileSync, writeFileSync, existsSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));

function fail(message) {
  console.error(`events: ${message}`);
  process.exit(1);
}

export function readTable(file = join(here, 'table.json')) {
  let data;
  try {
    data = JSON.parse(readFileSync(file, 'utf8'));
  } catch (e) {
    throw new Error(`${file} cannot be read: ${e.message}`);
  }
  return checkTable(data);
}

const KEY = /^[a-z][A-Za-z0-9]*$/;
const NAME = /^[a-z][a-z0-9]*(?:-[a-z0-9]+)*$/;

/** The table's rows, checked: every key and name well formed and used once. */
export function checkTable(data) {
  if (typeof data !== 'object' || data === null) throw new Error('the table must be an object.');
  const rows = [];
  for (const group of ['hostToPage', 'pageToPage']) {
    if (!Array.isArray(data[group])) throw new Error(`the table lacks the list ${group}.`);
    for (const [i, row] of data[group].entries()) {
      if (typeof row !== 'object' || row === null) throw new Error(`${group} row ${i} must be an object.`);
      if (typeof row.key !== 'string' || !KEY.test(row.key)) throw new Error(`${group} row ${i} needs a key in camel case (letters and digits).`);
      if (typeof row.name !== 'string' || !NAME.test(row.name)) throw new Error(`${group} row ${row.key}: the name must be lower-case words joined by hyphens.`);
      for (const field of ['sentTo', 'payload'])
        if (typeof row[field] !== 'string' || row[field] === '') throw new Error(`${group} row ${row.key} needs the text ${field}.`);
      rows.push({ ...row, group, answered: row.answered === true });
    }
  }
  const seen = new Map();
  for (const row of rows) {
    for (const id of [`key ${row.key}`, `name ${row.name}`]) {
      if (seen.has(id)) throw new Error(`the ${id} is used twice.`);
      seen.set(id, true);
    }
  }
  const digits = data.reply?.digits;
  if (!Number.isInteger(digits) || digits < 8) throw new Error('reply.digits must be a whole number of at least 8.');
  return { rows, replyDigits: digits };
}

const snake = (key) => key.replace(/[A-Z]/g, (c) => `_${c.toLowerCase()}`);
const quote = (text) => JSON.stringify(text);
const comment = (text) => text.replace(/\*\//g, '* /');

export function cppHeader({ rows, replyDigits }) {
  const lines = [
    '// Generated from events/table.json by events/generate.mjs; edit the table, not this file.',
    '#pragma once',
    '',
    '#include <array>',
    '#include <cstddef>',
    '#include <string_view>',
    '',
    'namespace events {',
    '',
  ];
  for (const group of ['hostToPage', 'pageToPage']) {
    lines.push(group === 'hostToPage' ? '// Host to page.' : '// Between windows (the host only passes them on).');
    for (const r of rows.filter((r) => r.group === group)) {
      lines.push(`// To ${comment(r.sentTo)}: ${comment(r.payload)}.`);
      lines.push(`inline constexpr std::string_view ${snake(r.key)} = ${quote(r.name)};`);
    }
    lines.push('');
  }
  lines.push(`// Hexadecimal digits after the request's name and a hyphen in the name of its answer.`);
  lines.push(`inline constexpr std::size_t reply_digits = ${replyDigits};`);
  lines.push('');
  lines.push('// Every name of the table, host-to-page events first.');
  lines.push(`inline constexpr std::array<std::string_view, ${rows.length}> all = {`);
  for (const r of rows) lines.push(`    ${snake(r.key)},`);
  lines.push('};');
  lines.push('');
  lines.push('}  // namespace events');
  return lines.join('\n') + '\n';
}

export function tsModule({ rows, replyDigits }) {
  const lines = [
    '// Generated from events/table.json by events/generate.mjs; edit the table, not this file.',
    '',
    '/** The name of every event between the host and the page and between windows. */',
    'export const EVENTS = {',
  ];
  for (const r of rows) {
    lines.push(`  /** To ${comment(r.sentTo)}: ${comment(r.payload)}. */`);
    lines.push(`  ${r.key}: ${quote(r.name)},`);
  }
  lines.push('} as const;');
  lines.push('');
  lines.push('export type EventName = (typeof EVENTS)[keyof typeof EVENTS];');
  lines.push('');
  lines.push('/** Events that ask another window for an answer. */');
  lines.push(`export const ANSWERED_EVENTS = [${rows.filter((r) => r.answered).map((r) => quote(r.name)).join(', ')}] as const;`);
  lines.push('');
  lines.push(`/** Hexadecimal digits after the request's name and a hyphen in the name of its answer. */`);
  lines.push(`export const REPLY_DIGITS = ${replyDigits};`);
  return lines.join('\n') + '\n';
}

function writeIfChanged(file, text) {
  mkdirSync(dirname(file), { recursive: true });
  if (existsSync(file) && readFileSync(file, 'utf8') === text) return;
  writeFileSync(file, text);
}

function main(argv) {
  let table;
  try {
    table = readTable();
  } catch (e) {
    fail(e.message);
  }
  if (argv[0] === '--cpp' && argv[1]) {
    writeIfChanged(join(argv[1], 'events', 'names.h'), cppHeader(table));
    // The library needs one source of its own; it holds the check that the header compiles.
    writeIfChanged(join(argv[1], 'names.cpp'), '#include "events/names.h"\n\nstatic_assert(!events::all.empty());\n');
  } else if (argv[0] === '--ts' && argv[1]) {
    writeIfChanged(argv[1], tsModule(table));
  } else if (argv[0] === '--print-ts') {
    process.stdout.write(tsModule(table));
  } else {
    fail('usage: generate.mjs --cpp <folder> | --ts <file> | --print-ts');
  }
}

if (process.argv[1] && fileURLToPath(import.meta.url) === process.argv[1]) main(process.argv.slice(2));
