#pragma once
// The Zed editor: it has no program to look for, only its configuration folder.

#include <filesystem>

#include <nlohmann/json.hpp>

namespace agents::zed {

// "$XDG_CONFIG_HOME/zed" (default "~/.config/zed").
std::filesystem::path config_dir(const std::filesystem::path& home);
bool detected(const std::filesystem::path& home);
// The entry under `context_servers`.
nlohmann::ordered_json input(const std::string& command, const std::vector<std::string>& args);

}  // namespace agents::zed
