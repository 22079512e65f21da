#pragma once
// What the desktop knows of a saved design besides its content: search keywords, a description
// and the creating app as extended attributes, and its picture as the file's thumbnail.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace metadata {

using Result = std::expected<void, std::string>;

// The path when it names a regular file ending in ".html" or ".htm" (any case); else
// "This is not a design file: {path}".
std::expected<std::filesystem::path, std::string> design_path(const std::string& path);

// One extended attribute written as UTF-8 text; the error is the system's own text.
Result set_attribute(const std::filesystem::path& path, const std::string& name, std::string_view value);

// The keywords as one "user.xdg.tags" list: commas inside a keyword become blanks.
std::string tag_list(const std::vector<std::string>& keywords);

// Writes the tags, the comment and the creator "Plovik"; the first failure ends it.
Result tag_design_file(const std::string& path, const std::vector<std::string>& keywords, const std::string& description);

// The picture fitted inside 512 × 512 keeping its shape, centred on a transparent square, as PNG.
std::expected<std::vector<std::uint8_t>, std::string> square_icon(const std::vector<std::uint8_t>& png);

// The folder the desktop's thumbnails live in: $XDG_CACHE_HOME/thumbnails, else ~/.cache/thumbnails.
std::filesystem::path thumbnail_root();

// The thumbnail file of a file URI in one size folder ("large", "x-large"): the URI's MD5 as its name.
std::filesystem::path thumbnail_path(const std::string& uri, std::string_view size);

// Stores a PNG data URL's picture as the design's freedesktop thumbnail, x-large and large.
Result set_design_icon(const std::string& path, const std::string& png_data_url);

}  // namespace metadata
