// Windows: each holds one web view of the shared web context. Every function here runs on the
// main thread (calling one elsewhere is a programming error that stops the process).
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace framework {

struct WindowEntry;

namespace detail {
struct WindowState;
}

// A window's outer frame in the desktop's root coordinates: origin at the top-left corner, y downwards,
// logical pixels; width and height are the content size the window manager keeps.
struct ScreenRect {
    double x = 0, y = 0, width = 0, height = 0;
    bool operator==(const ScreenRect&) const = default;
};

struct WindowOptions {
    // Parked far off screen and never shown (the export view); its page runs arbitrary designs.
    bool offscreen = false;
    // Made for a WebDriver session (only inside an automation session's create-web-view).
    bool controlled_by_automation = false;
    // Overrides the entry's page (a path of the app's own assets or a full URL).
    std::optional<std::string> url;
    // Scripts run at document start in the top frame, after the bridge.
    std::vector<std::string> init_scripts;
};

class Window {
public:
    const std::string& label() const;
    // A number unique to this window's web view for the process's life.
    std::uint64_t view_id() const;
    bool alive() const;

    void show();
    void hide();
    void focus();
    // Brings the window forward for the user: unminimised, shown and focused.
    void present();
    // Asks to close: window handlers see CloseRequested and may prevent it.
    void close();
    // Closes at once without asking.
    void destroy();

    bool is_visible() const;
    bool is_focused() const;
    std::string title() const;
    void set_title(std::string_view title);
    void navigate(std::string_view url);

    // Full screen as the window manager reports it (a request takes effect later).
    void set_fullscreen(bool on);
    bool is_fullscreen() const;
    // The frame the window has outside full screen (in full screen: the one it had just before);
    // none while the window has never been realised.
    std::optional<ScreenRect> frame() const;
    // Sizes the window, and moves it where the windowing system lets a client place its windows.
    void set_frame(const ScreenRect& frame);
    // What the desktop's title-bar double-click setting asks for (maximise, minimise, lower or nothing).
    void title_bar_double_click();
    // Runs a script in the page's top frame; its result is ignored.
    void evaluate_script(std::string_view script);

    // For the GTK side only: the GtkWindow* and WebKitWebView* behind this handle.
    void* native_window() const;
    void* native_web_view() const;

    explicit Window(std::shared_ptr<detail::WindowState> state) : state_(std::move(state)) {}
    const std::shared_ptr<detail::WindowState>& state() const { return state_; }

private:
    std::shared_ptr<detail::WindowState> state_;
};

// Builds a window from the entry with the given label. Fails when the label is empty or taken.
std::expected<Window, std::string> create_window(const WindowEntry& entry, std::string label, WindowOptions options = {});

std::optional<Window> get_window(std::string_view label);
std::optional<Window> get_window_by_view_id(std::uint64_t view_id);
std::vector<std::string> window_labels();

// "main" when it is free, else "main-2", "main-3", … (the first free number).
std::string next_editor_label();

// The monitors' frames in root coordinates, in the display's order.
std::vector<ScreenRect> monitor_frames();
// False where clients cannot place their windows themselves (Wayland); they can only size them.
bool windows_can_move();

// Windows whose pages reach the command bridge: `main`, `main-*` and `settings`.
bool bridge_allowed(std::string_view label);

}  // namespace framework
