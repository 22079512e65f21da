// The application's life in a real display: windows, their events, the last window closing, and
// exit codes. One run per process, so the whole life is one scenario.
#include "framework/application.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

#include <gio/gio.h>

#include "framework/context.h"
#include "framework/context_thread.h"
#include "framework/main_thread.h"
#include "framework/runtime.h"
#include "framework/window.h"

using namespace framework;

namespace {
// Inherits the call operator of each lambda, so std::visit picks the handler by the type held in
// the event; an alternative that no lambda accepts fails to compile.
template <class... F>
struct overloaded : F... {
    using F::operator()...;
};
// Deduces the bases from the braced lambdas, whose closure types have no names to write out.
template <class... F>
overloaded(F...) -> overloaded<F...>;

// Gives the main loop time to deliver events; it blocks the calling thread, so it belongs on the
// worker and would stall the loop if run on the main thread.
void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(400)); }
}  // namespace

TEST(ContextThread, RunsTheJobOnAThreadWithTheAskedStack) {
    std::size_t stack = 0;
    auto result = run_on_thread_with_stack(kContextStackBytes, "stack-probe", [&] {
        // Reads the attributes of the running thread itself, so the size checked is the one the
        // thread really has.
        pthread_attr_t attributes;
        pthread_getattr_np(pthread_self(), &attributes);
        pthread_attr_getstacksize(&attributes, &stack);
        pthread_attr_destroy(&attributes);
    });
    ASSERT_TRUE(result);
    // At least, not equal, since the system may round a stack size up.
    EXPECT_GE(stack, kContextStackBytes);
    // An exception that left a thread's function would end the process, so its text has to come
    // back as the error.
    auto failed = run_on_thread_with_stack(kContextStackBytes, "thrower", [] { throw std::runtime_error("bad value"); });
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "bad value");
    // 2^62 bytes is 4 EiB, more than a process can map, so the thread cannot start and the job
    // never runs.
    auto impossible = run_on_thread_with_stack(std::size_t(1) << 62, "huge", [] {});
    ASSERT_FALSE(impossible);
    EXPECT_EQ(impossible.error(), "unable to create thread with 8MiB stack");
}

