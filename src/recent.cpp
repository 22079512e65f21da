/*
 * Keeps the desktop's recent files and the Open Recent menu in step. A noted path is added to the
 * GtkRecentManager on the main thread; the manager's "changed" signal then rebuilds the menu from
 * the entries registered under this app's name. Choosing an item hands its file to the opening
 * code. Clearing edits the store file directly instead of going through the manager, which picks
 * up the new contents afterwards.
 */
#include "recent.h"

#include <algorithm>

#include <gtk/gtk.h>

#include "framework/main_thread.h"
#include "framework/plugins/commands.h"
#include "menu.h"
#include "open.h"

namespace recent {
namespace {

// Takes ownership of the error and frees it, so callers must not touch it afterwards. A null error
// gives "unknown error".
std::string error_text(GError* error) {
    std::string text = error && error->message ? error->message : "unknown error";
    if (error) g_error_free(error);
    return text;
}

std::filesystem::path store_of(GtkRecentManager* manager) {
    gchar* filename = nullptr;
    // g_object_get returns a newly allocated copy of the string, which is freed below once the
    // path holds its own.
    g_object_get(manager, "filename", &filename, nullptr);
    std::filesystem::path out = filename ? filename : "";
    g_free(filename);
    return out;
}

void refresh_menu() {
    std::vector<menu::RecentItem> items;
    for (auto& file : own_files(gtk_recent_manager_get_default())) items.push_back({std::move(file.label), std::move(file.uri)});
    menu::set_open_recent(items);
}

void on_changed(GtkRecentManager*, gpointer) { refresh_menu(); }

void on_choose(const std::string& uri) { choose(uri); }

void on_clear() {
    // The manager sees the rewritten store through its file monitor and says it changed.
    (void)forget_own_entries(store_of(gtk_recent_manager_get_default()));
    // Rebuilds the menu at once from what the manager holds now; its later "changed" signal
    // rebuilds it again.
    refresh_menu();
}

}  // namespace

void create_controller() {}

void attach() {
    // A second call sets the menu callbacks again but must not connect the signal twice, or each
    // change would rebuild the menu twice.
    static bool attached = false;
    menu::on_open_recent(on_choose, on_clear);
    if (!attached) {
        attached = true;
        g_signal_connect(gtk_recent_manager_get_default(), "changed", G_CALLBACK(on_changed), nullptr);
    }
    refresh_menu();
}

void add(GtkRecentManager* manager, const std::string& path) {
    // The conversion fails for a path that is not absolute; nothing is added then.
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (!uri) return;
    gchar* type = g_content_type_guess(path.c_str(), nullptr, 0, nullptr);
    gchar* mime = type ? g_content_type_get_mime_type(type) : nullptr;
    const gchar* program = g_get_prgname() ? g_get_prgname() : "plovik";
    // The doubled percent sign leaves a literal one, so a program named plovik gives "plovik %u",
    // where %u stands for the file's URI.
    gchar* exec = g_strdup_printf("%s %%u", program);
    GtkRecentData data{};
    data.mime_type = mime ? mime : const_cast<gchar*>("text/html");
    data.app_name = const_cast<gchar*>(kAppName);
    data.app_exec = exec;
    gtk_recent_manager_add_full(manager, uri, &data);
    g_free(exec);
    g_free(mime);
    g_free(type);
    g_free(uri);
}

void note(const std::string& path) {
    // The page's recent list took the file in again: a file the user chose stays reachable after a restart.
    framework::plugins::services().picked.noted(path);
    // The lambda copies the path, because the caller's string may be gone by the time the main
    // thread runs it.
    framework::post_to_main([path] { add(gtk_recent_manager_get_default(), path); });
}

std::vector<RecentFile> own_files(GtkRecentManager* manager, std::size_t limit) {
    struct Found {
        RecentFile file;
        time_t used;
    };
    std::vector<Found> found;
    GList* items = gtk_recent_manager_get_items(manager);
    for (GList* at = items; at; at = at->next) {
        auto* info = static_cast<GtkRecentInfo*>(at->data);
        if (!gtk_recent_info_has_application(info, kAppName) || !gtk_recent_info_is_local(info)) continue;
        gchar* path = g_filename_from_uri(gtk_recent_info_get_uri(info), nullptr, nullptr);
        // The desktop's list can still name files that were deleted or replaced by a folder, so
        // each path is checked on disk.
        if (path && g_file_test(path, G_FILE_TEST_IS_REGULAR)) {
            const gchar* exec = nullptr;
            guint count = 0;
            time_t used = 0;
            gtk_recent_info_get_application_info(info, kAppName, &exec, &count, &used);
            gchar* label = g_filename_display_basename(path);
            found.push_back({{gtk_recent_info_get_uri(info), path, label}, used});
            g_free(label);
        }
        g_free(path);
    }
    g_list_free_full(items, reinterpret_cast<GDestroyNotify>(gtk_recent_info_unref));
    // Last-used times count whole seconds, so ties are common; the stable sort keeps them in the
    // manager's order.
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.used > b.used; });
    std::vector<RecentFile> out;
    for (auto& f : found) {
        // The cut comes after sorting, so 12 files with a limit of 10 lose the two used longest
        // ago.
        if (out.size() == limit) break;
        out.push_back(std::move(f.file));
    }
    return out;
}

void choose(const std::string& uri) {
    auto path = opening::opened(uri);
    if (!path) return;
    // A file deleted or changed into something else since it was listed is not opened.
    auto design = opening::file_association_path(*path);
    if (!design) return;
    opening::open_files({*design});
}

std::expected<void, std::string> forget_own_entries(const std::filesystem::path& store, const std::string& app) {
    std::error_code ec;
    if (!std::filesystem::exists(store, ec)) return {};
    GBookmarkFile* bookmarks = g_bookmark_file_new();
    GError* error = nullptr;
    if (!g_bookmark_file_load_from_file(bookmarks, store.c_str(), &error)) {
        g_bookmark_file_free(bookmarks);
        return std::unexpected(error_text(error));
    }
    // Stays false when no entry carries the app's name; the store is then not rewritten.
    bool changed = false;
    gsize count = 0;
    gchar** uris = g_bookmark_file_get_uris(bookmarks, &count);
    for (gsize i = 0; i < count; ++i) {
        if (!g_bookmark_file_has_application(bookmarks, uris[i], app.c_str(), nullptr)) continue;
        changed = true;
        g_bookmark_file_remove_application(bookmarks, uris[i], app.c_str(), nullptr);
        // Counts the programs still on the entry: one shared with another program has 1 left and
        // stays, one that was only this app's has 0 and is removed.
        gsize left = 0;
        gchar** apps = g_bookmark_file_get_applications(bookmarks, uris[i], &left, nullptr);
        g_strfreev(apps);
        if (left == 0) g_bookmark_file_remove_item(bookmarks, uris[i], nullptr);
    }
    g_strfreev(uris);
    std::expected<void, std::string> result;
    // g_file_set_contents writes a temporary sibling and renames it over the store.
    if (changed && !g_bookmark_file_to_file(bookmarks, store.c_str(), &error)) result = std::unexpected(error_text(error));
    g_bookmark_file_free(bookmarks);
    return result;
}

}  // namespace recent
