// Menus shown in a real window under X and picked with the mouse through xdotool.
#include <gtest/gtest.h>

#include "menu.h"
#include "test_support.h"

#include <gdk/gdkx.h>

namespace framework::plugins::menu {
namespace {

using framework::plugins::testing::spin_for;
using framework::plugins::testing::spin_until;

// Runs xdotool and reports whether it ended well. The wait is asynchronous and spin_until keeps
// the main loop going meanwhile, so the GTK window can handle the events xdotool causes; a
// blocking wait would leave it frozen.
bool xdotool(std::vector<std::string> args) {
    std::vector<const gchar*> argv = {"xdotool"};
    for (auto& a : args) argv.push_back(a.c_str());
    // argv borrows the strings of args, and g_subprocess_newv needs the closing null.
    argv.push_back(nullptr);
    GSubprocess* proc = g_subprocess_newv(argv.data(), G_SUBPROCESS_FLAGS_NONE, nullptr);
    if (!proc) return false;
    bool done = false;
    g_subprocess_wait_async(
        proc, nullptr, [](GObject*, GAsyncResult*, gpointer d) { *static_cast<bool*>(d) = true; }, &done);
    spin_until([&] { return done; }, std::chrono::seconds(10));
    bool ok = g_subprocess_get_successful(proc);
    g_object_unref(proc);
    return ok;
}

// The shown pop-up menu's item with that label, or null.
GtkWidget* shown_item(const char* label) {
    // GTK puts a pop-up menu into a toplevel window of its own, so the search goes through the
    // toplevels whose child is a menu. Unmapped ones are passed over, as a menu that is built but
    // not on screen must not count.
    GtkWidget* found = nullptr;
    GList* all = gtk_window_list_toplevels();
    for (GList* w = all; w && !found; w = w->next) {
        if (!gtk_widget_get_mapped(GTK_WIDGET(w->data))) continue;
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(w->data));
        if (!child || !GTK_IS_MENU(child)) continue;
        GList* items = gtk_container_get_children(GTK_CONTAINER(child));
        for (GList* i = items; i; i = i->next)
            if (GTK_IS_MENU_ITEM(i->data) && g_strcmp0(gtk_menu_item_get_label(GTK_MENU_ITEM(i->data)), label) == 0) found = GTK_WIDGET(i->data);
        g_list_free(items);
    }
    g_list_free(all);
    return found;
}

// A menu item has no window of its own, so its allocation is an offset within its parent's: origin
// 100, a.x 2 and width 120 give x = 100 + 2 + 60 = 162.
void screen_center(GtkWidget* w, int& x, int& y) {
    GtkAllocation a;
    gtk_widget_get_allocation(w, &a);
    int ox = 0, oy = 0;
    gdk_window_get_origin(gtk_widget_get_window(w), &ox, &oy);
    x = ox + a.x + a.width / 2;
    y = oy + a.y + a.height / 2;
}

// A shown window with one drawing area to open menus over. The constructor waits until the area is
// mapped and then runs the loop a little longer, because popup needs the area's GdkWindow to place
// a menu at a point.
struct Host {
    GtkWidget* window;
    GtkWidget* area;
    Host() {
        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_default_size(GTK_WINDOW(window), 400, 300);
        area = gtk_drawing_area_new();
        gtk_container_add(GTK_CONTAINER(window), area);
        gtk_window_move(GTK_WINDOW(window), 100, 80);
        gtk_widget_show_all(window);
        spin_until([&] { return gtk_widget_get_mapped(area); });
        spin_for(std::chrono::milliseconds(100));
    }
    ~Host() { gtk_widget_destroy(window); }
};

TEST(Menu, PopupAtAPositionAndPickAnItemWithTheMouse) {
    Host host;
    std::vector<std::pair<std::string, std::string>> picked;
    ResourceTable table;
    Plugin menus([&](const std::string& w, const std::string& id) { picked.emplace_back(w, id); }, table);
    json items = {{{"kind", "item"}, {"id", "popup:1"}, {"text", "Rename"}, {"accelerator", "CmdOrCtrl+R"}},
                  {{"kind", "separator"}},
                  {{"kind", "item"}, {"id", "popup:2"}, {"text", "Delete"}, {"enabled", true}},
                  {{"kind", "item"}, {"id", "popup:3"}, {"text", "Locked"}, {"enabled", false}}};
    auto rid = menus.create({{"items", items}});
    ASSERT_TRUE(rid.has_value()) << rid.error();
    json r = std::get<json>(*rid);
    ASSERT_TRUE(menus.popup({{"rid", r}, {"at", {{"x", 40}, {"y", 30}}}}, host.area, "main-2").has_value());
    ASSERT_TRUE(spin_until([] { return shown_item("Rename") != nullptr; })) << "the menu did not appear";
    spin_for(std::chrono::milliseconds(200));

    // The menu opens at the asked point of the window.
    GtkWidget* rename = shown_item("Rename");
    // The drawing area has its own window, so popup adds no allocation offset and the expected
    // corner is the area's origin plus 40 and 30, within 12 pixels.
    int menu_x = 0, menu_y = 0, area_x = 0, area_y = 0;
    gdk_window_get_origin(gtk_widget_get_window(gtk_widget_get_toplevel(rename)), &menu_x, &menu_y);
    gdk_window_get_origin(gtk_widget_get_window(host.area), &area_x, &area_y);
    EXPECT_NEAR(menu_x, area_x + 40, 12);
    EXPECT_NEAR(menu_y, area_y + 30, 12);

    // A disabled item does nothing when clicked; an enabled one reports its id to the window that showed it.
    int x, y;
    // The disabled item goes first because clicking it leaves the menu open, and Delete is then
    // clicked in the same menu.
    screen_center(shown_item("Locked"), x, y);
    ASSERT_TRUE(xdotool({"mousemove", "--sync", std::to_string(x), std::to_string(y)}));
    ASSERT_TRUE(xdotool({"click", "1"}));
    // Gives a wrong pick time to arrive before picked is checked.
    spin_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(picked.empty());
    screen_center(shown_item("Delete"), x, y);
    ASSERT_TRUE(xdotool({"mousemove", "--sync", std::to_string(x), std::to_string(y)}));
    spin_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(xdotool({"click", "1"}));
    ASSERT_TRUE(spin_until([&] { return !picked.empty(); }));
    EXPECT_EQ(picked, (std::vector<std::pair<std::string, std::string>>{{"main-2", "popup:2"}}));
    // Closed while the plugin still exists: the widgets point at its callback, and locals are
    // destroyed in reverse order, the plugin before the table.
    EXPECT_TRUE(table.close(r.get<std::uint32_t>()));
}

TEST(Menu, ItemsAreEditedThroughTheirIds) {
    ResourceTable table;
    Plugin menus(nullptr, table);
    json rid = std::get<json>(*menus.create({{"items", {{{"id", "a"}, {"text", "A"}}, {{"kind", "check"}, {"id", "b"}, {"text", "B"}}}}}));
    // The submenu has no id, which parse_item allows, and c lies one level down, so the calls on c
    // below show that ids are found at depth.
    ASSERT_TRUE(menus.append({{"rid", rid}, {"items", {{{"kind", "submenu"}, {"text", "More"}, {"items", {{{"id", "c"}, {"text", "C"}}}}}}}}).has_value());
    // A single object in place of a list.
    ASSERT_TRUE(menus.prepend({{"rid", rid}, {"items", {{"kind", "separator"}}}}).has_value());
    ASSERT_TRUE(menus.set_text({{"rid", rid}, {"id", "c"}, {"text", "See"}}).has_value());
    ASSERT_TRUE(menus.set_checked({{"rid", rid}, {"id", "b"}, {"checked", true}}).has_value());
    ASSERT_TRUE(menus.set_enabled({{"rid", rid}, {"id", "a"}, {"enabled", false}}).has_value());
    EXPECT_EQ(std::get<json>(*menus.text({{"rid", rid}, {"id", "c"}})), "See");
    EXPECT_EQ(std::get<json>(*menus.is_checked({{"rid", rid}, {"id", "b"}})), true);
    EXPECT_EQ(std::get<json>(*menus.is_enabled({{"rid", rid}, {"id", "a"}})), false);
    // The order is now separator, a, b, More. c counts within More, so the size is 4 and More is
    // at index 3.
    json all = std::get<json>(*menus.items({{"rid", rid}}));
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0]["kind"], "separator");
    EXPECT_EQ(all[3]["items"][0]["text"], "See");
    ASSERT_TRUE(menus.remove({{"rid", rid}, {"id", "c"}}).has_value());
    EXPECT_TRUE(std::get<json>(*menus.get({{"rid", rid}, {"id", "c"}})).is_null());
    EXPECT_EQ(std::get<json>(*menus.remove_at({{"rid", rid}, {"position", 0}}))["kind"], "separator");

    // An item without an id, an unknown kind, and a menu number the table does not hold.
    const json bad[] = {
        {{"rid", rid}, {"items", {{{"text", "no id"}}}}},
        {{"rid", rid}, {"items", {{{"kind", "radio"}, {"id", "r"}, {"text", "R"}}}}},
        {{"rid", 999}, {"items", json::array()}},
    };
    for (const auto& b : bad) EXPECT_FALSE(menus.append(b).has_value()) << b.dump();
    // Ctrl is a known modifier, so the failure comes from the key name.
    auto accel = menus.set_accelerator({{"rid", rid}, {"id", "a"}, {"accelerator", "Ctrl+Nope"}});
    ASSERT_FALSE(accel.has_value());
    EXPECT_EQ(accel.error(), "The shortcut Ctrl+Nope names no key.");
}

