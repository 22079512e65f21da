/*
 * Turns raw clipboard flavours into strings that fit a JSON record: a copied URI list becomes
 * local paths, a path that names an image becomes a File with its bytes in base64, HTML bytes
 * become UTF-8, and raw pixels become a PNG. local_paths yields paths in the form read_file takes,
 * and read_file asks image_type before it touches the disk. A step that cannot deliver returns an
 * empty optional without a reason. No state is kept between calls.
 */
#include "clipboard/mod.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>

#include <glib.h>

#include "snapshot/raster.h"

namespace clipboard {
namespace {

struct ImageType {
    std::string_view extension;
    std::string_view mime_type;
};
constexpr std::array<ImageType, 8> kImageTypes{{
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"webp", "image/webp"},
    {"avif", "image/avif"},
    {"bmp", "image/bmp"},
    {"svg", "image/svg+xml"},
}};

// An absent value is written as null, so its key stays in the record.
nlohmann::json or_null(const std::optional<std::string>& value) { return value ? nlohmann::json(*value) : nlohmann::json(nullptr); }

// Takes over a string allocated by GLib and frees it after the copy; null becomes an empty string.
std::string take(gchar* text) {
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

std::string valid_utf8(std::string_view bytes) {
    // An empty view may carry a null pointer, which g_utf8_make_valid does not accept.
    if (bytes.empty()) return {};
    return take(g_utf8_make_valid(bytes.data(), static_cast<gssize>(bytes.size())));
}

bool starts_with_nocase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) { return std::tolower(a) == std::tolower(b); });
}

// The local path of a file: URI; empty for other schemes, other hosts and malformed URIs.
std::optional<std::string> local_path(const std::string& uri) {
    if (!starts_with_nocase(uri, "file:")) return std::nullopt;
    gchar* host = nullptr;
    gchar* path = g_filename_from_uri(uri.c_str(), &host, nullptr);
    const bool local = !host || !*host || g_ascii_strcasecmp(host, "localhost") == 0;
    g_free(host);
    if (!path) return std::nullopt;
    // Taken before the host is judged, so that the path of a foreign host is freed as well.
    std::string out = take(path);
    if (!local) return std::nullopt;
    return out;
}

}  // namespace

nlohmann::json Contents::to_json() const {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& file : files) list.push_back({{"name", file.name}, {"mimeType", file.mime_type}, {"data", file.data}});
    return {{"html", or_null(html)}, {"text", or_null(text)}, {"imagePng", or_null(image_png)}, {"files", std::move(list)}};
}

std::optional<std::string_view> image_type(std::string_view path) {
    const auto slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = name.rfind('.');
    // A leading dot marks a hidden file, not an extension, so ".png" has no type.
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    const std::string_view extension = name.substr(dot + 1);
    // The lengths are compared too, since the prefix test alone would take "pngx" for "png". The
    // result points into the constant table and so outlives path.
    for (const auto& type : kImageTypes)
        if (extension.size() == type.extension.size() && starts_with_nocase(extension, type.extension)) return type.mime_type;
    return std::nullopt;
}

std::vector<std::string> local_paths(std::string_view list) {
    std::vector<std::string> paths;
    std::size_t at = 0;
    // With <=, a last line without a newline is still read; at then becomes list.size() + 1 and
    // the loop ends.
    while (at <= list.size()) {
        auto end = list.find('\n', at);
        if (end == std::string_view::npos) end = list.size();
        std::string_view line = list.substr(at, end - at);
        at = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t' || line.back() == '\0'))
            line.remove_suffix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        if (line.empty() || line.front() == '#') continue;
        // The "copy" or "cut" line drops out here, as it does not begin with file:.
        auto path = local_path(std::string(line));
        if (path && std::find(paths.begin(), paths.end(), *path) == paths.end()) paths.push_back(std::move(*path));
    }
    return paths;
}

