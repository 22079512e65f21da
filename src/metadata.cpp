/*
 * Attaches desktop metadata to a design file: tags, a comment and a creator as extended
 * attributes, and an icon as entries in the user's thumbnail cache. Both jobs first pass the path
 * through design_path, and errors travel back as text in std::expected. An icon goes from data URL
 * to bytes, to a decoded picture, to a transparent square, and is then saved in two sizes, each
 * written under a temporary name and renamed into place. square_icon uses the same fitting but
 * returns PNG bytes and writes nothing to disk.
 */
#include "metadata.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>

namespace metadata {
namespace {

// Side of the square in pixels; the x-large thumbnail has this size and the large one half of it,
// 256.
constexpr int kIconSize = 512;
constexpr std::string_view kPngDataUrl = "data:image/png;base64,";

// Releases one reference; the object itself goes away only with its last one.
template <typename T>
struct GObjectFree {
    void operator()(T* object) const { if (object) g_object_unref(object); }
};
// Holds one reference of its own, so a borrowed object needs g_object_ref before it is put in
// here.
template <typename T>
using Owned = std::unique_ptr<T, GObjectFree<T>>;

// For memory that GLib allocated, which must go back through g_free.
struct GFree {
    void operator()(void* p) const { g_free(p); }
};
using OwnedText = std::unique_ptr<gchar, GFree>;

// Takes over the error: the message is copied first, then the error is freed, so a caller must not
// touch it afterwards. The fallback serves when there is no error or no message.
std::string error_text(GError* error, std::string_view fallback) {
    std::string text = error && error->message ? error->message : std::string(fallback);
    if (error) g_error_free(error);
    return text;
}

// The unsigned char parameter matters: tolower is undefined for negative values, which bytes of
// UTF-8 text would give as plain char.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Standard base64 only: the page's data URL is ours, and a stray character means a broken picture.
std::expected<std::vector<std::uint8_t>, std::string> decode_base64(std::string_view text) {
    // Padding may only be the last one or two characters. QQ== passes with the body QQ; Q=Q= fails
    // because three characters follow from the first sign on; QQ=Q fails because a letter comes
    // after it.
    if (text.size() % 4 != 0) return std::unexpected("The icon is not valid base64: its length is not a multiple of four.");
    const auto pad = text.find('=');
    if (pad != std::string_view::npos && (text.size() - pad > 2 || text.find_first_not_of('=', pad) != std::string_view::npos))
        return std::unexpected("The icon is not valid base64: padding inside the text.");
    const auto body = text.substr(0, pad == std::string_view::npos ? text.size() : pad);
    for (unsigned char c : body)
        if (!std::isalnum(c) && c != '+' && c != '/') return std::unexpected("The icon is not valid base64: it has characters outside the alphabet.");
    // g_base64_decode needs a terminated string, which a view does not promise. It also skips
    // characters it does not know, which is why the checks above come first.
    std::string copy(text);
    gsize length = 0;
    guchar* bytes = g_base64_decode(copy.c_str(), &length);
    std::vector<std::uint8_t> out(bytes, bytes + length);
    g_free(bytes);
    return out;
}

// Decodes with the loader fixed to PNG, so a picture in another format is refused even when
// gdk-pixbuf could read it.
std::expected<Owned<GdkPixbuf>, std::string> read_png(const std::vector<std::uint8_t>& png) {
    GError* error = nullptr;
    Owned<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", &error));
    if (!loader) return std::unexpected(error_text(error, "no PNG reader"));
    // The loader has to be closed even after a failed write. In that case error is already set,
    // and a GError must not be set twice, so the close gets null instead.
    const bool written = gdk_pixbuf_loader_write(loader.get(), png.data(), png.size(), &error);
    // Closing also reports a picture cut short.
    const bool closed = gdk_pixbuf_loader_close(loader.get(), written ? &error : nullptr);
    if (!written || !closed) return std::unexpected(error_text(error, "the picture is incomplete"));
    GdkPixbuf* picture = gdk_pixbuf_loader_get_pixbuf(loader.get());
    if (!picture) return std::unexpected(std::string("the picture is empty"));
    // The loader owns the picture and is released on return; the extra reference keeps the picture
    // alive for the caller.
    return Owned<GdkPixbuf>(GDK_PIXBUF(g_object_ref(picture)));
}

// The texts become PNG text chunks through the saver's option arrays. Keys and values run in
// parallel, each ending in null, and point into texts, so the loop must bind by reference and
// texts must outlive the save.
std::expected<std::vector<std::uint8_t>, std::string> encode_png(GdkPixbuf* picture, const std::vector<std::pair<std::string, std::string>>& texts) {
    std::vector<char*> keys;
    std::vector<char*> values;
    for (const auto& [key, value] : texts) {
        keys.push_back(const_cast<char*>(key.c_str()));
        values.push_back(const_cast<char*>(value.c_str()));
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    gchar* buffer = nullptr;
    gsize size = 0;
    GError* error = nullptr;
    if (!gdk_pixbuf_save_to_bufferv(picture, &buffer, &size, "png", keys.data(), values.data(), &error))
        return std::unexpected(error_text(error, "the picture could not be encoded"));
    std::vector<std::uint8_t> out(buffer, buffer + size);
    g_free(buffer);
    return out;
}

std::expected<Owned<GdkPixbuf>, std::string> square_picture(const std::vector<std::uint8_t>& png) {
    auto picture = read_png(png);
    if (!picture) return std::unexpected(picture.error());
    const int width = gdk_pixbuf_get_width(picture->get());
    const int height = gdk_pixbuf_get_height(picture->get());
    // The smaller ratio keeps the whole picture inside the square with its proportions, and small
    // pictures are enlarged. 1024x256 gives min(0.5, 2) = 0.5, so 512x128, placed at x 0 and y
    // 192.
    const double scale = std::min(static_cast<double>(kIconSize) / width, static_cast<double>(kIconSize) / height);
    // The lower bound keeps a very thin picture visible: 2000x1 scales to a height of 0.256, which
    // rounds to 0 and is raised to 1.
    const int fitted_w = std::clamp(static_cast<int>(width * scale + 0.5), 1, kIconSize);
    const int fitted_h = std::clamp(static_cast<int>(height * scale + 0.5), 1, kIconSize);
    Owned<GdkPixbuf> canvas(gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, kIconSize, kIconSize));
    if (!canvas) return std::unexpected(std::string("out of memory"));
    // A new pixbuf holds uninitialised memory, so the margins must be cleared to transparent.
    gdk_pixbuf_fill(canvas.get(), 0x00000000);
    const int x = (kIconSize - fitted_w) / 2;
    const int y = (kIconSize - fitted_h) / 2;
    // The scales are taken again from the rounded sizes, so the picture fills exactly the fitted
    // rectangle.
    gdk_pixbuf_composite(picture->get(), canvas.get(), x, y, fitted_w, fitted_h, x, y, static_cast<double>(fitted_w) / width,
                         static_cast<double>(fitted_h) / height, GDK_INTERP_BILINEAR, 255);
    return canvas;
}

// A private folder, made when missing; an existing one is left as the desktop made it.
Result private_folder(const std::filesystem::path& folder) {
    if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) return std::unexpected(std::strerror(errno));
    return {};
}

// A new file of the owner alone, complete on disk before it takes the name.
Result write_private(const std::filesystem::path& target, const std::vector<std::uint8_t>& bytes) {
    // The temporary file sits beside the target so that the rename stays on one file system and
    // replaces an old file in one step. mkostemp writes the real name into pattern, which the
    // rename and the cleanup then use.
    std::string pattern = (target.parent_path() / (target.filename().string() + ".XXXXXX")).string();
    int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return std::unexpected(std::strerror(errno));
    std::size_t done = 0;
    int failure = 0;
    // write may take only part of the data or be interrupted by a signal, so the loop goes on from
    // done.
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            failure = errno;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // Each step runs only if the ones before it succeeded, except close, which always runs.
    // failure keeps the first error, since close and unlink may change errno.
    if (!failure && ::fchmod(fd, 0600) != 0) failure = errno;
    if (!failure && ::fsync(fd) != 0) failure = errno;
    if (::close(fd) != 0 && !failure) failure = errno;
    if (!failure && ::rename(pattern.c_str(), target.c_str()) != 0) failure = errno;
    if (failure) {
        ::unlink(pattern.c_str());
        return std::unexpected(std::strerror(failure));
    }
    return {};
}

// Writes both sizes under the file's URI. It stops at the first error, so the x-large picture may
// already be in place when the large one fails.
Result write_thumbnail(const std::filesystem::path& design, GdkPixbuf* icon) {
    GError* error = nullptr;
    OwnedText uri(g_filename_to_uri(design.c_str(), nullptr, &error));
    if (!uri) return std::unexpected(error_text(error, "the path has no file address"));
    // Thumbnail readers compare the stored modification time with the file's, so a later edit of
    // the design makes the icon stale. Setting extended attributes does not change that time.
    struct stat st {};
    if (::stat(design.c_str(), &st) != 0) return std::unexpected(std::strerror(errno));
    const std::vector<std::pair<std::string, std::string>> texts = {
        {"tEXt::Thumb::URI", uri.get()},
        {"tEXt::Thumb::MTime", std::to_string(static_cast<long long>(st.st_mtime))},
        {"tEXt::Software", "Plovik"},
    };
    if (auto made = private_folder(thumbnail_root()); !made) return made;
    for (const auto& [size, pixels] : {std::pair{std::string_view("x-large"), kIconSize}, std::pair{std::string_view("large"), kIconSize / 2}}) {
        const auto target = thumbnail_path(uri.get(), size);
        if (auto made = private_folder(target.parent_path()); !made) return made;
        // At full size this takes another reference to the same picture, so both branches hand
        // Owned something to release.
        Owned<GdkPixbuf> scaled(pixels == kIconSize ? GDK_PIXBUF(g_object_ref(icon)) : gdk_pixbuf_scale_simple(icon, pixels, pixels, GDK_INTERP_BILINEAR));
        if (!scaled) return std::unexpected(std::string("out of memory"));
        auto bytes = encode_png(scaled.get(), texts);
        if (!bytes) return std::unexpected(bytes.error());
        if (auto written = write_private(target, *bytes); !written) return written;
    }
    return {};
}

}  // namespace

