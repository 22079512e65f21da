/*
 * Keeps menus as trees of items in a ResourceTable and turns them into GTK menus on demand. JSON
 * arguments are read by small helpers and parse_item; the commands then edit the stored tree, and
 * item_json writes it back out. build makes fresh widgets from the tree for popup and gtk_menu, so
 * an edit shows the next time a menu is built, not in one already on screen. A pick runs the
 * plugin's chosen_ callback with the window label and item id, which is why the plugin must
 * outlive the widgets it built.
 */
#include "menu.h"

#include <memory>
#include "framework/gtk/popup.h"
#include "framework/quote.h"

namespace framework::plugins::menu {
namespace {

struct Menu : Resource {
    const char* kind() const override { return "menu"; }
    std::vector<Item> items;
    GtkWidget* shown = nullptr;  // the GtkMenu on screen, if any
    // Runs from popup and from the destructor, so shown is reset to null to keep a second call
    // from destroying the same widget again.
    void close() override {
        if (shown) gtk_widget_destroy(shown);
        shown = nullptr;
    }
    ~Menu() override { close(); }
};

std::expected<std::shared_ptr<Menu>, std::string> menu_arg(ResourceTable& table, const json& args) {
    auto rid = uint_arg(args, "rid");
    if (!rid) return std::unexpected(rid.error());
    return table.get_as<Menu>(static_cast<std::uint32_t>(*rid), "menu");
}

// Searches depth first, going into an item's children before its next sibling; with duplicate ids
// the first one met wins. The pointer leads into the vectors themselves, so adding or removing
// items can make it stale.
Item* find(std::vector<Item>& items, const std::string& id) {
    for (auto& item : items) {
        if (item.id == id) return &item;
        if (auto* inner = find(item.items, id)) return inner;
    }
    return nullptr;
}

// Walks in the same order as find and removes one match. It returns right after the erase because
// the iterator is no longer valid. Erasing a submenu takes its subtree along.
bool erase(std::vector<Item>& items, const std::string& id) {
    for (auto it = items.begin(); it != items.end(); ++it) {
        if (it->id == id) {
            items.erase(it);
            return true;
        }
        if (erase(it->items, id)) return true;
    }
    return false;
}

// Takes one item as an object or several as a list. One bad entry fails the whole call, and
// callers read the items before they touch the menu, so a failed command leaves it as it was.
std::expected<std::vector<Item>, std::string> items_arg(const json& args) {
    std::vector<Item> out;
    if (!args.contains("items")) return std::unexpected(std::string("The argument \"items\" is missing."));
    const json& list = args["items"];
    if (list.is_object()) {
        auto one = parse_item(list);
        if (!one) return std::unexpected(one.error());
        out.push_back(std::move(*one));
        return out;
    }
    if (!list.is_array()) return std::unexpected(std::string("The argument \"items\" must be a list of menu items."));
    for (const json& v : list) {
        auto item = parse_item(v);
        if (!item) return std::unexpected(item.error());
        out.push_back(std::move(*item));
    }
    return out;
}

// The shared pointer keeps the menu alive while the raw pointer into its items is in use.
struct ItemRef {
    std::shared_ptr<Menu> menu;
    Item* item;
};

std::expected<ItemRef, std::string> item_arg(ResourceTable& table, const json& args) {
    auto menu = menu_arg(table, args);
    if (!menu) return std::unexpected(menu.error());
    auto id = string_arg(args, "id");
    if (!id) return std::unexpected(id.error());
    Item* item = find((*menu)->items, *id);
    if (!item) return std::unexpected("The menu has no item " + framework::quote_input(*id) + ".");
    return ItemRef{*menu, item};
}

// What one widget needs to report a pick. The strings are copies, so the item may be edited or
// removed while its widget is still on screen.
struct Activation {
    Plugin::Chosen* chosen;
    std::string window;
    std::string id;
};

GtkWidget* build(const std::vector<Item>& items, Plugin::Chosen* chosen, const std::string& window) {
    GtkWidget* menu = gtk_menu_new();
    for (const auto& item : items) {
        GtkWidget* w;
        if (item.kind == "separator") {
            w = gtk_separator_menu_item_new();
        } else {
            // The presence of checked decides on a tick box, not the kind: a plain item given a
            // state through set_checked gets one too.
            w = item.checked ? gtk_check_menu_item_new_with_label(item.text.c_str()) : gtk_menu_item_new_with_label(item.text.c_str());
            // Setting a check item active emits "activate" in GTK. The handler is connected
            // further down, after this, or building a ticked item would already count as a pick.
            if (item.checked) gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(w), *item.checked);
            gtk_widget_set_sensitive(w, item.enabled);
            guint key = 0;
            GdkModifierType mods{};
            // The shortcut is just drawn beside the label; no accelerator group is set up here to
            // act on the keys. Text that does not parse leaves the label without one.
            if (!item.accelerator.empty() && parse_accelerator(item.accelerator, key, mods))
                gtk_accel_label_set_accel(GTK_ACCEL_LABEL(gtk_bin_get_child(GTK_BIN(w))), key, mods);
            // A submenu gets no handler, so opening it reports nothing.
            if (item.kind == "submenu") {
                gtk_menu_item_set_submenu(GTK_MENU_ITEM(w), build(item.items, chosen, window));
            } else {
                // The destroy notify below deletes this when the connection goes with the widget.
                auto* a = new Activation{chosen, window, item.id};
                g_signal_connect_data(
                    w, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer data) {
                        auto* a = static_cast<Activation*>(data);
                        // The callback may be empty, and calling an empty std::function would
                        // throw.
                        if (*a->chosen) (*a->chosen)(a->window, a->id);
                    }),
                    a, [](gpointer data, GClosure*) { delete static_cast<Activation*>(data); }, GConnectFlags(0));
            }
        }
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), w);
    }
    gtk_widget_show_all(menu);
    return menu;
}

