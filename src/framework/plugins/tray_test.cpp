// Tray icons against a stand-in tray host on the session bus: the item registers and shows what it was given.
#include <gtest/gtest.h>

#include "test_support.h"
#include "tray.h"

namespace framework::plugins::tray {
namespace {

using framework::plugins::testing::FakeBusService;
using framework::plugins::testing::spin_until;
using framework::plugins::testing::TempDir;

// The part of the watcher interface that the fake service offers on the bus, written as D-Bus
// introspection data.
const char* kWatcherXml =
    "<node><interface name='org.kde.StatusNotifierWatcher'>"
    "<method name='RegisterStatusNotifierItem'><arg type='s' direction='in'/></method>"
    "<method name='RegisterStatusNotifierHost'><arg type='s' direction='in'/></method>"
    "<property name='RegisteredStatusNotifierItems' type='as' access='read'/>"
    "<property name='IsStatusNotifierHostRegistered' type='b' access='read'/>"
    "<property name='ProtocolVersion' type='i' access='read'/>"
    "</interface></node>";

// Takes the watcher's bus name, which is what tray_host_running asks about. The returned object
// must stay alive for as long as a test needs a tray; null means the service could not start.
std::unique_ptr<FakeBusService> start_watcher() {
    auto w = std::make_unique<FakeBusService>(
        "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher", kWatcherXml, [](const std::string&, GVariant*) -> GVariant* { return nullptr; },
        [](const std::string& name) -> GVariant* {
            // Claims that a host is present, so the indicator library treats the tray as usable.
            if (name == "IsStatusNotifierHostRegistered") return g_variant_new_boolean(TRUE);
            if (name == "ProtocolVersion") return g_variant_new_int32(0);
            if (name == "RegisteredStatusNotifierItems") return g_variant_new_strv(nullptr, 0);
            return nullptr;
        });
    if (!w->start()) return nullptr;
    return w;
}

// Reads a property of this process's StatusNotifierItem the way a tray host does, over its own connection.
std::string item_property(const std::string& path, const char* name) {
    // Opens a private connection, because g_bus_get_sync hands out the one shared by the whole
    // process, which the item itself is exported on.
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    GDBusConnection* other = g_dbus_connection_new_for_address_sync(
        address, static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION), nullptr,
        nullptr, nullptr);
    g_free(address);
    GDBusConnection* self = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    std::string out = "<none>";
    bool done = false;
    struct Ctx {
        std::string* out;
        bool* done;
    } ctx{&out, &done};
    // The call has to be asynchronous: the item answers from this same process, and a blocking
    // call would stop the main loop that has to produce the answer.
    g_dbus_connection_call(
        other, g_dbus_connection_get_unique_name(self), path.c_str(), "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", "org.kde.StatusNotifierItem", name), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, 3000, nullptr,
        [](GObject* src, GAsyncResult* res, gpointer data) {
            auto* c = static_cast<Ctx*>(data);
            GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(src), res, nullptr);
            if (reply) {
                GVariant* inner = nullptr;
                // Properties.Get wraps its answer in a variant, so the value is unpacked once
                // more. Strings are taken as they are and other types in their printed form.
                g_variant_get(reply, "(v)", &inner);
                *c->out = g_variant_is_of_type(inner, G_VARIANT_TYPE_STRING) ? g_variant_get_string(inner, nullptr) : g_variant_print(inner, FALSE);
                g_variant_unref(inner);
                g_variant_unref(reply);
            }
            *c->done = true;
        },
        &ctx);
    spin_until([&] { return done; });
    g_object_unref(self);
    g_object_unref(other);
    return out;
}

// No watcher is started here, so the bus name has no owner and create stops at its first check.
// This needs a bus without a real desktop tray on it.
TEST(Tray, WithoutATrayHostTheIconFailsWithASentence) {
    if (!FakeBusService::bus_available()) GTEST_SKIP() << "needs a session bus (scripts/test runs under dbus-run-session)";
    ResourceTable table;
    menu::Plugin menus(nullptr, table);
    Plugin trays(menus, table);
    auto r = trays.create({{"id", "remote"}});
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), "There is no system tray on this desktop (no StatusNotifierItem host is running), so the tray icon cannot be shown.");
}

