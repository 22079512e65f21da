// The event table: its generator refuses malformed tables, the page's module matches the table,
// and no code sends or listens for an event by a name written out.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { checkTable, cppHeader, readTable, tsModule } from './generate.mjs';
import { findProblems, literalsIn } from './check.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const repo = join(here, '..');
const table = () => JSON.parse(readFileSync(join(here, 'table.json'), 'utf8'));

test('the page module is the one the table gives', () => {
  const written = readFileSync(join(repo, 'web/shell/events.ts'), 'utf8');
  assert.equal(written, tsModule(readTable()), 'web/shell/events.ts is out of date: run node events/generate.mjs --ts web/shell/events.ts');
});

test('the host header names every row once', () => {
  const header = cppHeader(readTable());
  assert.match(header, /inline constexpr std::string_view deep_link = "deep-link";/);
  assert.match(header, /inline constexpr std::string_view open_this_mac_design = "open-this-mac-design";/);
  assert.match(header, /std::array<std::string_view, 19> all/);
});

const refusals = [
  ['a name used twice', (t) => (t.pageToPage[0].name = 'deep-link'), 'the name deep-link is used twice'],
  ['a key used twice', (t) => (t.hostToPage[1].key = 'windowActivated'), 'the key windowActivated is used twice'],
  ['a name with a capital', (t) => (t.hostToPage[0].name = 'Window-activated'), 'the name must be lower-case words'],
  ['a name with a blank', (t) => (t.hostToPage[0].name = 'window activated'), 'the name must be lower-case words'],
  ['a key that is not camel case', (t) => (t.hostToPage[0].key = 'window-activated'), 'needs a key in camel case'],
  ['a row without its payload', (t) => delete t.hostToPage[2].payload, 'needs the text payload'],
  ['a missing group', (t) => delete t.pageToPage, 'lacks the list pageToPage'],
  ['too few reply digits', (t) => (t.reply.digits = 4), 'reply.digits'],
];
for (const [what, change, message] of refusals) {
  test(`the generator refuses ${what}`, () => {
    const t = table();
    change(t);
    assert.throws(() => checkTable(t), (e) => e.message.includes(message), message);
  });
}

test('literal names are found at every kind of call', () => {
  const ts = [
    'await listen("deep-link", () => {});',
    'listen<unknown>(\n  "menu-event",\n  (e) => e);',
    'await emitTo(label, "open-this-mac-design", payload);',
    "listenHere('smart-zoom', h);",
    'listen(EVENTS.deepLink, h); emit(name); r.emit({ op: "x" }); emitTo(label, `reply-${id}`, 1);',
  ].join('\n');
  assert.deepEqual(literalsIn(ts, 'ts').map((f) => [f.name, f.line]), [['deep-link', 1], ['menu-event', 2], ['open-this-mac-design', 5], ['smart-zoom', 6]]);
  const cpp = 'window::emit_to(main->label(), "deep-link", nlohmann::json(urls));\nframework::emit_all("made-up", x);\nemit_to(label, events::deep_link, x);';
  assert.deepEqual(literalsIn(cpp, 'cpp').map((f) => f.name), ['deep-link', 'made-up']);
});

test('no code names an event outside the table, and product code takes names from it', () => {
  const problems = findProblems(repo, readTable().rows.map((r) => r.name));
  assert.deepEqual(problems, []);
});
