// Opening links and files with the user's default applications, and showing a file in the file manager.
#pragma once

#include <string>
#include <vector>

#include "common.h"
#include "fs.h"

namespace framework::plugins::opener {

// Tells whether a link is covered by the opener's scopes for this call.
using UrlCheck = std::function<std::expected<void, std::string>(const std::string& url)>;

// Shows these existing paths selected in the file manager (its ShowItems on the session bus);
// without one, opens the folder of the first path.
std::expected<void, std::string> show_in_file_manager(const std::vector<std::string>& paths);

class Plugin {
public:
    // `url`: opened with the default handler of its scheme once the check admits it.
    Result open_url(const json& args, const UrlCheck& check);
    // `path`: a file or folder the path scopes allow, opened with its default application.
    Result open_path(const json& args, const fs::PathCheck& check);
    // `path` (or `paths`): shown selected in the file manager; without one on the session bus, the folder opens.
    Result reveal_item_in_dir(const json& args);

private:
    fs::Plugin paths_;  // only for its path normalisation and link checks
};

}  // namespace framework::plugins::opener
