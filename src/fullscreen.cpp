#include "fullscreen.h"

#include <gtk/gtk.h>

#include "framework/window.h"

namespace fullscreen {

void prepare() {}
void restore_frames_for_quit() {}

void toggle(const framework::Window& w) {
    auto* gtk = static_cast<GtkWindow*>(w.native_window());
    GdkWindow* gdk = gtk ? gtk_widget_get_window(GTK_WIDGET(gtk)) : nullptr;
    if (!gdk) return;
    if (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_FULLSCREEN)
        gtk_window_unfullscreen(gtk);
    else
        gtk_window_fullscreen(gtk);
}

}  // namespace fullscreen
