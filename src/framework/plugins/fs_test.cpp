/*
 * Exercises the file-system plugin against real temporary folders: path normalising, scope checks,
 * whole-file reads and writes, folder commands, renames, numbered handles and watching. The tests
 * call the plugin's methods directly with JSON arguments and a scope check of their own, either
 * one folder or everything. Results are unpacked by two helpers that record a failure and carry on
 * with an empty value. The watch tests also have to run the main loop, because changes are
 * reported from there.
 */
#include "fs.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <unistd.h>

#include "test_support.h"

namespace framework::plugins::fs {
namespace {

using framework::plugins::testing::read_text;
using framework::plugins::testing::spin_for;
using framework::plugins::testing::spin_until;
using framework::plugins::testing::TempDir;
using framework::plugins::testing::write_text;

// Allows everything under one folder, the way a "{folder}/**" scope does.
PathCheck under(const std::filesystem::path& folder) {
    // The slash added below keeps a sibling such as `/tmp/allowed2` from passing as part of
    // `/tmp/allowed`.
    std::string root = folder.string();
    return [root](const std::string& p) { return p == root || p.rfind(root + "/", 0) == 0; };
}

// For tests about file work rather than scopes, where a refusal would only hide the result under
// test.
const PathCheck anything = [](const std::string&) { return true; };

// Uses EXPECT because the ASSERT macros return without a value and so do not compile in a function
// that returns one. A failed result becomes null and the test goes on.
json ok_json(const Result& r) {
    EXPECT_TRUE(r.has_value()) << (r ? "" : r.error());
    if (!r) return nullptr;
    return std::get<json>(*r);
}

// The same for commands that answer with raw bytes; asking for the wrong kind of answer makes
// `std::get` throw, which fails the test.
std::vector<std::uint8_t> ok_bytes(const Result& r) {
    EXPECT_TRUE(r.has_value()) << (r ? "" : r.error());
    if (!r) return {};
    return std::get<Bytes>(*r).data;
}

TEST(FsNormalize, ResolvesDotsAndRefusesRelativePaths) {
    struct Case {
        const char* in;
        const char* out;  // nullptr: refused
    } cases[] = {
        {"/a/b/../c", "/a/c"},
        {"/a/./b//", "/a/b"},
        {"/..", "/"},
        {"/a/../../etc", "/etc"},
        {"/", "/"},
        {"file:///tmp/x%20y", "/tmp/x y"},
        {"relative/path", nullptr},
        {"", nullptr},
        {"~/notes", nullptr},
    };
    for (const auto& c : cases) {
        auto r = normalize(c.in);
        if (c.out) {
            ASSERT_TRUE(r.has_value()) << c.in << ": " << r.error();
            EXPECT_EQ(*r, c.out) << c.in;
        } else {
            // The text after `<<` is evaluated only when the expectation fails, so `*r` is read
            // only when there is a value.
            EXPECT_FALSE(r.has_value()) << c.in << " gave " << *r;
        }
    }
}

// Runs the path commands against three kinds of path: one inside the folder, one that leaves it by
// `..`, and one that leaves it through a link. The last looks allowed by name, so only following
// the links can refuse it.
TEST(FsScope, AllowedAndRefusedPathsForEveryPathCommand) {
    TempDir tmp;
    auto allowed = tmp.path / "allowed";
    auto outside = tmp.path / "outside";
    std::filesystem::create_directories(allowed / "sub");
    std::filesystem::create_directories(outside);
    write_text(allowed / "in.txt", "inside");
    write_text(outside / "secret.txt", "secret");
    // Three links with different duties: `escape` leads to a folder outside, `alias.txt` stays
    // inside and must keep working, and `dangling` names an outside file that does not exist.
    std::filesystem::create_directory_symlink(outside, allowed / "escape");
    std::filesystem::create_symlink(allowed / "in.txt", allowed / "alias.txt");
    std::filesystem::create_symlink(outside / "new.txt", allowed / "dangling");

    Plugin fs;
    PathCheck check = under(allowed);
    // Joining paths does not resolve the dots, so the plugin gets them as written: `sub/../..`
    // climbs to the temporary folder and then goes down into `outside`.
    std::string escape_dots = (allowed / "sub/../../outside/secret.txt").string();
    std::string through_link = (allowed / "escape/secret.txt").string();

    // Each command on an allowed path, then on the `..` escape and on the path through the link.
    struct Case {
        const char* name;
        // Takes the path as its only argument, so that the loop below can run each command on the
        // good path and on both bad ones.
        std::function<Result(const std::string&)> run;
        std::string allowed;
    };
    // `read_text_file` gets the inside link as its good path, and `copy_file` has an allowed
    // target throughout, so a refusal there comes from the source.
    std::vector<Case> cases = {
        {"read_file", [&](const std::string& p) { return fs.read_file({{"path", p}}, check); }, (allowed / "in.txt").string()},
        {"read_text_file", [&](const std::string& p) { return fs.read_text_file({{"path", p}}, check); }, (allowed / "alias.txt").string()},
        {"exists", [&](const std::string& p) { return fs.exists({{"path", p}}, check); }, (allowed / "in.txt").string()},
        {"stat", [&](const std::string& p) { return fs.stat({{"path", p}}, check); }, (allowed / "in.txt").string()},
        {"read_dir", [&](const std::string& p) { return fs.read_dir({{"path", p}}, check); }, (allowed / "sub").string()},
        {"write_file", [&](const std::string& p) { return fs.write_file({{"path", p}, {"data", "new"}}, check); }, (allowed / "w.txt").string()},
        {"open", [&](const std::string& p) { return fs.open({{"path", p}}, check); }, (allowed / "in.txt").string()},
        {"copy_file", [&](const std::string& p) { return fs.copy_file({{"fromPath", p}, {"toPath", (allowed / "copy.txt").string()}}, check); },
         (allowed / "in.txt").string()},
        {"watch", [&](const std::string& p) {
             // The channel has no callbacks because this case only looks at whether the watch is
             // accepted, not at what it reports.
             return fs.watch({{"paths", {p}}, {"onEvent", 1}}, check, [](const json&) { return std::optional<Channel>(Channel::to(nullptr, nullptr)); });
         },
         (allowed / "in.txt").string()},
    };
    for (const auto& c : cases) {
        auto good = c.run(c.allowed);
        EXPECT_TRUE(good.has_value()) << c.name << ": " << (good ? "" : good.error());
        auto dots = c.run(escape_dots);
        // ASSERT, because the next lines read the error, which is there only when the call failed.
        ASSERT_FALSE(dots.has_value()) << c.name << " let a .. escape through";
        EXPECT_NE(dots.error().find("outside the allowed folders"), std::string::npos) << dots.error();
        // The refusal shows the path as the caller wrote it, dots included, not the normalised
        // form.
        EXPECT_NE(dots.error().find(escape_dots), std::string::npos) << "the refusal names the path: " << dots.error();
        auto link = c.run(through_link);
        ASSERT_FALSE(link.has_value()) << c.name << " followed a link out of the allowed folder";
        // This refusal has its own wording, which shows that it came from following the link and
        // not from the name.
        EXPECT_NE(link.error().find("symbolic link"), std::string::npos) << link.error();
    }

    // A dangling link that points outside cannot be used to create a file there.
    auto w = fs.write_file({{"path", (allowed / "dangling").string()}, {"data", "x"}}, check);
    // Following the dangling link gives `outside/new.txt`, which the scope refuses before a file
    // is made.
    EXPECT_FALSE(w.has_value());
    EXPECT_FALSE(std::filesystem::exists(outside / "new.txt"));
    // Neither rename, mkdir nor remove reach outside.
    EXPECT_FALSE(fs.rename({{"oldPath", (allowed / "in.txt").string()}, {"newPath", through_link}}, check).has_value());
    // `made` does not exist yet, so only its parent can be followed; the rest is added to where
    // the link leads and lands outside.
    EXPECT_FALSE(fs.mkdir({{"path", (allowed / "escape/made").string()}}, check).has_value());
    EXPECT_FALSE(fs.remove({{"path", through_link}}, check).has_value());
    // Checked after the rename and the remove: a refusal must come before the file is touched, not
    // after.
    EXPECT_EQ(read_text(outside / "secret.txt"), "secret");
    EXPECT_FALSE(std::filesystem::exists(outside / "made"));
}

TEST(FsScope, AllowAddsOneFileAtRunTime) {
    TempDir tmp;
    write_text(tmp.path / "doc.plovik", "d");
    Plugin fs;
    PathCheck nothing = [](const std::string&) { return false; };
    // The file is there and the scope refuses everything, so the same call succeeding after
    // `allow` is owed to `allow` alone.
    EXPECT_FALSE(fs.read_file({{"path", tmp / "doc.plovik"}}, nothing).has_value());
    fs.allow(tmp / "doc.plovik");
    EXPECT_TRUE(fs.read_file({{"path", tmp / "doc.plovik"}}, nothing).has_value());
    EXPECT_FALSE(fs.read_file({{"path", tmp / "doc.plovik2"}}, nothing).has_value()) << "a sibling with a longer name is not covered";
}

// Goes through the three forms `data` can take: an array of numbers, an object holding base64, and
// a plain string.
TEST(FsFiles, WriteAndReadBackInEveryByteForm) {
    TempDir tmp;
    Plugin fs;
    std::string p = tmp / "f.bin";
    // 0 and 255 are the ends of the byte range, and a zero byte would cut the data short if it
    // were handled as a C string.
    ok_json(fs.write_file({{"path", p}, {"data", json::array({0, 255, 10, 65})}}, anything));
    EXPECT_EQ(ok_bytes(fs.read_file({{"path", p}}, anything)), (std::vector<std::uint8_t>{0, 255, 10, 65}));
    ok_json(fs.write_file({{"path", p}, {"data", {{"base64", "aGVsbG8="}}}}, anything));
    EXPECT_EQ(read_text(p), "hello");
    // Appends to what the base64 write left. The earlier writes had no such option and replaced
    // the whole content.
    ok_json(fs.write_file({{"path", p}, {"data", " world"}, {"options", {{"append", true}}}}, anything));
    EXPECT_EQ(ok_json(fs.read_text_file({{"path", p}}, anything)), "hello world");

    // Bytes that are not UTF-8 do not break a text read.
    write_text(tmp.path / "latin1.txt", std::string("caf\xe9", 4));
    // The lone byte 0xE9 is `é` in Latin-1 but not valid UTF-8. Only the ASCII part is compared,
    // so the test does not fix what stands in for the bad byte.
    auto text = ok_json(fs.read_text_file({{"path", tmp / "latin1.txt"}}, anything)).get<std::string>();
    EXPECT_EQ(text.substr(0, 3), "caf");
    // The answer travels as JSON, and the JSON library throws when it has to write out a string
    // that is not UTF-8.
    EXPECT_TRUE(g_utf8_validate(text.c_str(), -1, nullptr));

    // 256 is the first number that does not fit a byte; it has to be refused, not wrapped round to
    // 0.
    EXPECT_FALSE(fs.write_file({{"path", p}, {"data", json::array({256})}}, anything).has_value());
    EXPECT_EQ(read_text(p), "hello world") << "a refused write changes nothing";
}

// Follows one file through the write options, then checks what a rewrite must preserve: the
// permissions, a clean folder, and a link that leads to the file.
TEST(FsFiles, WriteOptionsAndKeptMode) {
    TempDir tmp;
    Plugin fs;
    std::string p = tmp / "keep.txt";
    write_text(p, "old");
    ::chmod(p.c_str(), 0640);
    // `createNew` on an existing file must fail with the system's own cause, and the message has
    // to name the path.
    auto dup = fs.write_file({{"path", p}, {"data", "x"}, {"options", {{"createNew", true}}}}, anything);
    ASSERT_FALSE(dup.has_value());
    EXPECT_NE(dup.error().find(p), std::string::npos);
    EXPECT_NE(dup.error().find("File exists"), std::string::npos) << dup.error();
    // With `create` off, a missing file is an error, and the next line makes sure that the attempt
    // left no empty file behind.
    EXPECT_FALSE(fs.write_file({{"path", tmp / "none.txt"}, {"data", "x"}, {"options", {{"create", false}}}}, anything).has_value());
    EXPECT_FALSE(std::filesystem::exists(tmp.path / "none.txt"));

    ok_json(fs.write_file({{"path", p}, {"data", "new"}}, anything));
    EXPECT_EQ(read_text(p), "new");
    struct stat st {};
    ::stat(p.c_str(), &st);
    // The write goes through a temporary file that takes the old one's place, so the permissions
    // have to be carried over; 0640 is neither the usual 0644 nor a private 0600.
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "a rewrite keeps the file's permissions";
    // No temporary file is left beside it.
    int count = 0;
    for (auto& e : std::filesystem::directory_iterator(tmp.path)) (void)e, ++count;
    // Only `keep.txt` may be there: the refused writes made nothing and the temporary file is
    // gone.
    EXPECT_EQ(count, 1);

    // Writing through a link inside the allowed folder keeps the link and changes its target.
    std::filesystem::create_symlink(p, tmp.path / "link.txt");
    ok_json(fs.write_file({{"path", tmp / "link.txt"}, {"data", "via link"}}, anything));
    // Putting the new file in place under the link's own name would have turned the link into a
    // regular file and left the target unchanged.
    EXPECT_TRUE(std::filesystem::is_symlink(tmp.path / "link.txt"));
    EXPECT_EQ(read_text(p), "via link");
}

// A temporary file is removed only if its name, age and type all fit. One fitting file is planted
// beside several that each miss on one point, and a single write must tell them apart.
TEST(FsFiles, AWriteRemovesOldPartialsOfItsOwnFileOnly) {
    TempDir tmp;
    auto p = tmp.path / "shop.html";
    write_text(p, "old");
    // Moves a file's access and change times into the past. The flag makes this act on a link
    // itself rather than on what it leads to, which the aged link below needs.
    auto age = [](const std::filesystem::path& f, int seconds) {
        struct timespec times[2];
        clock_gettime(CLOCK_REALTIME, &times[0]);
        times[0].tv_sec -= seconds;
        times[1] = times[0];
        ASSERT_EQ(::utimensat(AT_FDCWD, f.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << f;
    };
    // A file of `name` holding `text`, last changed `seconds` ago.
    auto planted = [&](const char* name, const char* text, int seconds) {
        auto f = tmp.path / name;
        write_text(f, text);
        // An age of 0 leaves the fresh time, which is how the young file is made. Ages of 120
        // seconds are well past the default limit of 60.
        if (seconds > 0) age(f, seconds);
        return f;
    };
    // What a killed save leaves: the writer's own temporary name, two minutes old.
    auto stale = planted(".shop.html.a1B2c3", "half", 120);
    // Kept: a young one (a write that may still run), another file's, a name off the pattern,
    // a link of the pattern (and what it leads to), a folder of the pattern.
    auto young = planted(".shop.html.Zz9Yy8", "running", 0);
    // Belongs to `.cart.html`, so a write of `shop.html` must leave it alone although its age and
    // ending would fit.
    auto other = planted(".cart.html.a1B2c3", "other", 120);
    auto off = planted(".shop.html.a1B2c3.bak", "kept", 120);
    auto elsewhere = planted("elsewhere.txt", "mine", 120);
    auto link = tmp.path / ".shop.html.LINK01";
    std::filesystem::create_symlink(elsewhere, link);
    // The link is aged as well, so that its type and not its youth is what spares it; the folder
    // below is treated the same way.
    age(link, 120);
    auto folder = tmp.path / ".shop.html.DIR001";
    std::filesystem::create_directory(folder);
    age(folder, 120);

    // One ordinary write of the file is all it takes to set off the clean-up.
    ok_json(fs::Plugin().write_file({{"path", p}, {"data", "new"}}, anything));
    EXPECT_EQ(read_text(p), "new");
    EXPECT_FALSE(std::filesystem::exists(stale));
    for (const auto& kept : {young, other, off, folder}) EXPECT_TRUE(std::filesystem::exists(kept)) << kept;
    // Tested apart from the others because `exists` follows links and would answer for the target
    // instead.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(read_text(elsewhere), "mine");

    // The pattern is a dot, the base name, a dot and six letters or digits. The names below each
    // break one part: no leading dot, five characters, seven, a hyphen, another base, and no dot
    // before the ending.
    EXPECT_TRUE(is_partial_of(".a.html.abc123", "a.html"));
    for (const char* name : {"a.html.abc123", ".a.html.abc12", ".a.html.abc1234", ".a.html.abc-12", ".b.html.abc123", ".a.htmlXabc123"})
        EXPECT_FALSE(is_partial_of(name, "a.html")) << name;
}

// Error messages must carry the system's reason, so that the page can show why a call failed.
TEST(FsFiles, ErrorsNameThePathAndTheCause) {
    TempDir tmp;
    Plugin fs;
    std::string missing = tmp / "missing.txt";
    // The calls run while the table is being filled; the loop afterwards only looks at the stored
    // results.
    struct Case {
        const char* name;
        Result r;
        const char* cause;
    } cases[] = {
        {"read_file", fs.read_file({{"path", missing}}, anything), "No such file or directory"},
        {"stat", fs.stat({{"path", missing}}, anything), "No such file or directory"},
        {"read_dir", fs.read_dir({{"path", missing}}, anything), "No such file or directory"},
        {"remove", fs.remove({{"path", missing}}, anything), "No such file or directory"},
        {"read_file of a folder", fs.read_file({{"path", tmp.path.string()}}, anything), "Is a directory"},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(c.r.has_value()) << c.name;
        EXPECT_NE(c.r.error().find(c.cause), std::string::npos) << c.name << ": " << c.r.error();
    }
    EXPECT_NE(cases[0].r.error().find(missing), std::string::npos) << cases[0].r.error();
    // A missing argument gives a fixed sentence that names the argument, with no system cause
    // since no file was touched.
    auto noarg = fs.read_file(json::object(), anything);
    ASSERT_FALSE(noarg.has_value());
    EXPECT_EQ(noarg.error(), "The argument \"path\" is missing.");
}

// Whole-file reads must refuse whatever could block, never end or use too much memory. Both read
// commands go through the same table, so they have to agree.
TEST(FsFiles, WholeFileReadsTakeOnlyRegularFilesWithinTheLimit) {
    TempDir tmp;
    Plugin fs;
    std::string fifo = tmp / "pipe.html";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Sparse: announced far beyond the limit, holding almost nothing on disk.
    std::string big = tmp / "big.html";
    write_text(big, "");
    // One byte over the limit: 268435456 + 1. The refusal can rest on the announced size, with
    // nothing read from the disk.
    ASSERT_EQ(::truncate(big.c_str(), static_cast<off_t>(kReadLimit + 1)), 0);
    std::string small = tmp / "small.html";
    // Ten bytes, so `maxBytes` 9 refuses the file and 10 lets it through: the limit itself is
    // allowed.
    write_text(small, "0123456789");
    struct Case {
        const char* name;
        json args;
        const char* error;  // nullptr: read
    } cases[] = {
        // Without the non-blocking open the read would wait for a writer for ever.
        {"a pipe", {{"path", fifo}}, "it is not a regular file"},
        {"an endless device", {{"path", "/dev/zero"}}, "it is not a regular file"},
        {"a folder", {{"path", tmp.path.string()}}, "Is a directory"},
        {"a file over the limit", {{"path", big}}, "big.html is larger than Plovik opens."},
        {"a file over the caller's limit", {{"path", small}, {"options", {{"maxBytes", 9}}}}, "small.html is larger than Plovik opens."},
        {"a file at the caller's limit", {{"path", small}, {"options", {{"maxBytes", 10}}}}, nullptr},
    };
    for (const auto& c : cases) {
        for (bool text : {false, true}) {
            auto r = text ? fs.read_text_file(c.args, anything) : fs.read_file(c.args, anything);
            if (!c.error) {
                // `r.error()` is evaluated only if the read failed, so a success does not touch
                // it.
                EXPECT_TRUE(r.has_value()) << c.name << ": " << r.error();
                continue;
            }
            ASSERT_FALSE(r.has_value()) << c.name;
            EXPECT_NE(r.error().find(c.error), std::string::npos) << c.name << ": " << r.error();
        }
    }
    // Kept for the end because the cancel is lasting: nothing in the plugin clears the flag, so
    // later reads on this object fail too. The same small file was read without trouble just
    // above.
    fs.cancel_reads();
    auto cancelled = fs.read_file({{"path", small}}, anything);
    ASSERT_FALSE(cancelled.has_value());
    EXPECT_EQ(cancelled.error(), "Reading " + small + " was cancelled.");
}

// Builds one small tree and takes it through the folder commands in turn; later steps use what
// earlier ones left.
TEST(FsFolders, MkdirRemoveRenameCopyStatAndList) {
    TempDir tmp;
    Plugin fs;
    std::string deep = tmp / "a/b/c";
    EXPECT_FALSE(fs.mkdir({{"path", deep}}, anything).has_value()) << "without recursive the parents must exist";
    ok_json(fs.mkdir({{"path", deep}, {"options", {{"recursive", true}}}}, anything));
    // Repeating a recursive mkdir succeeds, so callers need not ask first whether the folder
    // exists.
    ok_json(fs.mkdir({{"path", deep}, {"options", {{"recursive", true}}}}, anything));  // already there: fine
    write_text(tmp.path / "a/b/c/file.txt", "content");
    write_text(tmp.path / "a/top.txt", "t");

    auto list = ok_json(fs.read_dir({{"path", tmp / "a"}}, anything));
    // Two entries: the folder `b` and the file. What lies deeper, such as `b/c`, is not listed.
    // The checks by index also fix the order, by name.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]["name"], "b");
    EXPECT_EQ(list[0]["isDirectory"], true);
    EXPECT_EQ(list[1]["name"], "top.txt");
    EXPECT_EQ(list[1]["isFile"], true);

    auto st = ok_json(fs.stat({{"path", tmp / "a/b/c/file.txt"}}, anything));
    // `content` is seven bytes long.
    EXPECT_EQ(st["size"], 7);
    EXPECT_EQ(st["isFile"], true);
    // Tells milliseconds from seconds: a present-day time is above 1.6e12 in milliseconds but only
    // about 1.7e9 in seconds.
    EXPECT_GT(st["mtime"].get<double>(), 1.6e12);

    ok_json(fs.copy_file({{"fromPath", tmp / "a/top.txt"}, {"toPath", tmp / "copy.txt"}}, anything));
    EXPECT_EQ(read_text(tmp.path / "copy.txt"), "t");
    ok_json(fs.rename({{"oldPath", tmp / "copy.txt"}, {"newPath", tmp / "moved.txt"}}, anything));
    // Asking about a missing file is a normal answer of false, not an error.
    EXPECT_FALSE(ok_json(fs.exists({{"path", tmp / "copy.txt"}}, anything)).get<bool>());
    EXPECT_TRUE(ok_json(fs.exists({{"path", tmp / "moved.txt"}}, anything)).get<bool>());

    // A recursive remove takes the folder but never what a link inside it points at.
    TempDir other;
    write_text(other.path / "keep.txt", "keep");
    // Puts a link to a second temporary folder inside the tree, so that a remove that followed
    // links would delete `keep.txt`.
    std::filesystem::create_directory_symlink(other.path, tmp.path / "a/b/link");
    // Without `recursive` a folder that still holds something is refused with the system's cause,
    // and the tree stays whole for the next step.
    auto nonempty = fs.remove({{"path", tmp / "a"}}, anything);
    ASSERT_FALSE(nonempty.has_value());
    EXPECT_NE(nonempty.error().find("Directory not empty"), std::string::npos) << nonempty.error();
    ok_json(fs.remove({{"path", tmp / "a"}, {"options", {{"recursive", true}}}}, anything));
    EXPECT_FALSE(std::filesystem::exists(tmp.path / "a"));
    EXPECT_EQ(read_text(other.path / "keep.txt"), "keep");
}

// The exclusive rename and its fallback behave alike: each case runs through both.
TEST(FsRename, NoReplaceNeverTakesAnExistingName) {
    // Both functions share a signature and answer with 0 or an errno, so one set of checks can
    // serve for each.
    struct Way {
        const char* name;
        std::function<int(const std::string&, const std::string&)> rename;
    } ways[] = {{"renameat2", rename_no_replace}, {"link and unlink", rename_by_link}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        // A new folder for each way, so the second run does not meet files the first one left.
        TempDir tmp;
        write_text(tmp.path / "a.html", "old design");
        write_text(tmp.path / "b.html", "other design");
        // Both contents are read afterwards because a refusal must leave the source in place as
        // well as the target.
        EXPECT_EQ(way.rename(tmp / "a.html", tmp / "b.html"), EEXIST);
        EXPECT_EQ(read_text(tmp.path / "a.html"), "old design");
        EXPECT_EQ(read_text(tmp.path / "b.html"), "other design");

        EXPECT_EQ(way.rename(tmp / "a.html", tmp / "c.html"), 0);
        EXPECT_FALSE(std::filesystem::exists(tmp.path / "a.html"));
        EXPECT_EQ(read_text(tmp.path / "c.html"), "old design");

        // Names that differ only in letter case are different files here.
        EXPECT_EQ(way.rename(tmp / "c.html", tmp / "C.html"), 0);
        EXPECT_FALSE(std::filesystem::exists(tmp.path / "c.html"));
        EXPECT_EQ(read_text(tmp.path / "C.html"), "old design");
        write_text(tmp.path / "d.html", "lower");
        write_text(tmp.path / "D.html", "upper");
        // The target differs from the source only in case and is taken, so it must be refused like
        // any other taken name.
        EXPECT_EQ(way.rename(tmp / "d.html", tmp / "D.html"), EEXIST);
        EXPECT_EQ(read_text(tmp.path / "d.html"), "lower");
        EXPECT_EQ(read_text(tmp.path / "D.html"), "upper");

        // A folder moves too, and never onto a file or another folder.
        std::filesystem::create_directories(tmp.path / "folder/inner");
        std::filesystem::create_directory(tmp.path / "taken");
        // `taken` is empty on purpose: a plain rename would replace an empty folder without
        // complaint, so the refusal has to come from the no-replace rule.
        EXPECT_EQ(way.rename(tmp / "folder", tmp / "taken"), EEXIST);
        EXPECT_EQ(way.rename(tmp / "folder", tmp / "C.html"), EEXIST);
        // Linux makes no hard links to folders, so for the fallback this case cannot rest on a
        // link alone.
        EXPECT_EQ(way.rename(tmp / "folder", tmp / "moved"), 0);
        EXPECT_TRUE(std::filesystem::is_directory(tmp.path / "moved/inner"));

        // A missing source is reported as such and not as a taken name, and it must not leave a
        // new entry behind.
        EXPECT_EQ(way.rename(tmp / "missing.html", tmp / "e.html"), ENOENT);
        EXPECT_FALSE(std::filesystem::exists(tmp.path / "e.html"));
    }
}

// Looks at the command rather than the bare functions: the page tells a taken name from other
// failures by the end of the sentence, so the exact text matters.
TEST(FsRename, CommandRefusesATakenNameWithARecognisableError) {
    TempDir tmp;
    Plugin fs;
    write_text(tmp.path / "a.html", "a");
    write_text(tmp.path / "A.html", "b");
    json no_replace = {{"noReplace", true}};
    auto taken = fs.rename({{"oldPath", tmp / "a.html"}, {"newPath", tmp / "A.html"}, {"options", no_replace}}, anything);
    ASSERT_FALSE(taken.has_value());
    // Compared in full and built from `kTargetExists`, so the test follows the constant while the
    // rest of the wording stays fixed.
    EXPECT_EQ(taken.error(), "Could not rename " + (tmp / "a.html") + " to " + (tmp / "A.html") + ": " + kTargetExists);
    EXPECT_EQ(read_text(tmp.path / "a.html"), "a");
    EXPECT_EQ(read_text(tmp.path / "A.html"), "b");

    // Another failure is not mistaken for a taken name.
    auto missing = fs.rename({{"oldPath", tmp / "gone.html"}, {"newPath", tmp / "new.html"}, {"options", no_replace}}, anything);
    ASSERT_FALSE(missing.has_value());
    // The ending must be absent here, or the page would take a missing source for a name clash.
    EXPECT_EQ(missing.error().find(kTargetExists), std::string::npos) << missing.error();

    ok_json(fs.rename({{"oldPath", tmp / "a.html"}, {"newPath", tmp / "Landing.html"}, {"options", no_replace}}, anything));
    EXPECT_EQ(read_text(tmp.path / "Landing.html"), "a");
    // Without the option a rename replaces, as the system's rename does.
    ok_json(fs.rename({{"oldPath", tmp / "Landing.html"}, {"newPath", tmp / "A.html"}}, anything));
    // `A.html` held `b` until now, so reading `a` shows that it was replaced.
    EXPECT_EQ(read_text(tmp.path / "A.html"), "a");
}

// Follows one handle through its life. The position is shared by write, seek and read, so each
// expected value depends on the calls before it.
TEST(FsHandles, OpenWriteSeekReadStatClose) {
    TempDir tmp;
    // A table of the test's own, so that it can close the handle directly, as no plugin method
    // does that.
    ResourceTable table;
    Plugin fs(table);
    std::string p = tmp / "h.bin";
    EXPECT_FALSE(fs.open({{"path", p}}, anything).has_value()) << "reading a missing file fails";
    auto rid = ok_json(fs.open({{"path", p}, {"options", {{"read", true}, {"write", true}, {"create", true}}}}, anything));
    ASSERT_TRUE(rid.is_number());
    EXPECT_EQ(ok_json(fs.write({{"rid", rid}, {"data", "0123456789"}})), 10);
    // Whence 2 counts from the end: 10 - 4 = 6. The three bytes read next are therefore 6, 7 and
    // 8.
    EXPECT_EQ(ok_json(fs.seek({{"rid", rid}, {"offset", -4}, {"whence", 2}})), 6);
    EXPECT_EQ(ok_bytes(fs.read({{"rid", rid}, {"len", 3}})), (std::vector<std::uint8_t>{'6', '7', '8'}));
    // Asks for 100 with a single byte left: a short answer is a success, and only the empty one
    // after it marks the end.
    EXPECT_EQ(ok_bytes(fs.read({{"rid", rid}, {"len", 100}})), (std::vector<std::uint8_t>{'9'}));
    EXPECT_TRUE(ok_bytes(fs.read({{"rid", rid}, {"len", 100}})).empty()) << "end of file reads nothing";
    EXPECT_EQ(ok_json(fs.fstat({{"rid", rid}}))["size"], 10);
    // A position before the start is refused by the system.
    EXPECT_FALSE(fs.seek({{"rid", rid}, {"offset", -1}, {"whence", 0}}).has_value());

    EXPECT_TRUE(table.close(rid.get<std::uint32_t>()));
    auto after = fs.read({{"rid", rid}, {"len", 1}});
    ASSERT_FALSE(after.has_value());
    // The id is no longer in the table, so the error comes from the lookup and not from a read on
    // a closed descriptor.
    EXPECT_NE(after.error().find("no open file"), std::string::npos) << after.error();
    EXPECT_FALSE(fs.fstat({{"rid", 9999}}).has_value());

    auto ro = ok_json(fs.open({{"path", p}}, anything));
    // The handle was opened without options, which means read-only, so the system itself refuses
    // the write.
    EXPECT_FALSE(fs.write({{"rid", ro}, {"data", "x"}}).has_value()) << "a file opened for reading refuses writes";
    EXPECT_EQ(read_text(p), "0123456789");
}

// Stands in for the page's side of a channel: it stores each message and notes when the channel
// ends. The factory ignores the `onEvent` value, which is why the tests can pass any number or
// string there.
struct Recorder {
    std::vector<json> messages;
    bool ended = false;
    ChannelFactory factory() {
        return [this](const json&) {
            return std::optional<Channel>(Channel::to([this](const json& m) { messages.push_back(m); }, [this] { ended = true; }));
        };
    }
};

// Looks for an exact path, because one message may list several and their order is not fixed.
bool has_path(const json& message, const std::string& path) {
    for (const auto& p : message["paths"])
        if (p == path) return true;
    return false;
}

// Five writes come about 20 ms apart with a delay of 150 ms, so each falls within the quiet spell
// of the one before and the burst should give one message.
TEST(FsWatch, BurstOfChangesIsReportedOnceAfterTheQuietSpell) {
    TempDir tmp;
    ResourceTable table;
    Plugin fs(table);
    Recorder rec;
    auto rid = ok_json(fs.watch({{"paths", {tmp.path.string()}}, {"options", {{"delayMs", 150}}}, {"onEvent", "__CHANNEL__:1"}}, anything, rec.factory()));
    for (int i = 0; i < 5; ++i) {
        write_text(tmp.path / "doc.txt", "v" + std::to_string(i));
        // Runs the main loop while it waits; a plain sleep would keep the change events from being
        // delivered between the writes.
        spin_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(spin_until([&] { return !rec.messages.empty(); }));
    // Waits well past another 150 ms delay, so a second message would have arrived by the time
    // they are counted.
    spin_for(std::chrono::milliseconds(400));
    ASSERT_EQ(rec.messages.size(), 1u) << "one report per burst";
    EXPECT_EQ(rec.messages[0]["type"], "any");
    EXPECT_TRUE(has_path(rec.messages[0], tmp / "doc.txt")) << rec.messages[0].dump();

    ok_json(fs.unwatch({{"rid", rid}}));
    EXPECT_TRUE(rec.ended) << "unwatching ends the channel";
    write_text(tmp.path / "doc.txt", "after");
    // Twice the delay, enough for a watch that was still alive to report the last write.
    spin_for(std::chrono::milliseconds(300));
    EXPECT_EQ(rec.messages.size(), 1u) << "nothing arrives after unwatch";
    // The first unwatch removed the id, so a second one is an error and not a silent success.
    EXPECT_FALSE(fs.unwatch({{"rid", rid}}).has_value());
}

// Watches the same tree twice, flat and recursive, so that one set of changes shows the difference
// between them.
TEST(FsWatch, RecursiveWatchSeesSubFoldersIncludingNewOnes) {
    TempDir tmp;
    std::filesystem::create_directories(tmp.path / "sub/deeper");
    ResourceTable table;
    Plugin fs(table);
    Recorder flat, deep;
    auto opts_flat = json{{"paths", {tmp.path.string()}}, {"options", {{"delayMs", 80}}}, {"onEvent", 1}};
    auto opts_deep = json{{"paths", {tmp.path.string()}}, {"options", {{"delayMs", 80}, {"recursive", true}}}, {"onEvent", 2}};
    ok_json(fs.watch(opts_flat, anything, flat.factory()));
    ok_json(fs.watch(opts_deep, anything, deep.factory()));

    write_text(tmp.path / "sub/deeper/x.txt", "x");
    ASSERT_TRUE(spin_until([&] { return !deep.messages.empty(); }));
    EXPECT_TRUE(has_path(deep.messages.back(), tmp / "sub/deeper/x.txt")) << deep.messages.back().dump();

    // A folder made after the watch started is watched too.
    std::filesystem::create_directory(tmp.path / "later");
    // Gives the watcher time to notice the new folder and start watching it before a file is
    // written inside.
    spin_for(std::chrono::milliseconds(200));
    // Making the folder may already have sent a message, so the wait below is for one beyond this
    // count.
    size_t before = deep.messages.size();
    write_text(tmp.path / "later/y.txt", "y");
    ASSERT_TRUE(spin_until([&] { return deep.messages.size() > before; }));
    EXPECT_TRUE(has_path(deep.messages.back(), tmp / "later/y.txt")) << deep.messages.back().dump();

    // The flat watch may rightly report the new folder itself, so the check is on the paths named
    // and not on there being no messages.
    for (const auto& m : flat.messages) {
        EXPECT_FALSE(has_path(m, tmp / "sub/deeper/x.txt")) << "a flat watch does not look inside sub-folders";
        EXPECT_FALSE(has_path(m, tmp / "later/y.txt"));
    }
}

// Refused watches must answer with a readable sentence: for a missing path, an empty list of
// paths, a negative delay and an `onEvent` that is no channel.
TEST(FsWatch, RefusalsAreSentences) {
    TempDir tmp;
    Plugin fs;
    Recorder rec;
    auto missing = fs.watch({{"paths", {tmp / "gone"}}, {"onEvent", 1}}, anything, rec.factory());
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error(), "Could not watch " + tmp / "gone" + ": No such file or directory.");
    EXPECT_FALSE(fs.watch({{"paths", json::array()}, {"onEvent", 1}}, anything, rec.factory()).has_value());
    EXPECT_FALSE(fs.watch({{"paths", {tmp.path.string()}}, {"options", {{"delayMs", -5}}}, {"onEvent", 1}}, anything, rec.factory()).has_value());
    // The recorder accepts any value, so this case brings a factory that returns no channel.
    auto nochan = fs.watch({{"paths", {tmp.path.string()}}, {"onEvent", "nope"}}, anything, [](const json&) { return std::optional<Channel>(); });
    ASSERT_FALSE(nochan.has_value());
    EXPECT_EQ(nochan.error(), "The argument \"onEvent\" is not a channel.");
}

}  // namespace
}  // namespace framework::plugins::fs
