// Notifications reach the desktop's notification service over the session bus.
#include "notification.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace framework::plugins::notification {
namespace {

using framework::plugins::testing::FakeBusService;
using framework::plugins::testing::spin_for;
using framework::plugins::testing::spin_until;

// In Notify the title and the body are the fourth and fifth arguments, next to each other. The
// tests rely on that when they search the printed call for both strings with one comma between
// them.
const char* kXml =
    "<node><interface name='org.freedesktop.Notifications'>"
    "<method name='Notify'><arg type='s' direction='in'/><arg type='u' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='as' direction='in'/><arg type='a{sv}' direction='in'/>"
    "<arg type='i' direction='in'/><arg type='u' direction='out'/></method>"
    "<method name='CloseNotification'><arg type='u' direction='in'/></method>"
    "<method name='GetCapabilities'><arg type='as' direction='out'/></method>"
    "<method name='GetServerInformation'><arg type='s' direction='out'/><arg type='s' direction='out'/><arg type='s' direction='out'/>"
    "<arg type='s' direction='out'/></method>"
    "</interface></node>";

// Stands in for the notification service. CloseNotification declares no out argument, so it falls
// through to the null answer.
GVariant* answer(const std::string& method, GVariant*) {
    // Shared by all tests in the process, so each shown notification gets a new number; atomic, so
    // that holds even when calls arrive on different threads.
    static std::atomic<guint32> next{1};
    if (method == "Notify") return g_variant_new("(u)", next++);
    // The trailing comma makes this a tuple of one element, the form a D-Bus reply body must have.
    if (method == "GetCapabilities") return g_variant_new_parsed("(@as ['body'],)");
    if (method == "GetServerInformation") return g_variant_new("(ssss)", "fake", "plovik", "1", "1.2");
    return nullptr;
}

// Keeps only the printed arguments of Notify, in call order. Capability and server queries land in
// the same record and would otherwise upset the counts and indexes the tests use.
std::vector<std::string> notify_calls(FakeBusService& s) {
    std::vector<std::string> out;
    for (auto& [m, p] : s.calls())
        if (m == "Notify") out.push_back(p);
    return out;
}

class Notifications : public ::testing::Test {
protected:
    void SetUp() override {
        if (!FakeBusService::bus_available()) GTEST_SKIP() << "needs a session bus (scripts/test runs under dbus-run-session)";
        // The service is up before the application registers, so it can answer from the first
        // notification on.
        server = std::make_unique<FakeBusService>("org.freedesktop.Notifications", "/org/freedesktop/Notifications", kXml, &answer);
        ASSERT_TRUE(server->start());
        // Non-unique, so registering does not compete for the id with another running instance.
        // Registration itself is required, because notify refuses an unregistered application.
        app = g_application_new("com.plovik.NotificationTest", G_APPLICATION_NON_UNIQUE);
        ASSERT_TRUE(g_application_register(app, nullptr, nullptr));
    }
    void TearDown() override {
        // Runs after a skipped SetUp too, when app is still null.
        if (app) g_object_unref(app);
    }
    std::unique_ptr<FakeBusService> server;
    GApplication* app = nullptr;
};

TEST_F(Notifications, NotifyAndBatchShowTitleAndBody) {
    Plugin plugin([this] { return app; });
    ASSERT_TRUE(plugin.notify({{"title", "Export finished"}, {"body", "3 frames saved"}}).has_value());
    // Covers both accepted shapes in one list: a bare title without a body, and the fields nested
    // in "options".
    ASSERT_TRUE(plugin.batch({{"notifications", {{{"title", "One"}}, {{"options", {{"title", "Two"}, {"body", "second"}}}}}}}).has_value());
    // Sending only queues the D-Bus call, so the loop has to run until all three have arrived.
    ASSERT_TRUE(spin_until([&] { return notify_calls(*server).size() >= 3; }));
    auto calls = notify_calls(*server);
    EXPECT_NE(calls[0].find("'Export finished', '3 frames saved'"), std::string::npos) << calls[0];
    EXPECT_NE(calls[1].find("'One'"), std::string::npos) << calls[1];
    EXPECT_NE(calls[2].find("'Two', 'second'"), std::string::npos) << calls[2];

    // The numeric id 7 becomes the text "7" here and again in cancel, which is how the two calls
    // refer to the same notification.
    ASSERT_TRUE(plugin.notify({{"title", "Again"}, {"id", 7}}).has_value());
    ASSERT_TRUE(spin_until([&] { return notify_calls(*server).size() >= 4; }));
    spin_for(std::chrono::milliseconds(200));  // the service's number for it comes back asynchronously
    ASSERT_TRUE(plugin.cancel({{"notifications", {7}}}).has_value());
    ASSERT_TRUE(spin_until([&] {
        for (auto& [m, p] : server->calls())
            if (m == "CloseNotification") return true;
        return false;
    })) << "withdrawing a shown notification closes it";

    // The title is checked before anything else, so this fails without reaching the service.
    auto untitled = plugin.notify({{"body", "no title"}});
    ASSERT_FALSE(untitled.has_value());
    EXPECT_EQ(untitled.error(), "The argument \"title\" is missing.");
}

TEST_F(Notifications, DesktopAnswersForPermissionsAndMobileFacilities) {
    Plugin plugin([this] { return app; });
    EXPECT_EQ(std::get<json>(*plugin.is_permission_granted({})), true);
    EXPECT_EQ(std::get<json>(*plugin.request_permission({})), "granted");
    EXPECT_EQ(std::get<json>(*plugin.permission_state({})), "granted");
    EXPECT_EQ(std::get<json>(*plugin.get_pending({})), json::array());
    EXPECT_EQ(std::get<json>(*plugin.get_active({})), json::array());
    EXPECT_EQ(std::get<json>(*plugin.list_channels({})), json::array());
    EXPECT_TRUE(plugin.create_channel({{"id", "c"}, {"name", "C"}}).has_value());
    EXPECT_TRUE(plugin.register_action_types({{"types", json::array()}}).has_value());
    auto a = plugin.register_listener({{"event", "actionPerformed"}});
    auto b = plugin.register_listener({{"event", "actionPerformed"}});
    ASSERT_TRUE(a && b);
    // The numbers come from a counter, 1 and then 2 here, so two listeners for the same event stay
    // distinct.
    EXPECT_NE(std::get<json>(*a), std::get<json>(*b));
}

TEST(NotificationsWithoutApp, FailWithASentence) {
    // Needs neither the fixture nor a bus, since notify returns before it builds a notification.
    // The title must be present, or the error would be about the title instead.
    Plugin plugin([] { return static_cast<GApplication*>(nullptr); });
    auto r = plugin.notify({{"title", "x"}});
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), "Notifications need the running application.");
}

}  // namespace
}  // namespace framework::plugins::notification
