// The generator refuses configurations that break the capability set's counts or the window
// entry's keys, and carries the updater's build settings.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { copyFileSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const FILES = ['app.json', 'package-info.json', 'default-capability.json'];

function run(mutate = {}, extra = []) {
  const dir = mkdtempSync(join(tmpdir(), 'plovik-generate-'));
  try {
    for (const f of FILES) copyFileSync(join(here, f), join(dir, f));
    for (const [file, change] of Object.entries(mutate)) {
      const data = JSON.parse(readFileSync(join(dir, file), 'utf8'));
      change(data);
      writeFileSync(join(dir, file), JSON.stringify(data));
    }
    const out = join(dir, 'context_data.cpp');
    const r = spawnSync(process.execPath, [join(here, 'generate.mjs'), out, '--config-dir', dir, ...extra], { encoding: 'utf8' });
    let text = '';
    try {
      text = readFileSync(out, 'utf8');
    } catch {}
    return { status: r.status, stderr: r.stderr, text };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

const cap = (fn) => ({ 'default-capability.json': fn });
const win = (fn) => ({ 'app.json': (a) => fn(a.app.windows[0]) });

const refusals = [
  ['a missing key', cap((c) => delete c.commands['plugin:window|title']), 'grants 154 command keys; it must grant 155'],
  ['an extra key', cap((c) => (c.commands['plugin:window|show'] = [null])), 'grants 156 command keys'],
  ['an extra record', cap((c) => c.commands['plugin:app|name'].push(null)), 'has 161 command records; it must have 160'],
  ['an unused scope', cap((c) => (c.commands['plugin:shell|execute'] = [null])), 'command scope 16 is on no record'],
  ['an unknown scope', cap((c) => (c.commands['plugin:shell|kill'] = [17])), 'names scope 17, which does not exist'],
  ['a seventeenth scope', cap((c) => { c.scopes['17'] = { allow: [], deny: [] }; c.commands['plugin:shell|kill'] = [17]; }), 'has 17 command scopes'],
  ['a malformed key', cap((c) => { c.commands['fs|read'] = c.commands['plugin:fs|read']; delete c.commands['plugin:fs|read']; }), 'fs|read is not a command key'],
  ['a scope without deny', cap((c) => delete c.scopes['3'].deny), 'scope 3 needs allow and deny lists'],
  ['an unknown window key', win((w) => (w.colour = 'red')), 'unknown key colour'],
  ['a missing window key', win((w) => delete w.hiddenTitle), 'lacks the key hiddenTitle'],
  ['a wrong title-bar style', win((w) => (w.titleBarStyle = 'Hidden')), 'titleBarStyle must be one of'],
  ['a bad background colour', win((w) => (w.backgroundColor = [11, 11, 11])), 'backgroundColor must be [r, g, b, a]'],
  ['a bad version', { 'app.json': (a) => (a.version = '0.0.1.122'), 'package-info.json': (p) => (p.version = '0.0.1.122') }, 'is not a semantic version'],
  ['versions that disagree', { 'package-info.json': (p) => (p.version = '0.0.2') }, 'they must agree'],
];

for (const [name, mutate, message] of refusals) {
  test(`refuses ${name}`, () => {
    const r = run(mutate);
    assert.equal(r.status, 1, r.stderr);
    assert.match(r.stderr, new RegExp(message.replace(/[[\]|().*+?]/g, '\\$&')));
    assert.equal(r.text, '');
  });
}

test('refuses an update feed that is not https', () => {
  const r = run({}, ['--updater-endpoint', 'http://plovik.example/download/latest.json']);
  assert.equal(r.status, 1);
  assert.match(r.stderr, /must be an https:\/\/ address/);
});

test('refuses an updater key that is not a two-line key file', () => {
  for (const key of ['not base64!', Buffer.from('one line only\n').toString('base64')]) {
    const r = run({}, ['--updater-pubkey', key]);
    assert.equal(r.status, 1, key);
    assert.match(r.stderr, /updater public key must/);
  }
});

test('carries the update feed and key of the build', () => {
  const key = Buffer.from('untrusted comment: plovik update key\nRWQf6LRCGA9i53mlYecO4IzT51TGPpvWucNSCh1CBM0QTaLn73Y7GFO3\n').toString('base64');
  const r = run({}, ['--updater-endpoint', 'https://plovik.example/download/latest.json', '--updater-pubkey', key]);
  assert.equal(r.status, 0, r.stderr);
  assert.match(r.text, /"https:\/\/plovik\.example\/download\/latest\.json"/);
  assert.ok(r.text.includes(`"${key}"`));
});

test('an empty feed setting leaves no endpoint', () => {
  const r = run();
  assert.equal(r.status, 0, r.stderr);
  assert.match(r.text, /o\[std::string\("endpoints"\)\] = nlohmann::json::array\(\);/);
  assert.doesNotMatch(r.text, /PLOVIK_UPDATER/);
});