// Accepts .html and .htm in any letter case, so Page.HTML passes. With the error code given, a
// failed lookup counts as not a regular file instead of throwing.
std::expected<std::filesystem::path, std::string> design_path(const std::string& path) {
    const std::filesystem::path p(path);
    const auto extension = lower(p.extension().string());
    std::error_code ec;
    if ((extension != ".html" && extension != ".htm") || !std::filesystem::is_regular_file(p, ec))
        return std::unexpected("This is not a design file: " + path);
    return p;
}

// Flag 0 creates the attribute or replaces it. The value is stored by length, without a
// terminating zero.
Result set_attribute(const std::filesystem::path& path, const std::string& name, std::string_view value) {
    if (::setxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0) != 0) return std::unexpected(std::strerror(errno));
    return {};
}

// Commas separate the tags, so one inside a keyword becomes a space: {"a,b", "c"} gives a b,c. No
// keywords give an empty text.
std::string tag_list(const std::vector<std::string>& keywords) {
    std::string out;
    for (std::size_t i = 0; i < keywords.size(); ++i) {
        if (i > 0) out += ',';
        std::string keyword = keywords[i];
        std::replace(keyword.begin(), keyword.end(), ',', ' ');
        out += keyword;
    }
    return out;
}

// Sets the attributes in the order listed and stops at the first failure, leaving those already
// set.
Result tag_design_file(const std::string& path, const std::vector<std::string>& keywords, const std::string& description) {
    auto design = design_path(path);
    if (!design) return std::unexpected(design.error());
    for (const auto& [name, value] : {std::pair<std::string, std::string>{"user.xdg.tags", tag_list(keywords)},
                                      {"user.xdg.comment", description},
                                      {"user.xdg.creator", "Plovik"}}) {
        if (auto set = set_attribute(*design, name, value); !set) return set;
    }
    return {};
}

