// Path operations of the `path` plugin, kept apart from the bridge so they can be tested alone.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace framework::path_ops {

std::expected<std::string, std::string> basename(std::string_view path, std::optional<std::string_view> ext);
std::expected<std::string, std::string> dirname(std::string_view path);
std::string extname(std::string_view path);
bool is_absolute(std::string_view path);
std::string join(const std::vector<std::string>& paths);
std::string normalize(std::string_view path);
std::string resolve(const std::vector<std::string>& paths, std::string_view cwd);
// A base folder by its page name ("appData", "home", "download", …), optionally with a relative
// path inside it.
std::expected<std::string, std::string> resolve_directory(std::string_view directory, std::string_view identifier,
                                                          std::string_view path);

}  // namespace framework::path_ops