Item default_item(const char* id, const char* text, const char* accel) {
    Item i;
    i.id = id;
    i.text = text;
    i.accelerator = accel;
    return i;
}

}  // namespace

// Without a kind, the presence of items makes a submenu, and its absence an item. Fields such as
// enabled or accelerator are skipped when they have the wrong type and keep their defaults,
// whereas a missing text or an unknown kind is an error.
std::expected<Item, std::string> parse_item(const json& v) {
    if (!v.is_object()) return std::unexpected(std::string("A menu item must be an object."));
    Item item;
    item.kind = v.value("kind", std::string(v.contains("items") ? "submenu" : "item"));
    if (item.kind == "separator") return item;
    if (item.kind != "item" && item.kind != "check" && item.kind != "submenu")
        return std::unexpected("The menu item kind " + item.kind + " is not one of item, check, separator and submenu.");
    if (!v.contains("text") || !v["text"].is_string()) return std::unexpected(std::string("A menu item needs its text."));
    item.text = v["text"].get<std::string>();
    if (v.contains("id") && v["id"].is_string()) item.id = v["id"].get<std::string>();
    // A submenu may go without an id since picking it reports nothing; the others need one for the
    // callback.
    if (item.id.empty() && item.kind != "submenu") return std::unexpected("The menu item " + item.text + " has no id.");
    if (v.contains("enabled") && v["enabled"].is_boolean()) item.enabled = v["enabled"].get<bool>();
    if (v.contains("checked") && v["checked"].is_boolean()) item.checked = v["checked"].get<bool>();
    // Gives a check item a state, unticked, so that build makes a tick box for it.
    if (item.kind == "check" && !item.checked) item.checked = false;
    if (v.contains("accelerator") && v["accelerator"].is_string()) item.accelerator = v["accelerator"].get<std::string>();
    if (v.contains("icon")) item.icon = v["icon"];
    if (item.kind == "submenu" && v.contains("items") && v["items"].is_array())
        for (const json& inner : v["items"]) {
            auto i = parse_item(inner);
            if (!i) return i;
            item.items.push_back(std::move(*i));
        }
    return item;
}

