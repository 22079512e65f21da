/*
 * Runs the file helpers against real files, so modes, links, renames and error codes come from the
 * system itself. Tests that touch the disk each make their own temporary folder and share no
 * files. The write tests check both the target and what is left of the temporary sibling, and one
 * forks a child that dies between the two steps. Where an error ends in the system's wording, only
 * its start is compared.
 */
#include "fsutil.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Removes the folder at the end of the scope, also when a failed ASSERT returns early from the
// test.
struct TempDir {
    fs::path path;
    TempDir() {
        // mkdtemp fills in the X's in place, so this must be a writable array.
        char tmpl[] = "/tmp/plovik-fsutil-XXXXXX";
        path = ::mkdtemp(tmpl);
    }
    ~TempDir() { fs::remove_all(path); }
};

// A missing file reads as empty, so expecting some text also proves that the file exists.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A failed stat leaves the zeroed mode, which matches none of the modes expected below.
mode_t mode_of(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 07777;
}

TEST(AtomicWrite, CreatesMissingFolderChain) {
    TempDir dir;
    fs::path target = dir.path / "a" / "b" / "c" / "file.json";
    ASSERT_TRUE(fsutil::atomic_write(target, std::string("hello")));
    EXPECT_EQ(slurp(target), "hello");
    EXPECT_FALSE(fs::exists(fsutil::temporary_sibling(target)));
}

TEST(AtomicWrite, BytesAndTextBehaveAlike) {
    TempDir dir;
    // 0 would end a C string and 255 never occurs in UTF-8, so these bytes show that the length
    // comes from the vector and that writes do not check encoding.
    std::vector<unsigned char> bytes = {0, 1, 2, 255};
    ASSERT_TRUE(fsutil::atomic_write(dir.path / "bin", bytes));
    // Without the length 4 the string would stop at its leading zero and be empty.
    EXPECT_EQ(slurp(dir.path / "bin"), std::string("\0\1\2\xff", 4));
    ASSERT_TRUE(fsutil::atomic_write(dir.path / "text", std::string_view("x")));
    EXPECT_EQ(slurp(dir.path / "text"), "x");
}

TEST(AtomicWrite, KeepsModeOfExistingFileAndGivesNewFilesTheProcessDefault) {
    TempDir dir;
    fs::path secret = dir.path / "secret";
    { std::ofstream(secret) << "old"; }
    ::chmod(secret.c_str(), 0600);
    ASSERT_TRUE(fsutil::atomic_write(secret, "new"));
    EXPECT_EQ(mode_of(secret), 0600u);
    EXPECT_EQ(slurp(secret), "new");

    // Fixes the umask so that the result does not depend on who runs the test: 0666 without 022 is
    // 0644.
    mode_t mask = ::umask(022);
    ASSERT_TRUE(fsutil::atomic_write(dir.path / "fresh", "x"));
    ::umask(mask);
    EXPECT_EQ(mode_of(dir.path / "fresh"), 0644u);
}

TEST(AtomicWrite, SiblingNameKeepsTheExtension) {
    EXPECT_EQ(fsutil::temporary_sibling("/x/remote.json"), fs::path("/x/remote.json.plovik-tmp"));
}

