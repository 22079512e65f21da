/*
 * Checks the route from a raw launch argument or URL to a design file waiting to be opened. A file
 * URL is first turned into a path, that path must then name an existing design file, and the
 * classifier applies both rules to a whole argument list while setting the app's own links aside.
 * The queue tests cover what is held until someone takes it, and the last test covers when a
 * desktop entry is wanted. Tests that touch the disk build a private `Folder` tree and compare
 * against canonical paths.
 */
#include "open.h"

#include <gtest/gtest.h>

namespace {

// The scheme matches in any case and the host must be empty or `localhost`. Percent escapes are
// decoded to bytes, so `caf%C3%A9` becomes the UTF-8 `café`. A bare `file:` has no path and gives
// none.
TEST(OpenedUrls, OnlyFileUrlsBecomePaths) {
    struct Case {
        const char* url;
        const char* path;  // nullptr: dropped
    } cases[] = {
        {"file:///home/me/Designs/Home.html", "/home/me/Designs/Home.html"},
        {"file:///home/me/My%20Designs/caf%C3%A9.html", "/home/me/My Designs/café.html"},
        {"FILE:///tmp/a.html", "/tmp/a.html"},
        {"file://localhost/tmp/a.html", "/tmp/a.html"},
        {"file://server/share/a.html", nullptr},
        {"plovik:open?path=/tmp/a.html", nullptr},
        {"https://example.com/a.html", nullptr},
        {"file:", nullptr},
    };
    for (const auto& c : cases) {
        auto path = opening::opened(c.url);
        if (!c.path) {
            EXPECT_FALSE(path) << c.url;
        } else {
            // ASSERT rather than EXPECT: it leaves the test here, so the next line never
            // dereferences an empty result.
            ASSERT_TRUE(path) << c.url;
            EXPECT_EQ(*path, c.path);
        }
    }
}

}  // namespace

#include <fstream>

#include "framework/state.h"

