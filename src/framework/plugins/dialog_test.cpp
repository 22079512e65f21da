// Dialogs under a real X display, answered the way a person would: keys typed with xdotool.
#include <filesystem>

#include <gtest/gtest.h>

#include "dialog.h"
#include "test_support.h"

// Last: the X11 headers define macros that clash with names in the headers above.
#include <gdk/gdkx.h>

namespace framework::plugins::dialog {
namespace {

using framework::plugins::testing::spin_for;
using framework::plugins::testing::spin_until;
using framework::plugins::testing::TempDir;
using framework::plugins::testing::write_text;

// The dialog window once it is on screen.
GtkWindow* shown_dialog() {
    // Stays null while no dialog is mapped, so callers can poll. With several mapped the last in
    // the list wins; tests show one at a time.
    GtkWindow* found = nullptr;
    GList* all = gtk_window_list_toplevels();
    for (GList* w = all; w; w = w->next) {
        if (GTK_IS_DIALOG(w->data) && gtk_widget_get_mapped(GTK_WIDGET(w->data))) found = GTK_WINDOW(w->data);
    }
    // Only the list is ours to free, not the windows in it.
    g_list_free(all);
    return found;
}

// Runs xdotool with the arguments while this process keeps its windows responsive.
bool xdotool(std::vector<std::string> args) {
    // These pointers borrow from `args`, which lives until the function returns. The array must
    // end with a null.
    std::vector<const gchar*> argv = {"xdotool"};
    for (auto& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    GError* error = nullptr;
    GSubprocess* proc = g_subprocess_newv(argv.data(), G_SUBPROCESS_FLAGS_NONE, &error);
    // Reached when xdotool cannot be started, for example because it is not installed.
    if (!proc) return g_clear_error(&error), false;
    bool done = false;
    // The dialog lives in this same process, so a blocking wait would stop GTK from handling the
    // keys being sent.
    g_subprocess_wait_async(
        proc, nullptr, [](GObject*, GAsyncResult*, gpointer d) { *static_cast<bool*>(d) = true; }, &done);
    spin_until([&] { return done; }, std::chrono::seconds(10));
    // The exit status may be asked for only after the wait has finished, so `done` is tested
    // first.
    bool ok = done && g_subprocess_get_successful(proc);
    g_object_unref(proc);
    return ok;
}

// Focuses the dialog and types into it.
void answer_dialog(const std::vector<std::vector<std::string>>& steps) {
    // A failed ASSERT leaves this function but not the calling test, which then fails on its
    // missing answer.
    ASSERT_TRUE(spin_until([] { return shown_dialog() != nullptr; })) << "no dialog appeared";
    spin_for(std::chrono::milliseconds(300));  // the chooser fills in its folder after mapping
    GtkWindow* dialog = shown_dialog();
    // xdotool names windows by X11 id, so this needs the X11 backend that main selects.
    auto xid = std::to_string(GDK_WINDOW_XID(gtk_widget_get_window(GTK_WIDGET(dialog))));
    // With --sync the command returns once the window has the focus, so the first key goes to the
    // dialog.
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", xid}));
    for (const auto& step : steps) {
        ASSERT_TRUE(xdotool(step));
        // Lets GTK act on one step, such as opening the location field, before the next keys
        // arrive.
        spin_for(std::chrono::milliseconds(150));
    }
}

// Runs the main loop until the callback fills the slot. After ten seconds the result is still
// empty, so callers test `r` before `r->has_value()`.
std::optional<Result> wait_answer(std::optional<Result>& slot) {
    spin_until([&] { return slot.has_value(); }, std::chrono::seconds(10));
    return slot;
}

// Ctrl+L opens the chooser's location field, where the full path is typed. Without `multiple` the
// answer must be a plain string, not a list.
TEST(Dialogs, OpenAnswersTheTypedFile) {
    TempDir tmp;
    write_text(tmp.path / "logo.svg", "<svg/>");
    Plugin dialogs;
    std::optional<Result> got;
    dialogs.open({{"options", {{"title", "Import"}, {"defaultPath", tmp.path.string()}, {"filters", {{{"name", "Images"}, {"extensions", {"svg", "png"}}}}}}}},
                 nullptr, [&](Result r) { got = std::move(r); });
    answer_dialog({{"key", "ctrl+l"}, {"type", "--delay", "5", (tmp.path / "logo.svg").string()}, {"key", "Return"}});
    auto r = wait_answer(got);
    ASSERT_TRUE(r && r->has_value());
    EXPECT_EQ(std::get<json>(**r), (tmp.path / "logo.svg").string());
}

// `multiple` is set to show that cancelling gives null and not an empty list.
TEST(Dialogs, CancelledOpenAnswersNull) {
    Plugin dialogs;
    std::optional<Result> got;
    dialogs.open({{"options", {{"multiple", true}}}}, nullptr, [&](Result r) { got = std::move(r); });
    answer_dialog({{"key", "Escape"}});
    auto r = wait_answer(got);
    ASSERT_TRUE(r && r->has_value());
    EXPECT_TRUE(std::get<json>(**r).is_null());
}

// The default path names a missing file in an existing folder: the folder becomes the starting
// place and the last part the proposed name.
TEST(Dialogs, SaveProposesTheDefaultNameAndAnswersThePath) {
    TempDir tmp;
    Plugin dialogs;
    std::optional<Result> got;
    dialogs.save({{"options", {{"defaultPath", (tmp.path / "Untitled.plovik").string()}}}}, nullptr, [&](Result r) { got = std::move(r); });
    // The proposed name is already in the name field: accepting it as it is saves there.
    answer_dialog({{"key", "Return"}});
    auto r = wait_answer(got);
    ASSERT_TRUE(r && r->has_value());
    EXPECT_EQ(std::get<json>(**r), (tmp.path / "Untitled.plovik").string());
}

TEST(Dialogs, SaveOfABareNameStartsInTheDocumentsFolderNotTheWorkingFolder) {
    TempDir tmp;
    auto before = std::filesystem::current_path();
    // With the working folder moved here, a save that started in it would answer a path under
    // `tmp` and fail the comparison.
    std::filesystem::current_path(tmp.path);
    Plugin dialogs;
    std::optional<Result> got;
    dialogs.save({{"options", {{"defaultPath", "Design 1.html"}}}}, nullptr, [&](Result r) { got = std::move(r); });
    answer_dialog({{"key", "Return"}});
    auto r = wait_answer(got);
    // Restored before the assertions, since a failing ASSERT returns at once and would leave later
    // tests in this folder.
    std::filesystem::current_path(before);
    ASSERT_TRUE(r && r->has_value());
    const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
    // The same choice as start_in_documents makes, so the test holds with or without a documents
    // folder.
    std::filesystem::path folder = documents && std::filesystem::is_directory(documents) ? documents : g_get_home_dir();
    EXPECT_EQ(std::get<json>(**r), (folder / "Design 1.html").string());
}

TEST(Dialogs, MessageAnswersTheChosenButton) {
    // One call, one xdotool step and the expected answer. Return presses the default button, the
    // last one added; Escape answers null although Cancel is shown.
    struct Case {
        json args;
        std::vector<std::string> keys;
        json want;
    } cases[] = {
        {{{"message", "Saved."}}, {"key", "Return"}, "Ok"},
        {{{"message", "Replace it?"}, {"kind", "warning"}, {"buttons", "YesNo"}}, {"key", "Return"}, "Yes"},
        {{{"message", "Discard?"}, {"buttons", "OkCancel"}, {"okButtonLabel", "Discard"}}, {"key", "Return"}, "Discard"},
        {{{"message", "Discard?"}, {"buttons", "OkCancel"}}, {"key", "Escape"}, nullptr},
    };
    for (const auto& c : cases) {
        Plugin dialogs;
        std::optional<Result> got;
        dialogs.message(c.args, nullptr, [&](Result r) { got = std::move(r); });
        answer_dialog({c.keys});
        auto r = wait_answer(got);
        ASSERT_TRUE(r && r->has_value()) << c.args.dump();
        EXPECT_EQ(std::get<json>(**r), c.want) << c.args.dump();
        // Waits for the old dialog to go, or the next round's shown_dialog could find it.
        spin_until([] { return shown_dialog() == nullptr; }, std::chrono::seconds(2));
    }
    // A missing message is answered before the call returns, so no main loop has to run.
    Plugin dialogs;
    std::optional<Result> bad;
    dialogs.message(json::object(), nullptr, [&](Result r) { bad = std::move(r); });
    ASSERT_TRUE(bad && !bad->has_value());
    EXPECT_EQ(bad->error(), "The argument \"message\" is missing.");
}

}  // namespace
}  // namespace framework::plugins::dialog

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no display.
    if (!::testing::GTEST_FLAG(list_tests)) {
        // The portal would show the dialog in another process; these tests answer GTK's own.
        g_setenv("GTK_USE_PORTAL", "0", TRUE);
        // GTK could otherwise pick Wayland, where windows have no X11 id. Like the variable above,
        // this must be set before GTK starts.
        gdk_set_allowed_backends("x11");
        if (!gtk_init_check(&argc, &argv)) {
            fprintf(stderr, "The dialog tests need an X display (scripts/test starts Xvfb).\n");
            return 1;
        }
    }
    return RUN_ALL_TESTS();
}
