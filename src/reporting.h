#pragma once
// Crash reports of the host: failures nobody can be told about (event handlers, set-up steps,
// background work) and crashes of the process, sent to the crash-report service in the background.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace reporting {

// The parts of a crash-report project address: scheme://key@host[:port][/prefix]/project.
struct Dsn {
    std::string scheme;
    std::string public_key;
    std::string host;  // with the port when one is given
    std::string path_prefix;
    std::string project_id;
    std::string text;  // the address as given

    static std::optional<Dsn> parse(std::string_view text);
    std::string envelope_url() const;
    std::string auth_header() const;
};

struct Settings {
    std::string dsn;  // empty: reports are formed but nothing is sent
    // Where a crash leaves its report for the next start.
    std::filesystem::path crash_dir;
    bool catch_crashes = true;
};

// While the guard lives the client is installed; dropping it flushes what is still queued.
class Reporting {
public:
    Reporting(Reporting&& other) noexcept;
    Reporting& operator=(Reporting&&) = delete;
    Reporting(const Reporting&) = delete;
    ~Reporting();

private:
    friend std::optional<Reporting> init_with(Settings);
    Reporting() = default;
    bool owner_ = true;
};

// The settings of this build: the address is the build setting, crashes wait in the cache folder.
Settings build_settings();
// Nothing when PLOVIK_SENTRY_DISABLED is exactly "1".
std::optional<Reporting> init();
std::optional<Reporting> init_with(Settings settings);

// "<context>: <error>" at level error with the tag `context`; never fails, never waits on the network.
void report(std::string_view context, std::string_view error);

const std::string& release();

// The event a report becomes, without sending it.
nlohmann::json event_for(std::string_view context, std::string_view message, std::string_view level);

}  // namespace reporting
