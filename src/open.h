#pragma once
// Documents and links handed to the app at launch and while it runs. The page may not have
// started yet, so they wait in queues that it drains. (The namespace is not `open`, which the C
// library already names.)

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace opening {

// A design file waiting for the page; sent as {"path": "…"}.
struct PendingOpenFile {
    std::string path;
    bool operator==(const PendingOpenFile&) const = default;
};
void to_json(nlohmann::json& out, const PendingOpenFile& file);

// Managed state: files and links waiting for the page, each queue behind its own lock.
struct Pending {
    std::mutex files_mutex;
    std::vector<PendingOpenFile> files;
    std::mutex links_mutex;
    std::vector<std::string> deep_links;

    void add_files(const std::vector<std::string>& paths);
    void add_links(const std::vector<std::string>& urls);
    // Empty the queue and answer what was there, oldest first.
    std::vector<PendingOpenFile> take_files();
    std::vector<std::string> take_links();
};

// The canonical path of an existing regular file ending in .html, .htm, .fig or .pen (any case).
std::optional<std::string> file_association_path(const std::filesystem::path& path);

// Arguments (without the program) turned into design files: switches skipped, file URLs decoded,
// relative paths joined to `working_folder`, then the association rule.
std::vector<std::string> paths_from_args(const std::vector<std::string>& args, const std::filesystem::path& working_folder);

// Launch and hand-over arguments: `plovik:` links on one side, design files on the other.
struct Classified {
    std::vector<std::string> links;
    std::vector<std::string> paths;
};
Classified classify(const std::vector<std::string>& args, const std::filesystem::path& working_folder);

// The set-up step: writes the desktop entry and the design file types on first run, so that
// plovik: links and design files reach this app. Launch files and links reach the app right after it as the system's "opened"
// event, so nothing is queued here twice.
void setup(const std::vector<std::string>& args);

// Whether this run writes the desktop entry: only when `applications_dir` has none for
// `identifier` yet, and never in automation or test-command runs.
bool wants_desktop_entry(const std::filesystem::path& applications_dir, const std::string& identifier, bool automation, bool test_commands);

// The path of a `file` URL, nothing for any other URL.
std::optional<std::string> opened(std::string_view url);

// Queues the files (each made reachable by the page's file access), shows the main window and
// tells it "open-associated-files". Nothing happens for an empty list.
void open_files(const std::vector<std::string>& paths);
// Queues the links, shows the main window and tells it "deep-link" with them.
void open_links(const std::vector<std::string>& urls);

// A later launch of the app handed its arguments (program first) and working folder over.
void second_instance(const std::vector<std::string>& argv, const std::filesystem::path& working_folder);

// What the system hands the running app (launch arguments and later launches, as URLs).
void received(const std::vector<std::string>& urls);

}  // namespace opening
