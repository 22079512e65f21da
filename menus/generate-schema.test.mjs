// The menu schema generator: the committed schema is the one the tables give, its counts hold,
// and every kind of bad data is refused with a sentence saying what is wrong.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { buildSchema, generate, schemaCounts, schemaText } from './generate-schema.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const read = (name) => JSON.parse(readFileSync(join(here, name), 'utf8'));

test('the committed schema is the one the tables give', () => {
  const committed = readFileSync(join(here, 'schema.json'), 'utf8');
  assert.equal(committed, generate(), 'menus/schema.json is out of date: run node menus/generate-schema.mjs --out menus/schema.json');
});

test('the schema has the counts the host expects and no browser-only entry', () => {
  const schema = buildSchema(read('commands.json'), read('model.json'));
  assert.deepEqual(schemaCounts(schema), { entries: 228, ids: 188, separators: 40, submenus: 11, checkItems: 8 });
  const ids = [];
  const walk = (list) => list.forEach((e) => (e.id && ids.push(e.id), e.sub && walk(e.sub)));
  schema.forEach((g) => walk(g.items));
  for (const gone of ['language', 'profiler', 'selection.moveToPage']) assert.ok(!ids.includes(gone), gone);
  assert.deepEqual(schema.map((g) => g.label), ['File', 'Edit', 'View', 'Object', 'Project', 'Help']);
});

test('items carry only what the native menu needs, with Linux accelerators', () => {
  const schema = buildSchema(read('commands.json'), read('model.json'));
  const byId = new Map();
  const walk = (list) => list.forEach((e) => (e.id && byId.set(e.id, e), e.sub && walk(e.sub)));
  schema.forEach((g) => walk(g.items));
  const cases = [
    ['edit.redo', { id: 'edit.redo', label: 'Redo', accelerator: 'CmdOrCtrl+Shift+Z' }],
    ['selection.delete', { id: 'selection.delete', label: 'Delete', accelerator: 'Backspace' }],
    ['view.nextFrame', { id: 'view.nextFrame', label: 'Next Frame', accelerator: 'N' }],
    ['view.zoom100', { id: 'view.zoom100', label: 'Zoom to 100%' }],
    ['settings', { id: 'settings', label: 'Settings…', accelerator: 'CmdOrCtrl+,' }],
    ['full-screen', { id: 'full-screen', label: 'Toggle Full Screen', accelerator: 'Ctrl+Cmd+F' }],
    ['duplicate-compare', { id: 'duplicate-compare', label: 'Duplicate and Compare', accelerator: 'CmdOrCtrl+Shift+D' }],
    // Where Command is Control, these two move off the chords of Group and Paste Style.
    ['layout-grids', { id: 'layout-grids', label: 'Layout Grids', accelerator: 'CmdOrCtrl+Shift+4', checkbox: true }],
    ['selection.distributeVertical', { id: 'selection.distributeVertical', label: 'Distribute Vertical Spacing', accelerator: 'Alt+Shift+V' }],
    ['project.turnDiff', { id: 'project.turnDiff', label: 'Last Turn’s Changes' }],
  ];
  for (const [id, want] of cases) assert.deepEqual(byId.get(id), want, id);
  assert.deepEqual(Object.keys(byId.get('revert-to')), ['id', 'label', 'sub']);
  // A desktop-only separator stays, without its target.
  const text = schema.find((g) => g.label === 'Object').items.find((e) => e.id === 'text');
  assert.deepEqual(text.sub[3], { type: 'separator' });
});

