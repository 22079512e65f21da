// Plugin commands "plugin:{plugin}|{command}": each passes the access check of the capability
// set first and then runs with the scopes that admitted it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "framework/acl.h"
#include "framework/invoke.h"

namespace framework {

// The grant holds the scopes of the matching records and the plugin's global scope.
using PluginCommand = std::function<void(Invocation&, const acl::Grant&)>;

// One row of a plugin's command table: the whole key, e.g. "plugin:event|listen", and its handler,
// which reads its arguments by name.
struct PluginCommandRow {
    std::string key;
    PluginCommand run;
};
using PluginCommandTable = std::vector<PluginCommandRow>;

// Registers one key. Registering a key twice is a programming error that stops the process. Main
// thread, before `run`. The host calls it only through install_plugin_commands.
void register_plugin_command(std::string key, PluginCommand command);
// Registers every row of a table.
void install_plugin_commands(PluginCommandTable table);

// The table of the built-in plugins `event`, `app`, `path` and `window`.
PluginCommandTable builtin_commands();

}  // namespace framework
