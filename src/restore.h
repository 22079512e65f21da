#pragma once
// Window session restore: the saved session of editor windows in window-restore.json, read again
// by a launch within ten minutes, the frames kept for hidden windows and how restored windows show.

#include <chrono>
#include <expected>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "framework/window.h"

namespace restore {

// A window frame: root coordinates of the desktop, top-left origin, logical pixels.
using Frame = framework::ScreenRect;

// What the file holds: the page's session record (opaque here) and the application to hand the
// focus back to. Linux desktops cannot say which application is in front, so it stays null.
struct Saved {
    std::string record;
    std::optional<int> return_to;
};

// A file this old is still fresh (exactly this old counts).
inline constexpr std::chrono::seconds kFresh{600};
// A frame is placed on a monitor only when this much of it lies over the monitor across, and
// its top strip of this height lies over it in part.
inline constexpr double kStrip = 24;
// Restored windows whose page never asked to be shown are shown after this.
inline constexpr std::chrono::seconds kShowFallback{8};

// Managed state: records waiting for the pages of reopened windows, frames waiting for hidden
// windows to show, and the return-to of this launch; each behind its own lock.
struct Restored {
    std::mutex records_mutex;
    std::map<std::string, std::string> records;
    std::mutex frames_mutex;
    std::map<std::string, Frame> frames;
    std::mutex return_to_mutex;
    std::optional<int> return_to;

    void file_record(const std::string& label, std::string record);
    std::optional<std::string> take_record(const std::string& label);
    void keep_frame(const std::string& label, const Frame& frame);
    std::optional<Frame> take_frame(const std::string& label);
    std::optional<int> get_return_to();
};

// "<app config folder>/window-restore.json".
std::expected<std::filesystem::path, std::string> restore_file();

// The saved session when the file exists, was written no later than `now` and at most `kFresh`
// before it, and holds {"record": text, "returnTo": integer or null}; otherwise none.
std::optional<Saved> read_saved(const std::filesystem::path& path,
                                std::filesystem::file_time_type now = std::filesystem::file_time_type::clock::now());
// Writes the session atomically.
std::expected<void, std::string> write_saved(const std::filesystem::path& path, const Saved& saved);

// Whether a frame may be placed: positive size, finite numbers, at least `kStrip` across and a part
// of its top strip over one of the monitors.
bool accepts(const Frame& frame, const std::vector<Frame>& monitors);

// The set-up step outside background mode: a fresh saved session opens the first window hidden for
// its page to restore; otherwise the plain main window shows. Main thread.
void launch();

// The commands, each for the calling window (main thread).
std::expected<void, std::string> save_window_restore(const std::string& record);
std::optional<std::string> take_window_restore(const std::string& label);
std::expected<void, std::string> open_restored_window(const std::optional<Frame>& frame, const std::string& record);
bool show_restored_window(const std::string& label);
void set_window_frame(const std::string& label, const Frame& frame);
std::optional<Frame> window_frame(const std::string& label);
bool app_is_active();

// Places the frame on the window when `accepts` lets it; Wayland only sizes.
void set_frame(framework::Window& window, const Frame& frame);
// Shows a window that was kept hidden, focusing `main`, then places its frame.
void show(framework::Window& window, const std::optional<Frame>& frame);

}  // namespace restore
