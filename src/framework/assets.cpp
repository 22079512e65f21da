/*
 * Serves the web files packed into the executable from a sorted table and one Brotli-compressed
 * blob. A request is stripped of its query, percent-decoded and tried against several candidate
 * paths; a binary search finds the entry, and its bytes come from a cache that fills on first use.
 * The exact lookup skips the request handling and shares the rest. The cache is guarded by a mutex
 * and lasts as long as the process.
 */
#include "framework/assets.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "assets_table.h"

namespace framework {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  // The lambda takes unsigned char because tolower is undefined for negative values other than
  // EOF.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Requires the table to be sorted by path in plain byte order. The address returned also serves as
// the cache key in decompressed.
const embedded::PackedAsset* find(std::string_view path) {
  auto table = embedded::packed_assets();
  auto it = std::lower_bound(table.begin(), table.end(), path,
                             [](const embedded::PackedAsset& a, std::string_view p) { return a.path < p; });
  // lower_bound gives the first path not less than the one sought, which may be a different file,
  // so equality is checked separately.
  if (it == table.end() || it->path != path) return nullptr;
  return &*it;
}

// Each entry is decompressed once and kept: the runtime pack alone takes longer than a frame to
// decompress, and every design page the app shows asks for it.
std::shared_ptr<const std::string> decompressed(const embedded::PackedAsset& entry) {
  static std::mutex mutex;
  static std::map<const embedded::PackedAsset*, std::shared_ptr<const std::string>> kept;
  {
    std::lock_guard lock(mutex);
    if (auto found = kept.find(&entry); found != kept.end()) return found->second;
  }
  // Decompression runs outside the lock, so a large file does not hold up requests for others.
  auto bytes = std::make_shared<std::string>(entry.raw_size, '\0');
  std::size_t decoded = entry.raw_size;
  auto result = BrotliDecoderDecompress(entry.size, reinterpret_cast<const std::uint8_t*>(embedded::packed_blob() + entry.offset),
                                        &decoded, reinterpret_cast<std::uint8_t*>(bytes->data()));
  // The table was written by the packer of this build; a mismatch means a corrupt executable.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != entry.raw_size) return nullptr;
  std::lock_guard lock(mutex);
  // Two threads may decompress the same entry at once; emplace then keeps the first result, and
  // both callers get that one.
  return kept.emplace(&entry, std::move(bytes)).first->second;
}

std::optional<Asset> decompress(const embedded::PackedAsset& entry) {
  auto bytes = decompressed(entry);
  if (!bytes) return std::nullopt;
  Asset asset;
  asset.path = std::string(entry.path);
  asset.mime = std::string(mime_type_for(entry.path));
  asset.bytes = *bytes;
  return asset;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Request paths arrive percent-encoded; the table holds the files' own names.
std::string percent_decode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Both digits must be present: "%20" becomes a space, while "%2" at the end or "%zz" is copied
    // unchanged. Output is not decoded again, so "%2541" yields "%41".
    if (s[i] == '%' && i + 2 < s.size()) {
      int hi = hex_value(s[i + 1]), lo = hex_value(s[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(s[i]);
  }
  return out;
}

}  // namespace

std::string_view mime_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 22> kTypes{{
      {"html", "text/html"},        {"htm", "text/html"},          {"js", "text/javascript"},
      {"mjs", "text/javascript"},   {"css", "text/css"},           {"json", "application/json"},
      {"map", "application/json"},  {"wasm", "application/wasm"},  {"svg", "image/svg+xml"},
      {"png", "image/png"},         {"jpg", "image/jpeg"},         {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},         {"webp", "image/webp"},        {"ico", "image/x-icon"},
      {"woff2", "font/woff2"},      {"woff", "font/woff"},         {"ttf", "font/ttf"},
      {"otf", "font/otf"},          {"txt", "text/plain"},         {"xml", "application/xml"},
      {"webmanifest", "application/manifest+json"},
  }};
  // Only the last path segment is searched for a dot, so "/v1.2/readme" has no extension.
  auto slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot + 1 == name.size()) return "application/octet-stream";
  std::string ext = lower(name.substr(dot + 1));
  for (const auto& [e, mime] : kTypes)
    if (e == ext) return mime;
  return "application/octet-stream";
}

std::optional<Asset> lookup_exact(std::string_view path) {
  if (const auto* entry = find(path)) return decompress(*entry);
  return std::nullopt;
}

std::optional<Asset> lookup_asset(std::string_view request) {
  // Cut before decoding, so that an encoded %3F or %23 remains part of the file name.
  std::string_view raw = request.substr(0, request.find_first_of("?#"));
  std::string path = percent_decode(raw);
  if (path.empty() || path.front() != '/') path.insert(path.begin(), '/');
  if (path == "/") path = "/index.html";
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();

  // The order decides which file wins: "/docs/" tries "/docs/", "/docs.html", "/docs/index.html"
  // and finally "/index.html". An unknown path therefore receives the start page instead of
  // nothing.
  const std::string candidates[] = {path, trimmed + ".html", trimmed + "/index.html", "/index.html"};
  for (const auto& candidate : candidates)
    if (const auto* entry = find(candidate)) return decompress(*entry);
  return std::nullopt;
}

std::size_t asset_count() { return embedded::packed_assets().size(); }

// Indexes follow the table's sorted order, and one past the end gives an empty view.
std::string_view asset_path(std::size_t index) {
  auto table = embedded::packed_assets();
  return index < table.size() ? table[index].path : std::string_view();
}

std::span<const std::string_view> csp_script_hashes() { return embedded::script_hashes(); }

}  // namespace framework
