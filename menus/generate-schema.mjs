#!/usr/bin/env node
// Checks the command registry (commands.json) and the menu tree (model.json), and writes the host's
// menu schema from them: the tree without the browser-only entries, each item cut down to what the
// native menu needs, with accelerators as the Linux host binds them.
// Usage: node generate-schema.mjs --out <file>   (writes the schema; the build writes its own copy)
//        node generate-schema.mjs --print        (prints the schema)
// Bad data stops the build with a sentence saying what is wrong.

import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));

// What the tables must hold; a change to them is a change to these numbers too.
export const EXPECTED = {
  commands: 102,
  entries: 231,
  schemaEntries: 228,
  schemaIds: 188,
  schemaSeparators: 40,
  schemaSubmenus: 11,
  schemaCheckItems: 8,
};

const COMMAND_FIELDS = new Set(['id', 'label', 'shortcut', 'keybinding', 'hint', 'controlShortcut']);
const ITEM_FIELDS = new Set(['id', 'label', 'shortcut', 'controlShortcut', 'accelerator', 'command', 'handler', 'target', 'checkbox', 'soon', 'sub']);
const SEPARATOR_FIELDS = new Set(['type', 'target']);
const TARGETS = new Set(['native', 'browser', 'all']);

const COMMAND_ID = /^[a-z]+\.[a-z][A-Za-z0-9]*$/;
const MENU_ID = /^[a-z][a-z0-9]*(?:[-.][a-z][A-Za-z0-9]*)*$/;
// Display notation: modifier tokens, then one key (Part of the registry's rules); "1-9, 0" is free text.
const DISPLAY_CHORD = /^(?:(?:MOD|SHIFT|ALT|CTRL)\+)*(?:[A-Z0-9]|[[\]/=\-,\\]|ENTER|ESC|TAB|Space|Enter|Delete|⌫)$/;
const FREE_TEXT_SHORTCUTS = new Set(['1-9, 0']);
const BINDING_CHORD = /^(?:(?:\$mod|Meta|Shift|Alt|Control)\+)*(?:[A-Z][A-Za-z0-9]+|[=-])$/;
const ACCELERATOR = /^(?:(?:CmdOrCtrl|Cmd|Ctrl|Alt|Shift)\+)*(?:[A-Z0-9]|[=\-\\,/[\]]|Backspace|Enter)$/;

const isObject = (v) => typeof v === 'object' && v !== null && !Array.isArray(v);
const isText = (v) => typeof v === 'string' && v !== '';

function checkDisplay(where, field, value) {
  if (typeof value !== 'string' || !(FREE_TEXT_SHORTCUTS.has(value) || value.split(' ').every((chord) => DISPLAY_CHORD.test(chord))))
    throw new Error(`${where}: ${field} ${JSON.stringify(value)} is not a shortcut in display notation.`);
}

function checkFields(where, value, known) {
  for (const key of Object.keys(value)) if (!known.has(key)) throw new Error(`${where} has the unknown field ${key}.`);
}

/** The registry's records, checked: every field of a known kind, ids well formed and used once. */
export function checkCommands(commands) {
  if (!Array.isArray(commands)) throw new Error('commands.json must be a list of commands.');
  const ids = new Set();
  for (const [i, record] of commands.entries()) {
    if (!isObject(record)) throw new Error(`command ${i} must be an object.`);
    if (typeof record.id !== 'string' || !COMMAND_ID.test(record.id)) throw new Error(`command ${i} needs an id of a group and a name, such as edit.undo.`);
    const where = `command ${record.id}`;
    checkFields(where, record, COMMAND_FIELDS);
    if (ids.has(record.id)) throw new Error(`the command id ${record.id} is used twice.`);
    ids.add(record.id);
    if (!isText(record.label)) throw new Error(`${where} needs a label.`);
    if ('hint' in record && !isText(record.hint)) throw new Error(`${where}: the hint must be a text.`);
    for (const field of ['shortcut', 'controlShortcut']) if (field in record) checkDisplay(where, field, record[field]);
    if ('controlShortcut' in record && !('shortcut' in record)) throw new Error(`${where} has a controlShortcut but no shortcut it replaces.`);
    if ('keybinding' in record) {
      const keys = record.keybinding;
      if (!Array.isArray(keys) || keys.length === 0) throw new Error(`${where}: keybinding must be a list of at least one binding.`);
      for (const key of keys)
        if (typeof key !== 'string' || !key.split(' ').every((chord) => BINDING_CHORD.test(chord)))
          throw new Error(`${where}: the key binding ${JSON.stringify(key)} is not in binding notation.`);
    }
  }
  if (commands.length !== EXPECTED.commands) throw new Error(`commands.json holds ${commands.length} commands instead of ${EXPECTED.commands}.`);
  return commands;
}

