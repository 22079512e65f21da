#pragma once
// The application menu bar: the built-in menu schema turned into one menu model shared by every
// editor window, its items as application actions, and the commands that keep them in step.

#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace framework {
class Window;
}

namespace menu {

// One entry of the schema; every key is optional, unknown keys are ignored.
struct MenuEntry {
    std::string type;
    std::string id;
    std::string label;
    std::string accelerator;
    bool checkbox = false;
    std::vector<MenuEntry> sub;
};

struct MenuGroup {
    std::string label;
    std::vector<MenuEntry> items;
};

// The schema as built into the host.
std::string_view schema_text();
std::expected<std::vector<MenuGroup>, std::string> parse_schema(std::string_view text);

// A schema accelerator as GTK writes it, and whether the menu binds it. Only Control chords and
// the full-screen key are bound: every other key (bare letters, brackets, Backspace, Shift and Alt
// chords) belongs to the page's text fields first, so the menu only shows it. None: no key named.
struct Accelerator {
    std::string gtk;
    bool bound = false;
};
std::optional<Accelerator> gtk_accelerator(std::string_view text);

// What one installed item is.
enum class ItemKind { Plain, Check, Submenu, Host };

// Builds the menu bar from the schema and installs it on the application; a failure ends start-up.
// Main thread.
std::expected<void, std::string> install_app_menu();
// Removes the installed menu bar and its actions (tests install more than once per process).
void uninstall_app_menu();

// The top-level titles of the installed bar, left to right; empty when none is installed.
std::vector<std::string> bar_titles();
// The items of the installed bar by id; the error when none is installed.
std::expected<std::map<std::string, ItemKind>, std::string> menu_items();
// The bound accelerators of an item's action (empty: none), for checks of the key table.
std::vector<std::string> bound_accelerators(const std::string& id);
// The shown key of an item, when it has one.
std::optional<std::string> shown_accelerator(const std::string& id);
// The label of an item as the menu shows it now.
std::optional<std::string> item_label(const std::string& id);
std::optional<bool> item_enabled(const std::string& id);

// The commands of the page. Main thread.
std::expected<bool, std::string> native_menu_checked(const std::string& id);
std::expected<void, std::string> set_native_menu_checked(const std::string& id, bool checked);
std::expected<void, std::string> set_native_menu_enabled(const std::map<std::string, bool>& items);
std::expected<void, std::string> set_native_menu_text(const std::map<std::string, std::string>& items);

// Runs an item as choosing it does (the accelerator path and the benchmark use it). False when no
// such item is enabled.
bool activate(const std::string& id);

// The Window menu's list of open editor windows, written again from the windows that exist now.
void refresh_window_menu();
// The labels the Window menu lists now, in order.
std::vector<std::string> listed_windows();

// The Open Recent submenu: the files the desktop lists for this app, then "Clear Menu" (disabled
// while there are none). Choosing a file or Clear Menu calls the handlers given here.
struct RecentItem {
    std::string label;
    std::string uri;
};
void set_open_recent(const std::vector<RecentItem>& files);
void on_open_recent(void (*choose)(const std::string& uri), void (*clear)());
// The labels the Open Recent submenu shows now, "Clear Menu" included; empty when no bar is installed.
std::vector<std::string> open_recent_labels();
// Runs the Open Recent item with this label as choosing it does; false when there is none enabled.
bool activate_open_recent(const std::string& label);

// The Settings window shows no menu bar of its own.
void hide_menu_bar(const framework::Window& window);

}  // namespace menu
