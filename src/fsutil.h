#pragma once
// Files written so that a reader never sees a half-written file, JSON in one fixed pretty form,
// and text files that may not exist.

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace fsutil {

using Result = std::expected<void, std::string>;

// Writes through a temporary sibling ("<name>.plovik-tmp"), flushed to disk, renamed over the
// target. A symlinked target keeps its link: the file it points at is replaced.
Result atomic_write(const std::filesystem::path& path, std::span<const std::byte> contents);
Result atomic_write(const std::filesystem::path& path, std::string_view contents);
Result atomic_write(const std::filesystem::path& path, const std::vector<unsigned char>& contents);
// As atomic_write, with `unchanged` asked right before the rename: when it answers false the target
// is left as it is and the answer is false (another program wrote it meanwhile).
std::expected<bool, std::string> atomic_write_if(const std::filesystem::path& path, std::string_view contents,
                                                 const std::function<bool()>& unchanged);
inline Result atomic_write(const std::filesystem::path& path, const std::string& contents) {
    return atomic_write(path, std::string_view(contents));
}
inline Result atomic_write(const std::filesystem::path& path, const char* contents) {
    return atomic_write(path, std::string_view(contents));
}

// Two blanks per level, the record's own key order, no newline at the end.
std::expected<std::string, std::string> pretty_json(const nlohmann::ordered_json& record);
Result write_json(const std::filesystem::path& path, const nlohmann::ordered_json& record);

// The whole file as UTF-8 text; nothing when it does not exist.
std::expected<std::optional<std::string>, std::string> read_optional(const std::filesystem::path& path);

// The sibling a write of `target` goes through.
std::filesystem::path temporary_sibling(const std::filesystem::path& target);

namespace testing {
// Called after the temporary sibling is complete and before the rename; lets tests stop the
// process at the worst moment.
void set_before_rename_hook(void (*hook)(const std::filesystem::path& sibling));
}

}  // namespace fsutil
