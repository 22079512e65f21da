#include "reporting.h"
#include "testing/reporting_test_listener.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;
using testing_support::envelope_event;
using testing_support::HttpListener;

namespace {

struct TempDir {
    fs::path path;
    TempDir() {
        char tmpl[] = "/tmp/plovik-reporting-XXXXXX";
        path = ::mkdtemp(tmpl);
    }
    ~TempDir() { fs::remove_all(path); }
};

reporting::Settings settings_for(const std::string& dsn, const fs::path& crash_dir, bool catch_crashes = false) {
    reporting::Settings s;
    s.dsn = dsn;
    s.crash_dir = crash_dir;
    s.catch_crashes = catch_crashes;
    return s;
}

TEST(Reporting, SwitchedOffOnlyByTheExactValueOne) {
    struct Case {
        const char* value;  // nullptr: unset
        bool on;
    } cases[] = {{"1", false}, {"0", true}, {"true", true}, {"", true}, {" 1", true}, {nullptr, true}};
    for (const auto& c : cases) {
        if (c.value) ::setenv("PLOVIK_SENTRY_DISABLED", c.value, 1);
        else ::unsetenv("PLOVIK_SENTRY_DISABLED");
        auto guard = reporting::init();
        EXPECT_EQ(guard.has_value(), c.on) << (c.value ? c.value : "(unset)");
    }
    ::unsetenv("PLOVIK_SENTRY_DISABLED");
}

TEST(Reporting, AReportCarriesReleaseEnvironmentTagsAndAStackTrace) {
    HttpListener listener;
    TempDir dir;
    {
        auto guard = reporting::init_with(settings_for(listener.dsn(), dir.path));
        ASSERT_TRUE(guard);
        reporting::report("install_app_menu", "the menu schema could not be read");
    }  // dropping the guard flushes
    auto requests = listener.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& req = requests[0];
    EXPECT_EQ(req.method, "POST");
    EXPECT_EQ(req.target, "/api/42/envelope/");
    EXPECT_NE(req.headers.at("x-sentry-auth").find("sentry_key=0123456789abcdef0123456789abcdef"), std::string::npos);
    EXPECT_NE(req.headers.at("x-sentry-auth").find("sentry_version=7"), std::string::npos);

    auto event = nlohmann::json::parse(envelope_event(req.body));
    EXPECT_EQ(event["message"]["formatted"], "install_app_menu: the menu schema could not be read");
    EXPECT_EQ(event["level"], "error");
    EXPECT_EQ(event["release"], "plovik@0.0.1-122");
    EXPECT_EQ(event["environment"], "production");
    EXPECT_EQ(event["tags"]["runtime"], "desktop");
    EXPECT_EQ(event["tags"]["os"], "linux");
    EXPECT_EQ(event["tags"]["context"], "install_app_menu");
    EXPECT_EQ(event["event_id"].get<std::string>().size(), 32u);
    EXPECT_EQ(event["contexts"]["os"]["name"], "Linux");
    auto frames = event["threads"]["values"][0]["stacktrace"]["frames"];
    ASSERT_GT(frames.size(), 2u);
    bool names_this_test = false;
    for (const auto& f : frames)
        if (f.value("package", "").find("plovik_core_tests") != std::string::npos) names_this_test = true;
    EXPECT_TRUE(names_this_test);
    EXPECT_FALSE(event["debug_meta"]["images"].empty());
}

TEST(Reporting, WithoutAnAddressOrAfterTheGuardNothingIsSentAndNothingFails) {
    HttpListener listener;
    TempDir dir;
    {
        auto guard = reporting::init_with(settings_for("", dir.path));
        ASSERT_TRUE(guard);
        reporting::report("full_screen", "ignored");
    }
    {
        auto guard = reporting::init_with(settings_for("not an address", dir.path));
        reporting::report("full_screen", "ignored");
    }
    reporting::report("full_screen", "no client at all");
    EXPECT_TRUE(listener.wait_for(1, std::chrono::milliseconds(300)).empty());
}

TEST(Reporting, AServiceThatNeverAnswersDoesNotHoldTheCaller) {
    HttpListener silent(/*answer=*/false);
    TempDir dir;
    auto guard = reporting::init_with(settings_for(silent.dsn(), dir.path));
    for (int i = 0; i < 5; ++i) reporting::report("emit_to_window", "window gone");
    // Every call has returned while the first report is still being sent on the client's own thread.
    EXPECT_EQ(silent.wait_accepted(1), 1);
    EXPECT_TRUE(silent.requests().empty());
    // Dropping the guard gives up after its bounded flush instead of waiting for the service.
}

TEST(Reporting, AddressForms) {
    struct Case {
        const char* text;
        const char* url;  // nullptr: refused
    } cases[] = {
        {"https://0123456789abcdef0123456789abcdef@o1.ingest.example.com/4507", "https://o1.ingest.example.com/api/4507/envelope/"},
        {"http://0123456789abcdef0123456789abcdef:secret@127.0.0.1:9000/prefix/7", "http://127.0.0.1:9000/prefix/api/7/envelope/"},
        {"https://0123456789abcdef0123456789abcdef@host/", nullptr},
        {"https://short@host/1", nullptr},
        {"https://0123456789abcdef0123456789abcdeg@host/1", nullptr},
        {"ftp://0123456789abcdef0123456789abcdef@host/1", nullptr},
        {"0123456789abcdef0123456789abcdef@host/1", nullptr},
        {"https://0123456789abcdef0123456789abcdef@host/abc", nullptr},
    };
    for (const auto& c : cases) {
        auto dsn = reporting::Dsn::parse(c.text);
        if (!c.url) {
            EXPECT_FALSE(dsn) << c.text;
        } else {
            ASSERT_TRUE(dsn) << c.text;
            EXPECT_EQ(dsn->envelope_url(), c.url);
        }
    }
}

// The child installs the crash handlers and then dies as `how` says.
void crash_child(const fs::path& dir, int how) {
    pid_t child = ::fork();
    if (child == 0) {
        auto guard = reporting::init_with(settings_for("http://0123456789abcdef0123456789abcdef@127.0.0.1:9/1", dir, true));
        if (how == 0) ::raise(SIGSEGV);
        // Thrown on a thread of its own, so nothing above it can catch it.
        if (how == 1) std::thread([] { throw std::runtime_error("the render queue was corrupted"); }).join();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
}

TEST(Reporting, ACrashIsWrittenToDiskAndSentAtTheNextStart) {
    struct Case {
        int how;
        const char* message;
    } cases[] = {{0, "panic: fatal signal SIGSEGV"},
                 {1, "panic: uncaught exception: the render queue was corrupted"}};
    for (const auto& c : cases) {
        TempDir dir;
        crash_child(dir.path, c.how);
        size_t files = 0;
        for (const auto& e : fs::directory_iterator(dir.path)) files += e.path().extension() == ".crash";
        ASSERT_EQ(files, 1u) << c.message;

        HttpListener listener;
        {
            auto guard = reporting::init_with(settings_for(listener.dsn(), dir.path));
        }
        auto requests = listener.requests();
        ASSERT_EQ(requests.size(), 1u) << c.message;
        auto event = nlohmann::json::parse(envelope_event(requests[0].body));
        EXPECT_EQ(event["message"]["formatted"], c.message);
        EXPECT_EQ(event["level"], "fatal");
        EXPECT_EQ(event["release"], "plovik@0.0.1-122");
        EXPECT_EQ(event["threads"]["values"][0]["crashed"], true);
        EXPECT_FALSE(event["threads"]["values"][0]["stacktrace"]["frames"].empty());
        // Sent once: the file is gone.
        files = 0;
        for (const auto& e : fs::directory_iterator(dir.path)) files += e.path().extension() == ".crash";
        EXPECT_EQ(files, 0u);
    }
}

}  // namespace
