// The clipboard checked from a second process, the way another application pastes.
#include "clipboard.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "test_support.h"

namespace framework::plugins::clipboard {

// Set from `argv[0]` in `main` before the tests run, so that `paste_elsewhere` can start this same
// binary a second time.
std::string self_path;

namespace {

using framework::plugins::testing::spin_until;

// What another process pastes for `target`, read while this one keeps serving its clipboard.
std::string paste_elsewhere(const std::string& target) {
    GError* error = nullptr;
    // With exactly these arguments `main` takes its "--paste" branch, so the child prints the
    // clipboard and exits without running a test.
    const gchar* argv[] = {self_path.c_str(), "--paste", target.c_str(), nullptr};
    GSubprocess* proc = g_subprocess_newv(argv, G_SUBPROCESS_FLAGS_STDOUT_PIPE, &error);
    if (!proc) return "spawn failed";
    bool done = false;
    GBytes* out = nullptr;
    struct Ctx {
        bool* done;
        GBytes** out;
    } ctx{&done, &out};
    // Must not block: the child asks this process, the clipboard's owner, for the content, and the
    // answer is served only while the main loop turns. A synchronous wait would leave both sides
    // waiting for each other.
    g_subprocess_communicate_async(
        proc, nullptr, nullptr,
        [](GObject* src, GAsyncResult* res, gpointer data) {
            auto* c = static_cast<Ctx*>(data);
            g_subprocess_communicate_finish(G_SUBPROCESS(src), res, c->out, nullptr, nullptr);
            *c->done = true;
        },
        &ctx);
    spin_until([&] { return done; }, std::chrono::seconds(10));
    std::string text;
    if (out) {
        gsize len = 0;
        auto* d = static_cast<const char*>(g_bytes_get_data(out, &len));
        // GLib may return a null pointer for bytes of length zero, and a string cannot be assigned
        // from null.
        text.assign(d ? d : "", len);
        g_bytes_unref(out);
    }
    g_object_unref(proc);
    return text;
}

TEST(Clipboard, TextWrittenHereIsPastedElsewhereAndReadBack) {
    Plugin clipboard;
    ASSERT_TRUE(clipboard.write_text({{"label", "copy"}, {"text", "Frame 1 — ünïcode"}}).has_value());
    EXPECT_EQ(paste_elsewhere("text"), "Frame 1 — ünïcode");
    std::optional<Result> read;
    clipboard.read_text([&](Result r) { read = std::move(r); });
    // The answer may come on a later turn of the main loop, so the loop has to run before `read`
    // is looked at.
    ASSERT_TRUE(spin_until([&] { return read.has_value(); }));
    ASSERT_TRUE(read->has_value()) << read->error();
    EXPECT_EQ(std::get<json>(**read), "Frame 1 — ünïcode");
    // Arguments without `text` are refused rather than written as an empty text.
    EXPECT_FALSE(clipboard.write_text(json::object()).has_value());
}

TEST(Clipboard, HtmlCarriesItsPlainTextAlternative) {
    Plugin clipboard;
    ASSERT_TRUE(clipboard.write_html({{"html", "<b>Bold</b> move"}, {"altText", "Bold move"}}).has_value());
    EXPECT_EQ(paste_elsewhere("text/html"), "<b>Bold</b> move");
    // Both targets come from the one write above: asking for HTML gives `html`, asking for text
    // gives `altText`.
    EXPECT_EQ(paste_elsewhere("text"), "Bold move");
}

TEST(Clipboard, AnEmptyClipboardHasNoText) {
    gtk_clipboard_clear(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    // Setting a text makes this process the clipboard's owner, so the clear that follows really
    // drops the content, even if another program owned the clipboard before.
    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), "", 0);
    gtk_clipboard_clear(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    Plugin clipboard;
    std::optional<Result> read;
    clipboard.read_text([&](Result r) { read = std::move(r); });
    ASSERT_TRUE(spin_until([&] { return read.has_value(); }));
    ASSERT_FALSE(read->has_value());
    EXPECT_EQ(read->error(), "The clipboard holds no text.");
}

}  // namespace
}  // namespace framework::plugins::clipboard

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--paste") {
        // The parent does not look at the exit code; a child without a display shows up there as
        // an empty paste.
        if (!gtk_init_check(nullptr, nullptr)) return 2;
        GtkClipboard* board = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
        if (std::string(argv[2]) == "text") {
            // Runs a main loop of its own until the owner has answered; null means there is no
            // text, and `g_free` accepts that.
            gchar* text = gtk_clipboard_wait_for_text(board);
            if (text) fputs(text, stdout);
            g_free(text);
        } else {
            GtkSelectionData* data = gtk_clipboard_wait_for_contents(board, gdk_atom_intern(argv[2], FALSE));
            if (data) {
                gint len = 0;
                const guchar* bytes = gtk_selection_data_get_data_with_length(data, &len);
                // Written by length, since the content of a target is raw bytes and not a C
                // string.
                fwrite(bytes, 1, static_cast<size_t>(len), stdout);
                gtk_selection_data_free(data);
            }
        }
        return 0;
    }
    framework::plugins::clipboard::self_path = argv[0];
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests works without a display; running them does not. GoogleTest has to parse
    // the command line first, or the flag would not be set yet.
    if (!::testing::GTEST_FLAG(list_tests) && !gtk_init_check(&argc, &argv)) {
        fprintf(stderr, "The clipboard tests need a display (scripts/test starts Xvfb).\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
