// Another X client for the drag-out test: a window at a given place that takes a drop of file
// URIs and prints what it got, one line each, so the test can wait on its output.
//   plovik_drop_target X Y  →  "ready", "over" (the drag is above it), "uri <uri>"…, "done"
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>

namespace {

void say(const char* line) {
    // The status of the drag has gone out before the test is told it may drop.
    gdk_display_flush(gdk_display_get_default());
    std::printf("%s\n", line);
    std::fflush(stdout);
}

gboolean on_map(GtkWidget*, GdkEvent*, gpointer) {
    say("ready");
    return FALSE;
}

gboolean on_motion(GtkWidget*, GdkDragContext*, gint, gint, guint, gpointer) {
    static bool told = false;
    if (!told) say("over");
    told = true;
    return FALSE;
}

void on_received(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData* data, guint, guint, gpointer) {
    gchar** uris = gtk_selection_data_get_uris(data);
    for (gchar** u = uris; u && *u; ++u) std::printf("uri %s\n", *u);
    g_strfreev(uris);
    say("done");
    g_idle_add([](gpointer) -> gboolean { gtk_main_quit(); return G_SOURCE_REMOVE; }, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: plovik_drop_target X Y\n");
        return 2;
    }
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Drop target");
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    gtk_window_set_default_size(GTK_WINDOW(window), 300, 300);
    gtk_window_move(GTK_WINDOW(window), std::atoi(argv[1]), std::atoi(argv[2]));
    GtkTargetList* targets = gtk_target_list_new(nullptr, 0);
    gtk_target_list_add_uri_targets(targets, 0);
    gtk_drag_dest_set(window, GTK_DEST_DEFAULT_ALL, nullptr, 0, GDK_ACTION_COPY);
    gtk_drag_dest_set_target_list(window, targets);
    gtk_target_list_unref(targets);
    g_signal_connect(window, "map-event", G_CALLBACK(on_map), nullptr);
    g_signal_connect(window, "drag-motion", G_CALLBACK(on_motion), nullptr);
    g_signal_connect(window, "drag-data-received", G_CALLBACK(on_received), nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