// Each change makes the tables bad in one way; the generator must refuse it with this sentence.
const findItem = (groups, id) => {
  let found;
  const walk = (list) => list.forEach((e) => (e.id === id && (found ??= e), e.sub && walk(e.sub)));
  groups.forEach((g) => walk(g.items));
  return found;
};
const command = (commands, id) => commands.find((c) => c.id === id);
const refusals = [
  ['a command too few', (c) => c.pop(), 'commands.json holds 101 commands instead of 102.'],
  ['a command id used twice', (c) => (command(c, 'edit.redo').id = 'edit.undo'), 'the command id edit.undo is used twice.'],
  ['a command without a group', (c) => (command(c, 'edit.redo').id = 'redo'), 'command 24 needs an id of a group and a name'],
  ['a command field of no known kind', (c) => (command(c, 'edit.redo').keys = ['KeyZ']), 'command edit.redo has the unknown field keys.'],
  ['a command without a label', (c) => delete command(c, 'edit.redo').label, 'command edit.redo needs a label.'],
  ['a shortcut not in display notation', (c) => (command(c, 'edit.redo').shortcut = 'Cmd+Shift+Z'), 'command edit.redo: shortcut "Cmd+Shift+Z" is not a shortcut in display notation.'],
  ['a lower-case shortcut key', (c) => (command(c, 'edit.undo').shortcut = 'MOD+z'), 'command edit.undo: shortcut "MOD+z" is not a shortcut'],
  ['a key binding that is one text', (c) => (command(c, 'edit.undo').keybinding = '$mod+KeyZ'), 'command edit.undo: keybinding must be a list of at least one binding.'],
  ['a key binding in display notation', (c) => (command(c, 'edit.undo').keybinding = ['MOD+Z']), 'command edit.undo: the key binding "MOD+Z" is not in binding notation.'],
  ['a remap without a shortcut', (c) => (command(c, 'project.install').controlShortcut = 'MOD+I'), 'command project.install has a controlShortcut but no shortcut it replaces.'],
  ['an empty hint', (c) => (command(c, 'edit.undo').hint = ''), 'command edit.undo: the hint must be a text.'],
  ['an entry too many', (c, m) => m[0].items.push({ type: 'separator' }), 'model.json holds 232 entries instead of 231.'],
  ['a menu id used twice', (c, m) => (findItem(m, 'cut').id = 'copy'), 'the menu id copy is used twice.'],
  ['an unknown command', (c, m) => (findItem(m, 'duplicate-compare').command = 'selection.compare'), 'menu item duplicate-compare stands for the unknown command "selection.compare".'],
  ['a menu field of no known kind', (c, m) => (findItem(m, 'save').shortCut = 'MOD+S'), 'menu item save has the unknown field shortCut.'],
  ['an unknown target', (c, m) => (findItem(m, 'share').target = 'desktop'), 'menu item share has the unknown target "desktop".'],
  ['an unknown handler', (c, m) => (findItem(m, 'help').handler = 'canvas'), 'menu item help has the handler "canvas"; the only handler is "shell".'],
  ['a checkbox that is not true', (c, m) => (findItem(m, 'autosave').checkbox = 'yes'), 'menu item autosave: checkbox is true or left out.'],
  ['a bad accelerator', (c, m) => (findItem(m, 'full-screen').accelerator = 'Control+F'), 'menu item full-screen: the accelerator "Control+F" is not in accelerator notation.'],
  ['an empty submenu', (c, m) => (findItem(m, 'copy-as').sub = []), 'the submenu copy-as must be a list of at least one entry.'],
  ['an entry of an unknown type', (c, m) => (m[1].items[2] = { type: 'line' }), 'entry 2 of the menu Edit has the type "line"; the only type is "separator".'],
  ['a separator with a label', (c, m) => (m[1].items[2].label = '-'), 'the separator at 2 of the menu Edit has the unknown field label.'],
  ['an item without an id', (c, m) => delete findItem(m, 'close').id, 'entry 38 of the menu File needs an id'],
  ['a group without items', (c, m) => delete m[5].items, 'the menu Help must be a list of at least one entry.'],
  // The counts of the schema hold even when the tree's own count does.
  ['a browser-only item that was desktop', (c, m) => (findItem(m, 'share').target = 'browser'), 'the menu schema would hold 227 entries instead of 228.'],
  ['a check item too many', (c, m) => (findItem(m, 'save').checkbox = true), 'the menu schema would hold 9 check items instead of 8.'],
  ['a separator where an item was', (c, m) => (m[0].items[0] = { type: 'separator' }), 'the menu schema would hold 187 items with an id instead of 188.'],
];
for (const [what, change, message] of refusals) {
  test(`the generator refuses ${what}`, () => {
    const commands = read('commands.json');
    const model = read('model.json');
    change(commands, model);
    assert.throws(() => schemaText(commands, model), (e) => e.message.includes(message), message);
  });
}
