#pragma once
// Recent documents: the desktop's list of recently used files (GtkRecentManager), which this app
// adds its designs to and shows as File > Open Recent.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

typedef struct _GtkRecentManager GtkRecentManager;

namespace recent {

// The name this app's entries carry in the desktop's list.
inline constexpr const char* kAppName = "Plovik";
// How many files Open Recent lists.
inline constexpr std::size_t kMenuLimit = 10;

struct RecentFile {
    std::string uri;
    std::string path;
    std::string label;
};

// Nothing to create before the application exists on Linux: the desktop's list is a file.
void create_controller();
// Fills File > Open Recent from the desktop's list and keeps it current; main thread, after the
// menu bar is installed.
void attach();
// A design the page noted in its recent list: into the desktop's recent documents, and a file the
// user chose keeps its place among the files reachable after a restart. Any thread; never fails.
void note(const std::string& path);

// Adds a file to a recent list as this app's. Main thread.
void add(GtkRecentManager* manager, const std::string& path);
// This app's files of a recent list that still exist, most recently used first.
std::vector<RecentFile> own_files(GtkRecentManager* manager, std::size_t limit = kMenuLimit);
// A chosen entry: a design file that passes the association rule is opened; anything else is ignored.
void choose(const std::string& uri);
// Takes this app off every entry of the recent-files store; entries other programs share stay, with
// their programs. The store is rewritten in one step; a missing store has nothing to clear.
std::expected<void, std::string> forget_own_entries(const std::filesystem::path& store, const std::string& app = kAppName);

}  // namespace recent
