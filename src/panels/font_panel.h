// The system font panel: opened on a family and size for the asking window, which then hears every
// change as "font-panel".
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "framework/system_panels.h"
#include "window.h"

namespace font_panel {

struct PanelFont {
    std::optional<std::string> family;  // none: unchanged
    std::optional<double> size;         // none: unchanged (points)
    std::uint64_t gesture = 0;
};
void to_json(nlohmann::json& out, const PanelFont& font);

// What changed from `before` to `after`; none when neither family nor size did. An empty new
// family counts as unchanged; sizes within 2.220446049250313e-16 are equal. The gesture is left 0.
std::optional<PanelFont> change(const framework::ChosenFont& before, const framework::ChosenFont& after);

extern window::Requester REQUESTER;
// The font last given to or received from the panel (main thread; none before the first opening).
extern std::optional<framework::ChosenFont> CURRENT;

// Remembers the window and opens the panel on the font from the main loop (a failure to post is
// dropped).
void show(const std::string& window_label, const framework::ChosenFont& font);

}  // namespace font_panel
