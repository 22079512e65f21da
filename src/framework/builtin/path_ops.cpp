/*
 * Works on paths as text in the POSIX style and finds base folders by name through GLib, the
 * environment and the dirs helpers. join, resolve and resolve_directory all end in normalize, so
 * their results share one form: no "." steps, no doubled slashes and no trailing slash except for
 * the root. Operations that can fail return a message as the error instead of throwing one. A
 * result says nothing about whether the path exists.
 */
#include "framework/builtin/path_ops.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>

#include <glib.h>

#include "framework/dirs.h"

namespace framework::path_ops {
namespace {
namespace fs = std::filesystem;

// The size test keeps the root: "/a/b//" becomes "/a/b", "///" becomes "/", and an empty path
// stays empty.
std::string trim_trailing_slashes(std::string_view path) {
    std::string text(path);
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

std::string lower(std::string_view text) {
    std::string out;
    // tolower is undefined for negative values other than EOF, which a plain char can hold for
    // non-ASCII bytes; hence the cast to unsigned char.
    for (char c : text) out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return out;
}

// GLib returns null for a folder that isn't configured. The string belongs to GLib, and the path
// takes a copy of it.
std::optional<fs::path> special(GUserDirectory which) {
    const char* dir = g_get_user_special_dir(which);
    if (!dir) return std::nullopt;
    return fs::path(dir);
}

// /proc/self/exe links to the running program, so its parent is the folder of the binary, whatever
// the working directory is.
std::optional<fs::path> executable_folder() {
    std::error_code error;
    auto exe = fs::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    return exe.parent_path();
}

// Compares in lower case, so the page's "appData" matches "appdata". An empty result can mean an
// unknown name or a folder that isn't set; resolve_directory asks known_folder first to tell the
// two apart.
std::optional<fs::path> base_folder(std::string_view name, std::string_view identifier) {
    auto id = std::string(identifier);
    auto key = lower(name);
    if (key == "home") return dirs::home_dir();
    if (key == "temp") return dirs::temp_dir();
    if (key == "appdata" || key == "applocaldata") return dirs::app_data_dir(identifier);
    if (key == "appconfig") return dirs::app_config_dir(identifier);
    if (key == "appcache") return dirs::cache_dir() / id;
    if (key == "applog") return dirs::app_data_dir(identifier) / "logs";
    if (key == "data" || key == "localdata") return dirs::local_data_dir();
    if (key == "config") return fs::path(g_get_user_config_dir());
    if (key == "cache") return dirs::cache_dir();
    if (key == "runtime") {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        // A variable that is set but empty counts as unset. The runtime folder has no default,
        // unlike the executable folder below, which falls back to ~/.local/bin.
        if (!runtime || !*runtime) return std::nullopt;
        return fs::path(runtime);
    }
    if (key == "font") return dirs::local_data_dir() / "fonts";
    if (key == "executable") {
        const char* bin = std::getenv("XDG_BIN_HOME");
        return bin && *bin ? fs::path(bin) : dirs::home_dir() / ".local" / "bin";
    }
    if (key == "resource") return executable_folder();
    if (key == "audio") return special(G_USER_DIRECTORY_MUSIC);
    if (key == "desktop") return special(G_USER_DIRECTORY_DESKTOP);
    if (key == "document") return special(G_USER_DIRECTORY_DOCUMENTS);
    if (key == "download") return special(G_USER_DIRECTORY_DOWNLOAD);
    if (key == "picture") return special(G_USER_DIRECTORY_PICTURES);
    if (key == "public") return special(G_USER_DIRECTORY_PUBLIC_SHARE);
    if (key == "template") return special(G_USER_DIRECTORY_TEMPLATES);
    if (key == "video") return special(G_USER_DIRECTORY_VIDEOS);
    return std::nullopt;
}

// Has to list the same keys as base_folder: a name that is handled only there would be refused as
// unknown before base_folder is asked.
bool known_folder(std::string_view name) {
    static const char* names[] = {"home", "temp", "appdata", "applocaldata", "appconfig", "appcache", "applog",
                                  "data", "localdata", "config", "cache", "runtime", "font", "executable",
                                  "resource", "audio", "desktop", "document", "download", "picture", "public",
                                  "template", "video"};
    auto key = lower(name);
    for (auto* n : names)
        if (key == n) return true;
    return false;
}
}  // namespace

std::expected<std::string, std::string> basename(std::string_view path, std::optional<std::string_view> ext) {
    auto trimmed = trim_trailing_slashes(path);
    auto at = trimmed.rfind('/');
    std::string base = at == std::string::npos ? trimmed : trimmed.substr(at + 1);
    // Reached for "" and for the root: "/" has its slash at 0, and nothing follows it.
    if (base.empty()) return std::unexpected("\"" + std::string(path) + "\" has no file name.");
    // The name must be longer than the suffix, so ".txt" without ".txt" stays ".txt" and doesn't
    // become empty.
    if (ext && !ext->empty() && base.size() > ext->size() && base.ends_with(*ext)) base.resize(base.size() - ext->size());
    return base;
}

std::expected<std::string, std::string> dirname(std::string_view path) {
    auto trimmed = trim_trailing_slashes(path);
    auto at = trimmed.rfind('/');
    if (trimmed == "/" || at == std::string::npos) return std::unexpected("\"" + std::string(path) + "\" has no parent folder.");
    // A slash at 0 is the root itself and has to be kept: "/a" gives "/", whereas "/a/b/" is
    // trimmed to "/a/b" and gives "/a".
    return at == 0 ? std::string("/") : trimmed.substr(0, at);
}

std::string extname(std::string_view path) {
    auto base = basename(path, std::nullopt);
    if (!base) return "";
    auto dot = base->rfind('.');
    // The extension comes without its dot and from the last dot only: "archive.tar.gz" gives "gz".
    // A dot at 0 marks a hidden file, so ".hidden" has none.
    return dot == std::string::npos || dot == 0 ? "" : base->substr(dot + 1);
}

bool is_absolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

std::string normalize(std::string_view path) {
    if (path.empty()) return ".";
    // lexically_normal works on the text alone and doesn't follow symbolic links. It keeps a
    // trailing slash, as in "/a/b/", which the loop below removes.
    auto normal = fs::path(std::string(path)).lexically_normal().string();
    while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
    return normal.empty() ? "." : normal;
}

std::string join(const std::vector<std::string>& paths) {
    std::string joined;
    for (const auto& piece : paths) {
        if (piece.empty()) continue;
        // A slash is added only where one is missing. {"/a", "b", "", "../c"} builds "/a/b/../c",
        // which normalizes to "/a/c". Unlike in resolve, a later absolute piece doesn't start
        // over: {"a", "/b"} gives "a/b".
        if (!joined.empty() && joined.back() != '/') joined.push_back('/');
        joined += piece;
    }
    return normalize(joined);
}

std::string resolve(const std::vector<std::string>& paths, std::string_view cwd) {
    fs::path result(std::string{cwd});
    for (const auto& piece : paths)
        if (!piece.empty()) result /= piece;  // an absolute piece starts over
    return normalize(result.string());
}

std::expected<std::string, std::string> resolve_directory(std::string_view directory, std::string_view identifier,
                                                          std::string_view path) {
    // Checked first, so that an empty result from base_folder below can only mean that a known
    // folder isn't set.
    if (!known_folder(directory)) return std::unexpected("\"" + std::string(directory) + "\" is not a base folder.");
    auto base = base_folder(directory, identifier);
    if (!base) return std::unexpected("The " + std::string(directory) + " folder is not set on this system.");
    if (path.empty()) return normalize(base->string());
    // Has to come before the two are combined, because operator/ drops the base when its right
    // side is absolute.
    if (is_absolute(path)) return std::unexpected("\"" + std::string(path) + "\" must be relative to the base folder.");
    return normalize((*base / std::string(path)).string());
}

}  // namespace framework::path_ops