TEST(Tray, TheItemRegistersWithItsIconTooltipAndMenu) {
    if (!FakeBusService::bus_available()) GTEST_SKIP() << "needs a session bus (scripts/test runs under dbus-run-session)";
    // The watcher has to be up before create, which otherwise refuses at once.
    auto watcher = start_watcher();
    ASSERT_TRUE(watcher);
    // Declared before the table, so it is destroyed after it, and icon files are still in reach
    // when the table goes.
    TempDir icons;
    ResourceTable table;
    menu::Plugin menus(nullptr, table);
    image::Plugin images(table);
    Plugin trays(menus, table);
    json menu_rid = std::get<json>(*menus.create({{"items", {{{"id", "remote.open"}, {"text", "Open Plovik"}}}}}));
    // A 16 by 16 image with four bytes per pixel, 1024 bytes in all, each set to 200.
    json icon = {{"rgba", json(std::vector<std::uint8_t>(16 * 16 * 4, 200))}, {"width", 16}, {"height", 16}};
    auto rid = trays.create({{"id", "remote"}, {"icon", icon}, {"menu", menu_rid}, {"tooltip", "Plovik Remote"}, {"tempDirPath", icons.path.string()}});
    ASSERT_TRUE(rid.has_value()) << rid.error();
    // Registration happens over the bus after create has returned, so the test waits for the call
    // to arrive.
    ASSERT_TRUE(spin_until([&] {
        for (auto& [m, p] : watcher->calls())
            if (m == "RegisterStatusNotifierItem") return true;
        return false;
    })) << "the item never registered with the tray host";
    // The library builds the object path from the indicator's id; "remote" has no characters that
    // need replacing.
    std::string path = "/org/ayatana/NotificationItem/remote";
    // The item may register before its object answers on the bus, so the first read waits for it.
    EXPECT_TRUE(spin_until([&] { return item_property(path, "Title") == "Plovik Remote"; })) << item_property(path, "Title");
    EXPECT_EQ(item_property(path, "Status"), "Active");
    EXPECT_EQ(item_property(path, "IconThemePath"), icons.path.string());
    // The name is read from the bus and not assumed, then looked up as a file. This proves that
    // the announced name and the written file belong together; for a first icon that is
    // "remote-1".
    std::string icon_name = item_property(path, "IconName");
    EXPECT_TRUE(std::filesystem::exists(icons.path / (icon_name + ".png"))) << icon_name;

    json r = std::get<json>(*rid);
    ASSERT_TRUE(trays.set_visible({{"rid", r}, {"visible", false}}).has_value());
    ASSERT_TRUE(spin_until([&] { return item_property(path, "Status") == "Passive"; }));
    // A hidden icon is still found by its id and still blocks a second one with the same id.
    EXPECT_EQ(std::get<json>(*trays.get_by_id({{"id", "remote"}})), r);
    EXPECT_FALSE(trays.create({{"id", "remote"}}).has_value()) << "ids are unique";
    EXPECT_EQ(std::get<json>(*trays.remove_by_id({{"id", "remote"}})), true);
    EXPECT_TRUE(std::get<json>(*trays.get_by_id({{"id", "remote"}})).is_null());
    // Closing the entry deletes the last icon file, which is the one announced above.
    EXPECT_FALSE(std::filesystem::exists(icons.path / (icon_name + ".png"))) << "the icon file goes with the item";
}

}  // namespace
}  // namespace framework::plugins::tray

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests skips GTK altogether, so it works without a display. Running them needs
    // GTK started first, because menus are GTK widgets.
    if (!::testing::GTEST_FLAG(list_tests) && !gtk_init_check(&argc, &argv)) {
        fprintf(stderr, "The tray tests need a display (scripts/test starts Xvfb).\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
