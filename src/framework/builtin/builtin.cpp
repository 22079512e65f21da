#include "framework/plugin.h"

namespace framework {
namespace plugins {
void register_event_plugin();
void register_app_plugin();
void register_path_plugin();
void register_window_plugin();
}  // namespace plugins

void register_builtin_plugins() {
    static bool done = false;
    if (done) return;
    done = true;
    plugins::register_event_plugin();
    plugins::register_app_plugin();
    plugins::register_path_plugin();
    plugins::register_window_plugin();
}

}  // namespace framework
