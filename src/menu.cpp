/*
 * Turns the JSON menu schema into a GTK menu bar and keeps it in step with the page, the open
 * windows and the recent files. install_app_menu parses the schema, builds the menus together with
 * their application actions, and hands the finished model to the default application. Choosing a
 * schema or host item passes its id to menu_events, while entries such as About, Minimize and Zoom
 * run callbacks defined here. The state of the bar lives in one object, installed, whose map of
 * ids lets later commands find an item's action and its place in the model. The recent-file
 * handlers sit outside that object, so they can be set before a bar exists and outlive a
 * reinstall.
 */
#include "menu.h"

#include <gtk/gtk.h>

#include <functional>

#include <nlohmann/json.hpp>

#include "framework/application.h"
#include "framework/context.h"
#include "framework/window.h"
#include "menu_events.h"
#include "text_menu.h"
#include "window.h"

namespace menu {
namespace {

// One item of the installed bar: where its model entry sits (so its label can be replaced in
// place) and the action that carries its enabled and checked states.
struct Item {
    ItemKind kind = ItemKind::Plain;
    // Borrowed: the bar keeps the section alive through its chain of submenus, so the pointer is
    // good until uninstall_app_menu drops the bar.
    GMenu* section = nullptr;
    // Index within section, not within the whole menu. It stays right because a relabelled item
    // goes back to the index it was taken from.
    int position = 0;
    // The label as given, before literal() doubles underscores, so it can be compared directly
    // with text from the page.
    std::string label;
    // Set when the key is displayed but left to the page; install_app_menu uses it to find which
    // bindings to clear.
    std::optional<std::string> shown;
    // Borrowed from the application's action map. Null for the Open Recent submenu, which has no
    // action, so code that takes any kind of item must test it.
    GSimpleAction* action = nullptr;
};

// Everything one installed bar needs for later updates and for its removal. bar is the one
// reference owned here; the other menu and action pointers are borrowed and stop being valid once
// the bar and its actions are removed.
struct Installed {
    GtkApplication* app = nullptr;
    GMenu* bar = nullptr;
    GMenu* window_list = nullptr;
    GMenu* open_recent = nullptr;
    GSimpleAction* recent_clear = nullptr;
    std::vector<std::string> titles;
    std::map<std::string, Item> items;
    // Bare names without the "app." prefix. uninstall_app_menu walks this list, so an action added
    // to the application but not recorded here would stay behind after the bar is gone.
    std::vector<std::string> actions;
    // Window labels behind the Window menu's entries, in order. They are kept because titles alone
    // cannot show that an entry now stands for a different window.
    std::vector<std::string> listed;
};

// Main thread only, like every GTK call here.
std::optional<Installed> installed;

constexpr const char* kUnavailable = "Application menu is unavailable";

// Labels are shown as written: an underscore is a character, never a mnemonic.
std::string literal(const std::string& label) {
    // GTK reads a single underscore as a mnemonic marker and a doubled one as the character, so
    // "a_b" becomes "a__b".
    std::string out;
    for (char c : label) {
        out += c;
        if (c == '_') out += '_';
    }
    return out;
}

// Menu entries and accelerators name an action with its "app." prefix, while the action map uses
// the bare name: "quit" is stored in the map and "app.quit" is written in the model.
std::string action_name(const std::string& id) { return "app." + id; }

// The action's bare name is the menu id itself, which is what lets one callback serve all schema
// and host items.
void on_activate(GSimpleAction* action, GVariant*, gpointer) {
    menu_events::handle_menu_event(g_action_get_name(G_ACTION(action)));
}

// Creates an action without a parameter, registers it and records its name for removal. The
// returned pointer is borrowed. A checkable action starts checked, and because an activate handler
// is connected GSimpleAction does not toggle the state itself: the mark stays as it is until
// set_native_menu_checked changes it.
GSimpleAction* add_action(const std::string& name, bool checkable, GCallback activate) {
    GSimpleAction* action = checkable ? g_simple_action_new_stateful(name.c_str(), nullptr, g_variant_new_boolean(TRUE))
                                      : g_simple_action_new(name.c_str(), nullptr);
    g_signal_connect(action, "activate", activate, nullptr);
    g_action_map_add_action(G_ACTION_MAP(installed->app), G_ACTION(action));
    installed->actions.push_back(name);
    g_object_unref(action);  // the application holds it
    return action;
}

// GTK matches a Shift chord by the key's shifted symbol: Control+Shift+4 arrives as Control+"$" on
// a US keyboard, so a chord on a digit or punctuation key also gets the form the keyboard produces.
std::optional<std::string> shifted_form(const std::string& gtk) {
    guint key = 0;
    GdkModifierType mods{};
    gtk_accelerator_parse(gtk.c_str(), &key, &mods);
    // Zero means the text did not parse. Chords without Shift, and letters, need no second form.
    if (!key || !(mods & GDK_SHIFT_MASK) || g_unichar_isalpha(gdk_keyval_to_unicode(key))) return std::nullopt;
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return std::nullopt;
    GdkKeymap* keymap = gdk_keymap_get_for_display(display);
    GdkKeymapKey* keys = nullptr;
    gint n = 0;
    // Asks which physical keys produce this symbol on the current layout; the first one found is
    // used below.
    if (!gdk_keymap_get_entries_for_keyval(keymap, key, &keys, &n) || n == 0) return std::nullopt;
    guint shifted = 0;
    // Replays that key with Shift held to learn its symbol. On a US layout 4 gives dollar, so a
    // Control+Shift+4 chord yields a second form with the same modifiers and dollar as its key.
    const bool found = gdk_keymap_translate_keyboard_state(keymap, keys[0].keycode, GDK_SHIFT_MASK, keys[0].group, &shifted, nullptr, nullptr, nullptr);
    g_free(keys);
    // A key that Shift does not change, such as Backspace, would only repeat the first form.
    if (!found || !shifted || shifted == key) return std::nullopt;
    gchar* name = gtk_accelerator_name(shifted, mods);
    std::string out = name;
    g_free(name);
    return out;
}

// Either binds the key on the application or displays it beside the label. It must run before the
// model item is appended, because appending copies the attributes and a later "accel" would not
// reach the menu. Empty or unrecognised text leaves the item without a key.
void set_accelerator(const std::string& id, GMenuItem* model_item, const std::string& text, Item& item) {
    auto accel = gtk_accelerator(text);
    if (!accel) return;
    const std::string action = action_name(id);
    if (accel->bound) {
        // Shown first; the second form is what a shifted digit or bracket key arrives as.
        std::vector<std::string> forms{accel->gtk};
        if (auto shifted = shifted_form(accel->gtk)) forms.push_back(*shifted);
        std::vector<const char*> accels;
        // The pointers refer into forms, so forms has to be complete before they are taken:
        // another push_back could move the strings. GTK expects the list to end in a null.
        for (const auto& f : forms) accels.push_back(f.c_str());
        accels.push_back(nullptr);
        gtk_application_set_accels_for_action(installed->app, action.c_str(), accels.data());
    } else {
        // Shown beside the label only; the page binds it where no text field needs the key.
        g_menu_item_set_attribute(model_item, "accel", "s", accel->gtk.c_str());
        item.shown = accel->gtk;
    }
}

// Adds one item with an action of its own (the schema's and the host's ids).
void add_item(GMenu* section, const std::string& id, const std::string& label, const std::string& accelerator, ItemKind kind) {
    Item item;
    item.kind = kind;
    item.section = section;
    item.label = label;
    item.action = add_action(id, kind == ItemKind::Check, G_CALLBACK(on_activate));
    const std::string detailed = action_name(id);
    GMenuItem* model_item = g_menu_item_new(literal(label).c_str(), detailed.c_str());
    set_accelerator(id, model_item, accelerator, item);
    // Read before appending, so the count is the index the new item will get: in a section that
    // already holds two items it is 2.
    item.position = g_menu_model_get_n_items(G_MENU_MODEL(section));
    g_menu_append_item(section, model_item);
    g_object_unref(model_item);
    // A repeated id replaces the earlier record, so the id commands then act on the later item.
    installed->items[id] = std::move(item);
}

// A menu of sections: a separator closes one section and opens the next.
struct Sections {
    // The creating reference passes to whoever takes menu out of the struct; there is no
    // destructor to release it.
    GMenu* menu = g_menu_new();
    GMenu* current = nullptr;
    // Creates the section on first use, so leading, trailing or doubled separators leave no empty
    // section behind. The local reference is dropped at once because menu now holds the section,
    // and current remains usable as long as menu lives.
    GMenu* section() {
        if (!current) {
            current = g_menu_new();
            g_menu_append_section(menu, nullptr, G_MENU_MODEL(current));
            g_object_unref(current);
        }
        return current;
    }
    void separator() { current = nullptr; }
};

// Builds one menu level and calls itself for nested ones. The order of the tests matters:
// "open-recent" is recognised before sub is looked at, and an entry with a non-empty sub is a
// submenu even if it has an id. An entry with neither sub nor id adds nothing. The caller owns the
// returned menu.
GMenu* build_submenu(const std::vector<MenuEntry>& entries) {
    Sections out;
    for (const auto& entry : entries) {
        if (entry.type == "separator") {
            out.separator();
        } else if (entry.id == "open-recent") {
            // Filled from the recent designs; an item of its own kind that the id commands skip.
            GMenu* recent = g_menu_new();
            g_menu_append_submenu(out.section(), literal(entry.label).c_str(), G_MENU_MODEL(recent));
            g_object_unref(recent);
            installed->open_recent = recent;
            // The position 0 is a filler: the Submenu kind keeps this record away from the
            // relabelling code that would use it, and the null action makes activate and
            // item_enabled treat it as having nothing to run.
            installed->items[entry.id] = Item{ItemKind::Submenu, out.section(), 0, entry.label, std::nullopt, nullptr};
        } else if (!entry.sub.empty()) {
            // A nested submenu carries no id, so the id commands never reach it.
            GMenu* nested = build_submenu(entry.sub);
            g_menu_append_submenu(out.section(), literal(entry.label).c_str(), G_MENU_MODEL(nested));
            g_object_unref(nested);
        } else if (!entry.id.empty()) {
            add_item(out.section(), entry.id, entry.label, entry.accelerator, entry.checkbox ? ItemKind::Check : ItemKind::Plain);
        }
    }
    return out.menu;
}

// The Host kind keeps these items out of reach of set_native_menu_enabled and
// set_native_menu_text, while choosing them still goes through menu_events like a schema item.
void add_host_item(GMenu* section, const std::string& id, const std::string& label, const std::string& accelerator = {}) {
    add_item(section, id, label, accelerator, ItemKind::Host);
}

void on_about(GSimpleAction*, GVariant*, gpointer) {
    auto w = window::current();
    GtkWindow* parent = w ? static_cast<GtkWindow*>(w->native_window()) : nullptr;
    gtk_show_about_dialog(parent, "program-name", "Plovik", "version", framework::context().version.c_str(), "logo-icon-name",
                          "com.plovik.desktop", nullptr);
}

GMenu* build_app_menu() {
    Sections out;
    GMenu* top = out.section();
    // Registered as an action but not as an item, so it is removed with the bar yet unknown to
    // menu_items and the other id commands.
    add_action("about", false, G_CALLBACK(on_about));
    g_menu_append(top, "About Plovik", "app.about");
    add_host_item(top, "check-updates", "Check for Updates…");
    out.separator();
    add_host_item(out.section(), "quit", "Quit Plovik", "CmdOrCtrl+Q");
    return out.menu;
}

GtkWindow* current_gtk_window() {
    auto w = window::current();
    return w ? static_cast<GtkWindow*>(w->native_window()) : nullptr;
}

void on_minimize(GSimpleAction*, GVariant*, gpointer) {
    if (auto* w = current_gtk_window()) gtk_window_iconify(w);
}

void on_zoom(GSimpleAction*, GVariant*, gpointer) {
    auto* w = current_gtk_window();
    if (!w) return;
    if (gtk_window_is_maximized(w))
        gtk_window_unmaximize(w);
    else
        gtk_window_maximize(w);
}

void on_bring_all(GSimpleAction*, GVariant*, gpointer) {
    for (const auto& label : framework::window_labels())
        if (auto w = framework::get_window(label); w && w->alive() && w->is_visible() && window::is_editor_label(label)) w->present();
    // The current one ends in front, as it was.
    if (auto w = window::current()) w->present();
}

void on_show_window(GSimpleAction*, GVariant* target, gpointer) {
    // The target is a window label, not a title. The window may have closed since the list was
    // written, in which case nothing happens.
    if (auto w = framework::get_window(g_variant_get_string(target, nullptr)); w && w->alive()) w->present();
}

GMenu* build_window_menu() {
    Sections out;
    add_action("window-minimize", false, G_CALLBACK(on_minimize));
    add_action("window-zoom", false, G_CALLBACK(on_zoom));
    g_menu_append(out.section(), "Minimize", "app.window-minimize");
    g_menu_append(out.section(), "Zoom", "app.window-zoom");
    out.separator();
    add_host_item(out.section(), "close-window", "Close Window", "CmdOrCtrl+Shift+W");
    out.separator();
    add_action("window-bring-all", false, G_CALLBACK(on_bring_all));
    g_menu_append(out.section(), "Bring All to Front", "app.window-bring-all");
    out.separator();
    // Made by hand because add_action creates actions without a parameter, and this one needs the
    // label of the window to show. One action thus serves all entries of the list.
    GSimpleAction* show = g_simple_action_new("window-show", G_VARIANT_TYPE_STRING);
    g_signal_connect(show, "activate", G_CALLBACK(on_show_window), nullptr);
    g_action_map_add_action(G_ACTION_MAP(installed->app), G_ACTION(show));
    g_object_unref(show);
    installed->actions.push_back("window-show");
    // Left empty here; refresh_window_menu fills it. Because it is a section of its own, it can be
    // cleared without touching the fixed entries above.
    installed->window_list = out.section();
    return out.menu;
}

// Plain globals rather than fields of installed, so uninstalling and reinstalling the bar keeps
// them. Null until on_open_recent is called, which the callbacks below check for.
void (*recent_choose)(const std::string&) = nullptr;
void (*recent_clear)() = nullptr;

void on_recent_open(GSimpleAction*, GVariant* target, gpointer) {
    if (recent_choose) recent_choose(g_variant_get_string(target, nullptr));
}

void on_recent_clear(GSimpleAction*, GVariant*, gpointer) {
    if (recent_clear) recent_clear();
}

void add_recent_actions() {
    GSimpleAction* open = g_simple_action_new("recent-open", G_VARIANT_TYPE_STRING);
    g_signal_connect(open, "activate", G_CALLBACK(on_recent_open), nullptr);
    g_action_map_add_action(G_ACTION_MAP(installed->app), G_ACTION(open));
    g_object_unref(open);
    installed->actions.push_back("recent-open");
    // The pointer is kept so that set_open_recent can switch Clear Menu on and off as the list
    // fills and empties.
    installed->recent_clear = add_action("recent-clear", false, G_CALLBACK(on_recent_clear));
}

// Takes over the caller's reference: once the bar holds the submenu, the local reference is
// released. Calls append in order from left to right, and titles follows the same order.
void append_top(GMenu* submenu, const std::string& title) {
    g_menu_append_submenu(installed->bar, literal(title).c_str(), G_MENU_MODEL(submenu));
    g_object_unref(submenu);
    installed->titles.push_back(title);
}

// Declared ahead because entries and lists nest: parse_entry calls this for "sub", and this calls
// parse_entry for each element.
void parse_entries(const nlohmann::json& list, std::vector<MenuEntry>& out, const std::string& where);

// A missing key keeps its default, but a key of the wrong type, null included, throws. The path in
// where grows with the nesting, so a bad label can be reported as "menu 0[2].sub[1].label is not
// text". parse_schema catches the exception and turns it into an error value.
MenuEntry parse_entry(const nlohmann::json& value, const std::string& where) {
    if (!value.is_object()) throw std::runtime_error(where + " is not an object");
    MenuEntry e;
    auto text = [&](const char* key, std::string& field) {
        if (auto it = value.find(key); it != value.end()) {
            if (!it->is_string()) throw std::runtime_error(where + "." + key + " is not text");
            field = it->get<std::string>();
        }
    };
    text("type", e.type);
    text("id", e.id);
    text("label", e.label);
    text("accelerator", e.accelerator);
    if (auto it = value.find("checkbox"); it != value.end()) {
        if (!it->is_boolean()) throw std::runtime_error(where + ".checkbox is not a boolean");
        e.checkbox = it->get<bool>();
    }
    if (auto it = value.find("sub"); it != value.end()) parse_entries(*it, e.sub, where + ".sub");
    return e;
}

void parse_entries(const nlohmann::json& list, std::vector<MenuEntry>& out, const std::string& where) {
    if (!list.is_array()) throw std::runtime_error(where + " is not a list");
    for (std::size_t i = 0; i < list.size(); ++i) out.push_back(parse_entry(list[i], where + "[" + std::to_string(i) + "]"));
}

// Gives the GDK name of a key: "=" becomes "equal" and "K" becomes "k". An empty result means the
// key is not supported, which includes longer names missing from the table, such as "F5".
std::string key_name(std::string_view key) {
    static const std::map<std::string_view, std::string_view> named = {
        {"=", "equal"},     {"-", "minus"},         {"\\", "backslash"},      {",", "comma"},        {"/", "slash"},
        {"[", "bracketleft"}, {"]", "bracketright"}, {"Backspace", "BackSpace"}, {"Enter", "Return"},
    };
    if (auto it = named.find(key); it != named.end()) return std::string(it->second);
    if (key.size() == 1 && std::isalnum(static_cast<unsigned char>(key[0])))
        return std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(key[0]))));
    return {};
}

}  // namespace

