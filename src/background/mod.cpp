/*
 * Keeps the Remote service's status in step with remote.json and tells the windows about each
 * change. Both setup and a later background launch go through apply_settings, which reads the file
 * and passes the outcome to Remote::update, where the status is changed under its lock and then
 * sent out. Setup also prunes old render files and ends a background launch that has nothing to
 * do. The supervisor guards its process id with a lock of its own.
 */
#include "background/mod.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <thread>

#include "events/names.h"
#include "framework/application.h"
#include "framework/dirs.h"
#include "framework/events.h"
#include "framework/state.h"
#include "fsutil.h"
#include "reporting.h"
#include "share/mod.h"
#include "share/render_files.h"

namespace background {
namespace {

// Returns a reference to one function for the whole process, so assigning to the result replaces
// how setup ends.
std::function<void(int)>& setup_exit() {
    static std::function<void(int)> exit = [](int code) { framework::exit(code); };
    return exit;
}

std::uint64_t now_ms() {
    auto since = std::chrono::system_clock::now().time_since_epoch();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    // A clock set before 1970 gives a negative count, which would turn into a huge number when
    // made unsigned.
    return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

template <class T>
nlohmann::ordered_json or_null(const std::optional<T>& v) {
    return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
}

}  // namespace

nlohmann::ordered_json RemoteStatus::to_json() const {
    nlohmann::ordered_json j;
    j["enabled"] = enabled;
    j["chosen"] = chosen;
    j["paused"] = paused;
    j["running"] = running;
    j["state"] = state;
    j["device"] = or_null(device);
    j["jobs"] = jobs;
    j["agents"] = agents;
    j["message"] = or_null(message);
    j["onlineSince"] = or_null(online_since);
    return j;
}

void Supervisor::shutdown() {
    // Held through the whole wait, so running() answers only once the process id is settled.
    std::lock_guard lock(mutex_);
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    while (std::chrono::steady_clock::now() < deadline) {
        // Both asks whether the child has ended and collects it, so that it does not stay behind
        // as a zombie.
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // It did not end in time: it is not waited for any longer.
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, WNOHANG);
    pid_ = -1;
}

bool Supervisor::running() const {
    std::lock_guard lock(mutex_);
    return pid_ > 0;
}

RemoteStatus Remote::status() const {
    std::lock_guard lock(status_mutex_);
    return status_;
}

// The change runs under the lock, so it must not call status() or update() itself: the mutex is
// not recursive.
RemoteStatus Remote::update(const std::function<void(RemoteStatus&)>& change) {
    RemoteStatus copy;
    {
        std::lock_guard lock(status_mutex_);
        change(status_);
        if (status_.state == "online") {
            // Set only when empty, so a later change while online, such as a new job count, keeps
            // the first time.
            if (!status_.online_since) status_.online_since = now_ms();
        } else {
            status_.online_since.reset();
        }
        copy = status_;
    }
    // Sent from the copy after the lock is released, so a listener may call status() without a
    // deadlock.
    framework::emit_all(events::remote_status, copy.to_json());
    return copy;
}

std::optional<std::filesystem::path> settings_path() {
    auto dir = framework::dirs::app_config_dir("com.plovik.desktop");
    if (dir.empty()) return std::nullopt;
    return dir / "remote.json";
}

std::expected<std::optional<Settings>, std::string> read_settings(const std::filesystem::path& path) {
    auto text = fsutil::read_optional(path);
    if (!text) return std::unexpected(text.error());
    if (!*text) return std::optional<Settings>{};
    // With exceptions turned off, bad JSON comes back as a discarded value, which the next check
    // turns into an error text.
    auto parsed = nlohmann::json::parse(**text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return std::unexpected(path.string() + " is not a JSON object");
    auto enabled = parsed.find("enabled");
    if (enabled == parsed.end() || !enabled->is_boolean())
        return std::unexpected(path.string() + " has no boolean `enabled`");
    return std::optional<Settings>(Settings{enabled->get<bool>()});
}

namespace {
// Reads remote.json into the status; whether the service is enabled.
bool apply_settings() {
    // Stays empty for no folder, no file and a damaged file alike. A file with `enabled` false
    // does fill it, giving chosen true and enabled false.
    std::optional<Settings> settings;
    if (auto path = settings_path()) {
        auto read = read_settings(*path);
        if (read) {
            settings = *read;
        } else {
            // A damaged file never stops start-up: it counts as no choice made.
            std::cerr << "[remote] " << read.error() << "\n";
            reporting::report("remote_settings", read.error());
        }
    }
    auto& remote = framework::state<Remote>();
    remote.update([&](RemoteStatus& s) {
        s.chosen = settings.has_value();
        s.enabled = settings && settings->enabled;
        if (s.enabled) s.message = "The Remote service is not available yet.";
    });
    return settings && settings->enabled;
}
}  // namespace

void setup(bool background) {
    // Render jobs' files are kept a day for the devices that fetch them.
    if (auto render_folder = share::private_temp_folder(share::kRenderFolder)) snapshot::prune_render_dir(*render_folder);
    // apply_settings() must stand first: with the operands swapped, a launch with windows would
    // skip it and never read the file.
    if (!apply_settings() && background) setup_exit()(0);
}

void start_if_enabled() { (void)apply_settings(); }

bool keep_running_without_windows() { return framework::state<Remote>().status().enabled; }

void set_exit_for_setup(std::function<void(int)> exit) { setup_exit() = std::move(exit); }

}  // namespace background
