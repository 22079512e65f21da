#pragma once
// Documents and links handed to the app at launch and while it runs. (The namespace is not
// `open`, which the C library already names.)

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace opening {

// Managed state: files and links waiting for the page, empty until opening documents is built.
struct Pending {
    std::mutex mutex;
    std::vector<std::string> files;
    std::vector<std::string> deep_links;
};

// The set-up step: takes in launch files and links. Until opening documents is built nothing is
// taken in.
void setup(const std::vector<std::string>& args);

// The path of a `file` URL, nothing for any other URL.
std::optional<std::string> opened(std::string_view url);
// Files opened through the system while the app runs.
void open_files(const std::vector<std::string>& paths);

}  // namespace opening
