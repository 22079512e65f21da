// Internal to the GTK side: what a Window handle points at.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace framework {
struct Context;
struct AppOptions;
}

namespace framework::detail {

struct WindowState {
    std::string label;
    std::uint64_t view_id = 0;
    GtkWindow* window = nullptr;  // null once destroyed
    WebKitWebView* view = nullptr;
    bool bridge = false;
    bool offscreen = false;
    bool alive = true;
    std::uint64_t page = 1;  // counts the pages the web view committed; main thread
    bool close_held = false;  // the page was asked to close its window and has not done so yet; main thread
};

std::shared_ptr<WindowState> window_state_by_view_id(std::uint64_t view_id);

void connect_automation(WebKitWebContext* context, const Context& app_context, const AppOptions& options);

}  // namespace framework::detail
