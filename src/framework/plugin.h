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

// `key` is the whole command key, e.g. "plugin:event|listen". Registering a key twice is a
// programming error that stops the process. Main thread, before or during `run`.
void register_plugin_command(std::string key, PluginCommand command);

// Registers the built-in plugins `event`, `app`, `path` and `window`.
void register_builtin_plugins();

}  // namespace framework
