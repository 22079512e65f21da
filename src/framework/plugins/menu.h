// Menus the page describes, kept as numbered resources and shown as GTK pop-up menus.
#pragma once

#include <functional>
#include <optional>

#include <gtk/gtk.h>

#include "common.h"
#include "resources.h"

namespace framework::plugins::menu {

// One entry: {kind: "item"|"check"|"separator"|"submenu", id, text, enabled, checked, accelerator, items}.
struct Item {
    std::string kind = "item";
    std::string id;
    std::string text;
    bool enabled = true;
    std::optional<bool> checked;
    std::string accelerator;
    json icon;
    std::vector<Item> items;  // of a submenu
};

std::expected<Item, std::string> parse_item(const json& value);
json item_json(const Item& item);

// "CmdOrCtrl+Shift+S" as GTK shows it; false when the text names no key.
bool parse_accelerator(const std::string& text, guint& key, GdkModifierType& mods);

class Plugin {
public:
    // `chosen` hears the id of a picked item, with the label of the window the menu was shown in.
    using Chosen = std::function<void(const std::string& window, const std::string& id)>;
    explicit Plugin(Chosen chosen, ResourceTable& resources = ResourceTable::shared()) : chosen_(std::move(chosen)), resources_(resources) {}

    Result create(const json& args);  // `new`
    Result create_default(const json& args);
    Result append(const json& args);
    Result prepend(const json& args);
    Result insert(const json& args);
    Result remove(const json& args);
    Result remove_at(const json& args);
    Result items(const json& args);
    Result get(const json& args);
    // The item commands: {rid, id} and their value.
    Result text(const json& args);
    Result set_text(const json& args);
    Result is_enabled(const json& args);
    Result set_enabled(const json& args);
    Result is_checked(const json& args);
    Result set_checked(const json& args);
    Result set_accelerator(const json& args);
    Result set_icon(const json& args);
    // A GTK menu of menu `rid`, for the tray; picks report `window` (empty: no window).
    std::expected<GtkWidget*, std::string> gtk_menu(const json& rid, const std::string& window);
    // Shows menu `rid` at `at` {x, y} (logical pixels in `widget`), or at the pointer.
    Result popup(const json& args, GtkWidget* widget, const std::string& window_label);

private:
    Chosen chosen_;
    ResourceTable& resources_;
};

}  // namespace framework::plugins::menu