std::expected<std::vector<MenuGroup>, std::string> parse_schema(std::string_view text) {
    try {
        auto root = nlohmann::json::parse(text);
        if (!root.is_array()) return std::unexpected(std::string("The menu schema is not a list of menus."));
        std::vector<MenuGroup> groups;
        for (std::size_t i = 0; i < root.size(); ++i) {
            const auto& g = root[i];
            const std::string where = "menu " + std::to_string(i);
            // The tests run in this order because g is const, and reading an absent key through
            // operator[] on a const json object is not allowed. Whether items is a list is checked
            // by parse_entries.
            if (!g.is_object() || !g.contains("label") || !g.contains("items") || !g["label"].is_string())
                return std::unexpected("The menu schema's " + where + " needs a label and items.");
            MenuGroup group{g["label"].get<std::string>(), {}};
            parse_entries(g["items"], group.items, where);
            groups.push_back(std::move(group));
        }
        return groups;
    } catch (const std::exception& error) {
        return std::unexpected(std::string("The menu schema did not parse: ") + error.what());
    }
}

std::optional<Accelerator> gtk_accelerator(std::string_view text) {
    if (text.empty()) return std::nullopt;
    // Linux has no Command key; the desktop's full-screen key stands in for Control+Command+F.
    if (text == "Ctrl+Cmd+F") return Accelerator{"F11", true};
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        auto plus = text.find('+', start);
        // A "+" right at the end would be the key itself; the grammar has none, so it stops here.
        if (plus == std::string_view::npos || plus + 1 == text.size()) {
            parts.push_back(text.substr(start));
            break;
        }
        parts.push_back(text.substr(start, plus - start));
        start = plus + 1;
    }
    // The loop above pushes at least one part, so back() is valid. "CmdOrCtrl+Shift+W" splits into
    // two modifiers and "W", and ends as "<Primary><Shift>w", bound; "Shift+E" ends as "<Shift>e",
    // shown but not bound.
    std::string key = key_name(parts.back());
    if (key.empty()) return std::nullopt;
    std::string mods;
    bool control = false;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        if (parts[i] == "CmdOrCtrl" || parts[i] == "Ctrl") {
            // CmdOrCtrl and Ctrl are the same key here, so a chord naming both still gets a single
            // <Primary>.
            if (!control) mods += "<Primary>";
            control = true;
        } else if (parts[i] == "Alt") {
            mods += "<Alt>";
        } else if (parts[i] == "Shift") {
            mods += "<Shift>";
        } else {
            // One unknown modifier discards the whole chord rather than binding it with fewer keys
            // than the schema asked for.
            return std::nullopt;
        }
    }
    return Accelerator{mods + key, control};
}

