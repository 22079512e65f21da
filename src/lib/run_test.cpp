/*
 * Tests start-up from small pieces to whole runs. The switch and run-event tests call the
 * functions directly, run_host spawns the host executable, and start_up runs lib::run in a fresh
 * process. There a timer calls the plan's tick on the app's main loop; the tick watches the app,
 * writes notes to a file and may quit. The test then compares the exit code and the notes, so any
 * unexpected line fails it. The whole start-ups are skipped when no display is set.
 */
#include "lib/run.h"

#include <gio/gio.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <fstream>
#include <sstream>
#include <thread>

#include "background/mod.h"
#include "framework/application.h"
#include "framework/invoke.h"
#include "framework/plugins/window_state.h"
#include "framework/state.h"
#include "framework/window.h"
#include "open.h"
#include "testing/fresh_process_test_support.h"
#include "testing/reporting_test_listener.h"
#include "restore.h"

// The environment of this process, which posix_spawn needs handed over explicitly.
extern char** environ;
namespace fs = std::filesystem;

namespace {

// Owns a folder and removes it at the end of the scope. Keep it as a local and do not copy it:
// each copy would remove the same folder.
struct TempDir {
    fs::path path;
    TempDir() {
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/plovik-run-XXXXXX";
        path = ::mkdtemp(tmpl);
    }
    // Accepts a folder that exists already, which start_up relies on because its name is the same
    // in both processes.
    explicit TempDir(fs::path at) : path(std::move(at)) { fs::create_directories(path); }
    // The app's web processes can outlive it by a moment and still write website data here, so a
    // removal that races them is tried again rather than failing the test that is already over.
    ~TempDir() {
        std::error_code ec;
        // Fifty attempts with 100 ms between them give the other processes about five seconds to
        // finish.
        for (int attempt = 0; attempt < 50; ++attempt) {
            // The overload with an error code does not report failures by throwing, which matters
            // in a destructor.
            fs::remove_all(path, ec);
            if (!ec) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ADD_FAILURE() << "could not remove " << path << ": " << ec.message();
    }
};

// A file that cannot be opened gives an empty string, so a child that never wrote notes shows up
// as empty notes.
std::string slurp(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each row is checked for both switches, so a row also proves that one switch is not taken for the
// other. The lookalikes differ by case, an added value, a trailing space or missing dashes.
TEST(Switches, OnlyTheExactWholeArgumentCounts) {
    struct Case {
        std::vector<std::string> args;
        bool sentry_test, background;
    } cases[] = {
        {{"--sentry-test"}, true, false},
        {{"a.html", "--background", "--sentry-test"}, true, true},
        {{"--Sentry-test", "--sentry-test=1", "--sentry-test "}, false, false},
        {{"--Background"}, false, false},
        {{"--background=1"}, false, false},
        {{"--background "}, false, false},
        {{"-background", "background"}, false, false},
        {{"doc.html", "--background"}, false, true},
        {{}, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lib::has_switch(c.args, "--sentry-test"), c.sentry_test);
        EXPECT_EQ(lib::has_switch(c.args, "--background"), c.background);
    }
}

// run_with returns right after the report, and its guard is destroyed on the way out. That flushes
// the queue, so the listener can be asked for its requests as soon as the call is back.
TEST(SentryTest, SendsOneVerificationReportAndEndsBeforeAnyWindow) {
    testing_support::HttpListener listener;
    TempDir dir;
    ::unsetenv("PLOVIK_SENTRY_DISABLED");
    reporting::Settings settings;
    settings.dsn = listener.dsn();
    settings.crash_dir = dir.path;
    settings.catch_crashes = false;
    // The count of 4 passed below includes the program name, which run_with drops before it looks
    // for switches. "--background" is there to show that the test switch wins over it.
    const char* argv[] = {"plovik", "design.html", "--background", "--sentry-test"};
    // A run that went on to the event loop would never come back here.
    int code = lib::run_with(4, const_cast<char**>(argv), settings);
    EXPECT_EQ(code, 0);
    auto requests = listener.requests();
    // Has to be an ASSERT, since the next line reads requests[0].
    ASSERT_EQ(requests.size(), 1u);
    auto event = nlohmann::json::parse(testing_support::envelope_event(requests[0].body));
    // The expected text is the report's context and its message joined by a colon; the context is
    // sent as a tag as well.
    EXPECT_EQ(event["message"]["formatted"], "verification: Plovik Sentry verification (desktop)");
    EXPECT_EQ(event["tags"]["context"], "verification");
    EXPECT_EQ(event["release"], "plovik@0.0.1-122");
}

// Runs the host executable with the environment given on top of this one; its exit code.
int run_host(const std::vector<std::string>& args, const std::vector<std::string>& env_changes) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        bool replaced = false;
        for (const auto& change : env_changes) {
            auto name = change.substr(0, change.find('=') + 1);
            if (entry.rfind(name, 0) == 0 || entry.rfind(change, 0) == 0) replaced = true;
        }
        if (!replaced) env.push_back(entry);
    }
    // Only changes of the form NAME=value are added; a bare name adds nothing.
    for (const auto& change : env_changes)
        if (change.find('=') != std::string::npos) env.push_back(change);
    // These arrays point into the strings of env, exe and copy, so those must stay alive and
    // unchanged until posix_spawn has returned. Both arrays end with a null pointer.
    std::vector<char*> envp, argv;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string exe = PLOVIK_HOST_EXE;
    argv.push_back(exe.data());
    // A copy is needed because argv takes writable char pointers and args is const.
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // -1 means that the host could not be started at all, which no real exit code can equal.
    if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A death by signal is reported as the shell does it: signal 9 gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(SentryTest, WithReportingOffTheHostStillEndsAtOnceWithoutADisplay) {
    TempDir dir;
    // Without a display any window would fail to open, so success shows none was tried.
    int code = run_host({"one.html", "--sentry-test"},
                        {"DISPLAY", "WAYLAND_DISPLAY", "PLOVIK_SENTRY_DISABLED=1", "XDG_CONFIG_HOME=" + dir.path.string(),
                         "XDG_DATA_HOME=" + dir.path.string(), "XDG_CACHE_HOME=" + dir.path.string()});
    EXPECT_EQ(code, 0);
}

// ---- whole start-ups, each in a child process of its own ----

struct Startup {
    int code = -1;
    // Comes from the notes file, since the child shares no memory with the test.
    std::string notes;  // what the child observed, one word a line
};

// The tests fill the first three members by position, so their order matters; unique and
// saved_main are set by name afterwards where needed.
struct ChildPlan {
    std::vector<std::string> args;
    // Written to remote.json byte for byte, so a test can also supply text that is not JSON.
    // Without a value the file is not created.
    std::optional<std::string> remote_json;
    // Called every 100 ms on the main loop with the elapsed milliseconds; writes notes, may quit.
    // (Elapsed counts the calls, so a slow machine only stretches the test.)
    std::function<void(int elapsed_ms, std::ofstream& notes)> tick;
    // One instance per session bus, as outside test runs.
    bool unique = false;
    // Window geometry saved by an earlier run for the window `main`.
    std::optional<framework::plugins::window_state::Geometry> saved_main;
};

// Prepares a private configuration folder, runs the app in a fresh process that is pointed at it,
// and returns the exit code with the notes. Every file the app should find at start-up has to be
// written before in_fresh_process is called.
Startup start_up(const ChildPlan& plan) {
    // Named after the run, so that the fresh process the app runs in prepares the same folder.
    TempDir dir(fs::temp_directory_path() / ("plovik-run-" + std::to_string(testing_support::run_id()) + "-" +
                                             std::to_string(testing_support::next_in_test("start_up"))));
    fs::path config = dir.path / "config";
    fs::create_directories(config / "com.plovik.desktop");
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the app can read it.
    if (plan.remote_json) std::ofstream(config / "com.plovik.desktop" / "remote.json") << *plan.remote_json;
    // Same file name and window label as show_main_window hands to the window state plugin, so the
    // app picks this geometry up as its own from an earlier run.
    if (plan.saved_main)
        EXPECT_TRUE(framework::plugins::window_state::save(config / "com.plovik.desktop" / ".window-state.json", "main", *plan.saved_main));
    fs::path notes_path = dir.path / "notes";
    // The app ends itself after 60 s of its own ticks; one still there long after is stuck outside
    // its main loop, and is stopped with its stacks printed.
    int status = testing_support::in_fresh_process(
        [&] {
            ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
            ::setenv("XDG_DATA_HOME", (dir.path / "data").c_str(), 1);
            ::setenv("XDG_CACHE_HOME", (dir.path / "cache").c_str(), 1);
            ::setenv("PLOVIK_SENTRY_DISABLED", "1", 1);
            // run_app asks for a single instance only when this variable and PLOVIK_TEST_COMMANDS
            // are both unset and automation is off. Any value counts as set, so the variable has
            // to be removed, not emptied.
            if (plan.unique) ::unsetenv("PLOVIK_TEST_SESSION");
            else ::setenv("PLOVIK_TEST_SESSION", "1", 1);
            ::setenv("SHELL", "/bin/sh", 1);
            ::unsetenv("PLOVIK_TEST_COMMANDS");
            // Static because the timer callback is a plain C function pointer: the lambda cannot
            // capture, and reaches the stream, the plan and the counter this way.
            static std::ofstream notes;
            notes.open(notes_path);
            static const ChildPlan* current = nullptr;
            static int elapsed = 0;
            current = &plan;
            // Added before lib::run, since that call blocks until the loop ends. The ticks begin
            // once the main loop runs.
            g_timeout_add(100, [](gpointer) -> gboolean {
                elapsed += 100;
                current->tick(elapsed, notes);
                // Flushed after every tick, so the notes can be read even if the process is
                // stopped while stuck.
                notes.flush();
                // A start-up that neither ends nor is ended by the plan fails instead of hanging.
                if (elapsed >= 60000) framework::exit(3);
                // Keeps the timer repeating; otherwise the plan would get a single tick and the
                // limit of 60000 ms, or 600 ticks, would never be reached.
                return G_SOURCE_CONTINUE;
            }, nullptr);
            std::vector<std::string> args = {"plovik"};
            args.insert(args.end(), plan.args.begin(), plan.args.end());
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            // The closing null pointer is not part of the count, which is taken from args.
            argv.push_back(nullptr);
            int code = lib::run(static_cast<int>(args.size()), argv.data());
            // Shows that lib::run came back by itself, rather than the process ending somewhere
            // inside it. The tests expect this as the last line.
            notes << "returned\n";
            notes.flush();
            return code;
        },
        std::chrono::seconds(120), [&] { return "notes so far:\n" + slurp(notes_path); });
    Startup out;
    // The same mapping as in run_host, with -1 for a status that is neither an exit nor a signal.
    out.code = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
    out.notes = slurp(notes_path);
    return out;
}

// A DISPLAY that is set but empty counts as no display.
bool has_display() { return std::getenv("DISPLAY") && *std::getenv("DISPLAY"); }

TEST(Startup, BackgroundModeWithTheRemoteServiceOffEndsWithZeroAfterSetUp) {
    if (!has_display()) GTEST_SKIP() << "needs a display (scripts/test starts Xvfb)";
    // No file, a file that says off and a file that cannot be parsed must all behave as off.
    for (std::optional<std::string> remote : {std::optional<std::string>{}, std::optional<std::string>(R"({"enabled": false})"),
                                              std::optional<std::string>("{not json")}) {
        // The plan only watches; a start-up that does not end by itself is stopped with code 3.
        Startup s = start_up({{"--background"}, remote, [](int, std::ofstream& notes) {
                                  // One note is enough to fail the test, because the notes are
                                  // compared as a whole below.
                                  if (!framework::window_labels().empty()) notes << "a window opened\n";
                              }});
        EXPECT_EQ(s.code, 0) << remote.value_or("(no remote.json)");
        EXPECT_EQ(s.notes, "returned\n") << remote.value_or("(no remote.json)");
    }
}

TEST(Startup, BackgroundModeWithTheRemoteServiceOnStaysUpWithoutAWindow) {
    if (!has_display()) GTEST_SKIP() << "needs a display (scripts/test starts Xvfb)";
    Startup s = start_up({{"--background"}, R"({"enabled": true})", [](int ms, std::ofstream& notes) {
                              // The counter moves in steps of 100, so it equals 1500 exactly once,
                              // at the 15th tick. Still being there at that point is what "stays
                              // up" means here.
                              if (ms != 1500) return;
                              notes << "alive windows=" << framework::window_labels().size() << "\n";
                              notes << "status enabled=" << framework::state<background::Remote>().status().enabled
                                    << " chosen=" << framework::state<background::Remote>().status().chosen << "\n";
                              framework::exit(0);
                          }});
    EXPECT_EQ(s.code, 0);
    EXPECT_EQ(s.notes, "alive windows=0\nstatus enabled=1 chosen=1\nreturned\n");
}

// The child is the background instance and launches the host executable a second time itself. The
// second process must end with 0, and the window must appear in the first one.
TEST(Startup, APlainLaunchReachesTheBackgroundInstanceWhichShowsTheMainWindow) {
    if (!has_display()) GTEST_SKIP() << "needs a display (scripts/test starts Xvfb)";
    // 0 means not launched yet, a positive value is the running process, and -1 means it has ended
    // or could not be started.
    static pid_t second = 0;
    ChildPlan plan{{"--background"}, R"({"enabled": true})", [](int ms, std::ofstream& notes) {
                       if (ms == 1500) {
                           notes << "windows before=" << framework::window_labels().size() << "\n";
                           std::string exe = PLOVIK_HOST_EXE;
                           char* argv[] = {exe.data(), nullptr};
                           // The other launch inherits this process's environment, and with it the
                           // same folders and the cleared PLOVIK_TEST_SESSION. A failed spawn
                           // leaves out the "second launch ended" line, so the final comparison
                           // fails.
                           if (posix_spawn(&second, exe.c_str(), nullptr, nullptr, argv, environ) != 0) second = -1;
                       }
                       if (second > 0) {
                           int status = 0;
                           // WNOHANG polls once per tick. A blocking wait would stop the main loop
                           // that has to react to the very launch being waited for.
                           if (::waitpid(second, &status, WNOHANG) == second) {
                               notes << "second launch ended with " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1) << "\n";
                               second = -1;
                           }
                       }
                       auto main = framework::get_window("main");
                       // Waits for the launch to have ended as well as for the window, so the two
                       // notes come in a fixed order whichever happens first.
                       if (second == -1 && main && main->is_visible()) {
                           notes << "main window shown\n";
                           framework::exit(0);
                       }
                   }};
    // Without this the child would set PLOVIK_TEST_SESSION, and the second launch would become an
    // app of its own instead of reaching this one.
    plan.unique = true;
    Startup s = start_up(plan);
    EXPECT_EQ(s.code, 0);
    EXPECT_EQ(s.notes, "windows before=0\nsecond launch ended with 0\nmain window shown\nreturned\n");
}

TEST(Startup, TheMainWindowComesBackAtTheSizeOfTheLastRun) {
    if (!has_display()) GTEST_SKIP() << "needs a display (scripts/test starts Xvfb)";
    ChildPlan plan{{}, std::nullopt, [](int, std::ofstream& notes) {
                       auto main = framework::get_window("main");
                       // Early ticks may come before the window is on screen, so its size is read
                       // only once it is visible.
                       if (!main || !main->is_visible()) return;
                       int width = 0, height = 0;
                       gtk_window_get_size(static_cast<GtkWindow*>(main->native_window()), &width, &height);
                       notes << "main " << width << "x" << height << "\n";
                       framework::exit(0);
                   }};
    // The last two numbers are the width and height expected below; the first two are not checked,
    // as the test reads the size alone.
    plan.saved_main = framework::plugins::window_state::Geometry{40, 30, 1100, 720};
    Startup s = start_up(plan);
    EXPECT_EQ(s.code, 0);
    EXPECT_EQ(s.notes, "main 1100x720\nreturned\n");
}

// has_switch finds no exact match, so background stays false and setup goes through
// restore::launch. Taking a lookalike for the real switch would leave the app without a window.
TEST(Startup, SwitchLookalikesAreDocumentsSoTheMainWindowOpens) {
    if (!has_display()) GTEST_SKIP() << "needs a display (scripts/test starts Xvfb)";
    for (const char* arg : {"--Background", "--background=1"}) {
        Startup s = start_up({{arg}, std::nullopt, [](int ms, std::ofstream& notes) {
                                  auto main = framework::get_window("main");
                                  if (main && main->is_visible()) {
                                      notes << "main window shown\n";
                                      framework::exit(0);
                                  }
                              }});
        EXPECT_EQ(s.code, 0) << arg;
        EXPECT_EQ(s.notes, "main window shown\nreturned\n") << arg;
    }
}

TEST(Startup, ClosingTheLastWindowKeepsTheProcessOnlyWhileRemoteIsEnabled) {
    if (!has_display()) GTEST_SKIP() << "needs a display (scripts/test starts Xvfb)";
    struct Case {
        const char* remote;
        const char* notes;
    } cases[] = {
        {R"({"enabled": true})", "closed\nalive after close\nreturned\n"},
        {R"({"enabled": false})", "closed\nreturned\n"},
    };
    for (const auto& c : cases) {
        // Starts at 0 for each case, which can stand for "not closed yet" because the first tick
        // already reports 100.
        static int closed_at;
        closed_at = 0;
        Startup s = start_up({{}, c.remote, [](int ms, std::ofstream& notes) {
                                  if (closed_at == 0) {
                                      auto main = framework::get_window("main");
                                      if (main && main->is_visible()) {
                                          main->close();
                                          closed_at = ms;
                                          notes << "closed\n";
                                      }
                                  } else if (ms == closed_at + 1000) {
                                      // Reached ten ticks after the close: closed at 300, noted at
                                      // 1300. With Remote off the process has to be gone by then,
                                      // so its expected notes lack this line.
                                      notes << "alive after close\n";
                                      // An explicit quit ends it even while Remote keeps it alive.
                                      framework::exit(0);
                                  }
                              }});
        EXPECT_EQ(s.code, 0) << c.remote;
        EXPECT_EQ(s.notes, c.notes) << c.remote;
    }
}

// What the page of the main window reaches once start-up is done: the command table and the
// plugins registered at start-up (answers other than "not found").
TEST(Startup, ThePageReachesTheCommandTableAndThePlugins) {
    if (!has_display()) GTEST_SKIP() << "needs a display (scripts/test starts Xvfb)";
    // Blocking commands answer from other threads, so the list of answers needs a lock.
    static std::mutex mutex;
    static std::vector<std::string> answers;
    static bool sent = false;
    Startup s = start_up({{}, std::nullopt, [](int ms, std::ofstream& notes) {
                              auto main = framework::get_window("main");
                              if (!sent && main && main->is_visible()) {
                                  // The tick goes on every 100 ms, and this keeps the calls from
                                  // being sent again.
                                  sent = true;
                                  // The capitalised name checks that commands are matched with
                                  // regard to case. The number of entries must agree with the
                                  // count of answers waited for below.
                                  std::vector<std::pair<std::string, nlohmann::json>> calls = {
                                      {"remote_status", nlohmann::json::object()},
                                      {"Remote_status", nlohmann::json::object()},
                                      {"plugin:fs|exists", {{"path", "/no/such/plovik/file"}}},
                                      {"plugin:clipboard-manager|read_text", nlohmann::json::object()},
                                      {"plugin:notification|is_permission_granted", nlohmann::json::object()},
                                  };
                                  for (auto& [name, args] : calls) {
                                      framework::dispatch(framework::Invocation{
                                          name, args, "main", main->view_id(),
                                          framework::Responder([name = name](framework::Reply r) {
                                              // A rejection is noted as dumped JSON, so a plain
                                              // sentence keeps its quotation marks; the
                                              // expectations below include them.
                                              std::string kind = std::holds_alternative<framework::Rejection>(r)
                                                                     ? std::get<framework::Rejection>(r).error.dump()
                                                                     : "answered";
                                              std::lock_guard lock(mutex);
                                              answers.push_back(name + " -> " + kind);
                                          })});
                                  }
                              }
                              // Taken only after the calls are sent: a command that answers during
                              // dispatch locks the same mutex, and would hang if the tick held it
                              // already.
                              std::lock_guard lock(mutex);
                              if (answers.size() == 5) {
                                  // Answers arrive in whatever order the tasks finish, so sorting
                                  // gives the notes a steady order.
                                  std::sort(answers.begin(), answers.end());
                                  for (const auto& a : answers) notes << a << "\n";
                                  // Emptied so that another tick before the loop ends does not
                                  // write the answers twice.
                                  answers.clear();
                                  framework::exit(0);
                              }
                          }});
    EXPECT_EQ(s.code, 0);
    // Searches for single lines instead of comparing all notes, since what the plugins answer can
    // depend on the machine.
    EXPECT_NE(s.notes.find("remote_status -> answered\n"), std::string::npos) << s.notes;
    EXPECT_NE(s.notes.find("Remote_status -> \"Command Remote_status not found\"\n"), std::string::npos) << s.notes;
    // Rules out only a rejection that begins with "Command", as the one for an unknown name does.
    // Any other error still proves that the plugin was reached.
    EXPECT_EQ(s.notes.find("plugin:fs|exists -> \"Command"), std::string::npos) << s.notes;
    EXPECT_EQ(s.notes.find("plugin:clipboard-manager|read_text -> \"Command"), std::string::npos) << s.notes;
    EXPECT_EQ(s.notes.find("plugin:notification|is_permission_granted -> \"Command"), std::string::npos) << s.notes;
}

// Calls the handlers directly, without an event loop. Code 0 and no code are separate cases: a
// given code, even 0, is an explicit quit and goes through while Remote is enabled.
TEST(RunEvents, AnExitWithoutACodeIsPreventedOnlyWhileRemoteIsEnabled) {
    // No start-up has run here, so the state that handle_run_event looks up has to be registered
    // first.
    framework::manage<background::Remote>();
    struct Case {
        bool enabled;
        std::optional<int> code;
        bool prevented;
    } cases[] = {{true, std::nullopt, true}, {true, 0, false}, {true, 2, false}, {false, std::nullopt, false}, {false, 0, false}};
    for (const auto& c : cases) {
        framework::state<background::Remote>().update([&](background::RemoteStatus& s) { s.enabled = c.enabled; });
        framework::RunEvent event = framework::run_event::ExitRequested{c.code};
        // Goes through on_run_event, as the run loop does, so the full-screen step before
        // handle_run_event is run too.
        lib::on_run_event(event);
        EXPECT_EQ(std::get<framework::run_event::ExitRequested>(event).prevent, c.prevented)
            << c.enabled << " " << c.code.value_or(-1);
    }
    // The exit itself shuts the supervisor down; with no companion running it returns at once.
    framework::RunEvent exit = framework::run_event::Exit{0};
    lib::on_run_event(exit);
    EXPECT_FALSE(framework::state<background::Remote>().supervisor().running());
}

}  // namespace
