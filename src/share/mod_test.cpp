/*
 * Exercises the share functions on real files inside one temporary folder that belongs to this
 * test process. The static own_temp points TMPDIR there before main runs, and its destructor
 * removes the whole tree at exit. The tests share that root without clearing it in between, so
 * each keeps to entry names of its own. Refusals are checked by their exact text where this code
 * words it, and by what is left on disk: link targets must stay untouched.
 */
#include "share/mod.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "framework/dirs.h"
#include "framework/plugins/test_support.h"

namespace fs = std::filesystem;

namespace {

// A temporary folder of this test process's own, set before anything asks GLib for it.
struct OwnTemp {
    fs::path root;
    OwnTemp() {
        // mkdtemp needs the six X at the end and overwrites them in place, hence a writable
        // string. The system's temporary folder is asked for here, before TMPDIR is changed.
        std::string pattern = (fs::temp_directory_path() / "plovik-share-test-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
        ::setenv("TMPDIR", root.c_str(), 1);
    }
    ~OwnTemp() {
        // With an error code the removal reports failure without throwing, which a destructor must
        // not do.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
} own_temp;

// Looks at the entry itself, not through a link, and drops the file type bits: 040700 & 07777 is
// 0700.
unsigned mode_of(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

// A missing file reads as an empty string, so a match with non-empty content also shows that the
// file exists.
std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Sets the entry's times to `age` ago. ASSERT_EQ needs a void function and leaves only this
// helper; the calling test goes on.
void touch(const fs::path& p, std::chrono::hours age) {
    auto when = std::chrono::system_clock::now() - age;
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = std::chrono::system_clock::to_time_t(when);
    // Dropping the fraction makes an entry up to a second older than asked, far less than the hour
    // the tests keep from the limit.
    times[0].tv_nsec = times[1].tv_nsec = 0;
    // Without the flag, the times of a link's target would change and the link would stay new.
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << p;
}

// The bytes are plain text rather than a real image, which is enough because write_frames copies
// them unread.
snapshot::RenderedFile png(std::string route, std::string bytes) {
    return {std::move(route), std::vector<std::uint8_t>(bytes.begin(), bytes.end()), snapshot::RenderFormat::Png};
}

}  // namespace

TEST(PrivateTempFolder, IsMadeForTheUserAloneAndClosedWhenOpen) {
    // Stops here if the temporary folder is not this process's own, before anything is made in it.
    ASSERT_EQ(framework::dirs::temp_dir(), own_temp.root);
    auto made = share::private_temp_folder("plovik-made");
    ASSERT_TRUE(made) << made.error();
    EXPECT_EQ(*made, own_temp.root / "plovik-made");
    EXPECT_EQ(mode_of(*made), 0700u);
    // The second call finds the folder there, and 0777 & 0077 is not zero, so it must close it
    // again.
    ASSERT_EQ(::chmod(made->c_str(), 0777), 0);
    ASSERT_TRUE(share::private_temp_folder("plovik-made"));
    EXPECT_EQ(mode_of(*made), 0700u);
}

TEST(PrivateTempFolder, RefusesALinkOrAFileInItsPlace) {
    fs::path elsewhere = own_temp.root / "elsewhere";
    fs::create_directory(elsewhere);
    fs::create_directory_symlink(elsewhere, own_temp.root / "plovik-linked");
    auto linked = share::private_temp_folder("plovik-linked");
    ASSERT_FALSE(linked);
    EXPECT_EQ(linked.error(), "Could not make " + (own_temp.root / "plovik-linked").string() + ": a symbolic link stands in its place");
    std::ofstream(own_temp.root / "plovik-file") << "x";
    auto file = share::private_temp_folder("plovik-file");
    ASSERT_FALSE(file);
    EXPECT_EQ(file.error(), "Could not make " + (own_temp.root / "plovik-file").string() + ": something other than a folder stands in its place");
    // The refused link led here; an empty folder shows that nothing was made through it.
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

TEST(ShareDir, PlantedLinkIsRefusedAndNothingIsWrittenThroughIt) {
    fs::path share = own_temp.root / share::kShareFolder;
    fs::path target = own_temp.root / "planted-target";
    fs::create_directory(target);
    // The link has to stand before the first share_dir call, as if someone had claimed the name
    // beforehand.
    fs::create_directory_symlink(target, share);
    auto folder = share::share_dir();
    ASSERT_FALSE(folder);
    EXPECT_NE(folder.error().find("a symbolic link stands in its place"), std::string::npos) << folder.error();
    EXPECT_TRUE(fs::is_empty(target));
    // This removes the link and not its target, so the calls below start with no share folder at
    // all.
    fs::remove(share);

    // Called back to back, the two get different names either from the clock or from the next free
    // number.
    auto a = share::share_dir();
    auto b = share::share_dir();
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b);
    EXPECT_EQ(a->parent_path(), share);
    EXPECT_EQ(mode_of(share), 0700u);
    EXPECT_EQ(mode_of(*a), 0700u);
    EXPECT_TRUE(fs::is_empty(*a));
}

TEST(PruneRenderDir, RemovesWhatIsOlderThanADayAndKeepsTheRest) {
    fs::path folder = own_temp.root / "prune";
    fs::create_directories(folder / "old" / "deep");
    std::ofstream(folder / "old" / "deep" / "a.png") << "x";
    fs::create_directory(folder / "recent");
    std::ofstream(folder / "old-file.png") << "x";
    fs::path kept_target = own_temp.root / "link-target";
    fs::create_directory(kept_target);
    std::ofstream(kept_target / "keep.png") << "x";
    fs::create_directory_symlink(kept_target, folder / "old-link");
    // The times are set after all entries exist, because adding something to a folder renews that
    // folder's time. The ages of 25 and 23 hours stand on either side of the 24 hour limit.
    touch(folder / "old", std::chrono::hours(25));
    touch(folder / "old-file.png", std::chrono::hours(30));
    touch(folder / "old-link", std::chrono::hours(48));
    touch(folder / "recent", std::chrono::hours(23));
    share::prune_render_dir(folder);
    EXPECT_FALSE(fs::exists(folder / "old"));
    EXPECT_FALSE(fs::exists(folder / "old-file.png"));
    // Asks about the link itself, so a link left behind would show even if its target had gone.
    EXPECT_FALSE(fs::is_symlink(folder / "old-link"));
    EXPECT_TRUE(fs::exists(folder / "recent"));
    // A link is removed, never what it points at.
    EXPECT_TRUE(fs::exists(kept_target / "keep.png"));
    // A folder that does not exist must be passed over without an exception.
    share::prune_render_dir(own_temp.root / "no-such-folder");
}

TEST(CheckNames, OnlyPlainFileNamesOnePerFrame) {
    snapshot::RenderRequest request{.html = "<html></html>", .frames = {"#/A/B"}};
    // A null text marks names that must be accepted. "a b..png" passes because only a leading dot
    // is refused. The last two rows set no name and two names against the one frame, so the count
    // alone refuses them.
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"a.png"}, nullptr},
        {{"Home-Hero@2x.png"}, nullptr},
        {{"a b..png"}, nullptr},
        {{".png"}, ".png is not a file name."},
        {{""}, " is not a file name."},
        {{"x/y.png"}, "x/y.png is not a file name."},
        {{".."}, ".. is not a file name."},
        {{"/etc/passwd"}, "/etc/passwd is not a file name."},
        {{}, "Each frame needs one file name."},
        {{"a.png", "b.png"}, "Each frame needs one file name."},
    };
    for (const auto& [names, text] : cases) {
        auto ok = share::check_names(request, names);
        if (text) {
            // One case has no names, so names[0] may not be read without this check.
            ASSERT_FALSE(ok) << (names.empty() ? "" : names[0]);
            EXPECT_EQ(ok.error(), text);
        } else {
            EXPECT_TRUE(ok) << names[0];
        }
    }
    // The system would cut a name with a NUL in it short, to another name.
    EXPECT_FALSE(share::check_names(request, {std::string("a\0/b.png", 8)}));
    // The explicit length keeps the NUL, where a plain literal would end at "a". There is no "/"
    // in this one, so only the NUL test can refuse it.
    EXPECT_FALSE(share::check_names(request, {std::string("a\0b.png", 7)}));
}

