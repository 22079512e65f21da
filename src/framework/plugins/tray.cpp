/*
 * Keeps tray icons as entries in the shared resource table, with each setter finding its icon
 * again through the "rid" in its arguments. Creating one checks for a tray host, settles the id
 * and the icon folder, builds the indicator with its icon, menu and texts, and activates and
 * registers it last. Icons reach the host as PNG files, so each entry also owns the file it last
 * wrote and deletes it on closing. Errors come back as sentences in the result.
 */
#include "tray.h"

#include <sys/stat.h>
#include <unistd.h>

#include <libayatana-appindicator/app-indicator.h>

namespace framework::plugins::tray {
namespace {

// Owns one reference to the indicator and the icon file on disk. Both go when the entry is closed
// or when the last shared pointer to it drops.
struct Tray : Resource {
    const char* kind() const override { return "tray"; }
    std::string id;
    AppIndicator* indicator = nullptr;
    std::filesystem::path icon_dir;
    // The file written last, empty until a first icon succeeds. It is a full path, so it stays
    // right when icon_dir changes later.
    std::filesystem::path icon_file;
    unsigned icon_serial = 0;
    bool menu_on_left_click = true;
    // Can run twice, once through the table and once from the destructor, so the indicator is set
    // to null after its reference is given up.
    void close() override {
        if (indicator) {
            app_indicator_set_status(indicator, APP_INDICATOR_STATUS_PASSIVE);
            g_object_unref(indicator);
        }
        indicator = nullptr;
        if (!icon_file.empty()) ::unlink(icon_file.c_str());
    }
    ~Tray() override { close(); }
};

std::expected<std::shared_ptr<Tray>, std::string> tray_arg(ResourceTable& table, const json& args) {
    auto rid = uint_arg(args, "rid");
    if (!rid) return std::unexpected(rid.error());
    return table.get_as<Tray>(static_cast<std::uint32_t>(*rid), "tray icon");
}

// The icon folder: made for this user only, and refused when something else holds its place.
std::expected<std::filesystem::path, std::string> icon_folder(const std::filesystem::path& wanted) {
    // An empty path means the default folder below the user's runtime directory.
    std::filesystem::path dir = wanted.empty() ? std::filesystem::path(g_get_user_runtime_dir()) / "plovik-tray" : wanted;
    ::mkdir(dir.c_str(), 0700);
    // The result of mkdir is not looked at, because a folder that exists already is fine; this
    // check decides. lstat does not follow links, so a symbolic link in that place is refused even
    // when it points to a folder.
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return std::unexpected("The tray icon folder " + dir.string() + " is not a folder of this user.");
    return dir;
}

// Writes the image to a new file first and switches the indicator afterwards. If writing fails,
// the previous icon and its file stay as they were; the serial has moved on, so the next attempt
// uses yet another name.
std::expected<void, std::string> apply_icon(Tray& t, ResourceTable& table, const json& icon) {
    auto img = image::image_arg(table, icon);
    if (!img) return std::unexpected(img.error());
    // Hosts cache icons by name, so every change gets a new file name.
    auto file = t.icon_dir / (t.id + "-" + std::to_string(++t.icon_serial) + ".png");
    GdkPixbuf* pixbuf = image::to_pixbuf(**img);
    GError* error = nullptr;
    bool ok = gdk_pixbuf_save(pixbuf, file.c_str(), "png", &error, nullptr);
    g_object_unref(pixbuf);
    if (!ok) {
        std::string msg = "Could not write the tray icon " + file.string() + ": " + (error ? error->message : "unknown error") + ".";
        g_clear_error(&error);
        return std::unexpected(msg);
    }
    // The old file goes only once the new one is complete.
    if (!t.icon_file.empty()) ::unlink(t.icon_file.c_str());
    t.icon_file = file;
    // The host looks the icon up by name in this folder, so the name is the file name without its
    // ending: "remote-2.png" is announced as "remote-2". The folder is set each time because
    // set_temp_dir_path may have changed it.
    app_indicator_set_icon_theme_path(t.indicator, t.icon_dir.c_str());
    app_indicator_set_icon_full(t.indicator, file.stem().c_str(), t.id.c_str());
    return {};
}

std::expected<void, std::string> apply_menu(Tray& t, menu::Plugin& menus, const json& rid) {
    auto gtk = menus.gtk_menu(rid, "");
    if (!gtk) return std::unexpected(gtk.error());
    app_indicator_set_menu(t.indicator, GTK_MENU(*gtk));
    return {};
}

// A missing value and one that is not a string both give "", which set_title and set_tooltip turn
// into a null pointer to clear the text.
std::string text_value(const json& args) {
    return args.contains("value") && args["value"].is_string() ? args["value"].get<std::string>() : "";
}

}  // namespace

// Asks the bus whether the watcher name has an owner. The call blocks for up to two seconds, and
// every failure on the way counts as no tray.
bool tray_host_running() {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) return false;
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
                                                  g_variant_new("(s)", "org.kde.StatusNotifierWatcher"), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE,
                                                  2000, nullptr, nullptr);
    g_object_unref(bus);
    if (!reply) return false;
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    return owned;
}

