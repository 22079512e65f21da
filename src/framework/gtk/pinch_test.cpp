// What a pinch reported by GTK becomes in the page.
#include "framework/gtk/pinch.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace framework::detail;

namespace {

// Runs lists of pinch reports through the tracker and compares each result with the event the page
// should get, then checks the text of the dispatch script and the choice of windows that forward
// pinches. It needs no display, since it calls only the parts that take plain values. The reports
// of a case go in order through one tracker, so what a row expects depends on the rows before it.
struct Report {
    PinchPhase phase;
    // Only a change uses this value: a begin gives 1 whatever is passed, and an end repeats the
    // last accepted change.
    double scale;
    // Empty when there is no centre to report, and the last point then stays. An end never reads
    // it, so the zoom 2 case passes 0, 0 there and still expects 150, 50.
    std::optional<PinchPoint> point;
    // Divides the point but not the scale: 300, 100 at zoom 2 becomes 150, 50.
    double zoom;
    // Empty when the step must give no event at all.
    std::optional<PinchEvent> expected;
};

struct Case {
    const char* name;
    std::vector<Report> reports;
};

// NaN and infinity both pass a plain `scale <= 0` test, so these rows exercise the separate
// finiteness check.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A point is taken or dropped whole: with x as NaN and y as 5, the event keeps 50, 60 instead of
// mixing the old x with the new y.
const Case kCases[] = {
    {"a pinch at zoom 1 starts at 1 and ends with its last scale and point",
     {{PinchPhase::Begin, 1, PinchPoint{200, 150}, 1, PinchEvent{"gesturestart", 1, 200, 150}},
      {PinchPhase::Change, 1.25, PinchPoint{202, 151}, 1, PinchEvent{"gesturechange", 1.25, 202, 151}},
      {PinchPhase::Change, 1.5, PinchPoint{204, 152}, 1, PinchEvent{"gesturechange", 1.5, 204, 152}},
      {PinchPhase::End, 1, std::nullopt, 1, PinchEvent{"gestureend", 1.5, 204, 152}}}},
    {"at page zoom 2 the point is halved and the scale is not",
     {{PinchPhase::Begin, 1, PinchPoint{200, 150}, 2, PinchEvent{"gesturestart", 1, 100, 75}},
      {PinchPhase::Change, 0.5, PinchPoint{300, 100}, 2, PinchEvent{"gesturechange", 0.5, 150, 50}},
      {PinchPhase::End, 1, PinchPoint{0, 0}, 2, PinchEvent{"gestureend", 0.5, 150, 50}}}},
    {"the scale stays the one since the start, not the step",
     {{PinchPhase::Begin, 1, PinchPoint{10, 10}, 1, PinchEvent{"gesturestart", 1, 10, 10}},
      {PinchPhase::Change, 2, PinchPoint{10, 10}, 1, PinchEvent{"gesturechange", 2, 10, 10}},
      {PinchPhase::Change, 3, PinchPoint{10, 10}, 1, PinchEvent{"gesturechange", 3, 10, 10}},
      {PinchPhase::Change, 2.5, PinchPoint{10, 10}, 1, PinchEvent{"gesturechange", 2.5, 10, 10}}}},
    {"a change or end without a start gives nothing",
     {{PinchPhase::Change, 1.5, PinchPoint{10, 10}, 1, std::nullopt},
      {PinchPhase::End, 1, PinchPoint{10, 10}, 1, std::nullopt}}},
    {"after the end, a late change gives nothing and a new pinch starts at 1",
     {{PinchPhase::Begin, 1, PinchPoint{10, 20}, 1, PinchEvent{"gesturestart", 1, 10, 20}},
      {PinchPhase::Change, 2, PinchPoint{10, 20}, 1, PinchEvent{"gesturechange", 2, 10, 20}},
      {PinchPhase::End, 1, std::nullopt, 1, PinchEvent{"gestureend", 2, 10, 20}},
      {PinchPhase::Change, 3, PinchPoint{10, 20}, 1, std::nullopt},
      {PinchPhase::Begin, 1, PinchPoint{30, 40}, 1, PinchEvent{"gesturestart", 1, 30, 40}}}},
    {"a scale that is not a positive number is dropped and the pinch goes on",
     {{PinchPhase::Begin, 1, PinchPoint{10, 10}, 1, PinchEvent{"gesturestart", 1, 10, 10}},
      {PinchPhase::Change, 0, PinchPoint{10, 10}, 1, std::nullopt},
      {PinchPhase::Change, -1, PinchPoint{10, 10}, 1, std::nullopt},
      {PinchPhase::Change, kNaN, PinchPoint{10, 10}, 1, std::nullopt},
      {PinchPhase::Change, kInf, PinchPoint{10, 10}, 1, std::nullopt},
      {PinchPhase::Change, 1.1, PinchPoint{12, 10}, 1, PinchEvent{"gesturechange", 1.1, 12, 10}}}},
    {"a missing or broken point keeps the last one; a broken page zoom counts as 1",
     {{PinchPhase::Begin, 1, PinchPoint{50, 60}, 0, PinchEvent{"gesturestart", 1, 50, 60}},
      {PinchPhase::Change, 1.2, std::nullopt, 1, PinchEvent{"gesturechange", 1.2, 50, 60}},
      {PinchPhase::Change, 1.3, PinchPoint{kNaN, 5}, kNaN, PinchEvent{"gesturechange", 1.3, 50, 60}},
      {PinchPhase::Change, 1.4, PinchPoint{70, 80}, -2, PinchEvent{"gesturechange", 1.4, 70, 80}}}},
};

TEST(PinchTracker, TurnsGtkReportsIntoPageEvents) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // A new tracker for each case keeps an unfinished pinch, such as the one the third case
        // leaves active, from reaching the next.
        PinchTracker tracker;
        for (std::size_t n = 0; n < c.reports.size(); ++n) {
            SCOPED_TRACE("report " + std::to_string(n));
            const auto& r = c.reports[n];
            auto got = tracker.step(r.phase, r.scale, r.point, r.zoom);
            // Fatal on a mismatch, because the lines below dereference both optionals.
            ASSERT_EQ(got.has_value(), r.expected.has_value());
            if (!got) continue;
            EXPECT_EQ(got->type, r.expected->type);
            // The fields are compared one by one, so a failure names the one that differs.
            EXPECT_DOUBLE_EQ(got->scale, r.expected->scale);
            EXPECT_DOUBLE_EQ(got->client_x, r.expected->client_x);
            EXPECT_DOUBLE_EQ(got->client_y, r.expected->client_y);
        }
    }
}

