// The check itself: it passes on the tree, and it catches a registration or a command string it must refuse.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { hostViolations, pageViolations } from './command-tables.mjs';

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
