// Popup menus under X while another client holds the pointer, as a press still held or another
// program's grab does: GTK drops such a popup, and the retry shows it once the grab goes.
#include "framework/gtk/popup.h"

#include <gtest/gtest.h>

#include <chrono>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gtk/gtk.h>

namespace {

// Runs the main loop for `ms`, or until `done` holds.
template <typename F>
void pump(int ms, F done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until && !done()) {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        g_usleep(5000);
    }
}

// The pointer, grabbed by a connection of its own: to GTK, another program.
struct OtherGrab {
    Display* x = XOpenDisplay(nullptr);
    bool grabbed = false;
    OtherGrab() {
        if (!x) return;
        grabbed = XGrabPointer(x, DefaultRootWindow(x), False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
        XSync(x, False);
    }
    void release() {
        if (!x) return;
        XUngrabPointer(x, CurrentTime);
        XSync(x, False);
        XCloseDisplay(x);
        x = nullptr;
    }
    ~OtherGrab() { release(); }
};

class Popup : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        g_setenv("GDK_BACKEND", "x11", TRUE);
        ready_ = gtk_init_check(nullptr, nullptr);
    }
    void SetUp() override {
        if (!ready_) GTEST_SKIP() << "no X display";
        window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_default_size(GTK_WINDOW(window_), 300, 200);
        // Clicks reach the window as they reach a web view.
        gtk_widget_add_events(window_, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
        gtk_widget_show(window_);
        pump(2000, [&] { return gtk_widget_get_mapped(window_); });
        menu_ = gtk_menu_new();
        GtkWidget* item = gtk_menu_item_new_with_label("Select All");
        gtk_menu_shell_append(GTK_MENU_SHELL(menu_), item);
        gtk_widget_show(item);
        gtk_menu_attach_to_widget(GTK_MENU(menu_), window_, nullptr);
    }
    void TearDown() override {
        if (menu_) gtk_widget_destroy(menu_);
        if (window_) gtk_widget_destroy(window_);
        pump(50, [] { return false; });
    }
    void pop(int tries) {
        framework::gtk::popup_at_until_shown(GTK_MENU(menu_), gtk_widget_get_window(window_), 20, 20, tries);
    }
    bool visible() const { return gtk_widget_get_visible(menu_); }

    static inline bool ready_ = false;
    GtkWidget* window_ = nullptr;
    GtkWidget* menu_ = nullptr;
};

TEST_F(Popup, ShowsWhenNothingHoldsThePointer) {
    pop(40);
    pump(2000, [&] { return visible(); });
    EXPECT_TRUE(visible());
}

// A page asks for its menu on the press; the click's release may still wait in GTK's queue when
// the request comes. Handled after a popup, that release would close the menu at once.
TEST_F(Popup, AClickStillQueuedDoesNotCloseTheMenuItAskedFor) {
    Display* x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);
    int left = 0, top = 0;
    gdk_window_get_origin(gtk_widget_get_window(window_), &left, &top);
    XTestFakeMotionEvent(x, -1, left + 20, top + 20, 0);
    XTestFakeButtonEvent(x, 3, True, 0);
    XTestFakeButtonEvent(x, 3, False, 0);
    XSync(x, False);
    XCloseDisplay(x);
    // The server has seen the whole click, GTK nothing of it yet.
    pop(40);
    pump(1500, [] { return false; });
    EXPECT_TRUE(visible()) << "the click's own release closed the menu";
}

TEST_F(Popup, ShowsOnceAnotherProgramLetsThePointerGo) {
    OtherGrab grab;
    ASSERT_TRUE(grab.grabbed);
    pop(40);
    pump(300, [] { return false; });
    EXPECT_FALSE(visible()) << "the grab held by another client should keep the menu from showing";
    grab.release();
    pump(5000, [&] { return visible(); });
    EXPECT_TRUE(visible());
}

// What GTK does alone: a popup whose grab failed is dropped and never comes back.
TEST_F(Popup, ASingleTryIsDroppedForGood) {
    OtherGrab grab;
    ASSERT_TRUE(grab.grabbed);
    GdkWindow* over = gtk_widget_get_window(window_);
    framework::gtk::popup_until_shown(GTK_MENU(menu_), [over](GtkMenu* m) {
        GdkRectangle at{20, 20, 1, 1};
        gtk_menu_popup_at_rect(m, over, &at, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, nullptr);
    }, 1);
    grab.release();
    pump(500, [] { return false; });
    EXPECT_FALSE(visible());
}

// A page closing its menu (destroying it) while the retry waits: nothing is popped up over a dead menu.
TEST_F(Popup, AMenuDestroyedWhileWaitingIsNotTriedAgain) {
    // A popup that never shows, as under a grab that does not go.
    int pops = 0;
    framework::gtk::popup_until_shown(GTK_MENU(menu_), [&pops](GtkMenu*) { ++pops; }, 40);
    pump(5000, [&] { return pops >= 2; });
    const int before = pops;
    ASSERT_GE(before, 2);
    gtk_widget_destroy(menu_);
    menu_ = nullptr;
    pump(300, [] { return false; });
    EXPECT_EQ(pops, before);
}

TEST_F(Popup, GivesUpAfterItsTriesWithoutHarm) {
    OtherGrab grab;
    ASSERT_TRUE(grab.grabbed);
    int pops = 0;
    GdkWindow* over = gtk_widget_get_window(window_);
    framework::gtk::popup_until_shown(GTK_MENU(menu_), [&pops, over](GtkMenu* m) {
        ++pops;
        GdkRectangle at{20, 20, 1, 1};
        gtk_menu_popup_at_rect(m, over, &at, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, nullptr);
    }, 3);
    pump(5000, [&] { return pops >= 3; });
    EXPECT_EQ(pops, 3);
    grab.release();
    pump(300, [] { return false; });
    EXPECT_EQ(pops, 3);
    EXPECT_FALSE(visible());
}

}  // namespace
