#include "restore.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <thread>

#include <nlohmann/json.hpp>

#include "framework/dirs.h"
#include "framework/main_thread.h"
#include "framework/state.h"
#include "fsutil.h"
#include "fullscreen.h"
#include "reporting.h"
#include "window.h"

namespace restore {

void Restored::file_record(const std::string& label, std::string record) {
    std::lock_guard lock(records_mutex);
    records[label] = std::move(record);
}

std::optional<std::string> Restored::take_record(const std::string& label) {
    std::lock_guard lock(records_mutex);
    auto found = records.find(label);
    if (found == records.end()) return std::nullopt;
    std::string record = std::move(found->second);
    records.erase(found);
    return record;
}

void Restored::keep_frame(const std::string& label, const Frame& frame) {
    std::lock_guard lock(frames_mutex);
    frames[label] = frame;
}

std::optional<Frame> Restored::take_frame(const std::string& label) {
    std::lock_guard lock(frames_mutex);
    auto found = frames.find(label);
    if (found == frames.end()) return std::nullopt;
    Frame frame = found->second;
    frames.erase(found);
    return frame;
}

std::optional<int> Restored::get_return_to() {
    std::lock_guard lock(return_to_mutex);
    return return_to;
}

std::expected<std::filesystem::path, std::string> restore_file() {
    auto dir = framework::dirs::app_config_dir("com.plovik.desktop");
    if (dir.empty()) return std::unexpected(std::string("The app configuration folder is unknown (no HOME or XDG_CONFIG_HOME)."));
    return dir / "window-restore.json";
}

std::optional<Saved> read_saved(const std::filesystem::path& path, std::filesystem::file_time_type now) {
    std::error_code error;
    auto written = std::filesystem::last_write_time(path, error);
    if (error) return std::nullopt;
    if (written > now || now - written > kFresh) return std::nullopt;
    auto text = fsutil::read_optional(path);
    if (!text || !*text) return std::nullopt;
    auto parsed = nlohmann::json::parse(**text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
    auto record = parsed.find("record");
    if (record == parsed.end() || !record->is_string()) return std::nullopt;
    Saved saved{record->get<std::string>(), std::nullopt};
    auto back = parsed.find("returnTo");
    if (back != parsed.end() && !back->is_null()) {
        if (!back->is_number_integer()) return std::nullopt;
        auto pid = back->get<std::int64_t>();
        if (pid < INT32_MIN || pid > INT32_MAX) return std::nullopt;
        saved.return_to = static_cast<int>(pid);
    }
    return saved;
}

std::expected<void, std::string> write_saved(const std::filesystem::path& path, const Saved& saved) {
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) return std::unexpected("Could not make " + path.parent_path().string() + ": " + error.message());
    nlohmann::json content = {{"record", saved.record}, {"returnTo", saved.return_to ? nlohmann::json(*saved.return_to) : nlohmann::json(nullptr)}};
    return fsutil::atomic_write(path, content.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

bool accepts(const Frame& f, const std::vector<Frame>& monitors) {
    if (!std::isfinite(f.x) || !std::isfinite(f.y) || !std::isfinite(f.width) || !std::isfinite(f.height)) return false;
    if (!(f.width > 0) || !(f.height > 0)) return false;
    for (const auto& m : monitors) {
        const double across = std::min(f.x + f.width, m.x + m.width) - std::max(f.x, m.x);
        const double strip = std::min(f.y + kStrip, m.y + m.height) - std::max(f.y, m.y);
        if (across >= kStrip && strip > 0) return true;
    }
    return false;
}

void set_frame(framework::Window& w, const Frame& frame) {
    if (!accepts(frame, framework::monitor_frames())) return;
    w.set_frame(frame);
}

void show(framework::Window& w, const std::optional<Frame>& frame) {
    // Linux cannot hand the focus back to the application that was in front, so there is no
    // return-to: the window shows, and the first one takes the focus.
    if (w.label() == "main") w.present();
    else w.show();
    if (frame) set_frame(w, *frame);
}

namespace {
// Windows whose page never asked to be shown come up anyway, with the frames kept for them.
void show_left_hidden() {
    for (const auto& label : framework::window_labels()) {
        if (!window::is_editor_label(label)) continue;
        auto w = framework::get_window(label);
        if (!w || !w->alive() || w->is_visible()) continue;
        show(*w, framework::state<Restored>().take_frame(label));
    }
}
}  // namespace

void launch() {
    auto path = restore_file();
    std::optional<Saved> saved = path ? read_saved(*path) : std::nullopt;
    if (!saved) {
        window::show_main_window();
        return;
    }
    // A WebDriver session makes the first window itself; its page, labelled main, takes the file.
    if (window::driver_creates_windows()) return;
    auto made = window::build();
    if (!made) {
        reporting::report("open_restored_window", made.error());
        window::show_main_window();
        return;
    }
    std::thread([] {
        std::this_thread::sleep_for(kShowFallback);
        (void)framework::detail::post_to_main_if_running(show_left_hidden);
    }).detach();
}

std::expected<void, std::string> save_window_restore(const std::string& record) {
    auto path = restore_file();
    if (!path) return std::unexpected(path.error());
    return write_saved(*path, Saved{record, std::nullopt});
}

std::optional<std::string> take_window_restore(const std::string& label) {
    if (auto filed = framework::state<Restored>().take_record(label)) return filed;
    if (label != "main") return std::nullopt;
    auto path = restore_file();
    if (!path) return std::nullopt;
    auto saved = read_saved(*path);
    // Taken once, fresh or stale: a later window or run never reads it again.
    std::error_code ignored;
    std::filesystem::remove(*path, ignored);
    if (!saved) return std::nullopt;
    return saved->record;
}

std::expected<void, std::string> open_restored_window(const std::optional<Frame>& frame, const std::string& record) {
    auto made = window::build();
    if (!made) return std::unexpected(made.error());
    framework::state<Restored>().file_record(made->label(), record);
    if (frame) {
        set_frame(*made, *frame);
        framework::state<Restored>().keep_frame(made->label(), *frame);
    }
    return {};
}

bool show_restored_window(const std::string& label) {
    auto w = framework::get_window(label);
    if (w && w->alive() && !w->is_visible()) show(*w, framework::state<Restored>().take_frame(label));
    return framework::state<Restored>().get_return_to().has_value();
}

void set_window_frame(const std::string& label, const Frame& frame) {
    auto w = framework::get_window(label);
    if (!w || !w->alive()) return;
    set_frame(*w, frame);
    if (!w->is_visible()) framework::state<Restored>().keep_frame(label, frame);
}

std::optional<Frame> window_frame(const std::string& label) {
    if (auto before = fullscreen::frame_before(label)) return before;
    auto w = framework::get_window(label);
    if (!w || !w->alive()) return std::nullopt;
    return w->frame();
}

bool app_is_active() {
    for (const auto& label : framework::window_labels())
        if (auto w = framework::get_window(label); w && w->alive() && w->is_focused()) return true;
    return false;
}

}  // namespace restore
