/*
 * Brings the window labelled "main" to the front, or builds it from its configuration entry when
 * there is none. While the driver flag is set, show_main_window does nothing, so start-up has to
 * set the flag before anything asks for the window.
 */
#include "lib/main_window.h"

#include <atomic>
#include <string>

#include "framework/application.h"
#include "framework/context.h"
#include "framework/dirs.h"
#include "framework/plugins/window_state.h"
#include "framework/window.h"
#include "reporting.h"

namespace lib {
namespace {
std::atomic<bool> driver_windows {false};
}

void set_driver_creates_windows(bool yes) { driver_windows = yes; }
bool driver_creates_windows() { return driver_windows; }

void show_main_window() {
    if (driver_windows) return;
    if (auto existing = framework::get_window("main")) {
        existing->show();
        existing->focus();
        return;
    }
    const framework::WindowEntry* entry = framework::context().window("main");
    if (!entry) {
        reporting::report("show_main_window", "the configuration has no window entry \"main\"");
        return;
    }
    auto window = framework::create_window(*entry, "main");
    if (!window) {
        reporting::report("show_main_window", window.error());
        return;
    }
    // Size and position of the main window come back from the last run and are kept for the next.
    plovik::plugins::window_state::attach(static_cast<GtkWindow*>(window->native_window()), window->label(),
                                          framework::dirs::app_config_dir("com.plovik.desktop") / ".window-state.json");
    // Showing comes after attach, so that saved geometry can be in place before the window
    // appears.
    window->show();
    window->focus();
}

}  // namespace lib
