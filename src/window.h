#pragma once
// The editor windows as a family: their labels, which one is current, how the main window comes
// up, and the one way host features send an event to a single window.

#include <atomic>
#include <cstdint>
#include <expected>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/events.h"
#include "framework/window.h"

namespace window {

// Editor windows built in this run; the value before each increment picks the label.
extern std::atomic<std::uint32_t> OPENED;

// The label of the editor window that gained focus most recently; kept when it closes.
struct LastActive {
    std::mutex mutex;
    std::optional<std::string> label;
    std::optional<std::string> get();
    void set(std::string label);
};
extern LastActive LAST_ACTIVE;

// The window that last opened a system panel: the panel's later changes go back to it, or, once
// it is gone, to the current editor window.
struct Requester {
    std::mutex mutex;
    std::optional<std::string> label;
    void set(std::string window_label);
    // Main thread. Nothing is sent before the first `set` or when there is no editor window.
    void emit(std::string_view event, const nlohmann::json& payload);
};

// `main`, or `main-` and a number with a dash as the fifth character.
bool is_editor_label(std::string_view label);
// 0 gives "main", n gives "main-{n+1}".
std::string label_for(std::uint32_t opened);

// One window as `current` sees it.
struct Candidate {
    std::string label;
    bool focused = false;
};
// Among the editor labels in listing order: the focused one, else the last active one still
// listed, else the first; none when there is no editor window.
std::optional<std::string> pick_current(const std::vector<Candidate>& windows, const std::optional<std::string>& last_active);

// Builds one hidden editor window from the configuration's `main` entry under the next label.
// Main thread.
std::expected<framework::Window, std::string> build();

// The current editor window (never Settings or `export`). Main thread.
std::optional<framework::Window> current();

// Focus gained by any window: editor windows become the last active one and every window hears
// "window-activated" with the label.
void activated(const framework::Window& window);

// The current editor window, or a new one, unminimised, shown and focused. A failure is reported
// ("show_main_window") and gives none. Any thread.
std::optional<framework::Window> show_main();

// At launch: the window `main` shown when it exists, else built from the window entry "main". Main
// thread. A failure is reported ("show_main_window") and otherwise ignored.
void show_main_window();

// Under a WebDriver session the driver asks for its own windows, so start-up opens none.
void set_driver_creates_windows(bool yes);
bool driver_creates_windows();

// The menu's New Window: a new editor window of its own. A failure is reported ("open_new_window").
void open_new();

// The close button, the window manager's close or a page's close: an editor window whose page
// guards its close hears "close-requested" and closes itself once its guards agree (unsaved designs
// settled); any other window closes at once. Main thread.
void close_requested(const framework::Window& window, framework::window_event::CloseRequested& close);

// A termination signal or the end of the desktop session: every guarding editor window hears
// "session-ending" and closes itself once it has saved what it can; the last one to go ends the app.
// True when some window was told. Main thread.
bool end_session();
// True from `end_session` on: the app ends even when it would keep running without windows.
bool session_ending();
// A window went; during `end_session` the last guarding editor window to go ends the app. Main thread.
void destroyed(const framework::Window& window);

// One event to one window only; a failure is reported ("emit_to_window") and not returned.
void emit_to(const std::string& label, std::string_view event, const nlohmann::json& payload);

}  // namespace window
