/*
 * Remembers where a window was and puts it back the next time one with the same label opens.
 * attach reads the saved entry, resizes and perhaps moves the window, then connects handlers that
 * share one heap-allocated Keeper. Moves and resizes restart a timer whose end writes the
 * geometry, a close request writes it at once, and destruction frees the Keeper. load and save
 * work on a JSON file with one entry per label and can be used without a window.
 */
#include "window_state.h"

#include <glib.h>

namespace framework::plugins::window_state {
namespace {

// Shared by the three signal handlers and the timer, and freed by the "destroy" handler. It holds
// no reference on the window. A timer of 0 means that no save is pending.
struct Keeper {
    GtkWindow* window;
    std::string label;
    std::filesystem::path file;
    guint timer = 0;
};

// These getters are the counterparts of gtk_window_move and gtk_window_resize, so what is read
// here can be handed back to them in attach.
Geometry current(GtkWindow* w) {
    Geometry g;
    gtk_window_get_position(w, &g.x, &g.y);
    gtk_window_get_size(w, &g.width, &g.height);
    return g;
}

void store(Keeper* k) {
    // A maximised or full-screen window keeps the normal geometry it had before.
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(k->window));
    // Minimised windows are skipped as well. A window not yet realised has no GdkWindow and counts
    // as normal.
    if (gdk && (gdk_window_get_state(gdk) & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_ICONIFIED))) return;
    (void)save(k->file, k->label, current(k->window));
}

// On a 1920x1080 monitor at the origin this accepts x from -39 to 1879 and y from -19 to 1059.
bool on_some_monitor(GtkWindow* w, const Geometry& g) {
    GdkDisplay* d = gtk_widget_get_display(GTK_WIDGET(w));
    for (int i = 0; i < gdk_display_get_n_monitors(d); ++i) {
        GdkRectangle r;
        gdk_monitor_get_geometry(gdk_display_get_monitor(d, i), &r);
        // At least the top-left corner area of the window must be reachable on the monitor.
        if (g.x + 40 > r.x && g.y + 20 > r.y && g.x < r.x + r.width - 40 && g.y < r.y + r.height - 20) return true;
    }
    return false;
}

}  // namespace

bool keeps(const std::string& label) { return label == "main"; }

// A missing file, broken JSON, an absent label or an incomplete entry all give nullopt, so attach
// leaves the window as it was.
std::optional<Geometry> load(const std::filesystem::path& file, const std::string& label) {
    gchar* text = nullptr;
    gsize len = 0;
    if (!g_file_get_contents(file.c_str(), &text, &len, nullptr)) return std::nullopt;
    // With exceptions turned off, bad input yields a discarded value, which the is_object test
    // below rejects.
    json all = json::parse(text, text + len, nullptr, false);
    g_free(text);
    if (!all.is_object() || !all.contains(label) || !all[label].is_object()) return std::nullopt;
    const json& e = all[label];
    for (const char* k : {"x", "y", "width", "height"})
        if (!e.contains(k) || !e[k].is_number_integer()) return std::nullopt;
    Geometry g{e["x"].get<int>(), e["y"].get<int>(), e["width"].get<int>(), e["height"].get<int>()};
    // gtk_window_resize accepts only positive sizes.
    if (g.width < 1 || g.height < 1) return std::nullopt;
    return g;
}

std::expected<void, std::string> save(const std::filesystem::path& file, const std::string& label, const Geometry& g) {
    json all = json::object();
    gchar* text = nullptr;
    gsize len = 0;
    // Reads the file first so that other labels survive. If it is missing or not a JSON object,
    // the save starts from an empty one.
    if (g_file_get_contents(file.c_str(), &text, &len, nullptr)) {
        json old = json::parse(text, text + len, nullptr, false);
        if (old.is_object()) all = old;
        g_free(text);
    }
    all[label] = json{{"x", g.x}, {"y", g.y}, {"width", g.width}, {"height", g.height}};
    std::error_code ec;
    // The error code is not looked at: if the folder cannot be made, the write below fails and
    // reports it.
    std::filesystem::create_directories(file.parent_path(), ec);
    std::string out = all.dump(2);
    GError* error = nullptr;
    if (!g_file_set_contents(file.c_str(), out.c_str(), static_cast<gssize>(out.size()), &error)) {
        std::string msg = "Could not save the window's place in " + file.string() + ": " + (error ? error->message : "unknown error") + ".";
        g_clear_error(&error);
        return std::unexpected(msg);
    }
    return {};
}

void attach(GtkWindow* window, const std::string& label, const std::filesystem::path& file) {
    if (!keeps(label)) return;
    if (auto g = load(file, label)) {
        // Done before the handlers are connected. The size is restored even when the position is
        // rejected.
        gtk_window_resize(window, g->width, g->height);
        if (on_some_monitor(window, *g)) gtk_window_move(window, g->x, g->y);
    }
    auto* k = new Keeper{window, label, file, 0};
    g_signal_connect(window, "configure-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                         auto* k = static_cast<Keeper*>(data);
                         // Each event restarts the wait: events at 0, 100 and 300 ms lead to a
                         // single save at about 700 ms.
                         if (k->timer) g_source_remove(k->timer);
                         k->timer = g_timeout_add(
                             400, [](gpointer d) -> gboolean {
                                 auto* k = static_cast<Keeper*>(d);
                                 // GLib drops the source on return, so the id must be cleared or
                                 // the next event would remove a source that no longer exists.
                                 k->timer = 0;
                                 store(k);
                                 return G_SOURCE_REMOVE;
                             },
                             k);
                         return FALSE;
                     }),
                     k);
    // Saves without waiting for the timer; returning FALSE lets the window close.
    g_signal_connect(window, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                         store(static_cast<Keeper*>(data));
                         return FALSE;
                     }),
                     k);
    g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                         auto* k = static_cast<Keeper*>(data);
                         // A timer left running would call store with the deleted Keeper.
                         if (k->timer) g_source_remove(k->timer);
                         delete k;
                     }),
                     k);
}

}  // namespace framework::plugins::window_state