std::expected<void, std::string> install_app_menu() {
    auto* app = GTK_IS_APPLICATION(g_application_get_default()) ? GTK_APPLICATION(g_application_get_default()) : nullptr;
    if (!app) return std::unexpected(std::string(kUnavailable));
    // The schema is parsed and checked before the old bar is removed, so a failure leaves the bar
    // already in place untouched.
    auto groups = parse_schema(schema_text());
    if (!groups) return std::unexpected(groups.error());
    if (groups->empty()) return std::unexpected(std::string("The menu schema has no menus."));
    if (installed) uninstall_app_menu();
    // The builders below write into installed directly, so it has to exist before any of them
    // runs.
    installed.emplace();
    installed->app = app;
    installed->bar = g_menu_new();

    add_recent_actions();
    append_top(build_app_menu(), "Plovik");
    // Stops before the last group so that the Window menu can go between: groups A, B and C give
    // Plovik, A, B, Window, C. The check for an empty schema above is what makes back() valid
    // further down.
    for (std::size_t i = 0; i + 1 < groups->size(); ++i) {
        GMenu* sub = build_submenu((*groups)[i].items);
        if ((*groups)[i].label == "Edit") text_menu::append_to_edit_menu(sub);
        append_top(sub, (*groups)[i].label);
    }
    append_top(build_window_menu(), "Window");
    append_top(build_submenu(groups->back().items), groups->back().label);

    gtk_application_set_menubar(app, G_MENU_MODEL(installed->bar));
    // GTK binds any key a menu item shows; the shown-only keys stay the page's.
    const char* none[] = {nullptr};
    // Has to follow gtk_application_set_menubar, since that call is what binds the displayed keys;
    // clearing them earlier would be undone by it.
    for (const auto& [id, item] : installed->items)
        if (item.shown) gtk_application_set_accels_for_action(app, action_name(id).c_str(), none);
    // The window list and the Open Recent submenu are still empty at this point; these two calls
    // give them their first contents, with Clear Menu disabled.
    refresh_window_menu();
    set_open_recent({});
    return {};
}

