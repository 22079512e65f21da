// Another application's copy, for tests: owns the display's CLIPBOARD with the targets it is given
// (plovik_clipboard_owner TARGET=FILE …, each served with that file's bytes), prints "ready" once
// the display knows, and serves them until its standard input closes.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtk/gtk.h>

namespace {

struct Offer {
    std::string target;
    std::string file;
};
std::vector<Offer> offers;

void give(GtkClipboard*, GtkSelectionData* selection, guint info, gpointer) {
    gchar* bytes = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(offers.at(info).file.c_str(), &bytes, &length, nullptr)) return;
    gtk_selection_data_set(selection, gtk_selection_data_get_target(selection), 8, reinterpret_cast<const guchar*>(bytes),
                           static_cast<gint>(length));
    g_free(bytes);
}

gboolean on_stdin(GIOChannel*, GIOCondition, gpointer) {
    gtk_main_quit();
    return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fputs("no display\n", stderr);
        return 2;
    }
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto eq = arg.rfind('=');  // targets may hold "=", the files never do
        if (eq == std::string::npos) return 2;
        offers.push_back({arg.substr(0, eq), arg.substr(eq + 1)});
    }
    std::vector<GtkTargetEntry> targets;
    for (guint i = 0; i < offers.size(); ++i) targets.push_back({const_cast<gchar*>(offers[i].target.c_str()), 0, i});
    GtkClipboard* board = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    if (!gtk_clipboard_set_with_data(board, targets.data(), static_cast<guint>(targets.size()), give, nullptr, nullptr)) return 3;
    gdk_display_sync(gdk_display_get_default());
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    GIOChannel* in = g_io_channel_unix_new(STDIN_FILENO);
    g_io_add_watch(in, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), on_stdin, nullptr);
    gtk_main();
    return 0;
}