std::expected<std::vector<std::uint8_t>, std::string> square_icon(const std::vector<std::uint8_t>& png) {
    auto square = square_picture(png);
    if (!square) return std::unexpected(square.error());
    return encode_png(square->get(), {});
}

// A relative XDG_CACHE_HOME is ignored, as the base directory specification asks. An unset or
// empty HOME falls back to GLib's answer.
std::filesystem::path thumbnail_root() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (cache && cache[0] == '/') return std::filesystem::path(cache) / "thumbnails";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && home[0] ? home : g_get_home_dir()) / ".cache" / "thumbnails";
}

// The name is the MD5 of the URI in hex, as desktop thumbnail readers expect, so the URI must be
// spelt exactly as it is in the Thumb::URI text.
std::filesystem::path thumbnail_path(const std::string& uri, std::string_view size) {
    OwnedText md5(g_compute_checksum_for_string(G_CHECKSUM_MD5, uri.c_str(), -1));
    return thumbnail_root() / std::string(size) / (std::string(md5.get()) + ".png");
}

// Path, prefix, base64 and picture are all checked before the first write, so a refused icon
// leaves the existing thumbnails as they were.
Result set_design_icon(const std::string& path, const std::string& png_data_url) {
    auto design = design_path(path);
    if (!design) return std::unexpected(design.error());
    if (!png_data_url.starts_with(kPngDataUrl)) return std::unexpected(std::string("The icon must be a PNG data URL."));
    auto bytes = decode_base64(std::string_view(png_data_url).substr(kPngDataUrl.size()));
    if (!bytes) return std::unexpected(bytes.error());
    auto icon = square_picture(*bytes);
    if (!icon) return std::unexpected("Could not read the icon: " + icon.error());
    // The thumbnail names the file by its absolute address.
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(*design, ec);
    // If the absolute path cannot be found, the path goes on as given; g_filename_to_uri then
    // refuses it when it is relative.
    if (auto written = write_thumbnail(ec ? *design : absolute, icon->get()); !written)
        return std::unexpected("Could not write the thumbnail: " + written.error());
    return {};
}

}  // namespace metadata
