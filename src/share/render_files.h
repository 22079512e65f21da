// The files of a render job of the Remote service: one folder per job under the app's private
// "plovik-render" folder, one file per frame named after its number and route.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "snapshot/mod.h"

namespace snapshot {

struct SavedFile {
    std::string frame;
    std::string path;
    std::string mime;
};

// ASCII letters, digits and "-" kept, anything else "_" (one per character); "_" trimmed at both
// ends; at most 64 characters; "frame" when nothing is left.
std::string safe_name(std::string_view text);

// Writes the files into the job's folder ("Could not make {}: {}"); stops at the first file it
// cannot write ("Could not write {}: {}"), keeping those written before.
std::expected<std::vector<SavedFile>, std::string> save(std::string_view job_id, const std::vector<RenderedFile>& files);

// Removes what the job folders hold past a day; links are removed, never followed.
void prune_render_dir(const std::filesystem::path& folder);

}  // namespace snapshot
