// Main-thread cost of the page's menu sync on a window that shows the bar: one update of every
// item's enabled state and the seven check marks, as sent on each focus, against the same update
// when nothing changes. Prints the figures as one JSON line for bench/native-menu to merge.
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "menu.h"

using Clock = std::chrono::steady_clock;

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void settle() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

}  // namespace

int main() {
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "The native-menu benchmark needs a display.\n");
        return 1;
    }
    GtkApplication* app = gtk_application_new("com.plovik.native-menu-bench", G_APPLICATION_NON_UNIQUE);
    g_application_set_default(G_APPLICATION(app));
    if (!g_application_register(G_APPLICATION(app), nullptr, nullptr)) return 1;
    if (auto installed = menu::install_app_menu(); !installed) {
        std::fprintf(stderr, "%s\n", installed.error().c_str());
        return 1;
    }
    // A shown window with the bar, so every change also reaches the menu widgets tracking it.
    GtkWidget* window = gtk_application_window_new(app);
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
    gtk_widget_show_all(window);
    settle();

    const char* checks[] = {"autosave", "snap-geometry", "snap-objects", "snap-pixel-grid", "pixel-preview", "layout-grids", "project.hideOverlays"};
    std::vector<std::string> ids;
    const auto items = menu::menu_items();
    for (const auto& [id, kind] : *items)
        if ((kind == menu::ItemKind::Plain || kind == menu::ItemKind::Check) && id != "full-screen" && id != "dev-tools" && id != "new-window")
            ids.push_back(id);

    auto sync = [&](bool flip) {
        std::map<std::string, bool> items;
        for (std::size_t i = 0; i < ids.size(); ++i) items[ids[i]] = ((i % 2) == 0) != flip;
        auto start = Clock::now();
        (void)menu::set_native_menu_enabled(items);
        for (const char* id : checks) (void)menu::set_native_menu_checked(id, flip);
        double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        settle();
        return ms;
    };
    const int rounds = 201;
    std::vector<double> changed, unchanged;
    for (int i = 0; i < rounds; ++i) changed.push_back(sync(i % 2 == 1));
    for (int i = 0; i < rounds; ++i) unchanged.push_back(sync(true));
    const double changed_ms = median(changed), unchanged_ms = median(unchanged);
    std::printf("menu sync: %zu enabled states and 7 check marks, median %.3f ms changed, %.3f ms unchanged (ratio %.1f)\n",
                ids.size(), changed_ms, unchanged_ms, changed_ms / unchanged_ms);
    std::printf("{\"sync_items\": %zu, \"sync_median_ms\": %.3f, \"sync_unchanged_median_ms\": %.3f, \"sync_ratio\": %.2f}\n", ids.size(),
                changed_ms, unchanged_ms, changed_ms / unchanged_ms);
    gtk_widget_destroy(window);
    menu::uninstall_app_menu();
    return 0;
}
