#include "lib/run.h"

#include <cstdlib>
#include <iostream>

#include "background/mod.h"
#include "framework/application.h"
#include "framework/context.h"
#include "framework/context_thread.h"
#include "framework/invoke.h"
#include "framework/main_thread.h"
#include "framework/plugins/commands.h"
#include "framework/state.h"
#include "framework/window.h"
#include "fullscreen.h"
#include "http/content_proxy.h"
#include "lib/commands.h"
#include "lib/shell_path.h"
#include "mcp_port.h"
#include "menu.h"
#include "menu_events.h"
#include "open.h"
#include "recent.h"
#include "restore.h"
#include "text_menu.h"
#include "window.h"

namespace lib {
namespace {

bool env_is(const char* name, const char* value) {
    const char* v = std::getenv(name);
    return v && std::string_view(v) == value;
}

int run_app(const std::vector<std::string>& args, int argc, char** argv) {
    const bool background = has_switch(args, "--background");

    if (framework::is_main_thread()) recent::create_controller();
    // Moving the app into an applications folder has no counterpart on Linux.

    framework::AppOptions options = framework::parse_app_options(argc, argv);
    window::set_driver_creates_windows(options.automation);
    // One instance per session; test runs start many hosts on one bus side by side.
    options.unique = !options.automation && !std::getenv("PLOVIK_TEST_SESSION") && !std::getenv("PLOVIK_TEST_COMMANDS");

    framework::manage<opening::Pending>();
    framework::manage<restore::Restored>();
    framework::manage<background::Remote>();

    install_commands();

    framework::on_window_event([](const framework::Window& w, framework::WindowEvent& event) {
        if (auto* focus = std::get_if<framework::window_event::Focused>(&event); focus && focus->focused) {
            window::activated(w);
            text_menu::attach(w);
            menu::refresh_window_menu();
        } else if (auto* close = std::get_if<framework::window_event::CloseRequested>(&event)) {
            window::close_requested(w, *close);
        } else if (auto* full = std::get_if<framework::window_event::FullScreen>(&event)) {
            fullscreen::state_changed(w, full->on);
        } else if (std::holds_alternative<framework::window_event::Destroyed>(event)) {
            fullscreen::destroyed(w);
            window::destroyed(w);
            // The window leaves the framework's list after its handlers have run.
            framework::post_to_main([] { menu::refresh_window_menu(); });
        }
    });
    // The tray's picks and the menu bar's items share one router.
    framework::plugins::on_tray_pick([](const std::string& id) { menu_events::handle_menu_event(id); });
    framework::on_session_end([] { return window::end_session(); });
    framework::on_setup([background, args]() { return setup(background, args); });
    framework::on_run_event(on_run_event);

    // Every web view reaches the network only through the host's own proxy, which refuses this computer and
    // local networks, so a design's images, fonts, style sheets and media cannot reach them.
    if (auto proxy = http::start_content_proxy()) {
        options.web_proxy = *proxy;
    } else {
        std::cerr << proxy.error() << " Web content is not loaded.\n";
        // Nothing listens on port 0: every request then fails rather than going direct.
        options.web_proxy = "http://127.0.0.1:0";
    }

    // The page itself speaks to the local tool server on its port; that server checks Host, Origin and
    // its token, so a design that aims there is refused by it.
    options.web_proxy_bypass = {"127.0.0.1:" + std::to_string(mcp_port::kToolServerPort)};

    const framework::Context& context = framework::load_context();
    return framework::run(context, options);
}

}  // namespace

bool has_switch(const std::vector<std::string>& args, std::string_view name) {
    for (const auto& a : args)
        if (a == name) return true;
    return false;
}

std::expected<void, std::string> setup(bool background, const std::vector<std::string>& args) {
    fullscreen::prepare();
    text_menu::prepare();
    framework::prefer_dark_appearance();
    if (auto installed = menu::install_app_menu(); !installed) {
        reporting::report("install_app_menu", installed.error());
        return std::unexpected(installed.error());
    }
    recent::attach();
    if (!background) restore::launch();
    opening::setup(args);
    background::setup(background);
    return {};
}

void handle_run_event(framework::RunEvent& event) {
    if (std::holds_alternative<framework::run_event::Exit>(event)) {
        framework::state<background::Remote>().supervisor().shutdown();
        // The blocking pool is waited for on the way out; reads still running end at their next piece.
        framework::plugins::services().fs.cancel_reads();
    } else if (auto* asked = std::get_if<framework::run_event::ExitRequested>(&event)) {
        if (!asked->code && background::keep_running_without_windows() && !window::session_ending()) asked->prevent = true;
    } else if (auto* opened = std::get_if<framework::run_event::Opened>(&event)) {
        opening::received(opened->urls);
    } else if (auto* later = std::get_if<framework::run_event::SecondLaunch>(&event)) {
        opening::second_instance(later->args, later->working_folder.empty() ? std::filesystem::path(".") : std::filesystem::path(later->working_folder));
    } else if (auto* reopen = std::get_if<framework::run_event::Reopen>(&event)) {
        if (!reopen->has_visible_windows) (void)window::show_main();
    }
}

void on_run_event(framework::RunEvent& event) {
    if (std::holds_alternative<framework::run_event::ExitRequested>(event)) fullscreen::restore_frames_for_quit();
    handle_run_event(event);
}

int run_with(int argc, char** argv, const reporting::Settings& reporting_settings) {
    // Held until the loop returns; dropping it flushes what is still queued.
    std::optional<reporting::Reporting> guard = [&]() -> std::optional<reporting::Reporting> {
        if (env_is("PLOVIK_SENTRY_DISABLED", "1")) return std::nullopt;
        return reporting::init_with(reporting_settings);
    }();

    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);

    if (has_switch(args, "--sentry-test")) {
        reporting::report("verification", "Plovik Sentry verification (desktop)");
        return 0;  // the guard flushes the report on the way out
    }

    import_login_shell_path();
    return run_app(args, argc, argv);
}

int run(int argc, char** argv) { return run_with(argc, argv, reporting::build_settings()); }

}  // namespace lib
