// The check itself: it passes on the tree, and it catches a registration or a command string it must refuse.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { argumentViolations, hostViolations, pageViolations, pluginViolations } from './command-tables.mjs';

test('the repository registers every host command through the tables', () => {
  execFileSync(process.execPath, [fileURLToPath(new URL('./command-tables.mjs', import.meta.url))], { stdio: 'pipe' });
});

test('a registration outside the tables is refused; the install file, definitions and tests are not', () => {
  const cases = [
    ['src/window.cpp', 'framework::register_plugin_command("plugin:x|y", f);', 1],
    ['src/framework/builtin/app.cpp', 'register_plugin_command("plugin:app|name", f);', 1],
    ['src/open.cpp', 'framework::set_command_hook(mine);', 1],
    ['src/open.cpp', 'framework::install_plugin_commands(table);', 1],
    ['src/lib/install.cpp', 'framework::set_command_hook(dispatch); framework::install_plugin_commands(t);', 0],
    ['src/framework/core/dispatch.cpp', 'void register_plugin_command(std::string key, PluginCommand c) {}', 0],
    ['src/framework/core/dispatch_test.cpp', 'register_plugin_command("plugin:app|name", f);', 0],
    ['src/framework/testing/test_commands.cpp', 'set_command_hook(test_command);', 0],
  ];
  for (const [path, text, count] of cases) assert.equal(hostViolations([[path, text]]).length, count, `${path}: ${text}`);
});

test('an app command named by a string in the page is refused; plugin keys and tests are not', () => {
  const cases = [
    ['web/shell/intake.ts', 'await invokeHost<unknown>("take_pending_open");', 1],
    ['web/session/design/services.ts', "void invoke('note_recent_document', { path });", 1],
    ['web/shell/intake.ts', 'await invokeHost(HOST_COMMANDS.takePendingOpen);', 0],
    ['web/shell/host/fs.ts', 'invoke("plugin:fs|read_file", { path });', 0],
    ['web/shell/intake.test.ts', 'invokeHost("take_pending_open")', 0],
  ];
  for (const [path, text, count] of cases) assert.equal(pageViolations([[path, text]]).length, count, `${path}: ${text}`);
});

test("a row and its handler that disagree on arguments or the answer's kind are refused", () => {
  const table = readFileSync(new URL('../../src/lib/commands.cpp', import.meta.url), 'utf8');
  assert.deepEqual(argumentViolations(table), []);
  const edit = (from, to) => {
    assert.ok(table.includes(from), `the table no longer holds ${from}`);
    return table.replace(from, to);
  };
  const cases = [
    ['a key read that the row does not declare', edit('recent::note(call.arg<std::string>("path"));', 'recent::note(call.arg<std::string>("path") + call.arg<std::string>("file"));'), /reads "file", which the row of note_recent_document does not declare/],
    ['an optional argument read as required', edit('call.optional_arg<std::string>("pane")', 'call.arg<std::string>("pane")'), /reads the optional "pane" of open_settings_window as required/],
    ['a required argument read as optional', edit('{{"pane", Text, opt}, {"accountForm"', '{{"pane", Text}, {"accountForm"'), /reads the required "pane" of open_settings_window as optional/],
    ['an argument made optional that is read as required', edit('{{"id", Text}}, kNone, J, T, proxy_http_cancel}', '{{"id", Text, opt}}, kNone, J, T, proxy_http_cancel}'), /reads the optional "id" of proxy_http_cancel as required/],
    ['an argument declared and never read', edit('{{"path", Text}}, kApp, J, T, note_recent_document}', '{{"path", Text}, {"when", Number}}, kApp, J, T, note_recent_document}'), /declares "when", which note_recent_document never reads/],
    ['bytes from a row that declares JSON', edit('kApp, Answer::Bytes, T, render_frames}', 'kApp, J, T, render_frames}'), /render_frames answers bytes, but the row of render_frames declares JSON/],
    ['JSON from a row that declares bytes', edit('kRemote, J, T, remote_status}', 'kRemote, Answer::Bytes, T, remote_status}'), /remote_status answers JSON, but the row of remote_status declares bytes/],
    ['a handler defined elsewhere', edit('kNone, J, T, proxy_http_cancel}', 'kNone, J, T, cancel_elsewhere}'), /the handler cancel_elsewhere of proxy_http_cancel is not defined beside the table/],
    ['a table the check cannot read', 'const std::vector<Command> kTable = {};', /no row of the command table was recognised/],
  ];
  for (const [what, text, sentence] of cases) {
    const found = argumentViolations(text);
    assert.equal(found.length, 1, `${what}: ${found.join(' | ')}`);
    assert.match(found[0], sentence, what);
  }
});

