/*
 * Checks that chosen files, and no others, are reachable through the plugin, and that the kept
 * list survives a restart with its order and size limit. A restart is played by building a second
 * `Plugin` and `Picked` and loading the same list file. The scope check passed in refuses
 * everything, so a successful read can come only from a path that was allowed at run time.
 */
#include "fs_picked.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "test_support.h"

namespace framework::plugins::fs {
namespace {

using framework::plugins::testing::read_text;
using framework::plugins::testing::TempDir;
using framework::plugins::testing::write_text;

const PathCheck nothing = [](const std::string&) { return false; };

bool readable(Plugin& fs, const std::string& path) { return fs.read_file({{"path", path}}, nothing).has_value(); }

TEST(FsPicked, AChosenFileIsReachableNowAndAfterARestartAndNothingElseIs) {
    TempDir tmp;
    auto list = tmp.path / "data" / "chosen-files.json";
    write_text(tmp.path / "shop.html", "a");
    write_text(tmp.path / "never.html", "b");
    {
        Plugin fs;
        Picked picked(fs);
        picked.load(list);
        // The file exists but nobody has chosen it yet, so this refusal shows that loading a
        // missing list allows nothing.
        EXPECT_FALSE(readable(fs, tmp / "shop.html"));
        picked.chose(tmp / "shop.html");
        EXPECT_TRUE(readable(fs, tmp / "shop.html"));
        EXPECT_TRUE(fs.write_file({{"path", tmp / "shop.html"}, {"data", "saved"}}, nothing).has_value());
        EXPECT_FALSE(readable(fs, tmp / "never.html"));
        // Noting a path nobody chose grants nothing.
        picked.noted(tmp / "never.html");
        EXPECT_FALSE(readable(fs, tmp / "never.html"));
    }
    struct stat st {};
    ASSERT_EQ(::stat(list.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the list names the user's files";

    // A new plugin starts with an empty allowed set; what it can reach comes from the list on
    // disk.
    Plugin fs;
    Picked picked(fs);
    picked.load(list);
    EXPECT_TRUE(readable(fs, tmp / "shop.html"));
    EXPECT_EQ(read_text(tmp.path / "shop.html"), "saved");
    EXPECT_FALSE(readable(fs, tmp / "never.html"));
    EXPECT_FALSE(readable(fs, tmp / "shop.html.bak")) << "a sibling is not covered";
}

TEST(FsPicked, AFileThatFallsOffTheRecentListLeavesTheKeptSet) {
    TempDir tmp;
    auto list = tmp.path / "chosen-files.json";
    Plugin fs;
    Picked picked(fs);
    picked.load(list);
    // Chooses 21 files, d0 to d20, one more than the limit, so d0 drops out and d1 is now the
    // oldest.
    for (std::size_t i = 0; i <= Picked::kLimit; ++i) picked.chose(tmp / ("d" + std::to_string(i) + ".html"));
    // d0 was the oldest; noting d1 again keeps it while d2 ages.
    picked.noted(tmp / "d1.html");
    // The list was d1, d20, ..., d2 after the note. The new file goes in front and pushes out d2,
    // leaving new, d1, d20, ..., d3.
    picked.chose(tmp / "new.html");
    auto kept = picked.kept();
    ASSERT_EQ(kept.size(), Picked::kLimit);
    EXPECT_EQ(kept.front(), tmp / "new.html");
    EXPECT_EQ(kept[1], tmp / "d1.html");
    EXPECT_EQ(std::count(kept.begin(), kept.end(), tmp / "d0.html"), 0);
    EXPECT_EQ(std::count(kept.begin(), kept.end(), tmp / "d2.html"), 0);

    Plugin after;
    Picked again(after);
    again.load(list);
    EXPECT_EQ(again.kept(), kept);
    // Both files are created so that the refusal of d0 below comes from the scope and not from a
    // missing file.
    write_text(tmp.path / "d0.html", "x");
    write_text(tmp.path / "d1.html", "x");
    EXPECT_FALSE(readable(after, tmp / "d0.html"));
    EXPECT_TRUE(readable(after, tmp / "d1.html"));
}

TEST(FsPicked, AMalformedListIsAnEmptyOne) {
    TempDir tmp;
    // One text that is not JSON, one that is JSON but no array, and one array without a usable
    // entry: two are not strings and the last is a relative path.
    for (const char* text : {"{not json", "{\"a\": 1}", "[1, null, \"relative/path\"]"}) {
        write_text(tmp.path / "chosen-files.json", text);
        Plugin fs;
        Picked picked(fs);
        picked.load(tmp.path / "chosen-files.json");
        EXPECT_TRUE(picked.kept().empty()) << text;
    }
}

}  // namespace
}  // namespace framework::plugins::fs
