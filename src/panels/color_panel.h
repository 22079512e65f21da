// The system colour panel: opened on a colour for the asking window, which then hears every
// change as "color-panel".
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "framework/system_panels.h"
#include "window.h"

namespace color_panel {

struct PanelColour {
    std::string hex;  // "#rrggbb", plus "aa" when alpha is below 1
    std::string p3;   // "color(display-p3 R G B)", plus " / A" when alpha is below 1
    bool wide = false;  // outside sRGB
    std::uint64_t gesture = 0;
};
void to_json(nlohmann::json& out, const PanelColour& colour);

// The payload for an extended-sRGB colour (components may lie outside 0..1).
PanelColour payload(const framework::PanelRgba& srgb, std::uint64_t gesture);

extern window::Requester REQUESTER;

// Remembers the window and opens the panel on the colour from the main loop (a failure to post is
// dropped).
void show(const std::string& window_label, const framework::PanelRgba& colour);

}  // namespace color_panel