/** The menu tree, checked against the registry: fields, ids used once, commands that exist. */
export function checkModel(groups, commands) {
  if (!Array.isArray(groups)) throw new Error('model.json must be a list of menu groups.');
  const commandIds = new Set(commands.map((c) => c.id));
  const ids = new Set();
  let entries = 0;
  const checkEntries = (list, where) => {
    if (!Array.isArray(list) || list.length === 0) throw new Error(`${where} must be a list of at least one entry.`);
    for (const [i, entry] of list.entries()) {
      entries++;
      if (!isObject(entry)) throw new Error(`entry ${i} of ${where} must be an object.`);
      if ('type' in entry) {
        if (entry.type !== 'separator') throw new Error(`entry ${i} of ${where} has the type ${JSON.stringify(entry.type)}; the only type is "separator".`);
        checkFields(`the separator at ${i} of ${where}`, entry, SEPARATOR_FIELDS);
        if ('target' in entry && !TARGETS.has(entry.target)) throw new Error(`the separator at ${i} of ${where} has the unknown target ${JSON.stringify(entry.target)}.`);
        continue;
      }
      if (typeof entry.id !== 'string' || !MENU_ID.test(entry.id)) throw new Error(`entry ${i} of ${where} needs an id in kebab case or a command id.`);
      const at = `menu item ${entry.id}`;
      checkFields(at, entry, ITEM_FIELDS);
      if (ids.has(entry.id)) throw new Error(`the menu id ${entry.id} is used twice.`);
      ids.add(entry.id);
      if (!isText(entry.label)) throw new Error(`${at} needs a label.`);
      for (const field of ['shortcut', 'controlShortcut']) if (field in entry) checkDisplay(at, field, entry[field]);
      if ('controlShortcut' in entry && !('shortcut' in entry)) throw new Error(`${at} has a controlShortcut but no shortcut it replaces.`);
      if ('accelerator' in entry && (typeof entry.accelerator !== 'string' || !ACCELERATOR.test(entry.accelerator)))
        throw new Error(`${at}: the accelerator ${JSON.stringify(entry.accelerator)} is not in accelerator notation.`);
      if ('command' in entry && !commandIds.has(entry.command)) throw new Error(`${at} stands for the unknown command ${JSON.stringify(entry.command)}.`);
      if ('handler' in entry && entry.handler !== 'shell') throw new Error(`${at} has the handler ${JSON.stringify(entry.handler)}; the only handler is "shell".`);
      if ('target' in entry && !TARGETS.has(entry.target)) throw new Error(`${at} has the unknown target ${JSON.stringify(entry.target)}.`);
      for (const flag of ['checkbox', 'soon']) if (flag in entry && entry[flag] !== true) throw new Error(`${at}: ${flag} is true or left out.`);
      if ('sub' in entry) checkEntries(entry.sub, `the submenu ${entry.id}`);
    }
  };
  for (const [i, group] of groups.entries()) {
    if (!isObject(group) || !isText(group.label)) throw new Error(`menu group ${i} needs a label.`);
    checkFields(`the menu group ${group.label}`, group, new Set(['label', 'items']));
    checkEntries(group.items, `the menu ${group.label}`);
  }
  if (entries !== EXPECTED.entries) throw new Error(`model.json holds ${entries} entries instead of ${EXPECTED.entries}.`);
  return groups;
}

