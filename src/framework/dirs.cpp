/*
 * Takes each folder from GLib and turns its C string into a path, adding the identifier for the
 * application's own folders. Nothing here creates a folder or checks that it exists.
 */
#include "framework/dirs.h"

#include <glib.h>

namespace framework::dirs {

std::filesystem::path home_dir() { return g_get_home_dir(); }
// An identifier that starts with a slash would replace the base folder, as joining an absolute
// path does.
std::filesystem::path app_data_dir(std::string_view identifier) { return local_data_dir() / std::string(identifier); }
std::filesystem::path app_config_dir(std::string_view identifier) {
    return std::filesystem::path(g_get_user_config_dir()) / std::string(identifier);
}
std::filesystem::path local_data_dir() { return g_get_user_data_dir(); }
std::filesystem::path runtime_dir() { return g_get_user_runtime_dir(); }
std::filesystem::path temp_dir() { return g_get_tmp_dir(); }
std::filesystem::path cache_dir() { return g_get_user_cache_dir(); }

}  // namespace framework::dirs
