/*
 * Turns the row tables into GTK menus and carries the chosen rows out on the web views. Editing
 * rows run as WebKit editing commands on the one view the context menu was opened for. Spelling is
 * a single flag for the whole application: its action flips the flag, `set_spell_checking` stores
 * it and passes it to the live views, and `attach` gives it to a view made later.
 * `append_to_edit_menu` also registers that action, which the context menu's spelling row refers
 * to by name. Context menus are built afresh for each request, on the main thread.
 */
#include "text_menu.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "framework/gtk/popup.h"
#include "framework/main_thread.h"
#include "framework/window.h"

namespace text_menu {
namespace {

// Main thread only.
bool spelling_on = true;

constexpr const char* kSpellAction = "check-spelling";

WebKitWebView* view_of(const framework::Window& w) { return static_cast<WebKitWebView*>(w.native_web_view()); }

// Reads the flag, so callers change `spelling_on` first. The setting belongs to the view's web
// context and so reaches other views that share it.
void apply(WebKitWebView* view) {
    if (view) webkit_web_context_set_spell_checking_enabled(webkit_web_view_get_context(view), spelling_on);
}

// With a handler connected, GIO no longer toggles a boolean action by itself, so the state is set
// here. It is read after the flag has flipped, which keeps the check mark in step with it.
void on_spelling(GSimpleAction* action, GVariant*, gpointer) {
    set_spell_checking(!spelling_on);
    g_simple_action_set_state(action, g_variant_new_boolean(spelling_on));
}

// The prefix names the action group to search, so "app." gives "app.check-spelling". The caller
// owns the returned menu and must release it.
GMenu* spelling_menu(const std::string& prefix) {
    GMenu* menu = g_menu_new();
    for (const auto& row : spelling_rows()) g_menu_append(menu, row.title.c_str(), (prefix + row.action).c_str());
    return menu;
}

// The spelling switch is one action of the application, so the bar and every context menu agree.
void add_spelling_action() {
    auto* app = G_ACTION_MAP(g_application_get_default());
    if (!app) return;
    GSimpleAction* action = g_simple_action_new_stateful(kSpellAction, nullptr, g_variant_new_boolean(spelling_on));
    g_signal_connect(action, "activate", G_CALLBACK(on_spelling), nullptr);
    g_action_map_add_action(app, G_ACTION(action));
    // The application's action map holds its own reference, so the local one is given up.
    g_object_unref(action);
}

// One handler serves all the editing actions and tells them apart by name. The last branch takes
// whatever the others leave, now only "select-all"; a new editing row needs a branch of its own or
// it would select everything.
void on_edit(GSimpleAction* action, GVariant*, gpointer data) {
    auto* view = static_cast<WebKitWebView*>(data);
    const char* name = g_action_get_name(G_ACTION(action));
    for (const auto& row : editing_rows())
        if (!row.action.empty() && row.action == name) {
            const char* command = row.action == "cut"          ? WEBKIT_EDITING_COMMAND_CUT
                                  : row.action == "copy"       ? WEBKIT_EDITING_COMMAND_COPY
                                  : row.action == "paste"      ? WEBKIT_EDITING_COMMAND_PASTE
                                                               : WEBKIT_EDITING_COMMAND_SELECT_ALL;
            webkit_web_view_execute_editing_command(view, command);
        }
}

void show_popup(const std::string& label) {
    auto w = framework::get_window(label);
    // This runs some time after `popup` was called, and the window may have closed meanwhile.
    if (!w || !w->alive()) return;
    auto* window = static_cast<GtkWidget*>(w->native_window());
    WebKitWebView* view = view_of(*w);
    if (!window || !view) return;

    GMenu* model = g_menu_new();
    GMenu* section = g_menu_new();
    GSimpleActionGroup* group = g_simple_action_group_new();
    for (const auto& row : editing_rows()) {
        GSimpleAction* action = g_simple_action_new(row.action.c_str(), nullptr);
        // Tied to the view's lifetime: once the view is gone the handler is disconnected, so
        // `on_edit` never receives a dead pointer.
        g_signal_connect_object(action, "activate", G_CALLBACK(on_edit), view, GConnectFlags(0));
        g_action_map_add_action(G_ACTION_MAP(group), G_ACTION(action));
        g_object_unref(action);
        // The "text." prefix must match the name under which the group is inserted into the menu
        // below.
        g_menu_append(section, row.title.c_str(), ("text." + row.action).c_str());
    }
    g_menu_append_section(model, nullptr, G_MENU_MODEL(section));
    GMenu* spelling = spelling_menu("app.");
    GMenu* second = g_menu_new();
    g_menu_append_submenu(second, kSpellingTitle, G_MENU_MODEL(spelling));
    g_menu_append_section(model, nullptr, G_MENU_MODEL(second));

    GtkWidget* menu = gtk_menu_new_from_model(G_MENU_MODEL(model));
    gtk_widget_insert_action_group(menu, "text", G_ACTION_GROUP(group));
    // Attached to the window, the menu finds the application's actions through it.
    gtk_menu_attach_to_widget(GTK_MENU(menu), window, nullptr);
    g_signal_connect(menu, "deactivate", G_CALLBACK(+[](GtkMenuShell* shell, gpointer) {
        // Destroyed once the chosen item has run.
        g_idle_add([](gpointer m) -> gboolean { gtk_widget_destroy(GTK_WIDGET(m)); return G_SOURCE_REMOVE; }, shell);
    }), nullptr);
    // Posted from a command, so no pointer event is at hand: the menu opens where the pointer is now.
    GdkWindow* gdk = gtk_widget_get_window(window);
    GdkSeat* seat = gdk ? gdk_display_get_default_seat(gdk_window_get_display(gdk)) : nullptr;
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    // No GDK window or no pointer means the menu is never shown, so "deactivate" would not come to
    // destroy it.
    if (!gdk || !pointer) {
        gtk_widget_destroy(menu);
    } else {
        int x = 0, y = 0;
        // The position is relative to `gdk`, the same window the menu is then placed against.
        gdk_window_get_device_position(gdk, pointer, &x, &y, nullptr);
        framework::gtk::popup_at_until_shown(GTK_MENU(menu), gdk, x, y);
    }
    // The menu and the models nested in each other keep their own references; these calls drop
    // only the ones taken in this function.
    g_object_unref(group);
    g_object_unref(spelling);
    g_object_unref(second);
    g_object_unref(section);
    g_object_unref(model);
}

}  // namespace

const std::vector<Row>& editing_rows() {
    static const std::vector<Row> rows = {{"Cut", "cut"}, {"Copy", "copy"}, {"Paste", "paste"}, {"Select All", "select-all"}};
    return rows;
}

// Substitutions, transformations, speech, dictation and the character palette have no facility a
// GTK web view offers, so only spell checking is here.
const std::vector<Row>& spelling_rows() {
    // Uses the constant the action is registered under; a different name here would leave the row
    // without an action.
    static const std::vector<Row> rows = {{"Check Spelling While Typing", kSpellAction}};
    return rows;
}

void prepare() { spelling_on = true; }

void append_to_edit_menu(GMenu* edit) {
    if (!edit || !framework::is_main_thread()) return;
    // Without a default application no action is added, but the submenu is still appended.
    add_spelling_action();
    GMenu* section = g_menu_new();
    GMenu* spelling = spelling_menu("app.");
    g_menu_append_submenu(section, kSpellingTitle, G_MENU_MODEL(spelling));
    g_menu_append_section(edit, nullptr, G_MENU_MODEL(section));
    g_object_unref(spelling);
    g_object_unref(section);
}

void attach(const framework::Window& w) { apply(view_of(w)); }

bool spell_checking() { return spelling_on; }

void set_spell_checking(bool on) {
    // Stored before the loop because `apply` reads it. With no live view the value waits here for
    // the next `attach`.
    spelling_on = on;
    // One web context serves every window, so any live view reaches it.
    for (const auto& label : framework::window_labels())
        if (auto w = framework::get_window(label); w && w->alive()) apply(view_of(*w));
}

void popup(const std::string& window_label) {
    (void)framework::post_to_main([window_label] { show_popup(window_label); });
}

}  // namespace text_menu