// Covers letters, a named function key, the plus key after a separating plus, and a key with no
// modifier, whose mods stay 0.
TEST(Menu, AcceleratorsAsGtkShowsThem) {
    struct Case {
        const char* text;
        guint key;
        unsigned mods;
    } cases[] = {{"CmdOrCtrl+S", GDK_KEY_s, GDK_CONTROL_MASK},
                 {"CmdOrCtrl+Shift+Z", GDK_KEY_z, GDK_CONTROL_MASK | GDK_SHIFT_MASK},
                 {"Alt+F4", GDK_KEY_F4, GDK_MOD1_MASK},
                 {"Ctrl++", GDK_KEY_plus, GDK_CONTROL_MASK},
                 {"Delete", GDK_KEY_Delete, 0}};
    for (const auto& c : cases) {
        guint key = 0;
        GdkModifierType mods{};
        ASSERT_TRUE(parse_accelerator(c.text, key, mods)) << c.text;
        EXPECT_EQ(key, c.key) << c.text;
        EXPECT_EQ(static_cast<unsigned>(mods), c.mods) << c.text;
    }
    guint key;
    GdkModifierType mods;
    // Fails at the modifier, before the key is looked at.
    EXPECT_FALSE(parse_accelerator("Hyper+Q", key, mods));
}

}  // namespace
}  // namespace framework::plugins::menu

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // InitGoogleTest has to run before this, as it reads the flag. Listing the tests needs no
    // display, so GTK is not started for it.
    if (!::testing::GTEST_FLAG(list_tests)) {
        // Must come before gtk_init_check, which opens the display. xdotool drives X, so the
        // window has to be an X11 one to get its clicks.
        gdk_set_allowed_backends("x11");
        if (!gtk_init_check(&argc, &argv)) {
            fprintf(stderr, "The menu tests need an X display (scripts/test starts Xvfb).\n");
            return 1;
        }
    }
    return RUN_ALL_TESTS();
}
