#include "framework/application.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "framework/context.h"
#include "framework/core/bridge_internal.h"
#include "framework/core/listeners.h"
#include "framework/gtk/loop.h"
#include "framework/gtk/rendering.h"
#include "framework/gtk/window_state.h"
#include "framework/main_thread.h"
#include "framework/plugin.h"
#include "framework/runtime.h"
#include "framework/window.h"

namespace framework {
namespace {

struct Hooks {
    SetupHook setup;
    RunEventHandler run_event;
    WindowEventHandler window_event;
    SessionEndHandler session_end;
};
Hooks& hooks() {
    static Hooks h;
    return h;
}

const Context* running_context = nullptr;
GtkApplication* application = nullptr;
GdkPixbuf* icon = nullptr;
bool started = false;
bool exiting = false;
bool ending_session = false;
int exit_code = 0;

void deliver(RunEvent& event) {
    if (hooks().run_event) hooks().run_event(event);
}

// Ends the loop: the Exit event, then every window goes, then the loop returns.
void finish_exit(int code) {
    if (exiting) return;
    exiting = true;
    exit_code = code;
    RunEvent event = run_event::Exit{code};
    deliver(event);
    detail::destroy_all_windows();
    g_application_release(G_APPLICATION(application));
    g_application_quit(G_APPLICATION(application));
}

void ask_exit(std::optional<int> code) {
    if (exiting || !application) return;
    RunEvent event = run_event::ExitRequested{code};
    deliver(event);
    if (std::get<run_event::ExitRequested>(event).prevent) return;
    finish_exit(code.value_or(0));
}

bool run_setup() {
    if (started) return true;
    started = true;
    if (!hooks().setup) return true;
    auto result = hooks().setup();
    if (result) return true;
    std::fprintf(stderr, "Start-up failed: %s\n", result.error().c_str());
    exiting = true;
    exit_code = 1;
    g_application_release(G_APPLICATION(application));
    g_application_quit(G_APPLICATION(application));
    return false;
}

void on_startup(GApplication*, gpointer) {
    // The loop is ready once start-up has run; the hold keeps it alive with no window open, so the
    // run-event handler decides when the last window closing ends it.
    g_application_hold(G_APPLICATION(application));
}

void on_activate(GApplication*, gpointer) {
    if (!started) {
        run_setup();
        return;
    }
    RunEvent event = run_event::Reopen{detail::any_visible_window()};
    deliver(event);
}

void on_open(GApplication*, GFile** files, gint count, const gchar*, gpointer) {
    if (!started && !run_setup()) return;
    run_event::Opened opened;
    for (gint i = 0; i < count; ++i) {
        char* uri = g_file_get_uri(files[i]);
        if (uri) opened.urls.emplace_back(uri);
        g_free(uri);
    }
    RunEvent event = std::move(opened);
    deliver(event);
}

// The command line of this launch, or of a later one handed over. This launch's own files and links
// go on as the system's "opened" event; a later launch's whole command line goes to the host.
int on_command_line(GApplication*, GApplicationCommandLine* line, gpointer) {
    gint argc = 0;
    gchar** argv = g_application_command_line_get_arguments(line, &argc);
    std::vector<std::string> args(argv, argv + argc);
    if (g_application_command_line_get_is_remote(line)) {
        const gchar* cwd = g_application_command_line_get_cwd(line);
        RunEvent event = run_event::SecondLaunch{std::move(args), cwd ? cwd : ""};
        g_strfreev(argv);
        if (started) deliver(event);
        return 0;
    }
    if (!started && !run_setup()) {
        g_strfreev(argv);
        return 1;
    }
    run_event::Opened opened;
    // Switches belong to the host, which read them before the loop started.
    for (gint i = 1; i < argc; ++i) {
        if (g_str_has_prefix(argv[i], "-")) continue;
        GFile* file = g_application_command_line_create_file_for_arg(line, argv[i]);
        char* uri = g_file_get_uri(file);
        if (uri) opened.urls.emplace_back(uri);
        g_free(uri);
        g_object_unref(file);
    }
    g_strfreev(argv);
    if (opened.urls.empty()) return 0;
    RunEvent event = std::move(opened);
    deliver(event);
    return 0;
}

gboolean end_after_grace(gpointer) {
    finish_exit(0);
    return G_SOURCE_REMOVE;
}

// A termination signal or the session's end: the pages get a moment to save, bounded, and a
// second signal does not wait for them.
void end_session() {
    if (exiting || !application) return;
    if (ending_session) {
        finish_exit(0);
        return;
    }
    ending_session = true;
    if (hooks().session_end && hooks().session_end()) {
        g_timeout_add(kSessionEndGraceMs, end_after_grace, nullptr);
        return;
    }
    ask_exit(0);
}

gboolean on_terminate(gpointer) {
    end_session();
    return G_SOURCE_CONTINUE;
}

// The session manager asks before the desktop session ends; the end itself follows shortly.
void on_query_end(GtkApplication*, gpointer) {
    if (!ending_session) end_session();
}

GdkPixbuf* make_icon(const Context& context) {
    const auto& source = context.default_window_icon;
    if (source.width == 0 || source.height == 0 || source.rgba.size() < std::size_t(source.width) * source.height * 4)
        return nullptr;
    GBytes* bytes = g_bytes_new_static(source.rgba.data(), source.rgba.size());
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(source.width),
                                                  static_cast<int>(source.height), static_cast<int>(source.width * 4));
    g_bytes_unref(bytes);
    return pixbuf;
}

}  // namespace

