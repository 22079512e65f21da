#include "window.h"

#include <gtest/gtest.h>

namespace {

TEST(EditorWindows, LabelsComeFromACounterAndTheEditorTestIsExact) {
    struct Case {
        std::uint32_t opened;
        const char* label;
    } labels[] = {{0, "main"}, {1, "main-2"}, {2, "main-3"}, {9, "main-10"}, {4294967295u, "main-4294967296"}};
    for (const auto& c : labels) {
        EXPECT_EQ(window::label_for(c.opened), c.label) << c.opened;
        EXPECT_TRUE(window::is_editor_label(window::label_for(c.opened)));
    }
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
    window::LastActive last;
    EXPECT_EQ(last.get(), std::nullopt);
    last.set("main");
    last.set("main-2");
    EXPECT_EQ(last.get(), "main-2");
}

}  // namespace
