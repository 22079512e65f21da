/*
 * Opens the system font chooser for a window and sends it only what differs between one report and
 * the next. `show` stores the starting font in `CURRENT`; `changed` compares each report with it,
 * then replaces it.
 */
#include "panels/font_panel.h"

#include <cmath>

#include "events/names.h"
#include "framework/main_thread.h"
#include "panels/panel_gesture.h"

namespace font_panel {

window::Requester REQUESTER;
std::optional<framework::ChosenFont> CURRENT;

void to_json(nlohmann::json& out, const PanelFont& font) {
    out = {{"family", font.family ? nlohmann::json(*font.family) : nlohmann::json(nullptr)},
           {"size", font.size ? nlohmann::json(*font.size) : nlohmann::json(nullptr)},
           {"gesture", font.gesture}};
}

// From Inter 12 to Inter 14 the result holds size 14 and no family.
std::optional<PanelFont> change(const framework::ChosenFont& before, const framework::ChosenFont& after) {
    bool same_family = after.family.empty() || after.family == before.family;
    bool same_size = std::abs(after.size - before.size) <= 2.220446049250313e-16;
    if (same_family && same_size) return std::nullopt;
    PanelFont out;
    if (!same_family) out.family = after.family;
    if (!same_size) out.size = after.size;
    return out;
}

namespace {
void changed(const framework::ChosenFont& now) {
    // Reports arriving before the first opening has stored a font have nothing to compare with and
    // are ignored.
    if (!CURRENT) return;
    auto diff = change(*CURRENT, now);
    // Stored even when nothing is sent, so the next comparison starts from the latest report.
    CURRENT = now;
    if (!diff) return;
    diff->gesture = panel_gesture::current();
    REQUESTER.emit(events::font_panel, nlohmann::json(*diff));
}
}  // namespace

void show(const std::string& window_label, const framework::ChosenFont& font) {
    REQUESTER.set(window_label);
    framework::detail::post_to_main_if_running([window_label, font] {
        auto parent = framework::get_window(window_label);
        if (!parent || !parent->alive()) return;
        // The baseline is what the chooser returns, not the `font` requested.
        CURRENT = framework::show_font_chooser(*parent, font, changed);
    });
}

}  // namespace font_panel