test('a plugin row out of the one form, or a handler reading a key its row does not declare, is refused', () => {
  const root = new URL('../../', import.meta.url);
  const dirs = ['src/framework/plugins', 'src/framework/builtin'];
  const files = dirs.flatMap((d) => readdirSync(new URL(d, root)).filter((f) => /\.(cpp|h)$/.test(f)).map((f) => `${d}/${f}`));
  const tree = files.map((p) => [p, readFileSync(new URL(p, root), 'utf8')]);
  assert.deepEqual(pluginViolations(tree), []);
  const edit = (path, from, to) => {
    const text = tree.find(([p]) => p === path)[1];
    assert.ok(text.includes(from), `${path} no longer holds ${from}`);
    return tree.map(([p, t]) => [p, p === path ? t.replace(from, to) : t]);
  };
  const desktop = 'src/framework/plugins/desktop_commands.cpp';
  const fs = 'src/framework/plugins/fs_commands.cpp';
  const cases = [
    ['a key read in the row handler', edit(desktop, '{"plugin:menu|popup", Runs::Main, {rid, {"at", Any, opt}, {"window", Text, opt}}', '{"plugin:menu|popup", Runs::Main, {rid, {"at", Any, opt}}'), /plugin:menu\|popup reads "window"/],
    ['a key read by the plugin method', edit(desktop, '"plugin:opener|open_url", Runs::Main, {{"url", Text}}', '"plugin:opener|open_url", Runs::Main, {}'), /plugin:opener\|open_url reads "url"/],
    ['a key read by a helper of the method', edit(fs, '{"plugin:fs|copy_file", Runs::Blocking, {{"fromPath", Text}, {"toPath", Text}}', '{"plugin:fs|copy_file", Runs::Blocking, {{"fromPath", Text}}'), /plugin:fs\|copy_file reads "toPath"/],
    ['a key read through the options helper', edit(fs, '{"plugin:fs|mkdir", Runs::Blocking, {path, options}', '{"plugin:fs|mkdir", Runs::Blocking, {path}'), /plugin:fs\|mkdir reads "options"/],
    ['a key read by a named handler', edit('src/framework/builtin/path.cpp', '{path, {"ext", Text, opt}}', '{path}'), /plugin:path\|basename reads "ext"/],
    ['a key read by a method of an aliased plugin', edit(desktop, 'method_row("plugin:notification|register_listener", {{"event", Text}}', 'method_row("plugin:notification|register_listener", {}'), /plugin:notification\|register_listener reads "event"/],
    ['a row without its thread', edit(desktop, '{"plugin:opener|open_path", Runs::Main, {{"path", Text}}, Answer::Json,', '{"plugin:opener|open_path", {{"path", Text}}, Answer::Json,'), /row of plugin:opener\|open_path does not name its thread/],
    ['a row without its answer kind', edit(desktop, '{"plugin:opener|open_path", Runs::Main, {{"path", Text}}, Answer::Json,', '{"plugin:opener|open_path", Runs::Main, {{"path", Text}},'), /row of plugin:opener\|open_path does not name its answer kind/],
    ['a key and handler only', edit(fs, '{"plugin:fs|unwatch", Runs::Main, {rid}, Answer::Json, handle(s, &fs::Plugin::unwatch)}', 'out.emplace_back("plugin:fs|unwatch", handle(s, &fs::Plugin::unwatch))'), /plugin:fs\|unwatch is not the start of a row/],
    ['a method the check cannot find', edit(fs, '&fs::Plugin::fstat', '&fs::Plugin::fstat_elsewhere'), /fs::fstat_elsewhere that plugin:fs\|fstat runs is not found/],
  ];
  for (const [what, files, sentence] of cases) {
    const found = pluginViolations(files);
    assert.equal(found.length, 1, `${what}: ${found.join(' | ')}`);
    assert.match(found[0], sentence, what);
  }
});
