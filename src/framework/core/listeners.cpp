/*
 * Keeps the event listeners of all web views in one map under a mutex and turns an emitted event
 * into callback calls in the pages. Emitting only posts a task to the main thread; that task picks
 * the matching listeners under the lock and runs their callbacks after letting it go. A listener
 * leaves by its id or together with all others of its view.
 */
#include "framework/core/listeners.h"

#include <cctype>
#include <map>
#include <mutex>
#include <vector>

#include "framework/core/bridge_internal.h"
#include "framework/events.h"
#include "framework/main_thread.h"

namespace framework::detail {
namespace {
struct Listener {
    std::uint64_t view_id;
    std::string event;
    std::string target_label;
    std::uint32_t handler;
    // The page load the listener belongs to. run_callback skips a view whose page number differs
    // by then; 0 turns that check off.
    std::uint64_t page;
};
std::mutex listeners_mutex;
std::map<std::uint64_t, Listener> listeners;  // by event id, so delivery follows registration order
// Ids only count up, so an old id cannot remove a listener added later.
std::uint64_t next_event_id = 1;
}  // namespace

bool valid_event_name(std::string_view event) {
    if (event.empty()) return false;
    // The cast is needed because isalnum is undefined for negative values, which a signed char
    // holds for bytes above 127.
    for (char c : event)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '/' || c == ':' || c == '_')) return false;
    return true;
}

std::uint64_t add_listener(std::uint64_t view_id, std::string event, std::string target_label, std::uint32_t handler,
                           std::uint64_t page) {
    std::lock_guard lock(listeners_mutex);
    auto id = next_event_id++;
    listeners.emplace(id, Listener{view_id, std::move(event), std::move(target_label), handler, page});
    return id;
}

// An unknown id, or one that belongs to another view, is ignored without a report.
void remove_listener(std::uint64_t view_id, std::uint64_t event_id) {
    std::lock_guard lock(listeners_mutex);
    auto found = listeners.find(event_id);
    // A page removes only its own listeners.
    if (found != listeners.end() && found->second.view_id == view_id) listeners.erase(found);
}

void forget_listeners_of_view(std::uint64_t view_id) {
    std::lock_guard lock(listeners_mutex);
    std::erase_if(listeners, [&](const auto& entry) { return entry.second.view_id == view_id; });
}

void deliver_event(std::string_view label, std::string_view event, const nlohmann::json& payload) {
    // Copies, so that no callback runs under the lock and a listener removed meanwhile leaves no
    // dangling reference.
    std::vector<std::pair<std::uint64_t, Listener>> due;
    {
        std::lock_guard lock(listeners_mutex);
        for (const auto& [id, listener] : listeners) {
            if (listener.event != event) continue;
            // An event for "main" reaches listeners in that window whose target is empty or
            // "main", but not one whose target is "side". With an empty label both checks are
            // skipped, so a target does not limit a broadcast.
            if (!label.empty()) {
                if (label_of_view(listener.view_id) != label) continue;
                if (!listener.target_label.empty() && listener.target_label != label) continue;
            }
            due.emplace_back(id, listener);
        }
    }
    for (const auto& [id, listener] : due)
        run_callback(listener.view_id, listener.handler, {{"event", event}, {"id", id}, {"payload", payload}}, listener.page);
}

}  // namespace framework::detail

namespace framework {

void emit_to(std::string_view label, std::string_view event, const nlohmann::json& payload) {
    // deliver_event reads an empty label as every window, so without this check an event meant for
    // one window would reach them all.
    if (label.empty()) return;
    // Owned copies, since the text behind the views may be gone when the task runs.
    post_to_main([label = std::string(label), event = std::string(event), payload] {
        detail::deliver_event(label, event, payload);
    });
}

// Follows the same target rule as deliver_event with a label; a change to one needs the same
// change in the other.
bool page_listens(std::string_view label, std::string_view event) {
    std::lock_guard lock(detail::listeners_mutex);
    for (const auto& [id, listener] : detail::listeners) {
        if (listener.event != event || detail::label_of_view(listener.view_id) != label) continue;
        if (listener.target_label.empty() || listener.target_label == label) return true;
    }
    return false;
}

void emit_all(std::string_view event, const nlohmann::json& payload) {
    post_to_main([event = std::string(event), payload] { detail::deliver_event("", event, payload); });
}

}  // namespace framework