// Writes an item in the shape parse_item reads, children included. checked appears when it is set,
// so a plain item can be told from an unticked one.
json item_json(const Item& item) {
    if (item.kind == "separator") return json{{"kind", "separator"}};
    json out{{"kind", item.kind}, {"id", item.id}, {"text", item.text}, {"enabled", item.enabled}};
    if (item.checked) out["checked"] = *item.checked;
    if (!item.accelerator.empty()) out["accelerator"] = item.accelerator;
    if (item.kind == "submenu") {
        out["items"] = json::array();
        for (const auto& i : item.items) out["items"].push_back(item_json(i));
    }
    return out;
}

// Splits the text at the plus signs: the last part is the key, those before it are modifiers.
// "CmdOrCtrl+Shift+Z" gives control, then shift, then the key z. An unknown modifier returns
// before mods is written, so mods may be read only after true.
bool parse_accelerator(const std::string& text, guint& key, GdkModifierType& mods) {
    unsigned m = 0;
    std::string rest = text, part;
    key = 0;
    std::size_t start = 0;
    // For "Ctrl++" the first plus is at 4 and yields "Ctrl"; start becomes 5, where the second
    // plus is also the last character and becomes the key. "Ctrl+" leaves an empty last part,
    // which names no key.
    while (start <= rest.size()) {
        auto plus = rest.find('+', start);
        // A trailing "+" is the plus key itself ("Ctrl++").
        if (plus == start && plus + 1 == rest.size()) plus = std::string::npos;
        part = rest.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
        // Lower case is for comparing with the names below; gdk_keyval_from_name gets the part as
        // written, because its names, such as F4, are case-sensitive.
        std::string lower = part;
        for (auto& c : lower) c = static_cast<char>(g_ascii_tolower(c));
        if (plus == std::string::npos) {
            if (part.size() == 1)
                key = gdk_unicode_to_keyval(static_cast<guint32>(g_ascii_tolower(part[0])));
            else if (lower == "plus")
                key = GDK_KEY_plus;
            else if (lower == "space")
                key = GDK_KEY_space;
            else if (lower == "enter" || lower == "return")
                key = GDK_KEY_Return;
            else if (lower == "backspace")
                key = GDK_KEY_BackSpace;
            else if (lower == "delete")
                key = GDK_KEY_Delete;
            else if (lower == "escape" || lower == "esc")
                key = GDK_KEY_Escape;
            else if (lower == "tab")
                key = GDK_KEY_Tab;
            else
                key = gdk_keyval_from_name(part.c_str());
            break;
        }
        if (lower == "cmdorctrl" || lower == "commandorcontrol" || lower == "ctrl" || lower == "control" || lower == "cmd" || lower == "command")
            m |= GDK_CONTROL_MASK;
        else if (lower == "shift")
            m |= GDK_SHIFT_MASK;
        else if (lower == "alt" || lower == "option")
            m |= GDK_MOD1_MASK;
        else if (lower == "super" || lower == "meta")
            m |= GDK_SUPER_MASK;
        else
            return false;
        start = plus + 1;
    }
    mods = static_cast<GdkModifierType>(m);
    // gdk_keyval_from_name answers an unknown name with GDK_KEY_VoidSymbol, so both that and zero
    // mean no key.
    return key != 0 && key != GDK_KEY_VoidSymbol;
}

Result Plugin::create(const json& args) {
    auto menu = std::make_shared<Menu>();
    if (args.contains("items")) {
        auto items = items_arg(args);
        if (!items) return std::unexpected(items.error());
        menu->items = std::move(*items);
    }
    return Reply(json(resources_.add(menu)));
}

Result Plugin::create_default(const json&) {
    auto menu = std::make_shared<Menu>();
    menu->items = {default_item("undo", "Undo", "CmdOrCtrl+Z"), default_item("redo", "Redo", "CmdOrCtrl+Shift+Z"), Item{.kind = "separator"},
                   default_item("cut", "Cut", "CmdOrCtrl+X"), default_item("copy", "Copy", "CmdOrCtrl+C"), default_item("paste", "Paste", "CmdOrCtrl+V"),
                   default_item("select_all", "Select All", "CmdOrCtrl+A")};
    return Reply(json(resources_.add(menu)));
}

