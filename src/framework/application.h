// The application: its main-thread event loop, the hooks the host attaches
// before the loop starts, and the way out of it.
#pragma once

#include <expected>
#include <functional>
#include <string>
#include <vector>

#include "framework/events.h"

namespace framework {

struct Context;

// What the command line tells the framework itself.
struct AppOptions {
    std::vector<std::string> args;  // the process arguments without the program path
    bool automation = false;        // `--automation`: a WebDriver session may control the windows
    bool unique = false;            // enforce one instance per session bus (off for automation and tests)
    // The proxy every web view's http and https requests go through ("http://127.0.0.1:{port}");
    // empty: they go direct. The app's own scheme never goes through it.
    std::string web_proxy;
    // Addresses ("host:port") that bypass that proxy, such as the app's own loopback services.
    std::vector<std::string> web_proxy_exempt;
};

// Reads `--automation` (an exact, whole argument); everything else stays in `args`.
AppOptions parse_app_options(int argc, char** argv);

// Called once on the main thread when the event loop is ready; an error ends start-up.
using SetupHook = std::function<std::expected<void, std::string>()>;
using RunEventHandler = std::function<void(RunEvent&)>;

// Registration happens before `run`; a later call replaces the earlier handler.
void on_setup(SetupHook hook);
void on_run_event(RunEventHandler handler);
void on_window_event(WindowEventHandler handler);

// Runs the event loop with the context until the application exits; returns the exit code.
// The context must outlive the call. Runs on the process's main thread only.
int run(const Context& context, const AppOptions& options);

// The context `run` was given. Reading it before `run` is a programming error.
const Context& context();

// Asks to exit with a code (an explicit quit). The run-event handler sees ExitRequested with the
// code and may prevent it. Any thread.
void exit(int code);

// Asks to exit without a code, as when the last window closes. Any thread.
void request_exit();

// The app is told to end from outside: a termination signal, or the desktop session ending. The
// handler answers true when it needs a moment (it calls `exit` once done); the loop ends anyway
// after `kSessionEndGraceMs`, and a second signal ends it at once. Without a handler, or when it
// answers false, the app exits at once.
using SessionEndHandler = std::function<bool()>;
void on_session_end(SessionEndHandler handler);
inline constexpr unsigned kSessionEndGraceMs = 15000;

// The toolkit's own pop-ups and dialogs (file choosers, prompts, menus) take a dark look, as the
// app's interface has. Main thread, once the loop has started.
void prefer_dark_appearance();

}  // namespace framework