void uninstall_app_menu() {
    if (!installed) return;
    // The bar is detached from the application first, then keys and actions go, and the last
    // reference held here is dropped before the record that holds the borrowed pointers is reset.
    gtk_application_set_menubar(installed->app, nullptr);
    const char* none[] = {nullptr};
    for (const auto& name : installed->actions) {
        gtk_application_set_accels_for_action(installed->app, action_name(name).c_str(), none);
        g_action_map_remove_action(G_ACTION_MAP(installed->app), name.c_str());
    }
    g_object_unref(installed->bar);
    installed.reset();
}

std::vector<std::string> bar_titles() { return installed ? installed->titles : std::vector<std::string>{}; }

std::expected<std::map<std::string, ItemKind>, std::string> menu_items() {
    if (!installed) return std::unexpected(std::string(kUnavailable));
    // Includes host items and the Open Recent submenu as well as the schema's own items; entries
    // without an Item record, such as About, do not appear.
    std::map<std::string, ItemKind> out;
    for (const auto& [id, item] : installed->items) out[id] = item.kind;
    return out;
}

std::vector<std::string> bound_accelerators(const std::string& id) {
    std::vector<std::string> out;
    if (!installed) return out;
    gchar** accels = gtk_application_get_accels_for_action(installed->app, action_name(id).c_str());
    for (gchar** a = accels; a && *a; ++a) out.emplace_back(*a);
    // GTK returns a newly allocated list, so both the strings and the array are released after
    // copying.
    g_strfreev(accels);
    return out;
}

