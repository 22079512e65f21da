// Run-loop and window events delivered to the host, and events sent to pages.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace framework {

class Window;

namespace run_event {
// The loop is about to end because of an exit request; set `prevent` to keep running.
struct ExitRequested {
    std::optional<int> code;  // empty: the last window closed
    bool prevent = false;
};
// The loop is ending now; nothing can stop it.
struct Exit {
    int code = 0;
};
// The application was activated again (a second launch, a launcher click).
struct Reopen {
    bool has_visible_windows = false;
};
// Files or links handed to the application by the system, as URLs.
struct Opened {
    std::vector<std::string> urls;
};
// A later launch of the app handed over its whole command line (program first, switches kept) and
// the folder it was started in; that launch then ends.
struct SecondLaunch {
    std::vector<std::string> args;
    std::string working_folder;
};
}  // namespace run_event

using RunEvent = std::variant<run_event::ExitRequested, run_event::Exit, run_event::Reopen, run_event::Opened,
                              run_event::SecondLaunch>;

namespace window_event {
struct Focused {
    bool focused = true;  // false: focus lost
};
// The close button or Window::close; set `prevent` to keep the window.
struct CloseRequested {
    bool prevent = false;
};
// The window is gone; its handle answers only label().
struct Destroyed {};
// The window manager put the window into full screen or took it out, on request or by itself.
struct FullScreen {
    bool on = false;
};
}  // namespace window_event

using WindowEvent = std::variant<window_event::Focused, window_event::CloseRequested, window_event::Destroyed,
                                 window_event::FullScreen>;
using WindowEventHandler = std::function<void(const Window&, WindowEvent&)>;

// Host -> page events: delivered to the listeners of `event` in one window, or in every window.
// Any thread; the delivery happens on the main thread. A window without a bridge gets nothing.
void emit_to(std::string_view label, std::string_view event, const nlohmann::json& payload);
void emit_all(std::string_view event, const nlohmann::json& payload);

// Whether the page in the window with `label` listens for `event` (sent to it or to every window).
// Main thread.
bool page_listens(std::string_view label, std::string_view event);

}  // namespace framework