std::optional<File> read_file(const std::string& path) {
    auto type = image_type(path);
    if (!type) return std::nullopt;
    // Opened without waiting (a named pipe would block) and checked on the open file, so a file
    // swapped for another after the check is not the one read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat info{};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 ||
        static_cast<std::uint64_t>(info.st_size) > kMaxFileBytes) {
        ::close(fd);
        return std::nullopt;
    }
    // A file that grows while it is read still stops one byte past the limit and is left out.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size) + 1);
    std::size_t got = 0;
    for (;;) {
        // The buffer starts one byte larger than the reported size. For a file of 10 bytes, one
        // read can return 10 and the next, with one byte of room left, returns 0 for the end. The
        // buffer only fills up when the file has grown, and then doubles up to kMaxFileBytes + 1.
        if (got == bytes.size()) {
            if (bytes.size() > kMaxFileBytes) break;
            bytes.resize(std::min<std::size_t>(bytes.size() * 2, kMaxFileBytes + 1));
        }
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (got > kMaxFileBytes) return std::nullopt;
    const auto slash = path.rfind('/');
    return File{valid_utf8(slash == std::string::npos ? path : path.substr(slash + 1)), std::string(*type), base64(bytes.data(), got)};
}

std::optional<std::string> html_text(std::string_view bytes) {
    std::string text;
    auto utf16 = [&](const char* charset) -> bool {
        gsize written = 0;
        // Skips the two bytes of the mark, which would otherwise end up in the text. The length
        // comes from written, since the result may contain NULs.
        gchar* converted = g_convert(bytes.data() + 2, static_cast<gssize>(bytes.size() - 2), "UTF-8", charset, nullptr, &written, nullptr);
        if (!converted) return false;
        text.assign(converted, written);
        g_free(converted);
        return true;
    };
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
        if (!utf16("UTF-16LE")) return std::nullopt;
    } else if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE && static_cast<unsigned char>(bytes[1]) == 0xFF) {
        if (!utf16("UTF-16BE")) return std::nullopt;
    } else {
        // Trailing NULs have to go before valid_utf8: g_utf8_make_valid would turn them into
        // U+FFFD, which the trim below does not remove.
        if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
        while (!bytes.empty() && bytes.back() == '\0') bytes.remove_suffix(1);
        text = valid_utf8(bytes);
    }
    while (!text.empty() && text.back() == '\0') text.pop_back();
    if (text.empty()) return std::nullopt;
    return text;
}

std::optional<std::string> png_base64(const Rgba& image) {
    constexpr std::int64_t kMaxSide = std::numeric_limits<std::uint32_t>::max();
    if (image.width <= 0 || image.height <= 0 || image.width > kMaxSide || image.height > kMaxSide || !image.pixels) return std::nullopt;
    const auto row = static_cast<unsigned __int128>(image.width) * 4;
    if (image.stride < 0 || static_cast<unsigned __int128>(image.stride) < row) return std::nullopt;
    // The last row needs no padding: 2 × 2 pixels at stride 16 take 16 + 8 = 24 bytes. In 128 bits
    // the product cannot overflow for the sides and strides let through above.
    const auto needed = static_cast<unsigned __int128>(image.stride) * static_cast<std::uint64_t>(image.height - 1) + row;
    if (needed > image.size) return std::nullopt;
    snapshot::raster::Picture picture{static_cast<std::uint32_t>(image.width), static_cast<std::uint32_t>(image.height), {}};
    picture.rgba.resize(static_cast<std::size_t>(row) * picture.height);
    // Rows are copied one at a time because the source may pad them while the picture is packed.
    for (std::uint32_t y = 0; y < picture.height; ++y)
        std::memcpy(picture.rgba.data() + std::size_t(y) * static_cast<std::size_t>(row),
                    image.pixels + std::size_t(y) * static_cast<std::size_t>(image.stride), static_cast<std::size_t>(row));
    auto png = snapshot::raster::encode_png(picture);
    if (!png) return std::nullopt;
    return base64(png->data(), png->size());
}

std::string base64(const std::uint8_t* data, std::size_t size) { return take(g_base64_encode(data, size)); }

}  // namespace clipboard