/** Rule 4: display notation to accelerator notation, the key kept as written. */
function accelerator(shortcut) {
  const words = { MOD: 'CmdOrCtrl', SHIFT: 'Shift', ALT: 'Alt', CTRL: 'Ctrl', '⌫': 'Backspace' };
  return shortcut
    .split(' ')
    .map((chord) => chord.split('+').filter(Boolean).map((token) => words[token] ?? token).join('+'))
    .join(' ');
}

/** The schema the Linux host carries: browser-only entries dropped, items cut down, accelerators converted. */
export function buildSchema(commands, groups) {
  const byId = new Map(commands.map((c) => [c.id, c]));
  // The host runs where Command is Control, so the remapped shortcuts apply.
  const own = (holder) => holder?.controlShortcut ?? holder?.shortcut;
  const reduce = (list) =>
    list
      .filter((entry) => entry.target !== 'browser')
      .map((entry) => {
        if (entry.type === 'separator') return { type: 'separator' };
        const item = { id: entry.id, label: entry.label };
        const shortcut = own(entry) ?? own(byId.get(entry.command));
        if (entry.accelerator) item.accelerator = entry.accelerator;
        else if (shortcut) item.accelerator = accelerator(shortcut);
        if (entry.checkbox) item.checkbox = true;
        if (entry.sub) item.sub = reduce(entry.sub);
        return item;
      });
  return groups.map((group) => ({ label: group.label, items: reduce(group.items) }));
}

/** The schema's counts, which the host's menu bar is checked against. */
export function schemaCounts(schema) {
  const counts = { entries: 0, ids: 0, separators: 0, submenus: 0, checkItems: 0 };
  const count = (list) => {
    for (const entry of list) {
      counts.entries++;
      if (entry.type === 'separator') counts.separators++;
      if (entry.id) counts.ids++;
      if (entry.checkbox) counts.checkItems++;
      if (entry.sub?.length) {
        counts.submenus++;
        count(entry.sub);
      }
    }
  };
  for (const group of schema) count(group.items);
  return counts;
}

export function checkSchema(schema) {
  const counts = schemaCounts(schema);
  const expected = [
    ['entries', EXPECTED.schemaEntries],
    ['ids', EXPECTED.schemaIds],
    ['separators', EXPECTED.schemaSeparators],
    ['submenus', EXPECTED.schemaSubmenus],
    ['checkItems', EXPECTED.schemaCheckItems],
  ];
  const words = { entries: 'entries', ids: 'items with an id', separators: 'separators', submenus: 'submenus', checkItems: 'check items' };
  for (const [key, want] of expected)
    if (counts[key] !== want) throw new Error(`the menu schema would hold ${counts[key]} ${words[key]} instead of ${want}.`);
  return schema;
}

/** The schema's text as committed and as the host embeds it. */
export function schemaText(commands, groups) {
  checkCommands(commands);
  checkModel(groups, commands);
  return JSON.stringify(checkSchema(buildSchema(commands, groups)), null, 2) + '\n';
}

function readJson(file) {
  try {
    return JSON.parse(readFileSync(file, 'utf8'));
  } catch (e) {
    throw new Error(`${file} cannot be read: ${e.message}`);
  }
}

/** The schema text of the tables in `dir` (this folder unless told). */
export function generate(dir = here) {
  return schemaText(readJson(join(dir, 'commands.json')), readJson(join(dir, 'model.json')));
}

function main(argv) {
  let text;
  try {
    text = generate();
  } catch (e) {
    console.error(`menus: ${e.message}`);
    process.exit(1);
  }
  if (argv[0] === '--out' && argv[1]) {
    mkdirSync(dirname(argv[1]), { recursive: true });
    writeFileSync(argv[1], text);
  } else if (argv[0] === '--print') {
    process.stdout.write(text);
  } else {
    console.error('menus: usage: generate-schema.mjs --out <file> | --print');
    process.exit(1);
  }
}

if (process.argv[1] && fileURLToPath(import.meta.url) === process.argv[1]) main(process.argv.slice(2));
