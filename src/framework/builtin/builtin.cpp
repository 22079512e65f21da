// The framework's own plugins `event`, `app`, `path` and `window`, as one command table.
#include "framework/plugin.h"

namespace framework {
namespace plugins {
void add_event_commands(PluginTable& out);
void add_app_commands(PluginTable& out);
void add_path_commands(PluginTable& out);
void add_window_commands(PluginTable& out);
}  // namespace plugins

PluginTable builtin_commands() {
    PluginTable out;
    plugins::add_event_commands(out);
    plugins::add_app_commands(out);
    plugins::add_path_commands(out);
    plugins::add_window_commands(out);
    return out;
}

}  // namespace framework
