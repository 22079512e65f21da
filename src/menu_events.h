#pragma once
// Menu event routing: every item chosen in the menu bar, every key it binds and every pick in the
// tray menu arrives here as one id, and goes to the host itself, the Settings window or the page of
// the current editor window.

#include <string>
#include <string_view>

namespace menu_events {

// What the windows are at the moment of a choice.
struct Scene {
    bool editor = false;            // some editor window exists
    bool settings_open = false;     // the Settings window exists
    bool settings_focused = false;  // … and has focus
};

// Where one id goes.
enum class Route {
    Drop,
    ShowMain,             // tray:open
    OpenSettingsLink,     // tray:settings
    ExitApp,              // end the process with 0
    NewWindow,
    FullScreen,           // on the current editor window
    CloseWindow,          // the current editor window's close request
    DevTools,             // the current editor window's inspector
    ToEditor,             // "menu-event" with the id to the current editor window
    QuitToEditor,         // "menu-event" "quit" to the current editor window
    ToSettings,           // "settings-menu-event" with the id
    CloseSettings,        // the Settings window's close request
    ShowMainThenEditor,   // an editor window comes forward (built when none) and hears the id
};
Route route(std::string_view id, const Scene& scene);
const char* route_name(Route route);

// The one entry for the menu bar and the tray. Main thread.
void handle_menu_event(const std::string& id);

}  // namespace menu_events
