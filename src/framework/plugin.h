// Plugin commands "plugin:{plugin}|{command}": each passes the access check of the capability
// set first and then runs with the scopes that admitted it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "framework/acl.h"
#include "framework/command_form.h"
#include "framework/invoke.h"

namespace framework {

// The grant holds the scopes of the matching records and the plugin's global scope.
using PluginCommand = std::function<void(Invocation&, const acl::Grant&)>;

// The JSON types a plugin argument is declared with. Plugins read their arguments by name from the
// invocation and refuse a wrong value with their own sentence; the declaration says which keys a
// handler may read.
enum class PluginArg { Text, Number, Boolean, Object, Array, Bytes, Channel, Any };
using PluginArgSpec = ArgSpecOf<PluginArg>;

// One row of a plugin table in the host's one form: the whole key (e.g. "plugin:event|listen"), the
// thread it runs on, its arguments by name, the kind of its answer and the handler. The installer
// puts the handler on its thread; the handler answers through the invocation's responder.
struct PluginRow {
    std::string key;
    Runs runs;
    std::vector<PluginArgSpec> args;
    Answer answer;
    PluginCommand run;
};
using PluginTable = std::vector<PluginRow>;

// Adds a row that runs on the main loop and answers JSON, the kind most rows are.
inline void add_main_row(PluginTable& out, std::string key, std::vector<PluginArgSpec> args, PluginCommand run) {
    out.push_back({std::move(key), Runs::Main, std::move(args), Answer::Json, std::move(run)});
}

// Where work of a row off the main thread runs; empty for the framework's runtime and blocking pool.
using Offload = std::function<void(std::function<void()>)>;

// The row's handler as the dispatcher calls it: on the row's thread, with an answer of another kind
// than the row's turned into a rejection.
PluginCommand prepared(PluginRow row, Offload offload = {});

// Registers one key. Registering a key twice is a programming error that stops the process. Main
// thread, before `run`. The host calls it only through install_plugin_commands.
void register_plugin_command(std::string key, PluginCommand command);
// Registers every row of a table.
void install_plugin_commands(PluginTable table);

// The table of the built-in plugins `event`, `app`, `path` and `window`.
PluginTable builtin_commands();

}  // namespace framework
