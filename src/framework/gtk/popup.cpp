#include "framework/gtk/popup.h"

#include <gtk/gtk.h>

#include <memory>
#include <utility>

namespace framework::gtk {
namespace {

constexpr guint kRetryMs = 50;

struct Pending {
    GtkMenu* menu;
    std::function<void(GtkMenu*)> pop;
    int left;
    gulong destroyed = 0;
    bool gone = false;
};

bool shown(GtkMenu* menu) { return gtk_widget_get_visible(GTK_WIDGET(menu)); }

bool button_down(GdkWindow* window) {
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(window));
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return false;
    GdkModifierType mask{};
    gdk_window_get_device_position(window, pointer, nullptr, nullptr, &mask);
    return (mask & (GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK)) != 0;
}

void finish(Pending* pending) {
    g_signal_handler_disconnect(pending->menu, pending->destroyed);
    g_object_unref(pending->menu);
    delete pending;
}

gboolean retry(gpointer data);

// Retries run below the priority of input events, so that those already queued are handled first.
void schedule(Pending* pending, bool soon) {
    if (soon)
        g_idle_add_full(G_PRIORITY_LOW, retry, pending, nullptr);
    else
        g_timeout_add_full(G_PRIORITY_LOW, kRetryMs, retry, pending, nullptr);
}

gboolean retry(gpointer data) {
    auto* pending = static_cast<Pending*>(data);
    if (!pending->gone && !shown(pending->menu)) {
        pending->pop(pending->menu);
        if (!shown(pending->menu) && --pending->left > 0) {
            schedule(pending, false);
            return G_SOURCE_REMOVE;
        }
        if (!shown(pending->menu)) g_warning("A menu could not be shown: another program holds the pointer or the keyboard.");
    }
    finish(pending);
    return G_SOURCE_REMOVE;
}

// A popup asked for by a click comes while the click's own events may still wait in the queue. A
// menu popped up without the press that asked for it takes a release it sees as a choice made
// outside it and closes at once. So the menu waits while a button is down, and once none is, for one
// more turn of the loop: the release that the server has already seen is then handled first.
// `pop` is given the window, held for as long as a try may come.
std::function<void(GtkMenu*)> after_the_click(GdkWindow* window, std::function<void(GtkMenu*, GdkWindow*)> pop) {
    if (window) g_object_ref(window);
    std::shared_ptr<GdkWindow> over(window, [](GdkWindow* w) { if (w) g_object_unref(w); });
    return [over, pop = std::move(pop), settled = false](GtkMenu* m) mutable {
        if (button_down(over ? over.get() : gdk_get_default_root_window())) {
            settled = false;
            return;
        }
        if (!settled) {
            settled = true;
            return;
        }
        pop(m, over.get());
    };
}

}  // namespace

void popup_until_shown(GtkMenu* menu, std::function<void(GtkMenu*)> pop, int tries) {
    pop(menu);
    if (shown(menu) || tries <= 1) return;
    auto* pending = new Pending{GTK_MENU(g_object_ref(menu)), std::move(pop), tries - 1};
    pending->destroyed = g_signal_connect(menu, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer p) { static_cast<Pending*>(p)->gone = true; }), pending);
    schedule(pending, true);
}

// The turn the click's events are let through first is not one of the caller's tries.
void popup_at_until_shown(GtkMenu* menu, GdkWindow* window, int x, int y, int tries) {
    const GdkRectangle rect{x, y, 1, 1};
    popup_until_shown(menu, after_the_click(window, [rect](GtkMenu* m, GdkWindow* over) {
        gtk_menu_popup_at_rect(m, over, &rect, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, nullptr);
    }), tries + 1);
}

void popup_at_pointer_until_shown(GtkMenu* menu, int tries) {
    popup_until_shown(menu, after_the_click(nullptr, [](GtkMenu* m, GdkWindow*) { gtk_menu_popup_at_pointer(m, nullptr); }), tries + 1);
}

}  // namespace framework::gtk
