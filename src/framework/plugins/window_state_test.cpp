// The main window's place survives a restart; other windows are not kept.
#include <gtest/gtest.h>

#include "test_support.h"
#include "window_state.h"

namespace framework::plugins::window_state {
namespace {

using framework::plugins::testing::read_text;
using framework::plugins::testing::spin_for;
using framework::plugins::testing::spin_until;
using framework::plugins::testing::TempDir;
using framework::plugins::testing::write_text;

// Not shown yet, so that attach can act before the first mapping. The 300x200 default differs from
// every size the tests restore, so a match proves that the saved entry was applied.
GtkWindow* make_window() {
    GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(w), 300, 200);
    return GTK_WINDOW(w);
}

TEST(WindowState, SizeAndPositionOfMainAreSavedAndRestored) {
    TempDir tmp;
    // Neither folder exists yet, so the first save has to create both.
    auto file = tmp.path / "config/com.plovik.desktop/.window-state.json";
    GtkWindow* first = make_window();
    attach(first, "main", file);
    gtk_widget_show_all(GTK_WIDGET(first));
    gtk_window_move(first, 150, 120);
    gtk_window_resize(first, 640, 420);
    // The entry appears only after 400 ms without a further move or resize. Waiting for the width
    // 640 also skips any earlier save made with another size.
    ASSERT_TRUE(spin_until([&] { return load(file, "main").has_value() && load(file, "main")->width == 640; })) << read_text(file);
    // gtk_widget_destroy sends no "delete-event", so the values checked below were written by the
    // timer.
    gtk_widget_destroy(GTK_WIDGET(first));
    auto saved = load(file, "main");
    EXPECT_EQ(saved->height, 420);
    EXPECT_EQ(saved->x, 150);
    EXPECT_EQ(saved->y, 120);

    // A new window that receives no move or resize from the test; its geometry can come only from
    // attach reading the file.
    GtkWindow* second = make_window();
    attach(second, "main", file);
    gtk_widget_show_all(GTK_WIDGET(second));
    // The window reaches its restored place only as X events are handled, so all four values are
    // polled together.
    ASSERT_TRUE(spin_until([&] {
        int w = 0, h = 0, x = 0, y = 0;
        gtk_window_get_size(second, &w, &h);
        gtk_window_get_position(second, &x, &y);
        return w == 640 && h == 420 && x == 150 && y == 120;
    }));
    gtk_widget_destroy(GTK_WIDGET(second));
}

TEST(WindowState, OnlyMainIsKeptAndOtherEntriesSurvive) {
    TempDir tmp;
    auto file = tmp.path / ".window-state.json";
    // This entry lacks three of the fields load asks for, yet save must carry it over unchanged
    // because it never inspects other labels.
    write_text(file, R"({"legacy": {"x": 1}})");
    EXPECT_FALSE(keeps("main-2"));
    EXPECT_FALSE(keeps("settings"));
    GtkWindow* other = make_window();
    attach(other, "main-2", file);
    gtk_widget_show_all(GTK_WIDGET(other));
    gtk_window_resize(other, 500, 300);
    // Longer than the 400 ms quiet time, so a missing entry means that nothing was scheduled, not
    // that the save was still waiting.
    spin_for(std::chrono::milliseconds(700));
    EXPECT_FALSE(load(file, "main-2").has_value());
    gtk_widget_destroy(GTK_WIDGET(other));

    ASSERT_TRUE(save(file, "main", {10, 20, 800, 600}).has_value());
    json all = json::parse(read_text(file));
    EXPECT_EQ(all["legacy"], (json{{"x", 1}}));
    EXPECT_EQ(all["main"], (json{{"x", 10}, {"y", 20}, {"width", 800}, {"height", 600}}));
}

TEST(WindowState, APlaceOffEveryMonitorKeepsOnlyTheSize) {
    TempDir tmp;
    auto file = tmp.path / ".window-state.json";
    // The left edge lies far outside any ordinary monitor, so on_some_monitor refuses the position
    // while the width and height stay valid.
    ASSERT_TRUE(save(file, "main", {-30000, 50, 500, 350}).has_value());
    GtkWindow* w = make_window();
    attach(w, "main", file);
    gtk_widget_show_all(GTK_WIDGET(w));
    ASSERT_TRUE(spin_until([&] {
        int width = 0, height = 0;
        gtk_window_get_size(w, &width, &height);
        return width == 500 && height == 350;
    }));
    int x = 0, y = 0;
    gtk_window_get_position(w, &x, &y);
    // Only a loose bound, since the place a window gets without a requested position is not fixed;
    // it just must not be near -30000.
    EXPECT_GT(x, -1000) << "the window stays reachable";
    gtk_widget_destroy(GTK_WIDGET(w));

    // Text that does not parse and an entry with zero width are both treated as nothing saved.
    write_text(file, "not json");
    EXPECT_FALSE(load(file, "main").has_value());
    write_text(file, R"({"main": {"x": 1, "y": 2, "width": 0, "height": 5}})");
    EXPECT_FALSE(load(file, "main").has_value());
}

}  // namespace
}  // namespace framework::plugins::window_state

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // As the display is needed only to run tests, listing them works without one. The allowed
    // backend must be set before GTK starts.
    if (!::testing::GTEST_FLAG(list_tests)) {
        gdk_set_allowed_backends("x11");
        if (!gtk_init_check(&argc, &argv)) {
            fprintf(stderr, "The window-state tests need an X display (scripts/test starts Xvfb).\n");
            return 1;
        }
    }
    return RUN_ALL_TESTS();
}
