/*
 * Finds Zed by its folders and builds the server entry for its settings; the configuration folder
 * is worked out anew on each call, so a changed environment takes effect at once.
 */
#include "agents/zed.h"

#include <cstdlib>

namespace agents::zed {

std::filesystem::path config_dir(const std::filesystem::path& home) {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // The base directory specification ignores a relative value.
    if (xdg && *xdg == '/') return std::filesystem::path(xdg) / "zed";
    return home / ".config" / "zed";
}

// Either folder is enough. The error code overload makes an unreadable path count as absent
// instead of throwing.
bool detected(const std::filesystem::path& home) {
    std::error_code ec;
    return std::filesystem::is_directory(config_dir(home), ec) ||
           std::filesystem::is_directory(home / ".local" / "zed.app", ec);
}

nlohmann::ordered_json input(const std::string& command, const std::vector<std::string>& args) {
    nlohmann::ordered_json entry = nlohmann::ordered_json::object();
    entry["source"] = "custom";
    entry["command"] = command;
    entry["args"] = args;
    entry["env"] = nlohmann::ordered_json::object();
    return entry;
}

}  // namespace agents::zed