namespace {
const Item* find(const std::string& id) {
    if (!installed) return nullptr;
    auto it = installed->items.find(id);
    return it == installed->items.end() ? nullptr : &it->second;
}
}  // namespace

std::optional<std::string> shown_accelerator(const std::string& id) {
    const Item* item = find(id);
    return item ? item->shown : std::nullopt;
}

std::optional<std::string> item_label(const std::string& id) {
    const Item* item = find(id);
    if (!item) return std::nullopt;
    return item->label;
}

std::optional<bool> item_enabled(const std::string& id) {
    const Item* item = find(id);
    // Gives no answer for an unknown id and also for Open Recent, which has no action to ask.
    if (!item || !item->action) return std::nullopt;
    return g_action_get_enabled(G_ACTION(item->action));
}

namespace {
// On success the pointer is not null and its action is a stateful boolean one, because add_item is
// what creates Check items. The two callers rely on this and use the action without testing it.
std::expected<const Item*, std::string> check_item(const std::string& id) {
    if (!installed) return std::unexpected(std::string(kUnavailable));
    const Item* item = find(id);
    if (!item) return std::unexpected("Menu item not found: " + id);
    if (item->kind != ItemKind::Check) return std::unexpected("Menu item is not checkable: " + id);
    return item;
}

// Items the page may change: the schema's plain and check items.
Item* changeable(const std::string& id) {
    // Dereferences installed without a test, so a caller must first make sure that a bar is
    // installed, as both setters below do.
    auto it = installed->items.find(id);
    if (it == installed->items.end()) return nullptr;
    if (it->second.kind != ItemKind::Plain && it->second.kind != ItemKind::Check) return nullptr;
    return &it->second;
}
}  // namespace

