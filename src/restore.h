#pragma once
// Window session restore: what start-up needs of it.

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace restore {

// Managed state: what a launch restores, held until the pages take it. Empty until session
// restore is built.
struct Restored {
    std::mutex mutex;
    std::map<std::string, std::string> records;  // window label -> the page's record
    std::optional<int> return_to;
};

// The set-up step outside background mode: without a saved session to read, the main window
// is shown (or built and shown).
void launch();

}  // namespace restore
