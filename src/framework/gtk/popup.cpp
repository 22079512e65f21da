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

gboolean retry(gpointer data) {
    auto* pending = static_cast<Pending*>(data);
    if (!pending->gone && !shown(pending->menu)) {
        pending->pop(pending->menu);
        if (!shown(pending->menu) && --pending->left > 0) return G_SOURCE_CONTINUE;
        if (!shown(pending->menu)) g_warning("A menu could not be shown: another program holds the pointer or the keyboard.");
    }
    finish(pending);
    return G_SOURCE_REMOVE;
}

}  // namespace

void popup_until_shown(GtkMenu* menu, std::function<void(GtkMenu*)> pop, int tries) {
    pop(menu);
    if (shown(menu) || tries <= 1) return;
    auto* pending = new Pending{GTK_MENU(g_object_ref(menu)), std::move(pop), tries - 1};
    pending->destroyed = g_signal_connect(menu, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer p) { static_cast<Pending*>(p)->gone = true; }), pending);
    g_timeout_add(kRetryMs, retry, pending);
}

void popup_at_until_shown(GtkMenu* menu, GdkWindow* window, int x, int y, int tries) {
    const GdkRectangle rect{x, y, 1, 1};
    if (window) g_object_ref(window);
    std::shared_ptr<GdkWindow> over(window, [](GdkWindow* w) { if (w) g_object_unref(w); });
    popup_until_shown(menu, [over, rect](GtkMenu* m) {
        // Without the press that asked for it, a menu takes any button release as a choice made outside
        // it and closes at once; on a busy machine the press may still be down, so it waits for the release.
        if (over && button_down(over.get())) return;
        gtk_menu_popup_at_rect(m, over.get(), &rect, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, nullptr);
    }, tries);
}

}  // namespace framework::gtk