std::expected<bool, std::string> native_menu_checked(const std::string& id) {
    auto item = check_item(id);
    if (!item) return std::unexpected(item.error());
    GVariant* state = g_action_get_state(G_ACTION((*item)->action));
    bool checked = g_variant_get_boolean(state);
    g_variant_unref(state);
    return checked;
}

std::expected<void, std::string> set_native_menu_checked(const std::string& id, bool checked) {
    auto item = check_item(id);
    if (!item) return std::unexpected(item.error());
    // The state itself, not an activation: keeping the mark in step sends nothing back to the page.
    g_simple_action_set_state((*item)->action, g_variant_new_boolean(checked));
    return {};
}

std::expected<void, std::string> set_native_menu_enabled(const std::map<std::string, bool>& items) {
    if (!installed) return std::unexpected(std::string(kUnavailable));
    // Ids that are unknown or belong to host or submenu items are passed over and the call still
    // succeeds, so one map can hold ids this bar does not let the page change.
    for (const auto& [id, enabled] : items)
        if (Item* item = changeable(id)) g_simple_action_set_enabled(item->action, enabled);
    return {};
}

std::expected<void, std::string> set_native_menu_text(const std::map<std::string, std::string>& items) {
    if (!installed) return std::unexpected(std::string(kUnavailable));
    for (const auto& [id, text] : items) {
        Item* item = changeable(id);
        // Compares with the raw label, so text that has not changed causes no model update.
        if (!item || item->label == text) continue;
        // A model entry cannot change its label; the entry is replaced where it stands.
        GMenuItem* replaced = g_menu_item_new_from_model(G_MENU_MODEL(item->section), item->position);
        g_menu_item_set_label(replaced, literal(text).c_str());
        g_menu_remove(item->section, item->position);
        g_menu_insert_item(item->section, item->position, replaced);
        g_object_unref(replaced);
        item->label = text;
    }
    return {};
}

