// Window geometry and states on a real X display (without a window manager, so only what X itself does).
#include <gtest/gtest.h>

#include "test_support.h"
#include "window_ext.h"

namespace framework::plugins::window_ext {
namespace {

using framework::plugins::testing::spin_for;
using framework::plugins::testing::spin_until;

// Unwraps an answer for the assertions. A failed command is recorded with its error text but does
// not stop the test: the caller goes on with a null json. A success must hold json, since std::get
// throws for another alternative.
json value(Result r) {
    EXPECT_TRUE(r.has_value()) << (r ? "" : r.error());
    return r ? std::get<json>(*r) : json();
}

// One mapped window per test, destroyed when the test's scope ends. The constructor runs the main
// loop until the window is mapped, because the geometry commands ask about a window that X already
// shows.
struct Win {
    GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    Win() {
        gtk_window_set_default_size(GTK_WINDOW(w), 320, 200);
        gtk_widget_show_all(w);
        spin_until([&] { return gtk_widget_get_mapped(w); });
    }
    ~Win() { gtk_widget_destroy(w); }
    GtkWindow* win() { return GTK_WINDOW(w); }
};

// Covers two of the accepted value forms: the size comes wrapped in "Logical", the position
// carries "type" beside its numbers.
TEST(WindowExt, SizeAndPositionRoundTripInPhysicalPixels) {
    Win w;
    ASSERT_TRUE(run("set_size", w.win(), {{"value", {{"Logical", {{"width", 500}, {"height", 340}}}}}}).has_value());
    ASSERT_TRUE(run("set_position", w.win(), {{"value", {{"type", "Logical"}, {"x", 60}, {"y", 70}}}}).has_value());
    // X applies a resize or move asynchronously, so the commands succeed before the new geometry
    // can be read back. Polling runs the main loop until the answer matches.
    ASSERT_TRUE(spin_until([&] { return value(run("outer_size", w.win(), {})) == json{{"width", 500}, {"height", 340}}; }))
        << value(run("outer_size", w.win(), {})).dump();
    ASSERT_TRUE(spin_until([&] { return value(run("inner_position", w.win(), {})) == json{{"x", 60}, {"y", 70}}; }))
        << value(run("inner_position", w.win(), {})).dump();
    // A zero width is refused, and so is a position whose x is text and whose y is absent.
    EXPECT_FALSE(run("set_size", w.win(), {{"value", {{"width", 0}, {"height", 10}}}}).has_value());
    EXPECT_FALSE(run("set_position", w.win(), {{"value", {{"x", "left"}}}}).has_value());
}

TEST(WindowExt, MonitorsAndTheCursor) {
    Win w;
    json all = value(run("available_monitors", w.win(), {}));
    ASSERT_GE(all.size(), 1u);
    json primary = value(run("primary_monitor", w.win(), {}));
    EXPECT_GT(primary["size"]["width"].get<int>(), 0);
    // Takes for granted that the first monitor covers the point (5, 5). A point outside every
    // monitor, such as x = -50000, is answered with null and is not an error.
    EXPECT_EQ(value(run("monitor_from_point", w.win(), {{"x", 5}, {"y", 5}})), all[0]);
    EXPECT_TRUE(value(run("monitor_from_point", w.win(), {{"x", -50000}, {"y", 5}})).is_null());
    EXPECT_EQ(value(run("current_monitor", w.win(), {})), all[0]);

    // The pointer is moved for real, and the short spin lets the display handle the warp before
    // the position is read.
    gdk_device_warp(gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())), gdk_screen_get_default(), 123, 45);
    spin_for(std::chrono::milliseconds(50));
    EXPECT_EQ(value(run("cursor_position", w.win(), {})), (json{{"x", 123}, {"y", 45}}));
}

TEST(WindowExt, StatesAndDesktopAnswers) {
    Win w;
    EXPECT_EQ(value(run("is_decorated", w.win(), {})), true);
    // A window that cannot be resized must also answer that it cannot be maximised, though only
    // the first was set.
    gtk_window_set_resizable(w.win(), FALSE);
    EXPECT_EQ(value(run("is_resizable", w.win(), {})), false);
    EXPECT_EQ(value(run("is_maximizable", w.win(), {})), false);
    EXPECT_EQ(value(run("is_fullscreen", w.win(), {})), false);
    EXPECT_EQ(value(run("is_minimized", w.win(), {})), false);
    EXPECT_EQ(value(run("is_enabled", w.win(), {})), true);
    EXPECT_TRUE(value(run("activity_name", w.win(), {})).is_null());
    // Badges have no effect here, yet the command must succeed so that a page calling it needs no
    // special case.
    EXPECT_TRUE(run("set_badge_count", w.win(), {{"value", 3}}).has_value());
    auto theme = value(run("theme", w.win(), {}));
    EXPECT_TRUE(theme == "light" || theme == "dark");
    // The flag must be a boolean; the text "yes" is refused and not read as true.
    EXPECT_FALSE(run("set_fullscreen", w.win(), {{"value", "yes"}}).has_value());
    EXPECT_FALSE(run("minimize", w.win(), {}).has_value()) << "only granted commands are answered";
}

}  // namespace
}  // namespace framework::plugins::window_ext

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no display, so GTK is started only for a real run. The backend has
    // to be chosen before gtk_init_check, which reports a missing display by returning false where
    // gtk_init would end the process.
    if (!::testing::GTEST_FLAG(list_tests)) {
        gdk_set_allowed_backends("x11");
        if (!gtk_init_check(&argc, &argv)) {
            fprintf(stderr, "The window tests need an X display (scripts/test starts Xvfb).\n");
            return 1;
        }
    }
    return RUN_ALL_TESTS();
}