TEST(Application, WindowsEventsAndExitFollowTheRules) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "this test needs a display (scripts/test starts Xvfb)";
    const Context& context = load_context();
    // The handlers, the set-up and the worker hold these by reference, so they are declared here
    // to outlive run().
    std::vector<std::string> log;
    std::vector<std::string> problems;
    std::vector<std::string> focused;
    bool keep_without_windows = true;

    on_window_event([&](const Window& window, WindowEvent& event) {
        // Focus is kept out of the log: the log is compared entry by entry, while focus is only
        // checked for having reached main.
        std::visit(overloaded{[&](window_event::Focused& focus) {
                                  if (focus.focused) focused.push_back(window.label());
                              },
                              [&](window_event::CloseRequested& close) {
                                  log.push_back("close-requested " + window.label());
                                  if (window.label() == "main-2" && !window.alive()) problems.push_back("dead window asked");
                                  // Static, so the refusal is remembered between events: the first
                                  // close of main-2 is prevented and a later one would go through.
                                  static bool refused_once = false;
                                  if (window.label() == "main-2" && !refused_once) close.prevent = refused_once = true;
                              },
                              [&](window_event::Destroyed&) { log.push_back("destroyed " + window.label()); },
                              [&](window_event::FullScreen&) {}},
                   event);
    });
    on_run_event([&](RunEvent& event) {
        std::visit(overloaded{[&](run_event::ExitRequested& exit) {
                                  log.push_back("exit-requested " + (exit.code ? std::to_string(*exit.code) : "none"));
                                  // Only a request without a code is held back. It keeps the loop
                                  // alive after the last window goes, while exit(7) carries a code
                                  // and passes.
                                  if (!exit.code && keep_without_windows) exit.prevent = true;
                              },
                              [&](run_event::Exit& exit) { log.push_back("exit " + std::to_string(exit.code)); },
                              [&](run_event::Opened& opened) {
                                  std::string line = "opened";
                                  // All URLs of one event join into one log entry, so a launch
                                  // split over two events would show as two lines.
                                  for (auto& url : opened.urls) line += " " + url;
                                  log.push_back(line);
                              },
                              [&](run_event::Reopen& reopen) {
                                  log.push_back(std::string("reopen ") + (reopen.has_visible_windows ? "visible" : "none"));
                              },
                              [&](run_event::SecondLaunch&) { log.push_back("second launch"); }},
                   event);
    });
    on_setup([&]() -> std::expected<void, std::string> {
        const WindowEntry* entry = context.window("main");
        if (!entry) return std::unexpected(std::string("no main entry"));
        auto main = create_window(*entry, next_editor_label());
        if (!main) return std::unexpected(main.error());
        if (main->label() != "main" || main->is_visible()) problems.push_back("the first window is main and hidden");
        // The two refused creations pass literal labels instead of drawing from
        // next_editor_label(), so the next drawn label is still main-2.
        auto twice = create_window(*entry, "main");
        if (twice || twice.error() != "A window labelled main already exists.") problems.push_back("duplicate label taken");
        if (create_window(*entry, "")) problems.push_back("empty label taken");
        auto second = create_window(*entry, next_editor_label());
        if (!second || second->label() != "main-2") problems.push_back("second window is main-2");
        main->show();
        main->focus();
        if (!main->is_visible() || main->title() != "Plovik") problems.push_back("shown window is visible and titled");
        if (window_labels() != std::vector<std::string>{"main", "main-2"}) problems.push_back("labels");

        // The rest happens from a worker, as commands of the runtime would do it.
        spawn([&] {
            // 42 comes back only if the function ran on the main thread; 0 means a wrong thread
            // and an error means it did not run. The worker captures only problems, not the
            // set-up's own locals, which may be gone by now.
            auto answer = run_on_main([] { return is_main_thread() ? 42 : 0; });
            if (!answer || *answer != 42) problems.push_back("run_on_main answers from the main thread");
            (void)run_on_main([] { g_application_activate(g_application_get_default()); });  // a second launch
            (void)run_on_main([] { get_window("main-2")->close(); });  // refused once
            // Leaves time for a wrongly accepted close to destroy main-2 before its presence is
            // checked below.
            settle();
            (void)run_on_main([] { get_window("main")->close(); });
            settle();
            bool second_alive = *run_on_main([] { return get_window("main-2").has_value(); });
            if (!second_alive) problems.push_back("a refused close keeps the window");
            (void)run_on_main([] { get_window("main-2")->destroy(); });  // the last window: exit asked without a code
            // The last window's destruction asks for an exit, which the handler refuses; if it did
            // not, the loop would end and the next call would get no answer.
            settle();
            bool still_running = *run_on_main([] { return window_labels().empty(); });
            if (!still_running) problems.push_back("no windows left");
            // Logged as "exit-requested 7" and then "exit 7", and run() returns the same 7.
            framework::exit(7);
        });
        return {};
    });

    // Files and links given at launch arrive as URLs once the set-up has run; switches do not.
    AppOptions options;
    options.args = {"/tmp/a design.plovik", "--background", "plovik://open/abc"};
    int code = run(context, options);
    EXPECT_EQ(code, 7);
    // Compared with an empty list instead of tested for emptiness, so a failure prints the
    // collected texts.
    EXPECT_EQ(problems, std::vector<std::string>{});
    EXPECT_NE(std::find(focused.begin(), focused.end(), "main"), focused.end()) << "focus gained reaches the handler";
    // The first close of main-2 has no "destroyed" after it because it was refused. Its later
    // destroy() skips the question, so "destroyed main-2" follows with no second
    // "close-requested".
    EXPECT_EQ(log, (std::vector<std::string>{"opened file:///tmp/a%20design.plovik plovik://open/abc", "reopen visible",
                                             "close-requested main-2", "close-requested main", "destroyed main",
                                             "destroyed main-2", "exit-requested none", "exit-requested 7", "exit 7"}));
    // Asked from another thread once the loop has ended: the call must return an error, because
    // waiting for the loop would hang the test in get().
    auto late = std::async(std::launch::async, [] { return run_on_main([] { return 1; }); }).get();
    ASSERT_FALSE(late);
    EXPECT_EQ(late.error(), kMainLoopStopped);
}
