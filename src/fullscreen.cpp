/*
 * Works out when a window's page hears the full-screen event, from the app's requests (toggle) and
 * the window manager's reports (state_changed). Both go through FULL_SCREEN, where a label without
 * an entry is out of full screen. Each step answers true, false or nothing, and only a value is
 * sent, so repeated steps stay silent. The frame kept in the entry is what a quit restores.
 */
#include "fullscreen.h"

#include <nlohmann/json.hpp>

#include "events/names.h"
#include "window.h"

namespace fullscreen {

Tracker FULL_SCREEN;

std::optional<bool> Tracker::requested(const std::string& label, bool enter, const std::optional<framework::ScreenRect>& frame) {
    std::lock_guard lock(mutex_);
    auto found = entries_.find(label);
    if (enter) {
        if (found == entries_.end()) {
            // Nothing is told yet; the page hears true once changed confirms it. Later steps leave
            // this frame alone.
            entries_[label] = Entry{Phase::Entering, frame};
            return std::nullopt;
        }
        // Asked back in while the manager had not let it out yet: it is still in full screen.
        if (found->second.phase == Phase::Leaving) {
            found->second.phase = Phase::On;
            return true;
        }
        return std::nullopt;
    }
    if (found == entries_.end() || found->second.phase == Phase::Leaving) return std::nullopt;
    // The entry stays until the manager reports off, so the old frame can still be read on the way
    // out.
    found->second.phase = Phase::Leaving;
    return false;
}

// A full round asked for by the app answers nothing, true, false, nothing: request in, report on,
// request out, report off. If the manager leaves by itself, the report off answers false.
std::optional<bool> Tracker::changed(const std::string& label, bool on, const std::optional<framework::ScreenRect>& frame) {
    std::lock_guard lock(mutex_);
    auto found = entries_.find(label);
    if (on) {
        // The manager went in by itself (its own key or menu): the frame it had is the last one seen.
        if (found == entries_.end()) found = entries_.emplace(label, Entry{Phase::Entering, frame}).first;
        if (found->second.phase == Phase::On) return std::nullopt;
        found->second.phase = Phase::On;
        return true;
    }
    if (found == entries_.end()) return std::nullopt;
    // Read before the erase, which invalidates found.
    const bool told = found->second.phase == Phase::Leaving;
    entries_.erase(found);
    if (told) return std::nullopt;
    return false;
}

void Tracker::forget(const std::string& label) {
    std::lock_guard lock(mutex_);
    entries_.erase(label);
}

// Also true while entering or leaving; phase tells these apart.
bool Tracker::is_on(const std::string& label) const {
    std::lock_guard lock(mutex_);
    return entries_.contains(label);
}

std::optional<Phase> Tracker::phase(const std::string& label) const {
    std::lock_guard lock(mutex_);
    auto found = entries_.find(label);
    if (found == entries_.end()) return std::nullopt;
    return found->second.phase;
}

std::optional<framework::ScreenRect> Tracker::frame_before(const std::string& label) const {
    std::lock_guard lock(mutex_);
    auto found = entries_.find(label);
    if (found == entries_.end()) return std::nullopt;
    return found->second.before;
}

std::vector<std::pair<std::string, framework::ScreenRect>> Tracker::frames() const {
    std::lock_guard lock(mutex_);
    std::vector<std::pair<std::string, framework::ScreenRect>> out;
    for (const auto& [label, entry] : entries_)
        if (entry.before) out.emplace_back(label, *entry.before);
    return out;
}

void prepare() {}

namespace {
void tell(const std::string& label, std::optional<bool> value) {
    if (value) window::emit_to(label, events::full_screen, nlohmann::json(*value));
}
}  // namespace

void toggle(const framework::Window& w) {
    if (!w.alive()) return;
    // The direction comes from the window's reported state, not from the tracker.
    const bool enter = !w.is_fullscreen();
    auto told = FULL_SCREEN.requested(w.label(), enter, w.frame());
    // The page hears "about to leave" before the window changes.
    if (!enter) tell(w.label(), told);
    // w is const and set_fullscreen is not; the copy shares the same state, so it acts on the same
    // window.
    auto copy = w;
    copy.set_fullscreen(enter);
    if (enter) tell(w.label(), told);
}

void state_changed(const framework::Window& w, bool on) {
    if (!window::is_editor_label(w.label())) return;
    tell(w.label(), FULL_SCREEN.changed(w.label(), on, w.frame()));
}

void destroyed(const framework::Window& w) { FULL_SCREEN.forget(w.label()); }

bool is_on(const std::string& label) { return FULL_SCREEN.is_on(label); }
std::optional<framework::ScreenRect> frame_before(const std::string& label) { return FULL_SCREEN.frame_before(label); }

// frames returns a copy, so the tracker's lock is not held while windows are resized. Labels whose
// window is gone are skipped.
void restore_frames_for_quit() {
    for (const auto& [label, frame] : FULL_SCREEN.frames())
        if (auto w = framework::get_window(label); w && w->alive()) w->set_frame(frame);
}

}  // namespace fullscreen