namespace detail {
GtkApplication* gtk_app() { return application; }
GdkPixbuf* default_icon() { return icon; }

void on_window_destroyed(const Window& window) {
    forget_listeners_of_view(window.view_id());
    WindowEvent event = window_event::Destroyed{};
    if (hooks().window_event) hooks().window_event(window, event);
    if (!exiting && !any_window_left()) ask_exit(std::nullopt);
}

void on_window_event_focus(const Window& window, bool focused) {
    WindowEvent event = window_event::Focused{focused};
    if (hooks().window_event) hooks().window_event(window, event);
}

void on_window_event_full_screen(const Window& window, bool on) {
    WindowEvent event = window_event::FullScreen{on};
    if (hooks().window_event) hooks().window_event(window, event);
}

bool on_window_close_requested(const Window& window) {
    WindowEvent event = window_event::CloseRequested{};
    if (hooks().window_event) hooks().window_event(window, event);
    return std::get<window_event::CloseRequested>(event).prevent;
}

void run_callback(std::uint64_t view_id, std::uint32_t callback_id, const nlohmann::json& payload,
                  std::uint64_t page) {
    std::string script = "window.__PLOVIK_INTERNALS__&&window.__PLOVIK_INTERNALS__.runCallback(" +
                         std::to_string(callback_id) + "," +
                         payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + ")";
    post_to_main([view_id, page, script = std::move(script)] {
        auto state = window_state_by_view_id(view_id);
        if (!state || !state->alive || !state->bridge || !state->view) return;
        if (page != 0 && state->page != page) return;
        webkit_web_view_evaluate_javascript(state->view, script.data(), static_cast<gssize>(script.size()), nullptr,
                                            nullptr, nullptr, nullptr, nullptr);
    });
}

std::string restarted_address(const std::string& uri) {
    GUri* parsed = g_uri_parse(uri.c_str(), G_URI_FLAGS_ENCODED, nullptr);
    if (!parsed) return uri;
    // The page's entry address, not the route it had reached: what that route showed died with
    // the process, and the page offers it again from its start.
    GUri* again = g_uri_build(G_URI_FLAGS_ENCODED, g_uri_get_scheme(parsed), g_uri_get_userinfo(parsed), g_uri_get_host(parsed),
                              g_uri_get_port(parsed), "/index.html", "restarted=1", nullptr);
    char* text = g_uri_to_string(again);
    std::string out = text;
    g_free(text);
    g_uri_unref(again);
    g_uri_unref(parsed);
    return out;
}

namespace {
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_COMMITTED) return;
    std::uint64_t view_id = GPOINTER_TO_SIZE(data);
    if (auto state = window_state_by_view_id(view_id)) {
        ++state->page;
        state->close_held = false;
    }
    forget_listeners_of_view(view_id);
}
// A page whose process died listens for nothing any more: its window closes without asking it. A
// close it was already holding when it died (the death can be noticed after the close was handed
// to it) goes ahead, since no answer can come. Any other window loads its page again in a new web
// process, marked as restarted so the page offers what it had not saved, rather than stay blank;
// a page that keeps dying is left alone after a few tries.
void on_page_process_gone(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
    std::uint64_t view_id = GPOINTER_TO_SIZE(data);
    forget_listeners_of_view(view_id);
    auto state = window_state_by_view_id(view_id);
    if (state && state->close_held && state->window) {
        state->close_held = false;
        gtk_window_close(state->window);
        return;
    }
    if (!state || !state->alive || !state->window || reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
    auto now = std::chrono::steady_clock::now();
    std::erase_if(state->restarts, [&](auto at) { return now - at > kRestartWindow; });
    if (state->restarts.size() >= kRestartsInWindow) {
        std::fprintf(stderr, "[Window] The page of window %s stopped again; it is not loaded a %zu. time\n", state->label.c_str(),
                     state->restarts.size() + 1);
        return;
    }
    state->restarts.push_back(now);
    const char* why = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "ran out of memory" : "crashed";
    std::fprintf(stderr, "[Window] The web process of window %s %s; loading its page again\n", state->label.c_str(), why);
    const char* uri = webkit_web_view_get_uri(view);
    if (!uri) return;
    auto again = restarted_address(uri);
    webkit_web_view_load_uri(view, again.c_str());
}
}  // namespace

