#include "menu_events.h"

#include <array>

#include <webkit2/webkit2.h>

#include "events/names.h"
#include "framework/application.h"
#include "framework/events.h"
#include "framework/window.h"
#include "fullscreen.h"
#include "open.h"
#include "reporting.h"
#include "settings_window.h"
#include "window.h"

namespace menu_events {
namespace {

bool is_tray(std::string_view id) { return id.size() > 4 && id.starts_with("tray") && id[4] == ':'; }

// Host-served ids that act on an editor window; with none they have nothing to act on.
bool on_editor_window(std::string_view id) { return id == "full-screen" || id == "close-window" || id == "dev-tools"; }

// The ids the Settings window answers itself while it has focus.
bool settings_answers(std::string_view id) {
    static constexpr std::array<std::string_view, 8> ids = {"cut", "copy", "paste", "settings", "edit.undo", "edit.redo", "whats-new", "selection.selectAll"};
    for (auto known : ids)
        if (id == known) return true;
    return false;
}

// Quitting with no editor window to ask: an open Settings window keeps its pending work and ends
// the app itself; otherwise the app ends here.
Route quit_without_editor(const Scene& scene) { return scene.settings_open ? Route::ToSettings : Route::ExitApp; }

Scene scene_now() {
    Scene scene;
    scene.editor = window::current().has_value();
    if (auto s = framework::get_window(settings_window::kLabel); s && s->alive()) {
        scene.settings_open = true;
        scene.settings_focused = s->is_focused();
    }
    return scene;
}

void toggle_dev_tools(const framework::Window& w) {
    auto* view = static_cast<WebKitWebView*>(w.native_web_view());
    if (!view) return;
    if (!webkit_settings_get_enable_developer_extras(webkit_web_view_get_settings(view))) {
        reporting::report("dev_tools", "The developer tools are off in this build.");
        return;
    }
    WebKitWebInspector* inspector = webkit_web_view_get_inspector(view);
    if (webkit_web_inspector_get_web_view(inspector))
        webkit_web_inspector_close(inspector);
    else
        webkit_web_inspector_show(inspector);
}

}  // namespace

Route route(std::string_view id, const Scene& scene) {
    if (is_tray(id)) {
        if (id == "tray:open") return Route::ShowMain;
        if (id == "tray:quit") return scene.editor ? Route::QuitToEditor : quit_without_editor(scene);
        if (id == "tray:settings") return Route::OpenSettingsLink;
        // "tray:pause" waits for the Remote service's pause; the status line and others do nothing.
        return Route::Drop;
    }
    if (id == "new-window") return Route::NewWindow;
    if (on_editor_window(id)) {
        // These act on the last active editor window even while Settings is in front.
        if (!scene.editor) return Route::Drop;
        if (id == "full-screen") return Route::FullScreen;
        if (id == "close-window") return Route::CloseWindow;
        return Route::DevTools;
    }
    // The Settings window's own router decides while it has focus, with or without an editor window.
    if (scene.settings_focused) {
        if (settings_answers(id)) return Route::ToSettings;
        if (id == "quit") return scene.editor ? Route::QuitToEditor : Route::ToSettings;
        if (id == "close") return Route::CloseSettings;
        return Route::ShowMainThenEditor;
    }
    if (!scene.editor) return id == "quit" ? quit_without_editor(scene) : Route::Drop;
    return Route::ToEditor;
}

const char* route_name(Route r) {
    switch (r) {
        case Route::Drop: return "drop";
        case Route::ShowMain: return "show-main";
        case Route::OpenSettingsLink: return "open-settings-link";
        case Route::ExitApp: return "exit";
        case Route::NewWindow: return "new-window";
        case Route::FullScreen: return "full-screen";
        case Route::CloseWindow: return "close-window";
        case Route::DevTools: return "dev-tools";
        case Route::ToEditor: return "to-editor";
        case Route::QuitToEditor: return "quit-to-editor";
        case Route::ToSettings: return "to-settings";
        case Route::CloseSettings: return "close-settings";
        case Route::ShowMainThenEditor: return "show-main-then-editor";
    }
    return "?";
}

void handle_menu_event(const std::string& id) {
    const Route r = route(id, scene_now());
    switch (r) {
        case Route::Drop: return;
        case Route::ShowMain: (void)window::show_main(); return;
        case Route::OpenSettingsLink: opening::open_links({"plovik://settings/remote"}); return;
        case Route::ExitApp: framework::exit(0); return;
        case Route::NewWindow: window::open_new(); return;
        default: break;
    }
    if (r == Route::ToSettings || r == Route::CloseSettings) {
        auto s = framework::get_window(settings_window::kLabel);
        if (!s || !s->alive()) return;
        if (r == Route::CloseSettings) {
            s->close();
            return;
        }
        // Quit by any path reaches the Settings window as "quit".
        framework::emit_to(settings_window::kLabel, events::settings_menu_event, is_tray(id) ? std::string("quit") : id);
        return;
    }
    if (r == Route::ShowMainThenEditor) {
        if (auto w = window::show_main()) window::emit_to(w->label(), events::menu_event, id);
        return;
    }
    auto w = window::current();
    if (!w) return;
    switch (r) {
        case Route::FullScreen: fullscreen::toggle(*w); return;
        case Route::CloseWindow: w->close(); return;
        case Route::DevTools: toggle_dev_tools(*w); return;
        case Route::QuitToEditor: window::emit_to(w->label(), events::menu_event, std::string("quit")); return;
        default: window::emit_to(w->label(), events::menu_event, id); return;
    }
}

}  // namespace menu_events