TEST(CheckFiles, EveryPathMustBeAnExistingFile) {
    fs::path file = own_temp.root / "a.png";
    std::ofstream(file) << "x";
    EXPECT_TRUE(share::check_files({file.string()}));
    // In the second case a good path comes first, so the error must name the folder behind it.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{}, "There is nothing to share."},
        {{file.string(), own_temp.root.string()}, own_temp.root.string() + " is not a file."},
        {{(own_temp.root / "missing.png").string()}, (own_temp.root / "missing.png").string() + " is not a file."},
        {{""}, " is not a file."},
    };
    for (const auto& [paths, text] : cases) {
        auto ok = share::check_files(paths);
        ASSERT_FALSE(ok);
        EXPECT_EQ(ok.error(), text);
    }
}

TEST(WriteFrames, WritesEachRoutesFirstFileUnderItsNameInOrder) {
    fs::path folder = own_temp.root / "write";
    fs::create_directory(folder);
    // "#/A/One" is there twice: "one" must win and "later" must never be written.
    std::vector<snapshot::RenderedFile> files = {png("#/A/One", "one"), png("#/A/Two", "two"), png("#/A/One", "later")};
    // The routes are asked for in the opposite order to the files, so the answer shows whose order
    // it follows.
    auto paths = share::write_frames(folder, files, {"#/A/Two", "#/A/One"}, {"two.png", "one.png"});
    ASSERT_TRUE(paths) << paths.error();
    EXPECT_EQ(*paths, (std::vector<std::string>{(folder / "two.png").string(), (folder / "one.png").string()}));
    EXPECT_EQ(read(folder / "one.png"), "one");
    // Two frames under one name: the second replaces the first, and the path is there twice.
    auto same = share::write_frames(folder, files, {"#/A/One", "#/A/Two"}, {"same.png", "same.png"});
    ASSERT_TRUE(same);
    EXPECT_EQ((*same)[0], (*same)[1]);
    EXPECT_EQ(read(folder / "same.png"), "two");
    // The first route is found and written before the second fails, yet the call answers with the
    // error alone.
    auto missing = share::write_frames(folder, files, {"#/A/One", "#/Gone/X"}, {"a.png", "b.png"});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "Frame #/Gone/X did not render.");
}

