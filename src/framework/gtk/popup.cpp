#include "framework/gtk/popup.h"

#include <gtk/gtk.h>

#include <utility>

namespace framework::gtk {
namespace {

constexpr guint kRetryMs = 50;

struct Pending {
    GtkMenu* menu;
    std::function<void(GtkMenu*)> pop;
    int left;
};

bool shown(GtkMenu* menu) { return gtk_widget_get_visible(GTK_WIDGET(menu)); }

gboolean retry(gpointer data) {
    auto* pending = static_cast<Pending*>(data);
    GtkWidget* widget = GTK_WIDGET(pending->menu);
    if (!gtk_widget_in_destruction(widget) && !shown(pending->menu)) {
        pending->pop(pending->menu);
        if (!shown(pending->menu) && --pending->left > 0) return G_SOURCE_CONTINUE;
        if (!shown(pending->menu)) g_warning("A menu could not be shown: another program holds the pointer or the keyboard.");
    }
    g_object_unref(pending->menu);
    delete pending;
    return G_SOURCE_REMOVE;
}

}  // namespace

std::shared_ptr<GdkWindow> held(GdkWindow* window) {
    if (window) g_object_ref(window);
    return std::shared_ptr<GdkWindow>(window, [](GdkWindow* w) { if (w) g_object_unref(w); });
}

void popup_until_shown(GtkMenu* menu, std::function<void(GtkMenu*)> pop, int tries) {
    pop(menu);
    if (shown(menu) || tries <= 1) return;
    auto* pending = new Pending{GTK_MENU(g_object_ref(menu)), std::move(pop), tries - 1};
    g_timeout_add(kRetryMs, retry, pending);
}

}  // namespace framework::gtk