bool activate(const std::string& id) {
    const Item* item = find(id);
    // Activating the action directly gives the same callback as choosing the item, so the disabled
    // state is tested here and reported as false.
    if (!item || !item->action || !g_action_get_enabled(G_ACTION(item->action))) return false;
    g_action_activate(G_ACTION(item->action), nullptr);
    return true;
}

namespace {
// Any title change checks the whole list again; refresh_window_menu itself decides whether the
// menu needs rewriting.
void on_title_changed(GObject*, GParamSpec*, gpointer) { refresh_window_menu(); }
}  // namespace

void refresh_window_menu() {
    if (!installed || !installed->window_list) return;
    std::vector<std::pair<std::string, std::string>> windows;
    for (const auto& label : framework::window_labels()) {
        if (!window::is_editor_label(label)) continue;
        auto w = framework::get_window(label);
        if (!w || !w->alive()) continue;
        auto* gtk = static_cast<GtkWindow*>(w->native_window());
        // Titles change as designs open and get edited; the list follows each one.
        if (gtk && !g_object_get_data(G_OBJECT(gtk), "plovik-window-menu")) {
            g_object_set_data(G_OBJECT(gtk), "plovik-window-menu", GINT_TO_POINTER(1));
            g_signal_connect(gtk, "notify::title", G_CALLBACK(on_title_changed), nullptr);
        }
        std::string title = w->title();
        windows.emplace_back(label, title.empty() ? std::string("Plovik") : title);
    }
    std::vector<std::string> labels;
    for (const auto& [label, title] : windows) labels.push_back(label);
    // Rewritten only when something changed, so open menus do not flicker on every focus.
    const int count = g_menu_model_get_n_items(G_MENU_MODEL(installed->window_list));
    // Labels are compared as well as titles: if one of two windows titled "Plovik" is replaced by
    // another with that title, the text is the same but the entry's target is not.
    bool same = labels == installed->listed && count == static_cast<int>(windows.size());
    for (int i = 0; same && i < count; ++i) {
        gchar* shown = nullptr;
        g_menu_model_get_item_attribute(G_MENU_MODEL(installed->window_list), i, G_MENU_ATTRIBUTE_LABEL, "s", &shown);
        // The model holds the escaped form, so the title is escaped before comparing; otherwise a
        // title with an underscore would look changed on every refresh.
        same = shown && literal(windows[i].second) == shown;
        g_free(shown);
    }
    if (same) return;
    g_menu_remove_all(installed->window_list);
    for (const auto& [label, title] : windows) {
        GMenuItem* item = g_menu_item_new(literal(title).c_str(), nullptr);
        g_menu_item_set_action_and_target_value(item, "app.window-show", g_variant_new_string(label.c_str()));
        g_menu_append_item(installed->window_list, item);
        g_object_unref(item);
    }
    // Stored after the rewrite, so the next refresh compares with what the menu really holds.
    installed->listed = std::move(labels);
}

