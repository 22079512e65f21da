#pragma once
// Full screen of editor windows: requests, what the window manager reports, the frame each window
// had before, and the page's "full-screen" event. Windows keep their native title bar.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/window.h"

namespace framework {
class Window;
}

namespace fullscreen {

// Where a window is on its way: asked in, in, or asked out (until the manager reports it out).
enum class Phase { Entering, On, Leaving };

// The windows in full screen or on their way in or out, by label, with their frames from before.
// Each step answers the "full-screen" value the page hears, if any. Any thread.
class Tracker {
public:
    // A request from the app: entering records the frame; leaving tells the page false.
    std::optional<bool> requested(const std::string& label, bool enter, const std::optional<framework::ScreenRect>& frame);
    // The window manager's report, also for changes it made by itself: on tells the page true,
    // off (when the app did not ask) tells it false; off ends the entry.
    std::optional<bool> changed(const std::string& label, bool on, const std::optional<framework::ScreenRect>& frame);
    void forget(const std::string& label);

    bool is_on(const std::string& label) const;
    std::optional<Phase> phase(const std::string& label) const;
    std::optional<framework::ScreenRect> frame_before(const std::string& label) const;
    std::vector<std::pair<std::string, framework::ScreenRect>> frames() const;

private:
    struct Entry {
        Phase phase = Phase::Entering;
        std::optional<framework::ScreenRect> before;
    };
    mutable std::mutex mutex_;
    std::map<std::string, Entry> entries_;
};

extern Tracker FULL_SCREEN;

// The first set-up step. GTK adds no full-screen menu item of its own, so only the app's one shows.
void prepare();

// Enters full screen when the window is not in it, else leaves it. Main thread.
void toggle(const framework::Window& window);
// The window manager's report for any window; only editor windows count. Main thread.
void state_changed(const framework::Window& window, bool on);
// A window went: its entry goes with it.
void destroyed(const framework::Window& window);

bool is_on(const std::string& label);
std::optional<framework::ScreenRect> frame_before(const std::string& label);

// Before an exit: the windows still in full screen are given back their frames from before, so
// that nothing keeps a full-screen frame for the next run. Main thread.
void restore_frames_for_quit();
// Full screen on or off for an editor window, as the window manager has it now. Main thread.
void toggle(const framework::Window& window);

}  // namespace fullscreen
