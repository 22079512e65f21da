// WebDriver sessions: with `--automation` the shared context accepts a session, and each browsing
// context the driver asks for becomes a new editor window.
#include <cstdio>

#include <webkit2/webkit2.h>

#include "framework/application.h"
#include "framework/context.h"
#include "framework/gtk/window_state.h"
#include "framework/window.h"

namespace framework::detail {
namespace {

// Answers the driver's request for a browsing context with the view of a freshly made window, or
// null when the main entry is missing or the window cannot be created.
WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer) {
    const WindowEntry* entry = context().window("main");
    if (!entry) return nullptr;
    WindowOptions options;
    // Set before creation because WebKit fixes a view's automation control at construction and
    // expects it on the view returned here.
    options.controlled_by_automation = true;
    auto window = create_window(*entry, next_editor_label(), options);
    if (!window) {
        std::fprintf(stderr, "Could not open a window for the automation session: %s\n", window.error().c_str());
        return nullptr;
    }
    window->show();
    return static_cast<WebKitWebView*>(window->native_web_view());
}

// Gives the session the application's name and version, which WebKit uses when matching the
// capabilities a driver asks for.
void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer) {
    const Context& app = context();
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, app.product_name.c_str());
    webkit_application_info_set_version(info, static_cast<guint64>(app.semantic_version.major),
                                        static_cast<guint64>(app.semantic_version.minor),
                                        static_cast<guint64>(app.semantic_version.patch));
    webkit_automation_session_set_application_info(session, info);
    // The session keeps its own reference to the info, so the one from webkit_application_info_new
    // is released here.
    webkit_application_info_unref(info);
    // Connected while the session is starting, so the handler is in place before the driver asks
    // for its first view.
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), nullptr);
}

}  // namespace

void connect_automation(WebKitWebContext* web_context, const Context&, const AppOptions& options) {
    if (!options.automation) return;
    webkit_web_context_set_automation_allowed(web_context, TRUE);
    g_signal_connect(web_context, "automation-started", G_CALLBACK(on_automation_started), nullptr);
}

}  // namespace framework::detail
