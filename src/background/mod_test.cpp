/*
 * Checks the reading of remote.json, the status that setup derives from it and the upkeep of the
 * online time. The settings tests write the file into a temporary configuration folder that is put
 * in the environment before any test runs, and work through tables of file contents. The setup
 * test replaces the exit function, so a launch that would end the process only records its code
 * and the status can still be examined.
 */
#include "background/mod.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "lib/test_states.h"

namespace fs = std::filesystem;

namespace {

// The app's configuration folder of this test process, fixed before anything asks for it.
const fs::path& config_home() {
    // The static runs its initializer once, so the folder and the variable stay the same for the
    // whole process.
    static const fs::path dir = [] {
        char tmpl[] = "/tmp/plovik-background-XXXXXX";
        fs::path p = ::mkdtemp(tmpl);
        ::setenv("XDG_CONFIG_HOME", p.c_str(), 1);
        return p;
    }();
    return dir;
}
// Initialized before main runs the tests, so that settings_path() cannot see the user's real
// folder first.
const bool config_home_set = (config_home(), true);

// Removes the old file first, so a case without text really starts with no file.
void write_remote_json(const std::optional<std::string>& text) {
    auto path = *background::settings_path();
    fs::remove(path);
    if (text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << *text;
    }
}

TEST(RemoteSettings, TheFileIsInTheAppConfigurationFolder) {
    auto path = background::settings_path();
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, config_home() / "com.plovik.desktop" / "remote.json");
}

TEST(RemoteSettings, ReadingTheFile) {
    // A missing file is a success without a value; a file without a boolean `enabled` is an error,
    // and unknown keys are ignored.
    struct Case {
        std::optional<std::string> text;
        bool ok;
        std::optional<bool> enabled;  // nothing: no file
    } cases[] = {
        {std::nullopt, true, std::nullopt},
        {R"({"enabled": true})", true, true},
        {R"({"enabled": false, "other": 1})", true, false},
        {"{not json", false, std::nullopt},
        {R"({"enabled": "yes"})", false, std::nullopt},
        {R"({})", false, std::nullopt},
        {"[true]", false, std::nullopt},
    };
    for (const auto& c : cases) {
        write_remote_json(c.text);
        auto read = background::read_settings(*background::settings_path());
        ASSERT_EQ(read.has_value(), c.ok) << c.text.value_or("(none)");
        if (!c.ok) {
            // The message must name the file, since it is what ends up in the log.
            EXPECT_NE(read.error().find("remote.json"), std::string::npos);
            // An error holds no settings, so the checks below would have nothing to read.
            continue;
        }
        ASSERT_EQ(read->has_value(), c.enabled.has_value());
        if (c.enabled) EXPECT_EQ((*read)->enabled, *c.enabled);
    }
}

TEST(RemoteSetup, StatusFollowsTheFileAndABackgroundLaunchEndsOnlyWhenOff) {
    testing_support::register_states_once();
    struct Case {
        std::optional<std::string> text;
        bool background;
        // `exits` is true only for a background launch that is not enabled; with windows, setup
        // never ends the process.
        bool enabled, chosen, exits;
    } cases[] = {
        {std::nullopt, false, false, false, false},
        {std::nullopt, true, false, false, true},
        {R"({"enabled": false})", true, false, true, true},
        {R"({"enabled": true})", true, true, true, false},
        {R"({"enabled": true})", false, true, true, false},
        // A damaged file never stops start-up: it counts as no choice.
        {"{broken", false, false, false, false},
        {"{broken", true, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.value_or("(none)") + (c.background ? " background" : ""));
        write_remote_json(c.text);
        std::optional<int> exit_code;
        // Only notes the code, so setup returns normally and an exit that was not called leaves
        // exit_code empty.
        background::set_exit_for_setup([&](int code) { exit_code = code; });
        background::setup(c.background);
        auto status = framework::state<background::Remote>().status();
        EXPECT_EQ(status.enabled, c.enabled);
        EXPECT_EQ(status.chosen, c.chosen);
        EXPECT_FALSE(status.running);
        EXPECT_EQ(background::keep_running_without_windows(), c.enabled);
        EXPECT_EQ(exit_code.has_value(), c.exits);
        if (exit_code) EXPECT_EQ(*exit_code, 0);
    }
    // The status and the file are shared by the tests of this process, so the file is not left
    // behind.
    write_remote_json(std::nullopt);
}

TEST(RemoteStatus, OnlineSinceIsSetExactlyWhileOnline) {
    background::Remote remote;
    auto s = remote.update([](background::RemoteStatus& s) { s.state = "connecting"; });
    EXPECT_FALSE(s.online_since);
    s = remote.update([](background::RemoteStatus& s) { s.state = "online"; });
    ASSERT_TRUE(s.online_since);
    auto since = *s.online_since;
    // Tells milliseconds from seconds: a count in seconds would be a thousand times smaller and
    // fail.
    EXPECT_GT(since, 1700000000000u);
    // A change that leaves the state online must not restart the time.
    s = remote.update([](background::RemoteStatus& s) { s.jobs = 2; });
    EXPECT_EQ(s.online_since, since);
    s = remote.update([](background::RemoteStatus& s) { s.state = "error"; });
    EXPECT_FALSE(s.online_since);
    // The key stays in the record with a null value when offline.
    EXPECT_EQ(remote.status().to_json()["onlineSince"], nullptr);
}

// With no process the id is -1, and kill(-1) would signal every process the user may reach, so
// shutdown has to return before it.
TEST(Supervisor, ShutdownWithoutAProcessReturnsAtOnce) {
    background::Supervisor supervisor;
    supervisor.shutdown();
    EXPECT_FALSE(supervisor.running());
}

}  // namespace
