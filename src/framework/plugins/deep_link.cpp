/*
 * Picks `plovik:` links out of argument lists and registers the app with the Linux desktop through
 * GIO and update-mime-database. Both installers go through write_unless_same, so a repeated run
 * leaves an unchanged file alone, and both report failure as text in std::expected. Plugin keeps
 * the latest filtered links behind a mutex: they come from the process's own arguments on the
 * first read, unless set_current has already supplied others.
 */
#include "deep_link.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <glib.h>

#include "mime_package.h"
#include "process.h"

namespace framework::plugins::deep_link {

namespace {

/// Writes `text` to `file` unless the file already holds exactly that; answers whether it wrote.
std::expected<bool, std::string> write_unless_same(const std::filesystem::path& file, std::string_view text) {
    gchar* old = nullptr;
    gsize old_len = 0;
    // A file that cannot be read counts as different, so a first run goes on to write. The && also
    // keeps string_view from being built on the null `old`.
    bool same = g_file_get_contents(file.c_str(), &old, &old_len, nullptr) && std::string_view(old, old_len) == text;
    g_free(old);
    if (same) return false;
    GError* error = nullptr;
    // GLib writes a temporary file and renames it over the old one, so a reader does not meet half
    // an entry. The length is passed because a string_view need not end in a null byte.
    if (!g_file_set_contents(file.c_str(), text.data(), static_cast<gssize>(text.size()), &error)) {
        std::string msg = "Could not write " + file.string() + ": " + (error ? error->message : "unknown error") + ".";
        g_clear_error(&error);
        return std::unexpected(msg);
    }
    return true;
}

}  // namespace

std::vector<std::string> links_in(const std::vector<std::string>& args) {
    std::vector<std::string> out;
    for (const auto& a : args) {
        gchar* scheme = g_uri_parse_scheme(a.c_str());
        if (scheme && g_ascii_strcasecmp(scheme, "plovik") == 0 && std::string(scheme) == "plovik") out.push_back(a);
        g_free(scheme);
    }
    return out;
}

std::expected<std::filesystem::path, std::string> install_desktop_entry(const std::filesystem::path& applications_dir, const std::string& identifier,
                                                                        const std::filesystem::path& executable) {
    std::error_code ec;
    std::filesystem::create_directories(applications_dir, ec);
    if (ec) return std::unexpected("Could not create " + applications_dir.string() + ": " + ec.message() + ".");
    // The program path is quoted as the desktop-entry rules ask, so a path with spaces still starts.
    std::string exec = executable.string(), quoted;
    for (char c : exec) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    std::string entry =
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=Plovik\n"
        "Comment=Design the screens of web sites and apps\n"
        "Exec=\"" +
        quoted +
        "\" %U\n"
        "Icon=" +
        identifier +
        "\n"
        "Terminal=false\n"
        "Categories=Graphics;Development;\n"
        "MimeType=" +
        std::string(kMimeTypes) +
        "\n"
        "StartupNotify=true\n"
        "StartupWMClass=" +
        identifier + "\n";
    auto file = applications_dir / (identifier + ".desktop");
    // `!written` is true for an error and not for a value of false, so an unchanged entry still
    // goes on to be registered as the default below.
    if (auto written = write_unless_same(file, entry); !written) return std::unexpected(written.error());
    GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(file.c_str());
    if (!info) return std::unexpected("The desktop entry " + file.string() + " could not be read back.");
    GError* error = nullptr;
    bool ok = g_app_info_set_as_default_for_type(G_APP_INFO(info), "x-scheme-handler/plovik", &error);
    g_object_unref(info);
    if (!ok) {
        std::string msg = std::string("Could not make Plovik open plovik: links: ") + (error ? error->message : "unknown error") + ".";
        g_clear_error(&error);
        return std::unexpected(msg);
    }
    return file;
}

std::string_view mime_package() { return kMimePackage; }

std::expected<std::filesystem::path, std::string> install_mime_types(const std::filesystem::path& data_dir, const std::string& identifier) {
    auto packages = data_dir / "mime" / "packages";
    std::error_code ec;
    std::filesystem::create_directories(packages, ec);
    if (ec) return std::unexpected("Could not create " + packages.string() + ": " + ec.message() + ".");
    auto file = packages / (identifier + ".xml");
    auto written = write_unless_same(file, mime_package());
    if (!written) return std::unexpected(written.error());
    // The database is built again only when the package changed or the database is missing or older than
    // it, so an ordinary start runs no tool.
    auto cache = data_dir / "mime" / "mime.cache";
    std::error_code cache_ec, file_ec;
    auto cache_time = std::filesystem::last_write_time(cache, cache_ec);
    auto file_time = std::filesystem::last_write_time(file, file_ec);
    // Equal times count as up to date. A missing cache sets cache_ec and leads to a rebuild, and
    // so does a cache stamped 09:00 beside a package stamped 10:00. That also retries a build that
    // failed earlier, as long as the cache is still missing or older.
    if (!*written && !cache_ec && !file_ec && cache_time >= file_time) return file;
    gchar* tool = g_find_program_in_path("update-mime-database");
    if (!tool) return std::unexpected(std::string("The design file types were written to ") + file.string() +
                                      ", but update-mime-database (shared-mime-info) is not installed to make them known.");
    std::string folder = (data_dir / "mime").string();
    gchar* argv[] = {tool, const_cast<gchar*>(folder.c_str()), nullptr};
    gint status = 0;
    GError* error = nullptr;
    gchar* err_text = nullptr;
    bool ran = g_spawn_sync(nullptr, argv, nullptr, G_SPAWN_STDOUT_TO_DEV_NULL, nullptr, nullptr, nullptr, &err_text, &status, &error);
    g_free(tool);
    // Copied before err_text and error are freed below. A true from g_spawn_sync says just that
    // the tool was started and waited for, so its exit status is checked separately: exit code 1
    // is a failure with `ran` true.
    std::string why = ran ? (err_text ? err_text : "") : (error ? error->message : "unknown error");
    g_free(err_text);
    g_clear_error(&error);
    if (!ran || !g_spawn_check_wait_status(status, nullptr))
        return std::unexpected("Could not make the design file types known: update-mime-database " + folder + " failed" + (why.empty() ? "." : ": " + why));
    return file;
}

Result Plugin::get_current(const json&) {
    std::lock_guard lock(mutex_);
    if (!loaded_) {
        auto args = process::own_arguments();
        if (!args.empty()) args.erase(args.begin());
        current_ = links_in(args);
        loaded_ = true;
    }
    if (current_.empty()) return Reply(json(nullptr));
    return Reply(json(current_));
}

// Replaces the earlier links, so a launch without links makes get_current answer null. Setting
// loaded_ even then keeps a later read from bringing back the links of the process's own start.
void Plugin::set_current(std::vector<std::string> links) {
    std::lock_guard lock(mutex_);
    current_ = links_in(links);
    loaded_ = true;
}

}  // namespace framework::plugins::deep_link
