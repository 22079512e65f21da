#pragma once
// The web page's files, embedded Brotli-compressed, each decompressed on first use and kept.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace framework {

struct Asset {
  std::string path;   // the table entry that answered, e.g. "/index.html"
  std::string mime;   // e.g. "text/javascript"
  std::string bytes;  // decompressed
};

// Looks a request path up with the missing-asset rule: the path, the path + ".html",
// the path + "/index.html", then "/index.html". Query and fragment are ignored; "/" is "/index.html".
std::optional<Asset> lookup_asset(std::string_view path);

// One table entry by its exact absolute path, without the missing-asset rule.
std::optional<Asset> lookup_exact(std::string_view path);

// The MIME type for a file name by its extension; "application/octet-stream" when unknown.
std::string_view mime_type_for(std::string_view path);

// Every embedded path, sorted.
std::size_t asset_count();
std::string_view asset_path(std::size_t index);

// 'sha256-…' of each embedded script's bytes, for a content security policy (none is applied).
std::span<const std::string_view> csp_script_hashes();

}  // namespace framework