TEST(PinchEventScript, CarriesNumbersThatRoundTrip) {
    // The page divides successive scales, so a rounded scale would drift the zoom.
    auto script = pinch_event_script({"gesturechange", 1.0 / 3, 100.5, 75});
    // The JSON dump writes enough digits to read back as the same double, here sixteen threes for
    // 1/3.
    EXPECT_NE(script.find("scale: { value: 0.3333333333333333 }"), std::string::npos) << script;
    // A whole double keeps its fraction in the dump, so 75 is written as 75.0.
    EXPECT_NE(script.find("const x = 100.5, y = 75.0;"), std::string::npos) << script;
}

// The label must be exactly "main" or begin with "main-", in lower case, which rules out "mainx"
// and "Main". An offscreen view is refused even under the label "main".
TEST(ForwardsPinch, EditorWindowsOnly) {
    struct Row {
        const char* label;
        bool offscreen;
        bool forwards;
    } rows[] = {{"main", false, true},      {"main-2", false, true},  {"main-12", false, true},
                {"settings", false, false}, {"export", true, false},  {"main", true, false},
                {"mainx", false, false},    {"Main", false, false},   {"", false, false}};
    for (const auto& row : rows) EXPECT_EQ(forwards_pinch(row.label, row.offscreen), row.forwards) << row.label;
}

}  // namespace
