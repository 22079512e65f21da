// Internal to the GTK side.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _GtkApplication GtkApplication;
typedef struct _GdkPixbuf GdkPixbuf;

namespace framework {
struct Context;
struct AppOptions;
class Window;
namespace detail {
struct WindowState;

void mark_main_loop_ended();

// The one web context of every window, made on first use from the running application's context.
WebKitWebContext* shared_web_context();
void configure_web_context(const Context& context, const AppOptions& options);

// The window whose web view made a request, or null.
std::shared_ptr<WindowState> window_of_view(WebKitWebView* view);

// Window bookkeeping the application needs.
void on_window_destroyed(const Window& window);
void on_window_event_focus(const Window& window, bool focused);
void on_window_event_full_screen(const Window& window, bool on);
bool on_window_close_requested(const Window& window);  // true: keep it
void destroy_all_windows();
bool any_visible_window();
bool any_window_left();

GtkApplication* gtk_app();
GdkPixbuf* default_icon();  // null when the context has none

// Forgets the page's event listeners whenever the web view commits a new page.
void watch_page_loads(WebKitWebView* view, std::uint64_t view_id);

// The injected bridge for a window label; `paints_on_cpu` tells the page how its web view paints.
std::string bridge_script(const std::string& label, const std::string& app_version, bool paints_on_cpu);

}  // namespace detail
}  // namespace framework