TEST(AtomicWrite, SymlinkedTargetKeepsItsLink) {
    TempDir dir;
    fs::create_directories(dir.path / "real");
    fs::path real = dir.path / "real" / "settings.json";
    { std::ofstream(real) << "old"; }
    fs::path link = dir.path / "settings.json";
    // The link's text is relative, so the write finds the file only if it resolves it from the
    // link's folder.
    fs::create_symlink("real/settings.json", link);
    ASSERT_TRUE(fsutil::atomic_write(link, "new"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(slurp(real), "new");
}

TEST(AtomicWrite, APlantedSymlinkAtTheSiblingIsNotFollowed) {
    TempDir dir;
    fs::path victim = dir.path / "victim";
    { std::ofstream(victim) << "untouched"; }
    fs::path target = dir.path / "doc.html";
    // An open that followed this link would write into the victim.
    fs::create_symlink(victim, fsutil::temporary_sibling(target));
    ASSERT_TRUE(fsutil::atomic_write(target, "design"));
    EXPECT_EQ(slurp(victim), "untouched");
    EXPECT_EQ(slurp(target), "design");
}

// _exit runs no destructors, so the child does not delete the folder the parent still has to
// inspect. The 7 differs from the child's ordinary exit with 0.
void die_before_rename(const fs::path&) { ::_exit(7); }

TEST(AtomicWrite, ACrashBetweenWriteAndRenameLeavesTheOldFileWhole) {
    TempDir dir;
    fs::path target = dir.path / "window-restore.json";
    ASSERT_TRUE(fsutil::atomic_write(target, "old contents"));
    // The child sets the hook in its own copy of memory, so the parent's later write runs without
    // it.
    pid_t child = ::fork();
    if (child == 0) {
        fsutil::testing::set_before_rename_hook(die_before_rename);
        (void)fsutil::atomic_write(target, "new contents that never land");
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    // A 0 here would mean that the hook never ran and the crash was not tested.
    ASSERT_EQ(WEXITSTATUS(status), 7);
    EXPECT_EQ(slurp(target), "old contents");
    // The hook runs after the write, flush and close, so the sibling is complete.
    EXPECT_EQ(slurp(fsutil::temporary_sibling(target)), "new contents that never land");
    // The next write replaces the leftover sibling.
    ASSERT_TRUE(fsutil::atomic_write(target, "third"));
    EXPECT_EQ(slurp(target), "third");
    EXPECT_FALSE(fs::exists(fsutil::temporary_sibling(target)));
}

TEST(AtomicWrite, Failures) {
    TempDir dir;
    auto root = fsutil::atomic_write("/", "x");
    ASSERT_FALSE(root);
    EXPECT_EQ(root.error(), "/ has no parent directory");

    fs::path file = dir.path / "plain";
    { std::ofstream(file) << "x"; }
    auto under_file = fsutil::atomic_write(file / "child" / "f", "x");
    ASSERT_FALSE(under_file);
    // rfind from position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(under_file.error().rfind("failed to create " + (file / "child").string() + ": ", 0), 0u)
        << under_file.error();

    fs::path folder = dir.path / "folder";
    fs::create_directories(folder / "inside");
    // The sibling lies beside the folder and is written without trouble; only the rename fails, as
    // a file cannot replace a directory. That path must also remove the sibling.
    auto over_folder = fsutil::atomic_write(folder, "x");
    ASSERT_FALSE(over_folder);
    EXPECT_EQ(over_folder.error().rfind("failed to replace " + folder.string() + ": ", 0), 0u) << over_folder.error();
    EXPECT_FALSE(fs::exists(fsutil::temporary_sibling(folder)));
    EXPECT_TRUE(fs::is_directory(folder / "inside"));
}

TEST(WriteJson, PrettyFormWithRecordKeyOrderAndNoFinalNewline) {
    TempDir dir;
    nlohmann::ordered_json config;
    // deviceName comes before allowedFolders, so sorted keys would fail the comparison.
    config["deviceName"] = "Studio";
    config["allowedFolders"] = nlohmann::ordered_json::array(
        {nlohmann::ordered_json{{"id", "a1"}, {"name", "Designs"}, {"path", "/home/u/Designs"}}});
    config["allowRemoteAgentRuns"] = true;
    config["allowRemoteControl"] = false;
    ASSERT_TRUE(fsutil::write_json(dir.path / "config.json", config));
    EXPECT_EQ(slurp(dir.path / "config.json"),
              "{\n"
              "  \"deviceName\": \"Studio\",\n"
              "  \"allowedFolders\": [\n"
              "    {\n"
              "      \"id\": \"a1\",\n"
              "      \"name\": \"Designs\",\n"
              "      \"path\": \"/home/u/Designs\"\n"
              "    }\n"
              "  ],\n"
              "  \"allowRemoteAgentRuns\": true,\n"
              "  \"allowRemoteControl\": false\n"
              "}");
}

TEST(WriteJson, ASerialisationFailureWritesNothing) {
    TempDir dir;
    // Neither byte can occur in UTF-8, so dump throws and pretty_json turns that into an error.
    nlohmann::ordered_json bad = {{"name", std::string("\xff\xfe")}};
    auto result = fsutil::write_json(dir.path / "bad.json", bad);
    ASSERT_FALSE(result);
    EXPECT_FALSE(result.error().empty());
    EXPECT_FALSE(fs::exists(dir.path / "bad.json"));
}

TEST(ReadOptional, MissingTextFolderAndBadUtf8) {
    TempDir dir;
    auto missing = fsutil::read_optional(dir.path / "none.json");
    // Two layers: the outer one holds because absence is no error, the inner one is empty.
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->has_value());

    { std::ofstream(dir.path / "ok.json") << "{\"enabled\":true} ✓"; }
    auto ok = fsutil::read_optional(dir.path / "ok.json");
    ASSERT_TRUE(ok && ok->has_value());
    EXPECT_EQ(**ok, "{\"enabled\":true} ✓");

    // On Linux a folder opens for reading and fails at the first read, so this covers the error
    // inside the read loop.
    auto folder = fsutil::read_optional(dir.path);
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().rfind("failed to read " + dir.path.string() + ": ", 0), 0u) << folder.error();

    { std::ofstream(dir.path / "latin1") << "caf\xe9"; }
    // E9 announces three bytes but is the last of four: 3 + 3 exceeds 4, so the length check
    // refuses it.
    auto latin = fsutil::read_optional(dir.path / "latin1");
    ASSERT_FALSE(latin);
    EXPECT_EQ(latin.error().rfind("failed to read ", 0), 0u);
}

}  // namespace
