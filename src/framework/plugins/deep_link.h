// The `plovik:` links the app was started with (or last handed by a second launch).
#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "common.h"

namespace framework::plugins::deep_link {

// Keeps the arguments that are links of exactly the scheme "plovik"; every other argument is not a link.
std::vector<std::string> links_in(const std::vector<std::string>& args);

// Writes the app's desktop entry (named after `identifier`) into `applications_dir`, handling
// `plovik:` links and design files with `executable`, and makes it the default for those links.
// Rewrites the entry only when it changed, so a first run and later runs leave one file.
std::expected<std::filesystem::path, std::string> install_desktop_entry(const std::filesystem::path& applications_dir, const std::string& identifier,
                                                                        const std::filesystem::path& executable);

// The file types Plovik opens, as the desktop entry names them.
inline constexpr const char* kMimeTypes = "x-scheme-handler/plovik;text/html;application/x-plovik-fig;application/x-plovik-pen;";

// The shared-mime-info package that defines the design file types without a standard type.
std::string_view mime_package();

// Writes the package into `data_dir`/mime/packages (named after `identifier`) and rebuilds that
// folder's type database with update-mime-database, so the types are known at once.
std::expected<std::filesystem::path, std::string> install_mime_types(const std::filesystem::path& data_dir, const std::string& identifier);

class Plugin {
public:
    // Answers the current links, or null when there are none.
    Result get_current(const json& args);
    // The links of the latest launch (the host calls this when a second launch hands its arguments over).
    void set_current(std::vector<std::string> links);

private:
    std::mutex mutex_;
    bool loaded_ = false;
    std::vector<std::string> current_;
};

}  // namespace framework::plugins::deep_link
