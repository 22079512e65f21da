/*
 * Checks the session file, the placement rule and the take-once maps against real files in a
 * temporary folder and plain values, without opening a window. The file tests each build a
 * `Folder`, let `read_saved` or `write_saved` work inside it, and lose it again at scope end. Time
 * is passed in where age matters, so no test sleeps. The frame and map tests touch no files; they
 * feed `accepts` a table of edge cases and call a local `Restored` directly.
 */
#include "restore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "testing/fresh_process_test_support.h"

namespace {

namespace fs = std::filesystem;
using restore::Frame;

struct Folder {
    // Run id plus test name keeps tests and runs out of each other's folders.
    // `current_test_info()` is null outside a running test, so a `Folder` must be built inside a
    // test body.
    fs::path root = fs::temp_directory_path() / ("plovik-restore-" + std::to_string(testing_support::run_id()) + "-" +
                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    Folder() {
        // Removing a folder that does not exist is no error, so this also works on the first run.
        fs::remove_all(root);
        fs::create_directories(root);
    }
    ~Folder() { fs::remove_all(root); }
    // The temporary stream is closed at the end of its statement, so the text is on file before
    // the path is returned. Writing the same name again replaces the old text.
    fs::path write(const std::string& name, const std::string& text) {
        std::ofstream(root / name) << text;
        return root / name;
    }
};

TEST(RestoreFile, FreshForSixHundredSecondsExactlyAndNeverFromTheFuture) {
    Folder folder;
    auto path = folder.write("window-restore.json", R"({"record":"{\"savedAt\":1}","returnTo":null})");
    // Ages count from the file's own timestamp, not from the clock, so the 600 and 601 second
    // cases stay exact however slowly the test runs. A negative age puts `now` before the write.
    const auto written = fs::last_write_time(path);
    struct Case {
        int age_seconds;
        bool fresh;
    } cases[] = {{0, true}, {599, true}, {600, true}, {601, false}, {-1, false}, {-3600, false}};
    for (const auto& c : cases) {
        auto saved = restore::read_saved(path, written + std::chrono::seconds(c.age_seconds));
        EXPECT_EQ(saved.has_value(), c.fresh) << c.age_seconds << " s";
        if (saved) {
            // The record is JSON text held in a JSON string: one level of escaping is gone, and
            // the inner text is not parsed.
            EXPECT_EQ(saved->record, R"({"savedAt":1})");
            EXPECT_EQ(saved->return_to, std::nullopt);
        }
    }
    // Half a second past the limit is stale already.
    EXPECT_FALSE(restore::read_saved(path, written + std::chrono::milliseconds(600'500)).has_value());
}

TEST(RestoreFile, MissingDamagedOrMisshapenFilesGiveNoSession) {
    Folder folder;
    EXPECT_FALSE(restore::read_saved(folder.root / "none.json").has_value());
    struct Case {
        const char* text;
        bool read;
    } cases[] = {
        {R"({"record":"x","returnTo":null})", true},
        {R"({"record":"x"})", true},
        {R"({"record":"x","returnTo":4321})", true},
        {R"({"record":"x","returnTo":-7})", true},
        {"", false},
        {"{\"record\":\"x\"", false},
        {"[]", false},
        {R"({"record":5,"returnTo":null})", false},
        {R"({"returnTo":null})", false},
        {R"({"record":"x","returnTo":"12"})", false},
        {R"({"record":"x","returnTo":1.5})", false},
        {R"({"record":"x","returnTo":99999999999})", false},
    };
    for (const auto& c : cases) {
        // The file is rewritten just before each read with the default `now`, so only its content
        // decides. A missing `returnTo` reads like null, while 99999999999 is refused because it
        // does not fit a 32-bit int.
        auto path = folder.write("window-restore.json", c.text);
        EXPECT_EQ(restore::read_saved(path).has_value(), c.read) << c.text;
    }
    auto path = folder.write("window-restore.json", R"({"record":"x","returnTo":-7})");
    // An empty `return_to` compares unequal to -7, so this checks both that the number was kept
    // and its sign.
    EXPECT_EQ(restore::read_saved(path)->return_to, -7);
}

TEST(RestoreFile, WrittenAtomicallyAndReadBack) {
    Folder folder;
    // `deeper` does not exist yet, so the write has to create the parent folder too.
    auto path = folder.root / "deeper" / "window-restore.json";
    ASSERT_TRUE(restore::write_saved(path, {R"({"windows":[]})", std::nullopt}).has_value());
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // The whole text is compared, which fixes the key order, the lack of spaces and the explicit
    // null.
    EXPECT_EQ(text, R"({"record":"{\"windows\":[]}","returnTo":null})");
    auto saved = restore::read_saved(path);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->record, R"({"windows":[]})");
    EXPECT_FALSE(fs::exists(path.string() + ".plovik-tmp"));
    // A folder in the way of the file is an error, not a silent loss.
    fs::create_directories(folder.root / "blocked");
    // A regular file used as a parent folder makes the write fail whatever the permissions of the
    // user running the test.
    std::ofstream(folder.root / "blocked" / "file") << "x";
    EXPECT_FALSE(restore::write_saved(folder.root / "blocked" / "file" / "window-restore.json", {"x", std::nullopt}).has_value());
}

TEST(RestoreFrames, PlacedOnlyWhereEnoughOfTheFrameAndItsTopStripLieOnAMonitor) {
    // Two monitors side by side, the right one lower: [0,1920)×[0,1080) and [1920,3200)×[200,1224).
    const std::vector<Frame> monitors = {{0, 0, 1920, 1080}, {1920, 200, 1280, 1024}};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        Frame frame;
        bool placed;
    } cases[] = {
        {"inside the first", {100, 100, 800, 600}, true},
        {"inside the second", {2000, 300, 800, 600}, true},
        {"24 px across the left edge", {-776, 100, 800, 600}, true},
        {"23 px across the left edge", {-777, 100, 800, 600}, false},
        {"24 px across the far right edge", {3176, 300, 800, 600}, true},
        {"23 px across the far right edge", {3177, 300, 800, 600}, false},
        {"top strip just under the top edge", {100, -23, 800, 600}, true},
        {"top strip just above the top edge", {100, -24, 800, 600}, false},
        {"top at the bottom edge", {100, 1080, 800, 600}, false},
        {"top 1 px above the bottom edge", {100, 1079, 800, 600}, true},
        {"top strip in the gap above the lower monitor", {2000, 0, 800, 600}, false},
        {"top strip partly over the lower monitor", {2400, 190, 400, 300}, true},
        {"on a monitor no longer there", {4000, 100, 800, 600}, false},
        {"empty width", {100, 100, 0, 600}, false},
        {"negative height", {100, 100, 800, -1}, false},
        {"NaN x", {nan, 100, 800, 600}, false},
        {"NaN width", {100, 100, nan, 600}, false},
        {"infinite height", {100, 100, 800, inf}, false},
    };
    // With a strip of 24, x = -776 and width 800 end at 24, just enough, while -777 leaves 23. At
    // y = -23 the strip ends at 1 and overlaps by a pixel; at -24 it ends at 0 and only touches.
    // At (2000, 0) the strip covers 0 to 24, above the lower monitor's top at 200, although the
    // frame's body reaches it.
    for (const auto& c : cases) EXPECT_EQ(restore::accepts(c.frame, monitors), c.placed) << c.what;
    EXPECT_FALSE(restore::accepts({100, 100, 800, 600}, {})) << "no monitors";
}

TEST(RestoreFrames, TheFramesMapAndRecordsAreTakenOnce) {
    restore::Restored restored;
    restored.file_record("main-2", "{\"tabs\":[]}");
    restored.keep_frame("main-2", {1, 2, 3, 4});
    // A second frame for the same label replaces the first, so the take below gives {5, 6, 7, 8}.
    restored.keep_frame("main-2", {5, 6, 7, 8});
    // Asking for an unknown label gives nothing and leaves the record of `main-2` in place.
    EXPECT_EQ(restored.take_record("main-3"), std::nullopt);
    EXPECT_EQ(restored.take_record("main-2"), "{\"tabs\":[]}");
    EXPECT_EQ(restored.take_record("main-2"), std::nullopt);
    // The parentheses around the frame keep the macro from splitting its braces at the commas.
    EXPECT_EQ(restored.take_frame("main-2"), (Frame{5, 6, 7, 8}));
    EXPECT_EQ(restored.take_frame("main-2"), std::nullopt);
    EXPECT_EQ(restored.get_return_to(), std::nullopt);
}

}  // namespace
