// The framework's own plugins `event`, `app`, `path` and `window`, as one command table.
#include "framework/plugin.h"

namespace framework {
namespace plugins {
void add_event_commands(PluginCommandTable& out);
void add_app_commands(PluginCommandTable& out);
void add_path_commands(PluginCommandTable& out);
void add_window_commands(PluginCommandTable& out);
}  // namespace plugins

PluginCommandTable builtin_commands() {
    PluginCommandTable out;
    plugins::add_event_commands(out);
    plugins::add_app_commands(out);
    plugins::add_path_commands(out);
    plugins::add_window_commands(out);
    return out;
}

}  // namespace framework