Result Plugin::append(const json& args) {
    auto menu = menu_arg(resources_, args);
    if (!menu) return std::unexpected(menu.error());
    auto items = items_arg(args);
    if (!items) return std::unexpected(items.error());
    (*menu)->items.insert((*menu)->items.end(), items->begin(), items->end());
    return Reply(json(nullptr));
}

Result Plugin::prepend(const json& args) {
    auto menu = menu_arg(resources_, args);
    if (!menu) return std::unexpected(menu.error());
    auto items = items_arg(args);
    if (!items) return std::unexpected(items.error());
    (*menu)->items.insert((*menu)->items.begin(), items->begin(), items->end());
    return Reply(json(nullptr));
}

// A position equal to the size is allowed and appends: with three items, 3 goes to the end and 4
// is refused.
Result Plugin::insert(const json& args) {
    auto menu = menu_arg(resources_, args);
    if (!menu) return std::unexpected(menu.error());
    auto items = items_arg(args);
    if (!items) return std::unexpected(items.error());
    auto pos = uint_arg(args, "position");
    if (!pos) return std::unexpected(pos.error());
    if (*pos > (*menu)->items.size()) return std::unexpected("The position " + std::to_string(*pos) + " is past the end of the menu.");
    (*menu)->items.insert((*menu)->items.begin() + static_cast<std::ptrdiff_t>(*pos), items->begin(), items->end());
    return Reply(json(nullptr));
}

Result Plugin::remove(const json& args) {
    auto menu = menu_arg(resources_, args);
    if (!menu) return std::unexpected(menu.error());
    auto id = string_arg(args, "id");
    if (!id) return std::unexpected(id.error());
    if (!erase((*menu)->items, *id)) return std::unexpected("The menu has no item " + framework::quote_input(*id) + ".");
    return Reply(json(nullptr));
}

// Counts top-level items. Unlike in insert, a position past the end is answered with null rather
// than an error.
Result Plugin::remove_at(const json& args) {
    auto menu = menu_arg(resources_, args);
    if (!menu) return std::unexpected(menu.error());
    auto pos = uint_arg(args, "position");
    if (!pos) return std::unexpected(pos.error());
    if (*pos >= (*menu)->items.size()) return Reply(json(nullptr));
    Item removed = (*menu)->items[*pos];
    (*menu)->items.erase((*menu)->items.begin() + static_cast<std::ptrdiff_t>(*pos));
    return Reply(item_json(removed));
}

Result Plugin::items(const json& args) {
    auto menu = menu_arg(resources_, args);
    if (!menu) return std::unexpected(menu.error());
    json out = json::array();
    for (const auto& i : (*menu)->items) out.push_back(item_json(i));
    return Reply(out);
}

// An unknown id gives null here, while the commands that go through item_arg fail on it.
Result Plugin::get(const json& args) {
    auto menu = menu_arg(resources_, args);
    if (!menu) return std::unexpected(menu.error());
    auto id = string_arg(args, "id");
    if (!id) return std::unexpected(id.error());
    Item* item = find((*menu)->items, *id);
    return Reply(item ? item_json(*item) : json(nullptr));
}

Result Plugin::text(const json& args) {
    auto ref = item_arg(resources_, args);
    if (!ref) return std::unexpected(ref.error());
    return Reply(json(ref->item->text));
}

Result Plugin::set_text(const json& args) {
    auto ref = item_arg(resources_, args);
    if (!ref) return std::unexpected(ref.error());
    auto text = string_arg(args, "text");
    if (!text) return std::unexpected(text.error());
    ref->item->text = *text;
    return Reply(json(nullptr));
}

Result Plugin::is_enabled(const json& args) {
    auto ref = item_arg(resources_, args);
    if (!ref) return std::unexpected(ref.error());
    return Reply(json(ref->item->enabled));
}

Result Plugin::set_enabled(const json& args) {
    auto ref = item_arg(resources_, args);
    if (!ref) return std::unexpected(ref.error());
    if (!args.contains("enabled") || !args["enabled"].is_boolean()) return std::unexpected(std::string("The argument \"enabled\" must be true or false."));
    ref->item->enabled = args["enabled"].get<bool>();
    return Reply(json(nullptr));
}

