/*
 * Keeps a short, newest-first list of the paths the user chose and passes each one to the plugin's
 * `allow`, so that the page can reach them. `load` brings the list back from disk and names the
 * file that later changes are saved to; until it is called, choices are kept in memory only. The
 * mutex guards the list and the file name.
 */
#include "fs_picked.h"

#include <algorithm>
#include <cstdio>

#include <glib.h>
#include <nlohmann/json.hpp>

namespace framework::plugins::fs {

void Picked::load(std::filesystem::path file) {
    std::vector<std::string> paths;
    gchar* text = nullptr;
    gsize length = 0;
    if (g_file_get_contents(file.c_str(), &text, &length, nullptr)) {
        // With exceptions off, malformed text gives a discarded value, which is not an array, so
        // the list stays empty.
        auto parsed = nlohmann::json::parse(std::string(text, length), nullptr, false);
        if (parsed.is_array())
            for (const auto& entry : parsed)
                if (entry.is_string() && paths.size() < kLimit) paths.push_back(entry.get<std::string>());
        g_free(text);
    }
    std::lock_guard lock(mutex_);
    file_ = std::move(file);
    for (const auto& path : paths) {
        // Saved paths are normalised again, so a relative or empty entry is dropped and duplicates
        // are kept once.
        auto n = normalize(path);
        if (!n || std::find(kept_.begin(), kept_.end(), *n) != kept_.end()) continue;
        kept_.push_back(*n);
        fs_.allow(*n);
    }
}

void Picked::chose(const std::string& path) {
    auto n = normalize(path);
    if (!n) return;
    fs_.allow(*n);
    std::lock_guard lock(mutex_);
    // Erased before it is inserted, so choosing a file again moves it forward without a second
    // entry.
    std::erase(kept_, *n);
    kept_.insert(kept_.begin(), *n);
    // A file that falls off the end stays reachable until the app ends, as any other choice does.
    if (kept_.size() > kLimit) kept_.resize(kLimit);
    save_locked();
}

void Picked::noted(const std::string& path) {
    auto n = normalize(path);
    if (!n) return;
    std::lock_guard lock(mutex_);
    auto found = std::find(kept_.begin(), kept_.end(), *n);
    if (found == kept_.end() || found == kept_.begin()) return;
    // Moves the found entry to the front and shifts the earlier ones back: `[a, b, c]` with `c`
    // noted becomes `[c, a, b]`.
    std::rotate(kept_.begin(), found, found + 1);
    save_locked();
}

std::vector<std::string> Picked::kept() const {
    std::lock_guard lock(mutex_);
    return kept_;
}

// Callers hold `mutex_`. A failed save is only printed; the list in memory stays in force.
void Picked::save_locked() const {
    if (!file_) return;
    std::error_code ec;
    std::filesystem::create_directories(file_->parent_path(), ec);
    std::string text = nlohmann::json(kept_).dump();
    GError* error = nullptr;
    // Written whole, then renamed over the old list, readable by the user alone: the list names their files.
    if (!g_file_set_contents_full(file_->c_str(), text.data(), static_cast<gssize>(text.size()),
                                  G_FILE_SET_CONTENTS_CONSISTENT, 0600, &error)) {
        std::fprintf(stderr, "Could not keep the list of chosen files: %s\n", error ? error->message : "unknown error");
        if (error) g_error_free(error);
    }
}

}  // namespace framework::plugins::fs
