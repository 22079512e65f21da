/*
 * Pins the window rules that work on plain values, so no window is built or shown here. Labels
 * made from a counter must pass the editor test, and that same test decides which listed windows
 * can be current. The Settings window is checked from the other side: its label must fail the
 * editor test, and its start-up script must match character for character.
 */
#include "window.h"

#include <gtest/gtest.h>

#include "framework/window.h"
#include "settings_window.h"

namespace {

// The largest counter value pins the width of the sum: 4294967295 plus 1 must give
// "main-4294967296", while 32-bit arithmetic would wrap to "main-0".
TEST(EditorWindows, LabelsComeFromACounterAndTheEditorTestIsExact) {
    struct Case {
        std::uint32_t opened;
        const char* label;
    } labels[] = {{0, "main"}, {1, "main-2"}, {2, "main-3"}, {9, "main-10"}, {4294967295u, "main-4294967296"}};
    for (const auto& c : labels) {
        EXPECT_EQ(window::label_for(c.opened), c.label) << c.opened;
        EXPECT_TRUE(window::is_editor_label(window::label_for(c.opened)));
    }
    // Only the first five characters matter beyond the exact "main": "main-" and "main-x" pass
    // with no number after the dash, while "main2" and "main_2" fail.
    struct Test {
        const char* label;
        bool editor;
    } tests[] = {
        {"main", true},   {"main-2", true},   {"main-x", true},   {"main-", true},     {"settings", false},
        {"export", false}, {"mains", false},  {"main2", false},   {"Main", false},     {"", false},
        {"mai", false},    {" main", false},  {"xmain-2", false}, {"main_2", false},
    };
    for (const auto& t : tests) EXPECT_EQ(window::is_editor_label(t.label), t.editor) << '"' << t.label << '"';
}

// Focus on a non-editor is skipped rather than ending the search, and a last active label counts
// only while it is still listed: with "main" closed, "main-3" wins over "main-2" by being listed
// first.
TEST(EditorWindows, CurrentIsTheFocusedEditorElseTheLastActiveElseTheFirst) {
    using C = window::Candidate;
    struct Case {
        const char* what;
        std::vector<C> windows;
        std::optional<std::string> last;
        std::optional<std::string> current;
    } cases[] = {
        {"focused editor wins", {{"main", false}, {"main-2", true}}, "main", "main-2"},
        {"Settings focused: the editor focused last", {{"main", false}, {"settings", true}, {"main-2", false}}, "main-2", "main-2"},
        {"export focused never counts", {{"export", true}, {"main-3", false}}, std::nullopt, "main-3"},
        {"last active closed: first editor in listing order",
         {{"settings", true}, {"main-3", false}, {"main-2", false}}, "main", "main-3"},
        {"no last active: first editor", {{"main-2", false}, {"main-4", false}}, std::nullopt, "main-2"},
        {"only Settings and export", {{"settings", true}, {"export", false}}, "main", std::nullopt},
        {"no windows at all", {}, "main-2", std::nullopt},
        {"a focused non-editor before the editors", {{"settings", true}, {"main", false}, {"main-2", true}}, "main", "main-2"},
    };
    for (const auto& c : cases) EXPECT_EQ(window::pick_current(c.windows, c.last), c.current) << c.what;
}

TEST(EditorWindows, LastActiveKeepsTheNewestLabel) {
    // A local instance, so the shared LAST_ACTIVE stays untouched.
    window::LastActive last;
    EXPECT_EQ(last.get(), std::nullopt);
    last.set("main");
    last.set("main-2");
    EXPECT_EQ(last.get(), "main-2");
}

TEST(SettingsWindow, ItsPageLearnsTheRequestBeforeItsOwnCodeRuns) {
    using settings_window::Request;
    // Compared as text, so key order counts: "pane" comes before "accountForm", which a key-sorted
    // JSON object would reverse.
    EXPECT_EQ(settings_window::init_script(Request{"account", "sign-up"}),
              R"(window.__plovikSettingsWindow = {"pane":"account","accountForm":"sign-up"};)");
    // Unset fields are written as null, not left out.
    EXPECT_EQ(settings_window::init_script(Request{}), R"(window.__plovikSettingsWindow = {"pane":null,"accountForm":null};)");
    // Whatever a page asks for stays a text inside the script.
    EXPECT_EQ(settings_window::init_script(Request{"\"};alert(1);//\u2028</script>", std::nullopt}),
              R"(window.__plovikSettingsWindow = {"pane":"\"};alert(1);//\u2028</script>","accountForm":null};)");
}

TEST(SettingsWindow, IsTheSmallFixedWidthWindowWithTheBridge) {
    auto w = settings_window::entry();
    EXPECT_EQ(w.label, "settings");
    EXPECT_EQ(w.url, "index.html");
    EXPECT_EQ(w.title, "Settings");
    EXPECT_EQ(std::make_pair(w.width, w.height), std::make_pair(680.0, 520.0));
    // Equal minimum and maximum widths fix the width at 680; the height starts at 520 and can
    // range from 400 to 1200.
    EXPECT_EQ(w.min_width, 680.0);
    EXPECT_EQ(w.min_height, 400.0);
    EXPECT_EQ(w.max_width, 680.0);
    EXPECT_EQ(w.max_height, 1200.0);
    EXPECT_EQ(w.background_color, (framework::Rgba{0, 0, 0, 255}));
    EXPECT_FALSE(window::is_editor_label(w.label));
    EXPECT_TRUE(framework::bridge_allowed(w.label));
}

}  // namespace
