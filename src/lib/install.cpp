// The one place where the host's command tables are installed.
#include "framework/plugin.h"
#include "framework/plugins/commands.h"
#include "lib/commands.h"

namespace lib {

void install_commands() {
    // The test host puts the bridge's end-to-end fixture in the app table's place before it starts.
    if (!framework::has_command_hook()) framework::set_command_hook(dispatch);
    framework::install_plugin_commands(framework::builtin_commands());
    framework::install_plugin_commands(framework::plugins::all_commands(framework::plugins::services()));
}

}  // namespace lib
