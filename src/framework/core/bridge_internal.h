// What the platform-neutral bridge code needs of the web views behind it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace framework::detail {

// Calls the page's callback `callback_id` with `payload` in the web view `view_id`. Any thread;
// dropped when the web view is gone, has no bridge, or (with `page` set) shows another page by then.
void run_callback(std::uint64_t view_id, std::uint32_t callback_id, const nlohmann::json& payload,
                  std::uint64_t page = 0);

// The label of a live web view, empty when it is gone.
std::string label_of_view(std::uint64_t view_id);

}  // namespace framework::detail