Result Plugin::create(const json& args) {
    if (!tray_host_running())
        return std::unexpected(std::string("There is no system tray on this desktop (no StatusNotifierItem host is running), so the tray icon cannot be shown."));
    // The entry joins the table only in the last line. Each early return before that drops this
    // pointer, and the destructor then releases the indicator and deletes an icon already written.
    auto t = std::make_shared<Tray>();
    t->id = args.contains("id") && args["id"].is_string() ? args["id"].get<std::string>() : "plovik-tray-" + std::to_string(next_++);
    // The id becomes part of a file name, so other characters turn into dashes. This happens byte
    // by byte and before the duplicate check: "a.b" and "a b" both become "a-b", and the second is
    // refused.
    for (char& c : t->id)
        if (!g_ascii_isalnum(c) && c != '-' && c != '_') c = '-';
    if (auto same = get_by_id(json{{"id", t->id}}); same && !std::get<json>(*same).is_null())
        return std::unexpected("A tray icon with the id " + t->id + " exists already.");
    std::filesystem::path wanted = args.contains("tempDirPath") && args["tempDirPath"].is_string() ? args["tempDirPath"].get<std::string>() : "";
    auto dir = icon_folder(wanted);
    if (!dir) return std::unexpected(dir.error());
    t->icon_dir = *dir;
    // A new indicator starts out passive, so nothing shows while it is being filled in. The themed
    // icon named here stays when no icon is given.
    t->indicator = app_indicator_new(t->id.c_str(), "image-x-generic", APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
    if (args.contains("icon") && !args["icon"].is_null())
        if (auto ok = apply_icon(*t, resources_, args["icon"]); !ok) return std::unexpected(ok.error());
    // A StatusNotifierItem shows nothing without a menu, so a tray without one gets an empty menu.
    if (args.contains("menu") && !args["menu"].is_null()) {
        if (auto ok = apply_menu(*t, menus_, args["menu"]); !ok) return std::unexpected(ok.error());
    } else {
        GtkWidget* empty = gtk_menu_new();
        app_indicator_set_menu(t->indicator, GTK_MENU(empty));
    }
    // The names cross over here: "title" becomes the indicator's label beside the icon, while
    // "tooltip" becomes its title.
    if (args.contains("title") && args["title"].is_string()) app_indicator_set_label(t->indicator, args["title"].get<std::string>().c_str(), nullptr);
    if (args.contains("tooltip") && args["tooltip"].is_string()) app_indicator_set_title(t->indicator, args["tooltip"].get<std::string>().c_str());
    t->menu_on_left_click = bool_opt(args, "menuOnLeftClick", true);
    app_indicator_set_status(t->indicator, APP_INDICATOR_STATUS_ACTIVE);
    return Reply(json(resources_.add(t)));
}

// Searches the whole table, which also holds menus, images and other kinds; the cast gives null
// for those and they are passed over. An unknown id is a null reply, not an error, and both create
// and remove_by_id rely on that difference.
Result Plugin::get_by_id(const json& args) {
    auto id = string_arg(args, "id");
    if (!id) return std::unexpected(id.error());
    for (std::uint32_t rid : resources_.ids()) {
        auto t = std::dynamic_pointer_cast<Tray>(resources_.get(rid));
        if (t && t->id == *id) return Reply(json(rid));
    }
    return Reply(json(nullptr));
}

// Replies true when an icon was closed and false when no icon has the id, so removing twice is no
// error.
Result Plugin::remove_by_id(const json& args) {
    auto found = get_by_id(args);
    if (!found) return found;
    const json& rid = std::get<json>(*found);
    if (rid.is_null()) return Reply(json(false));
    resources_.close(rid.get<std::uint32_t>());
    return Reply(json(true));
}

Result Plugin::set_icon(const json& args) {
    auto t = tray_arg(resources_, args);
    if (!t) return std::unexpected(t.error());
    // Without an icon the themed one from create returns. The last written file stays recorded and
    // is deleted by the next icon or on closing.
    if (!args.contains("icon") || args["icon"].is_null()) {
        app_indicator_set_icon_full((*t)->indicator, "image-x-generic", (*t)->id.c_str());
        return Reply(json(nullptr));
    }
    if (auto ok = apply_icon(**t, resources_, args["icon"]); !ok) return std::unexpected(ok.error());
    return Reply(json(nullptr));
}

// Template images are a Mac idea (an icon drawn in the menu bar's colour); the icon itself still applies.
Result Plugin::set_icon_as_template(const json& args) {
    // Still looks the icon up, so a wrong rid is reported as in the other setters.
    auto t = tray_arg(resources_, args);
    if (!t) return std::unexpected(t.error());
    return Reply(json(nullptr));
}

Result Plugin::set_icon_with_as_template(const json& args) { return set_icon(args); }

Result Plugin::set_menu(const json& args) {
    auto t = tray_arg(resources_, args);
    if (!t) return std::unexpected(t.error());
    // Taking the menu away means putting a fresh empty one in its place, for the same reason as in
    // create.
    if (!args.contains("menu") || args["menu"].is_null()) {
        app_indicator_set_menu((*t)->indicator, GTK_MENU(gtk_menu_new()));
        return Reply(json(nullptr));
    }
    if (auto ok = apply_menu(**t, menus_, args["menu"]); !ok) return std::unexpected(ok.error());
    return Reply(json(nullptr));
}

Result Plugin::set_show_menu_on_left_click(const json& args) {
    auto t = tray_arg(resources_, args);
    if (!t) return std::unexpected(t.error());
    // StatusNotifierItem hosts open the menu on any click; the choice is kept for queries only.
    (*t)->menu_on_left_click = bool_opt(args, "onLeft", true);
    return Reply(json(nullptr));
}

// Affects later icons only. The current file stays in the old folder until the next icon is
// written to the new one, and is then deleted there.
Result Plugin::set_temp_dir_path(const json& args) {
    auto t = tray_arg(resources_, args);
    if (!t) return std::unexpected(t.error());
    std::filesystem::path wanted = args.contains("path") && args["path"].is_string() ? args["path"].get<std::string>() : "";
    auto dir = icon_folder(wanted);
    if (!dir) return std::unexpected(dir.error());
    (*t)->icon_dir = *dir;
    return Reply(json(nullptr));
}

Result Plugin::set_title(const json& args) {
    auto t = tray_arg(resources_, args);
    if (!t) return std::unexpected(t.error());
    std::string text = text_value(args);
    app_indicator_set_label((*t)->indicator, text.empty() ? nullptr : text.c_str(), nullptr);
    return Reply(json(nullptr));
}

Result Plugin::set_tooltip(const json& args) {
    auto t = tray_arg(resources_, args);
    if (!t) return std::unexpected(t.error());
    std::string text = text_value(args);
    app_indicator_set_title((*t)->indicator, text.empty() ? nullptr : text.c_str());
    return Reply(json(nullptr));
}

Result Plugin::set_visible(const json& args) {
    auto t = tray_arg(resources_, args);
    if (!t) return std::unexpected(t.error());
    if (!args.contains("visible") || !args["visible"].is_boolean()) return std::unexpected(std::string("The argument \"visible\" must be true or false."));
    // Hiding only makes the item passive. The entry, its icon file and its menu are kept, so it
    // can be shown again.
    app_indicator_set_status((*t)->indicator, args["visible"].get<bool>() ? APP_INDICATOR_STATUS_ACTIVE : APP_INDICATOR_STATUS_PASSIVE);
    return Reply(json(nullptr));
}

}  // namespace framework::plugins::tray
