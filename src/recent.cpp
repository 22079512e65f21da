#include "recent.h"

#include <gtk/gtk.h>

#include "framework/main_thread.h"
#include "framework/plugins/commands.h"

namespace recent {

void create_controller() {}
void attach() {}

void note(const std::string& path) {
    // The page's recent list took the file in again: a file the user chose stays reachable after a restart.
    framework::plugins::services().picked.noted(path);
    framework::post_to_main([path] {
        gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
        if (!uri) return;
        gtk_recent_manager_add_item(gtk_recent_manager_get_default(), uri);
        g_free(uri);
    });
}

}  // namespace recent
