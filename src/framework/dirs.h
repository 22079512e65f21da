// The user's folders on Linux, named after the application's identifier where they are its own.
#pragma once

#include <filesystem>
#include <string_view>

namespace framework::dirs {

std::filesystem::path home_dir();
// $APPDATA: $XDG_DATA_HOME/{identifier}
std::filesystem::path app_data_dir(std::string_view identifier);
// The app's configuration folder: $XDG_CONFIG_HOME/{identifier}
std::filesystem::path app_config_dir(std::string_view identifier);
// $LOCALDATA: $XDG_DATA_HOME
std::filesystem::path local_data_dir();
// $RUNTIME: $XDG_RUNTIME_DIR (GLib's fallback when it is unset)
std::filesystem::path runtime_dir();
// $TEMP: the temporary folder
std::filesystem::path temp_dir();
// The XDG cache folder.
std::filesystem::path cache_dir();

}  // namespace framework::dirs