void set_open_recent(const std::vector<RecentItem>& files) {
    if (!installed || !installed->open_recent) return;
    // Empties the submenu but keeps the same GMenu, so the entry in the bar and the pointer in
    // installed both remain valid.
    g_menu_remove_all(installed->open_recent);
    GMenu* list = g_menu_new();
    for (const auto& file : files) {
        GMenuItem* item = g_menu_item_new(literal(file.label).c_str(), nullptr);
        g_menu_item_set_action_and_target_value(item, "app.recent-open", g_variant_new_string(file.uri.c_str()));
        g_menu_append_item(list, item);
        g_object_unref(item);
    }
    // Files and Clear Menu are separate sections, which is what sets them apart in the menu. The
    // file section is added even when files is empty.
    g_menu_append_section(installed->open_recent, nullptr, G_MENU_MODEL(list));
    g_object_unref(list);
    GMenu* clear = g_menu_new();
    g_menu_append(clear, "Clear Menu", "app.recent-clear");
    g_menu_append_section(installed->open_recent, nullptr, G_MENU_MODEL(clear));
    g_object_unref(clear);
    g_simple_action_set_enabled(installed->recent_clear, !files.empty());
}

void on_open_recent(void (*choose)(const std::string& uri), void (*clear)()) {
    // Each call replaces both handlers; passing null makes the matching menu entry do nothing.
    recent_choose = choose;
    recent_clear = clear;
}

namespace {
// Each section's items, in order, with the action and target they run.
void each_recent_item(const std::function<bool(const std::string& label, const std::string& action, GVariant* target)>& visit) {
    // Walks the live model rather than a stored copy, so it reports what the submenu holds now.
    // The visitor returns false to stop early; target is null for an entry without one, such as
    // Clear Menu, and is released after the visit, so a visitor that keeps it needs its own
    // reference.
    if (!installed || !installed->open_recent) return;
    GMenuModel* top = G_MENU_MODEL(installed->open_recent);
    for (int s = 0; s < g_menu_model_get_n_items(top); ++s) {
        GMenuModel* section = g_menu_model_get_item_link(top, s, G_MENU_LINK_SECTION);
        if (!section) continue;
        for (int i = 0; i < g_menu_model_get_n_items(section); ++i) {
            gchar* label = nullptr;
            gchar* action = nullptr;
            g_menu_model_get_item_attribute(section, i, G_MENU_ATTRIBUTE_LABEL, "s", &label);
            g_menu_model_get_item_attribute(section, i, G_MENU_ATTRIBUTE_ACTION, "s", &action);
            GVariant* target = g_menu_model_get_item_attribute_value(section, i, G_MENU_ATTRIBUTE_TARGET, nullptr);
            const bool more = visit(label ? label : "", action ? action : "", target);
            if (target) g_variant_unref(target);
            g_free(label);
            g_free(action);
            if (!more) {
                // The link lookup returned a new reference, so the early exit has to release it
                // just as the normal end of the loop does.
                g_object_unref(section);
                return;
            }
        }
        g_object_unref(section);
    }
}
}  // namespace

std::vector<std::string> open_recent_labels() {
    std::vector<std::string> out;
    each_recent_item([&](const std::string& label, const std::string&, GVariant*) {
        out.push_back(label);
        return true;
    });
    return out;
}

bool activate_open_recent(const std::string& label) {
    bool ran = false;
    each_recent_item([&](const std::string& shown, const std::string& action, GVariant* target) {
        // Takes the label as it was given to set_open_recent: "a_b" is matched against the stored
        // "a__b". The prefix test also makes the offset of 4 below valid, turning
        // "app.recent-open" into "recent-open".
        if (shown != literal(label) || !action.starts_with("app.")) return true;
        GAction* a = g_action_map_lookup_action(G_ACTION_MAP(installed->app), action.c_str() + 4);
        if (a && g_action_get_enabled(a)) {
            g_action_activate(a, target);
            ran = true;
        }
        // The first match ends the walk even if its action is disabled, so among equal labels the
        // upper one counts. Stopping also means the loop does not go on over a submenu that the
        // handler may have just rewritten.
        return false;
    });
    return ran;
}

std::vector<std::string> listed_windows() { return installed ? installed->listed : std::vector<std::string>{}; }

// A null window, or one that is not a GtkApplicationWindow, fails the type check and is left
// alone.
void hide_menu_bar(const framework::Window& w) {
    if (auto* gtk = static_cast<GtkWidget*>(w.native_window()); GTK_IS_APPLICATION_WINDOW(gtk))
        gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(gtk), FALSE);
}

}  // namespace menu