void watch_page_loads(WebKitWebView* view, std::uint64_t view_id) {
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), GSIZE_TO_POINTER(view_id));
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_page_process_gone), GSIZE_TO_POINTER(view_id));
}
}  // namespace detail

AppOptions parse_app_options(int argc, char** argv) {
    AppOptions options;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--automation") == 0) options.automation = true;
        else options.args.emplace_back(argv[i]);
    }
    return options;
}

void on_setup(SetupHook hook) { hooks().setup = std::move(hook); }
void on_run_event(RunEventHandler handler) { hooks().run_event = std::move(handler); }
void on_window_event(WindowEventHandler handler) { hooks().window_event = std::move(handler); }
void on_session_end(SessionEndHandler handler) { hooks().session_end = std::move(handler); }

void prefer_dark_appearance() {
    if (GtkSettings* settings = gtk_settings_get_default())
        g_object_set(settings, "gtk-application-prefer-dark-theme", TRUE, nullptr);
}

const Context& context() {
    if (!running_context) {
        std::fprintf(stderr, "programming error: the application context was read before the application ran\n");
        std::abort();
    }
    return *running_context;
}

void exit(int code) {
    post_to_main([code] { ask_exit(code); });
}

void request_exit() {
    post_to_main([] { ask_exit(std::nullopt); });
}

int run(const Context& context, const AppOptions& options) {
    if (!is_main_thread()) {
        std::fprintf(stderr, "programming error: framework::run called off the main thread\n");
        std::abort();
    }
    running_context = &context;
    gtk_init(nullptr, nullptr);
    icon = make_icon(context);
    detail::choose_rendering();
    detail::configure_web_context(context, options);

    // Uniqueness would hand a parallel test run's windows to another host, so it is off unless asked.
    // The whole command line reaches the running instance, switches too (a later `--background`).
    auto flags = static_cast<GApplicationFlags>(G_APPLICATION_HANDLES_OPEN | G_APPLICATION_HANDLES_COMMAND_LINE |
                                                (options.unique && !options.automation ? 0 : G_APPLICATION_NON_UNIQUE));
    application = gtk_application_new(context.identifier.c_str(), flags);
    g_signal_connect(application, "startup", G_CALLBACK(on_startup), nullptr);
    g_signal_connect(application, "activate", G_CALLBACK(on_activate), nullptr);
    g_signal_connect(application, "open", G_CALLBACK(on_open), nullptr);
    g_signal_connect(application, "command-line", G_CALLBACK(on_command_line), nullptr);
    // Registered with the session manager where one runs, so that logging out saves first.
    g_object_set(application, "register-session", TRUE, nullptr);
    g_signal_connect(application, "query-end", G_CALLBACK(on_query_end), nullptr);
    guint term = g_unix_signal_add(SIGTERM, on_terminate, nullptr);
    guint interrupt = g_unix_signal_add(SIGINT, on_terminate, nullptr);

    std::vector<char*> argv{const_cast<char*>("plovik")};
    for (const auto& arg : options.args) argv.push_back(const_cast<char*>(arg.c_str()));
    int status = g_application_run(G_APPLICATION(application), static_cast<int>(argv.size()), argv.data());

    g_source_remove(term);
    g_source_remove(interrupt);
    detail::mark_main_loop_ended();
    shutdown_runtime();
    g_object_unref(application);
    application = nullptr;
    return exiting ? exit_code : status;
}

}  // namespace framework