namespace {

namespace fs = std::filesystem;

// A scratch tree that lives as long as the test's local variable. The process id and test name in
// its path keep parallel runs and different tests apart.
struct Folder {
    fs::path root;
    Folder() {
        root = fs::temp_directory_path() / ("plovik-open-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, so a killed run may have left this folder behind;
        // `create_symlink` below would throw if its link already existed.
        fs::remove_all(root);
        fs::create_directories(root / "a");
        fs::create_directories(root / "b");
        fs::create_directories(root / "My Designs");
        for (const char* name : {"a/X.html", "a/Y.HTM", "a/Z.fig", "a/W.Pen", "a/notes.txt", "My Designs/café.html", "a/noext"})
            std::ofstream(root / name) << "<html></html>";
        // A directory with a design file's extension, so only the check for a regular file can
        // reject it.
        fs::create_directories(root / "a/folder.html");
        fs::create_symlink(root / "a/X.html", root / "b/link.html");
    }
    ~Folder() { fs::remove_all(root); }
    // Resolves links in the temp directory itself too, so expectations hold where that is a
    // symlink. It throws if `name` doesn't exist, so use it only for files made above.
    std::string at(const char* name) const { return fs::canonical(root / name).string(); }
};

// Extensions match in any case (`Y.HTM`, `W.Pen`). Every spelling of a file yields one path:
// `b/../a/X.html` and `b/link.html` both give `a/X.html`. A missing file gives none instead of
// throwing.
TEST(FileAssociation, AcceptsExistingDesignFilesByCanonicalPath) {
    Folder f;
    struct Case {
        fs::path path;
        std::optional<std::string> accepted;
    } cases[] = {
        {f.root / "a/X.html", f.at("a/X.html")},
        {f.root / "a/Y.HTM", f.at("a/Y.HTM")},
        {f.root / "a/Z.fig", f.at("a/Z.fig")},
        {f.root / "a/W.Pen", f.at("a/W.Pen")},
        {f.root / "b/../a/X.html", f.at("a/X.html")},
        {f.root / "b/link.html", f.at("a/X.html")},  // links resolved
        {f.root / "a/notes.txt", std::nullopt},
        {f.root / "a/noext", std::nullopt},
        {f.root / "a/missing.html", std::nullopt},
        {f.root / "a/folder.html", std::nullopt},  // not a regular file
    };
    for (const auto& c : cases) EXPECT_EQ(opening::file_association_path(c.path), c.accepted) << c.path;
}

// Relative arguments resolve against `cwd`, here `b`, so `../a/X.html` lands in `a`. Options, web
// addresses and unusable files appear in neither list. Order and duplicates are kept: in the last
// case `link.html` and `../a/X.html` both become `a/X.html`, which is listed twice.
TEST(LaunchArguments, ClassifierSendsLinksAsideAndFiltersPaths) {
    Folder f;
    const fs::path cwd = f.root / "b";
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> links;
        std::vector<std::string> paths;
    } cases[] = {
        {{"../a/X.html"}, {}, {f.at("a/X.html")}},  // relative to the hand-over's folder
        {{"file://" + (f.root / "My%20Designs/caf%C3%A9.html").string()}, {}, {f.at("My Designs/café.html")}},
        {{(f.root / "a/Z.fig").string(), "-x", "--background"}, {}, {f.at("a/Z.fig")}},
        {{"../a/missing.html", "../a/notes.txt", "https://example.com/a.html"}, {}, {}},
        {{"plovik:new", "plovik://settings/remote", "../a/Y.HTM"},
         {"plovik:new", "plovik://settings/remote"}, {f.at("a/Y.HTM")}},
        {{"PLOVIK:new", "plovikx:new"}, {}, {}},  // only the exact scheme is a link
        {{"link.html", "../a/W.Pen", "../a/X.html"}, {}, {f.at("a/X.html"), f.at("a/W.Pen"), f.at("a/X.html")}},
    };
    for (const auto& c : cases) {
        auto got = opening::classify(c.args, cwd);
        // The first argument labels a failure, so each case needs at least one.
        EXPECT_EQ(got.links, c.links) << c.args.front();
        EXPECT_EQ(got.paths, c.paths) << c.args.front();
    }
}

// Batches join in arrival order, and taking a queue empties it, so a second take returns nothing.
// Files and links are held separately: draining the files leaves the links in place.
TEST(OpeningQueues, DrainOldestFirstAndEmpty) {
    opening::Pending pending;
    pending.add_files({"/d/1.html", "/d/2.html"});
    pending.add_files({"/d/3.pen"});
    pending.add_links({"plovik:new"});
    pending.add_links({"plovik://settings", "plovik:update"});
    EXPECT_EQ(pending.take_files(),
              (std::vector<opening::PendingOpenFile>{{"/d/1.html"}, {"/d/2.html"}, {"/d/3.pen"}}));
    EXPECT_TRUE(pending.take_files().empty());
    EXPECT_EQ(pending.take_links(), (std::vector<std::string>{"plovik:new", "plovik://settings", "plovik:update"}));
    EXPECT_TRUE(pending.take_links().empty());
    EXPECT_EQ(nlohmann::json(std::vector<opening::PendingOpenFile>{{"/d/1.html"}}).dump(), R"([{"path":"/d/1.html"}])");
}

}  // namespace

namespace {

// Either flag alone is enough to refuse. A missing folder or another program's entry doesn't count
// as already installed.
TEST(DesktopEntry, WrittenOnlyOnAFirstOrdinaryRun) {
    Folder f;
    const auto apps = f.root / "applications";
    EXPECT_TRUE(opening::wants_desktop_entry(apps, "com.plovik.desktop", false, false));  // folder not there yet
    fs::create_directories(apps);
    std::ofstream(apps / "other.desktop") << "[Desktop Entry]\n";
    EXPECT_TRUE(opening::wants_desktop_entry(apps, "com.plovik.desktop", false, false));
    EXPECT_FALSE(opening::wants_desktop_entry(apps, "com.plovik.desktop", true, false));
    EXPECT_FALSE(opening::wants_desktop_entry(apps, "com.plovik.desktop", false, true));
    // The file name is the id plus `.desktop`, hence the doubled ending. Its mere presence gives
    // false, whatever it contains.
    std::ofstream(apps / "com.plovik.desktop.desktop") << "[Desktop Entry]\nName=Mine\n";
    EXPECT_FALSE(opening::wants_desktop_entry(apps, "com.plovik.desktop", false, false));
}

}  // namespace
