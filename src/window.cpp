/*
 * Creates, finds and shows the editor windows, routes events to them and holds the app's end until
 * their pages have settled. Editor windows are known by label alone: "main", then "main-2" and so
 * on. `activated` records the window last used, and `current` falls back on it when none has the
 * focus. Work on windows asked for through `show_main`, `open_new` and `emit_to` hops to the main
 * thread, and failures there go to `reporting` and not to the caller. At the end, `end_session`
 * notes which pages to wait for and `destroyed` exits after the last of them.
 */
#include "window.h"

#include <set>

#include "events/names.h"
#include "framework/application.h"
#include "framework/context.h"
#include "framework/dirs.h"
#include "framework/events.h"
#include "framework/main_thread.h"
#include "framework/plugins/window_state.h"
#include "reporting.h"

namespace window {

// Counts the labels tried, not the windows open: it never goes down, so a closed window's number
// is not handed out again by `build`.
std::atomic<std::uint32_t> OPENED {0};
LastActive LAST_ACTIVE;

std::optional<std::string> LastActive::get() {
    std::lock_guard lock(mutex);
    return label;
}

void LastActive::set(std::string value) {
    std::lock_guard lock(mutex);
    label = std::move(value);
}

void Requester::set(std::string window_label) {
    std::lock_guard lock(mutex);
    label = std::move(window_label);
}

// Sends to the window that asked, or to the current one if that has gone. Nothing is sent when no
// window has asked yet.
void Requester::emit(std::string_view event, const nlohmann::json& payload) {
    std::optional<std::string> asked;
    {
        // Only the copy is made under the lock. `emit_to` waits for the main thread, which could
        // itself be waiting for this mutex in `set`.
        std::lock_guard lock(mutex);
        asked = label;
    }
    if (!asked) return;
    auto target = framework::get_window(*asked);
    if (!target || !target->alive()) target = current();
    if (!target) return;
    emit_to(target->label(), event, payload);
}

bool is_editor_label(std::string_view label) {
    // The length test protects `label[4]`. "main-2" passes, while "mainly" and "settings" do not.
    return label == "main" || (label.size() > 4 && label.starts_with("main") && label[4] == '-');
}

std::string label_for(std::uint32_t opened) {
    if (opened == 0) return "main";
    // The first window has no number, so the second, with `opened` 1, becomes "main-2". Widening
    // before the addition keeps the largest count from wrapping round to 0.
    return "main-" + std::to_string(static_cast<std::uint64_t>(opened) + 1);
}

// Focus wins, then the last active window, then the first editor window in the list. With "main"
// and "main-2" both unfocused and "main-2" last active, the answer is "main-2"; if the last active
// one has closed, it is "main".
std::optional<std::string> pick_current(const std::vector<Candidate>& windows, const std::optional<std::string>& last_active) {
    const Candidate* first = nullptr;
    const Candidate* remembered = nullptr;
    for (const auto& w : windows) {
        if (!is_editor_label(w.label)) continue;
        if (w.focused) return w.label;
        if (!first) first = &w;
        if (!remembered && last_active && w.label == *last_active) remembered = &w;
    }
    if (remembered) return remembered->label;
    if (first) return first->label;
    return std::nullopt;
}

std::expected<framework::Window, std::string> build() {
    const framework::WindowEntry* entry = framework::context().window("main");
    if (!entry) return std::unexpected(std::string("The configuration has no window entry \"main\"."));
    framework::WindowEntry copy = *entry;
    // Built hidden whatever the configuration says; `show_main` and `open_new` bring the window up
    // afterwards.
    copy.visible = false;
    std::string label = label_for(OPENED.fetch_add(1));
    // A window made outside this family (a WebDriver session's) may hold the label already.
    while (framework::get_window(label)) label = label_for(OPENED.fetch_add(1));
    copy.label = label;
    auto made = framework::create_window(copy, label);
    if (!made) return std::unexpected(made.error());
    // Only this window is attached, so later ones do not write their own place over the saved one.
    if (label == "main") {
        // Size and position of the main window come back from the last run and are kept for the next.
        framework::plugins::window_state::attach(*made, framework::dirs::app_config_dir("com.plovik.desktop") / ".window-state.json");
    }
    return made;
}

std::optional<framework::Window> current() {
    std::vector<Candidate> candidates;
    for (const auto& label : framework::window_labels()) {
        if (!is_editor_label(label)) continue;
        auto w = framework::get_window(label);
        // Closed windows are dropped before the choice, so a remembered label that is no longer
        // alive cannot be picked.
        if (!w || !w->alive()) continue;
        candidates.push_back({label, w->is_focused()});
    }
    auto picked = pick_current(candidates, LAST_ACTIVE.get());
    if (!picked) return std::nullopt;
    return framework::get_window(*picked);
}

void activated(const framework::Window& w) {
    if (!is_editor_label(w.label())) return;
    LAST_ACTIVE.set(w.label());
    framework::emit_all(events::window_activated, nlohmann::json(w.label()));
}

std::optional<framework::Window> show_main() {
    // Two layers of result: the outer one tells whether the main-thread call ran, the inner one
    // whether a window could be built. Success with an empty optional means a driver session makes
    // the windows, and that is not reported as an error.
    auto shown = framework::run_on_main([]() -> std::expected<std::optional<framework::Window>, std::string> {
        auto w = current();
        if (!w) {
            // A WebDriver session asks for its own windows; the host builds none behind its back.
            if (driver_creates_windows()) return std::optional<framework::Window>{};
            auto made = build();
            if (!made) return std::unexpected(made.error());
            w = *made;
        }
        w->present();
        return w;
    });
    if (!shown) {
        reporting::report("show_main_window", shown.error());
        return std::nullopt;
    }
    if (!*shown) {
        reporting::report("show_main_window", shown->error());
        return std::nullopt;
    }
    return **shown;
}

void open_new() {
    auto made = framework::run_on_main([] { return build(); });
    if (!made) {
        reporting::report("open_new_window", made.error());
        return;
    }
    if (!*made) {
        reporting::report("open_new_window", made->error());
        return;
    }
    // Until a page shows its own window when ready, the new window is shown here so New Window
    // always gives the user something to see.
    (void)framework::run_on_main([w = **made]() mutable {
        // The window was built in an earlier main-thread task and may have been closed before this
        // one runs.
        if (!w.alive()) return;
        w.show();
        w.focus();
    });
}

namespace {
// Main thread only: the windows still settling before the app ends.
bool ending = false;
// Labels of windows whose pages were told of the ending and have not been destroyed yet.
std::set<std::string> ending_windows;
}  // namespace

void close_requested(const framework::Window& w, framework::window_event::CloseRequested& close) {
    // When the page does not listen, the close goes ahead untouched; otherwise it would be held
    // back with nobody to act on it.
    if (!is_editor_label(w.label()) || !framework::page_listens(w.label(), events::close_requested)) return;
    close.prevent = true;
    framework::emit_to(w.label(), events::close_requested, nullptr);
}

// True means the caller has to wait, since `destroyed` will end the app; false means no page
// listens and nothing here will call exit.
bool end_session() {
    ending = true;
    for (const auto& label : framework::window_labels())
        if (is_editor_label(label) && framework::page_listens(label, events::session_ending)) ending_windows.insert(label);
    for (const auto& label : ending_windows) framework::emit_to(label, events::session_ending, nullptr);
    return !ending_windows.empty();
}

bool session_ending() { return ending; }

void destroyed(const framework::Window& w) {
    // With "main" and "main-2" awaited, the first destruction leaves one label and returns, and
    // the second empties the set and exits. A window that was not awaited erases nothing and so
    // cannot trigger the exit.
    if (!ending || !ending_windows.erase(w.label()) || !ending_windows.empty()) return;
    framework::exit(0);
}

void emit_to(const std::string& label, std::string_view event, const nlohmann::json& payload) {
    // Capturing `label` by reference works because the result is needed here, so the call has
    // finished before the function goes on.
    auto alive = framework::run_on_main([&label] {
        auto w = framework::get_window(label);
        return w && w->alive();
    });
    if (!alive) {
        reporting::report("emit_to_window", alive.error());
        return;
    }
    if (!*alive) {
        reporting::report("emit_to_window", "The window " + label + " is gone; \"" + std::string(event) + "\" was not sent.");
        return;
    }
    framework::emit_to(label, event, payload);
}

namespace {
std::atomic<bool> driver_windows {false};
}

void set_driver_creates_windows(bool yes) { driver_windows = yes; }
bool driver_creates_windows() { return driver_windows; }

// Works with the label "main" alone and leaves `OPENED` as it is. A later `build` may therefore
// find "main" taken and move on to "main-2". Does nothing while a driver session creates the
// windows.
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
    framework::plugins::window_state::attach(*window, framework::dirs::app_config_dir("com.plovik.desktop") / ".window-state.json");
    window->show();
    window->focus();
}

}  // namespace window
