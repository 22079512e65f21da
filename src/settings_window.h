#pragma once
// The Settings window: one small window labelled `settings` running the web UI's settings shell.
// Built on the first request, afterwards brought forward and told which section to show.

#include <expected>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "framework/context.h"

namespace settings_window {

inline constexpr const char* kLabel = "settings";

// Which section to show and which account form; sent with both keys always present.
struct Request {
    std::optional<std::string> pane;
    std::optional<std::string> account_form;
};
nlohmann::json to_json(const Request& request);

// The script that runs before the page's own code and tells it it is the Settings window.
std::string init_script(const Request& request);

// The window entry of the Settings window.
framework::WindowEntry entry();

// Builds the window (hidden first, then shown and focused), or, when it is open, asks it to show
// the section (when one is given) and brings it forward. Main thread.
std::expected<void, std::string> open(const Request& request);

}  // namespace settings_window
