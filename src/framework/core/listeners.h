// The page's event listeners, per web view.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace framework::detail {

// Returns the event id. `target_label` empty: the listener takes the event from any source.
std::uint64_t add_listener(std::uint64_t view_id, std::string event, std::string target_label, std::uint32_t handler,
                           std::uint64_t page = 0);
void remove_listener(std::uint64_t view_id, std::uint64_t event_id);
void forget_listeners_of_view(std::uint64_t view_id);

// Main thread. `label` empty: every window.
void deliver_event(std::string_view label, std::string_view event, const nlohmann::json& payload);

// The rule for event names: letters, digits, '-', '/', ':' and '_', not empty.
bool valid_event_name(std::string_view event);

}  // namespace framework::detail
