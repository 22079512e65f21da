// File system commands for the page: whole-file reads and writes, folder listing and changes,
// numbered file handles, and a debounced change watcher.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>

#include "common.h"
#include "resources.h"

namespace framework::plugins::fs {

// Tells whether one absolute, normalised path is covered by the scopes of the current call.
using PathCheck = std::function<bool(const std::string& path)>;

// The most one whole-file read takes; a caller may ask for less.
inline constexpr std::uint64_t kReadLimit = 256ull << 20;

// `..` and `.` resolved without touching the disk; fails on a relative or empty path.
std::expected<std::string, std::string> normalize(const std::string& raw);
// The path with every symbolic link along it followed (parts that do not exist yet kept as written).
std::expected<std::string, std::string> resolve_links(const std::string& normalized);

// The end of the error of a rename refused because something already has the new name; the page
// tells that refusal from other failures by it.
inline constexpr const char* kTargetExists = "the target already exists.";

// Renames `from` to `to` unless something already has the name `to`; 0, or the errno (EEXIST
// when the name is taken, and then nothing changed).
int rename_no_replace(const std::string& from, const std::string& to);
// The same for file systems without an exclusive rename: a hard link under the new name, which
// cannot replace anything, then the old name removed.
int rename_by_link(const std::string& from, const std::string& to);

// Whether `entry` is a temporary file the whole-file write makes beside `base` (".{base}.XXXXXX").
bool is_partial_of(std::string_view entry, std::string_view base);
// Removes the temporary files a write of `base` in `dir` left when it was cut short (the process
// killed): regular files of that pattern at least `min_age` old, never through a link.
void remove_stale_partials(const std::string& dir, const std::string& base, std::chrono::seconds min_age = std::chrono::seconds(60));

class Plugin {
public:
    explicit Plugin(ResourceTable& resources = ResourceTable::shared()) : resources_(resources) {}

    // Lets the page reach one more file or folder (and what is inside it), for example a document
    // the system asked the app to open.
    void allow(const std::string& path);

    // The path the command may use: normalised, and refused when it, or where its links lead, is not allowed.
    std::expected<std::string, std::string> checked(const std::string& raw, const PathCheck& check) const;

    // Whole-file reads take only regular files, up to `options.maxBytes` (at most kReadLimit) bytes.
    Result read_file(const json& args, const PathCheck& check);
    Result read_text_file(const json& args, const PathCheck& check);
    Result write_file(const json& args, const PathCheck& check);
    Result exists(const json& args, const PathCheck& check);
    Result stat(const json& args, const PathCheck& check);
    Result read_dir(const json& args, const PathCheck& check);
    Result mkdir(const json& args, const PathCheck& check);
    Result remove(const json& args, const PathCheck& check);
    Result rename(const json& args, const PathCheck& check);
    Result copy_file(const json& args, const PathCheck& check);

    Result open(const json& args, const PathCheck& check);
    Result read(const json& args);
    Result write(const json& args);
    Result seek(const json& args);
    Result fstat(const json& args);

    // Watches files and folders; changes arrive on the channel `onEvent` as {type, paths}, one message per quiet spell
    // of `options.delayMs` (default 500 ms). Needs the calling thread's GLib main context to run.
    Result watch(const json& args, const PathCheck& check, const ChannelFactory& channels);
    Result unwatch(const json& args);

    // Ends every whole-file read under way and every later one with a failure; the app calls it when
    // it quits, so that no read holds the exit up.
    void cancel_reads() { cancelled_.store(true); }

private:
    bool runtime_allowed(const std::string& path) const;

    ResourceTable& resources_;
    mutable std::mutex allowed_mutex_;
    std::set<std::string> allowed_;
    std::atomic<bool> cancelled_{false};
};

}  // namespace framework::plugins::fs
