/*
 * Turns a colour picked in the system chooser into the event sent to the window that asked for it.
 * `show` records that window, then opens the chooser on the main thread; each change it reports
 * goes through `payload` and out through `REQUESTER`. The payload carries the colour twice: as hex
 * clipped to sRGB, and as Display P3 text that keeps what hex can't hold.
 */
#include "panels/color_panel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <charconv>
#include <cstdio>

#include "events/names.h"
#include "framework/main_thread.h"
#include "panels/panel_gesture.h"

namespace color_panel {
namespace {

// The sRGB transfer curve, mirrored for negative values so extended colours convert too.
double to_linear(double c) {
    double a = std::abs(c);
    double l = a <= 0.04045 ? a / 12.92 : std::pow((a + 0.055) / 1.055, 2.4);
    return std::copysign(l, c);
}
double from_linear(double l) {
    double a = std::abs(l);
    double c = a <= 0.0031308 ? a * 12.92 : 1.055 * std::pow(a, 1 / 2.4) - 0.055;
    return std::copysign(c, l);
}

// Linear sRGB to linear Display P3 (both D65), through XYZ.
constexpr std::array<std::array<double, 3>, 3> kSrgbToP3 {{
    {0.8224619687143615, 0.17753803128563852, 0.0},
    {0.033194198877466, 0.9668058011225341, 0.0},
    {0.017082630615127, 0.0723974406639866, 0.9105199287208862},
}};

// Clips before scaling, so 1.2 gives 255 and -0.1 gives 0; 0.5 gives 127.5, which rounds up to
// 128.
int byte_of(double c) { return std::min(255, int(std::lround(std::clamp(c, 0.0, 1.0) * 255))); }

std::string hex_bytes(std::initializer_list<int> bytes) {
    std::string out;
    for (int b : bytes) {
        // Two digits and the terminator: values must stay within 0..255, as `byte_of` ensures, or
        // the text would be cut.
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", b);
        out += pair;
    }
    return out;
}

// Fixed decimals whatever the process's locale is (GTK sets it from the desktop's).
std::string decimals(double value, int places) {
    char buffer[64];
    // `to_chars` writes no terminator, so the string is built from the returned end.
    auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, places).ptr;
    return std::string(buffer, end);
}

}  // namespace

window::Requester REQUESTER;

void to_json(nlohmann::json& out, const PanelColour& colour) {
    out = {{"hex", colour.hex}, {"p3", colour.p3}, {"wide", colour.wide}, {"gesture", colour.gesture}};
}

// Pure sRGB red (1, 0, 0) gives `#ff0000` and `color(display-p3 0.9175 0.2003 0.1386)`.
PanelColour payload(const framework::PanelRgba& srgb, std::uint64_t gesture) {
    PanelColour out;
    out.gesture = gesture;
    // Decided on the exact alpha, not its byte: 0.999 still adds `ff` to the hex and ` / 0.999` to
    // the P3 text.
    bool translucent = srgb.alpha < 1;
    out.hex = "#" + hex_bytes({byte_of(srgb.red), byte_of(srgb.green), byte_of(srgb.blue)});
    if (translucent) out.hex += hex_bytes({byte_of(srgb.alpha)});
    // The matrix holds only for linear light, so the curve is undone before it and applied again
    // after.
    std::array<double, 3> linear {to_linear(srgb.red), to_linear(srgb.green), to_linear(srgb.blue)};
    std::array<double, 3> p3 {};
    for (int row = 0; row < 3; ++row) {
        double sum = 0;
        for (int col = 0; col < 3; ++col) sum += kSrgbToP3[row][col] * linear[col];
        p3[row] = from_linear(sum);
    }
    out.p3 = "color(display-p3 " + decimals(p3[0], 4) + " " + decimals(p3[1], 4) + " " + decimals(p3[2], 4);
    if (translucent) out.p3 += " / " + decimals(srgb.alpha, 3);
    out.p3 += ")";
    // The 0.001 margin keeps rounding noise such as 1.0004 from marking an sRGB colour as wide.
    out.wide = std::ranges::any_of(std::array {srgb.red, srgb.green, srgb.blue},
                                   [](double c) { return c > 1.001 || c < -0.001; });
    return out;
}

void show(const std::string& window_label, const framework::PanelRgba& colour) {
    REQUESTER.set(window_label);
    // Label and colour are captured by copy because `show` may return before this runs. The window
    // is looked up here, as it may have closed meanwhile.
    framework::detail::post_to_main_if_running([window_label, colour] {
        auto parent = framework::get_window(window_label);
        if (!parent || !parent->alive()) return;
        framework::show_colour_chooser(*parent, colour, [](const framework::PanelRgba& now) {
            REQUESTER.emit(events::color_panel, nlohmann::json(payload(now, panel_gesture::current())));
        });
    });
}

}  // namespace color_panel