Result Plugin::is_checked(const json& args) {
    auto ref = item_arg(resources_, args);
    if (!ref) return std::unexpected(ref.error());
    return Reply(json(ref->item->checked.value_or(false)));
}

// Clicking a tick box toggles the widget, not this stored value, and the next build shows the
// stored one.
Result Plugin::set_checked(const json& args) {
    auto ref = item_arg(resources_, args);
    if (!ref) return std::unexpected(ref.error());
    if (!args.contains("checked") || !args["checked"].is_boolean()) return std::unexpected(std::string("The argument \"checked\" must be true or false."));
    ref->item->checked = args["checked"].get<bool>();
    return Reply(json(nullptr));
}

// Null clears the shortcut. A text must parse before it replaces the old one; build parses it
// again, so key and mods are dropped here.
Result Plugin::set_accelerator(const json& args) {
    auto ref = item_arg(resources_, args);
    if (!ref) return std::unexpected(ref.error());
    if (args.contains("accelerator") && args["accelerator"].is_null()) {
        ref->item->accelerator.clear();
        return Reply(json(nullptr));
    }
    auto accel = string_arg(args, "accelerator");
    if (!accel) return std::unexpected(accel.error());
    guint key;
    GdkModifierType mods;
    if (!parse_accelerator(*accel, key, mods)) return std::unexpected("The shortcut " + framework::quote_input(*accel) + " names no key.");
    ref->item->accelerator = *accel;
    return Reply(json(nullptr));
}

Result Plugin::set_icon(const json& args) {
    auto ref = item_arg(resources_, args);
    if (!ref) return std::unexpected(ref.error());
    ref->item->icon = args.value("icon", json(nullptr));
    return Reply(json(nullptr));
}

// The widget is not recorded in the menu's shown, so neither popup nor the menu's close destroys
// it.
std::expected<GtkWidget*, std::string> Plugin::gtk_menu(const json& rid, const std::string& window) {
    auto menu = menu_arg(resources_, json{{"rid", rid}});
    if (!menu) return std::unexpected(menu.error());
    return build((*menu)->items, &chosen_, window);
}

// Closes the menu's earlier widget before building the next, as shown holds a single pointer and
// the old widget would be lost. The new one stays recorded after it is hidden, until the next
// popup or close.
Result Plugin::popup(const json& args, GtkWidget* widget, const std::string& window_label) {
    auto menu = menu_arg(resources_, args);
    if (!menu) return std::unexpected(menu.error());
    (*menu)->close();
    GtkWidget* shown = build((*menu)->items, &chosen_, window_label);
    (*menu)->shown = shown;
    const json at = args.value("at", json(nullptr));
    // Null without a widget or when the widget is not realized yet; the menu then opens at the
    // pointer, as it does when x or y is missing or not a number.
    GdkWindow* target = widget ? gtk_widget_get_window(widget) : nullptr;
    // The web view does not always draw again where the menu was; the window is asked to, once it
    // goes (the connection ends with the window).
    if (widget)
        g_signal_connect_object(shown, "hide", G_CALLBACK(gtk_widget_queue_draw), gtk_widget_get_toplevel(widget), G_CONNECT_SWAPPED);
    if (target && at.is_object() && at.contains("x") && at.contains("y") && at["x"].is_number() && at["y"].is_number()) {
        // A widget without its own window shares its parent's, so its allocation is added to reach
        // window coordinates: x 40 in a widget at box.x 10 becomes 50. A widget with its own
        // window counts from its corner, and x stays 40. Fractions are cut off.
        GtkAllocation box;
        gtk_widget_get_allocation(widget, &box);
        framework::gtk::popup_at_until_shown(GTK_MENU(shown), target,
                                             static_cast<int>(at["x"].get<double>()) + (gtk_widget_get_has_window(widget) ? 0 : box.x),
                                             static_cast<int>(at["y"].get<double>()) + (gtk_widget_get_has_window(widget) ? 0 : box.y));
    } else {
        framework::gtk::popup_at_pointer_until_shown(GTK_MENU(shown));
    }
    return Reply(json(nullptr));
}

}  // namespace framework::plugins::menu