TEST(WriteFrames, NeverFollowsALinkAndAnswersPathsAsValidText) {
    // The byte 0xFF never occurs in valid UTF-8, but a Linux file name may hold it.
    fs::path folder = own_temp.root / "odd-\xff-name";
    fs::create_directory(folder);
    fs::path outside = own_temp.root / "outside.png";
    std::ofstream(outside) << "keep";
    fs::create_symlink(outside, folder / "a.png");
    auto linked = share::write_frames(folder, {png("#/A/B", "new")}, {"#/A/B"}, {"a.png"});
    ASSERT_FALSE(linked);
    // Only the beginning is compared, as the rest is the system's own wording.
    EXPECT_TRUE(linked.error().starts_with("Could not write " + (folder / "a.png").string() + ": ")) << linked.error();
    // The old content also shows that the target was not emptied by the open.
    EXPECT_EQ(read(outside), "keep");
    auto ok = share::write_frames(folder, {png("#/A/B", "new")}, {"#/A/B"}, {"b.png"});
    ASSERT_TRUE(ok);
    // The three bytes EF BF BD are U+FFFD in UTF-8. They stand in the answer only; the folder on
    // disk keeps its 0xFF.
    EXPECT_EQ((*ok)[0], (own_temp.root / "odd-\xef\xbf\xbd-name" / "b.png").string());
}

// No window is open here: a request that got past the checks would be refused for want of one,
// and the stand-in file manager shows that nothing reached it either way.
TEST(ShareFiles, ChecksEveryPathBeforeTheWindowOrTheFileManager) {
    using framework::plugins::testing::FakeBusService;
    const char* xml =
        "<node><interface name='org.freedesktop.FileManager1'><method name='ShowItems'>"
        "<arg type='as' name='uris' direction='in'/><arg type='s' name='startup' direction='in'/></method></interface></node>";
    FakeBusService manager("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", xml,
                           [](const std::string&, GVariant*) -> GVariant* { return nullptr; });
    // start is tried only when there is a session bus. Without one the path checks still run and
    // only the last expectation is skipped.
    const bool listening = FakeBusService::bus_available() && manager.start();

    fs::path folder = own_temp.root / "share-files";
    fs::create_directories(folder);
    fs::path file = folder / "Home-Hero@2x.png";
    std::ofstream(file) << "png";
    // The file check follows this link and finds a folder, so it must be refused like the folder
    // itself.
    fs::create_directory_symlink(folder, folder / "link-to-folder");
    const std::string dir = folder.string();
    // /dev/null exists but is a device, not a regular file. The cases with two paths put a good
    // one first, so every path has to be looked at.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{}, "There is nothing to share."},
        {{""}, " is not a file."},
        {{dir}, dir + " is not a file."},
        {{(folder / "gone.png").string()}, (folder / "gone.png").string() + " is not a file."},
        {{file.string(), (folder / "link-to-folder").string()}, (folder / "link-to-folder").string() + " is not a file."},
        {{file.string(), "/dev/null"}, "/dev/null is not a file."},
    };
    for (const auto& [paths, text] : cases) {
        auto shared = share::share_files("main", paths);
        ASSERT_FALSE(shared) << text;
        EXPECT_EQ(shared.error(), text);
    }
    auto windowless = share::share_files("main", {file.string()});
    ASSERT_FALSE(windowless);
    // Which text comes depends on whether the main thread answered: without an answer the window
    // counts as closed.
    EXPECT_TRUE(windowless.error() == "The window is not ready." || windowless.error() == "The window closed.") << windowless.error();
    if (listening) {
        EXPECT_TRUE(manager.calls().empty());
    }
}
