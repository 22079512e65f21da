#include <gtest/gtest.h>

#include "panels/color_panel.h"
#include "panels/font_panel.h"
#include "panels/panel_gesture.h"

namespace {

using framework::PointerStep;

TEST(ColourPanelPayload, ColoursAsThePageReadsThem) {
    struct Case {
        framework::PanelRgba srgb;
        const char* hex;
        const char* p3;
        bool wide;
    };
    const Case cases[] = {
        {{1, 0, 0, 1}, "#ff0000", "color(display-p3 0.9175 0.2003 0.1386)", false},
        {{1, 0, 0, 0.5}, "#ff000080", "color(display-p3 0.9175 0.2003 0.1386 / 0.500)", false},
        {{1, 1, 1, 1}, "#ffffff", "color(display-p3 1.0000 1.0000 1.0000)", false},
        {{0, 0, 0, 0}, "#00000000", "color(display-p3 0.0000 0.0000 0.0000 / 0.000)", false},
        // 0.2 * 255 = 51 and 0.6 * 255 = 153 exactly; alpha 0.25 gives 63.75, rounded to 64.
        {{0.2, 0.6, 1, 0.25}, "#3399ff40", nullptr, false},
        // An extended-sRGB colour beyond the gamut is wide and its hex is clamped into sRGB.
        {{1.093, -0.227, -0.15, 1}, "#ff0000", nullptr, true},
        {{1.0009, -0.0009, 0.5, 1}, "#ff0080", nullptr, false},
    };
    for (const auto& c : cases) {
        auto out = color_panel::payload(c.srgb, 7);
        EXPECT_EQ(out.hex, c.hex);
        if (c.p3) EXPECT_EQ(out.p3, c.p3);
        EXPECT_EQ(out.wide, c.wide) << c.hex;
        EXPECT_EQ(out.gesture, 7u);
    }
    EXPECT_EQ(nlohmann::json(color_panel::payload({1, 0, 0, 1}, 3)),
              nlohmann::json::parse(R"j({"hex":"#ff0000","p3":"color(display-p3 0.9175 0.2003 0.1386)","wide":false,"gesture":3})j"));
}

TEST(PanelGesture, OneDragIsOneGestureAndEveryOtherChangeItsOwn) {
    struct Step {
        PointerStep step;
        std::uint64_t gesture;
        bool dragging;
    };
    // One table walked in order: each row is the number the change gets and the drag flag after it.
    const Step steps[] = {
        {PointerStep::None, 1, false},     // a change with no event: new
        {PointerStep::Press, 2, true},     // press: new, a drag begins
        {PointerStep::Drag, 2, true},      // moves of that drag: same
        {PointerStep::Drag, 2, true},
        {PointerStep::Release, 2, false},  // its release: same, then the drag ends
        {PointerStep::Release, 3, false},  // a release without a press: new
        {PointerStep::Drag, 4, true},      // a move with the button held but no press seen: new drag
        {PointerStep::Drag, 4, true},
        {PointerStep::Other, 5, false},    // a key in between ends the drag
        {PointerStep::Drag, 6, true},
        {PointerStep::Press, 7, true},     // every press starts anew
        {PointerStep::None, 8, false},
        {PointerStep::Other, 9, false},
    };
    panel_gesture::Counter counter;
    int row = 0;
    for (const auto& s : steps) {
        EXPECT_EQ(counter.next(s.step), s.gesture) << "row " << row;
        EXPECT_EQ(counter.dragging, s.dragging) << "row " << row;
        ++row;
    }
}

TEST(FontPanelChange, SendsOnlyWhatChanged) {
    struct Case {
        framework::ChosenFont before, after;
        std::optional<std::string> family;
        std::optional<double> size;
        bool sent;
    };
    const Case cases[] = {
        {{"Inter", 12}, {"Inter", 12}, {}, {}, false},
        {{"Inter", 12}, {"", 12}, {}, {}, false},             // an empty family is no change
        {{"Inter", 12}, {"Inter", 12 + 1e-16}, {}, {}, false},  // within the tolerance
        {{"Inter", 12}, {"Inter", 13.5}, {}, 13.5, true},
        {{"Inter", 12}, {"DejaVu Sans", 12}, "DejaVu Sans", {}, true},
        {{"Inter", 12}, {"DejaVu Sans", 20}, "DejaVu Sans", 20.0, true},
        {{"Inter", 12}, {"", 9}, {}, 9.0, true},
    };
    for (const auto& c : cases) {
        auto out = font_panel::change(c.before, c.after);
        ASSERT_EQ(out.has_value(), c.sent) << c.after.family << " " << c.after.size;
        if (!out) continue;
        EXPECT_EQ(out->family, c.family);
        EXPECT_EQ(out->size, c.size);
    }
    font_panel::PanelFont only_size {std::nullopt, 14.0, 5};
    EXPECT_EQ(nlohmann::json(only_size), nlohmann::json::parse(R"j({"family":null,"size":14.0,"gesture":5})j"));
}

}  // namespace
