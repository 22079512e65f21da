#pragma once
// The Remote service's state in the host: its status record, its settings file remote.json and
// the supervisor of the companion process.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace background {

struct RemoteStatus {
    bool enabled = false;
    bool chosen = false;
    bool paused = false;
    bool running = false;
    std::string state = "stopped";
    std::optional<std::string> device;
    std::uint32_t jobs = 0;
    std::uint32_t agents = 0;
    std::optional<std::string> message;
    std::optional<std::uint64_t> online_since;

    nlohmann::ordered_json to_json() const;
};

// Supervises the companion process `plovik-sidecars daemon`; holds none until the service starts.
class Supervisor {
public:
    // Stops the supervised process, waiting at most 1.5 s for it to end.
    void shutdown();
    bool running() const;

private:
    mutable std::mutex mutex_;
    int pid_ = -1;
};

// Managed state: created empty at start-up.
class Remote {
public:
    RemoteStatus status() const;
    // The only way the status changes; keeps `onlineSince` in step with `state`, tells every window.
    RemoteStatus update(const std::function<void(RemoteStatus&)>& change);
    Supervisor& supervisor() { return supervisor_; }

private:
    mutable std::mutex status_mutex_;
    RemoteStatus status_;
    Supervisor supervisor_;
};

// The content of remote.json.
struct Settings {
    bool enabled = false;
};

// "<app config folder>/remote.json", nothing when the folder cannot be determined.
std::optional<std::filesystem::path> settings_path();
// Nothing when the file does not exist; an error text when it cannot be read or is not a record.
std::expected<std::optional<Settings>, std::string> read_settings(const std::filesystem::path& path);

// The last set-up step: reads remote.json, updates the status, tells every window, and in
// background mode ends the process with code 0 when the service is not enabled.
void setup(bool background);
bool keep_running_without_windows();
// A later `--background` launch handed over: reads remote.json again and starts the service when it
// is enabled (the status tells every window); nothing else happens.
void start_if_enabled();

// How setup ends a background launch; tests replace it.
void set_exit_for_setup(std::function<void(int)> exit);

}  // namespace background
