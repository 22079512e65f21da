// Internal to the GTK side: what a Window handle points at.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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
    bool fullscreen = false;  // as the last window-state event said; main thread
    // The last frame seen outside full screen, so that a window the manager made full screen by
    // itself still knows where it was; main thread
    bool has_frame = false;
    double frame_x = 0, frame_y = 0, frame_width = 0, frame_height = 0;
    std::vector<std::chrono::steady_clock::time_point> restarts;  // loads after a dead web process, lately; main thread
};

// A window whose web process dies loads its page again at most this often within this time.
inline constexpr std::size_t kRestartsInWindow = 3;
inline constexpr std::chrono::seconds kRestartWindow{60};

/** The page's entry address on the origin of `uri`, marked as loaded again after its web process died. */
std::string restarted_address(const std::string& uri);

std::shared_ptr<WindowState> window_state_by_view_id(std::uint64_t view_id);

void connect_automation(WebKitWebContext* context, const Context& app_context, const AppOptions& options);

}  // namespace framework::detail
