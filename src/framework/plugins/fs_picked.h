// Files the user chose (in the open or save dialog, or handed to the app by the system): the page may
// read and write them, and those still in the recent designs list may again after a restart.
#pragma once

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fs.h"

namespace framework::plugins::fs {

class Picked {
public:
    // As many as the page's recent designs list holds: a file that falls off that list leaves this one.
    static constexpr std::size_t kLimit = 20;

    explicit Picked(Plugin& fs) : fs_(fs) {}

    // Reads the list kept in `file` and allows every file in it; later changes are written there,
    // readable by the user alone. A missing or unreadable list is an empty one.
    void load(std::filesystem::path file);
    // A file the user chose: allowed now, and kept first.
    void chose(const std::string& path);
    // The recent list took `path` in again: a kept file moves first. Nothing new is allowed.
    void noted(const std::string& path);
    // Newest first.
    std::vector<std::string> kept() const;

private:
    void save_locked() const;

    Plugin& fs_;
    mutable std::mutex mutex_;
    std::optional<std::filesystem::path> file_;
    std::vector<std::string> kept_;
};

}  // namespace framework::plugins::fs
