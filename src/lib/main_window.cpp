#include "lib/main_window.h"

#include <atomic>
#include <string>

#include "framework/application.h"
#include "framework/context.h"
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
    window->show();
    window->focus();
}

}  // namespace lib
