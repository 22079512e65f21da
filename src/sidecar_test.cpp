/*
 * Covers the sidecar lookup from pure path building up to the real search. The middle test
 * recreates both candidate places in a temporary folder, so it does not depend on what is
 * installed; the running-executable tests use the test binary's own location.
 */
#include "sidecar.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

// Owns a fresh folder for one test and deletes it with its contents when the test ends, also after
// a failed ASSERT, which returns early.
struct TempDir {
    fs::path path;
    TempDir() {
        char tmpl[] = "/tmp/plovik-sidecar-XXXXXX";
        // mkdtemp overwrites the X characters in place, so the template must be a writable array
        // and not a pointer to a literal.
        path = ::mkdtemp(tmpl);
    }
    ~TempDir() { fs::remove_all(path); }
};

TEST(SidecarPath, CandidatesAreBesideTheExecutableThenTheDevelopmentCopy) {
    auto pair = sidecar::candidates_for("/opt/plovik", "/src/plovik");
    EXPECT_EQ(pair[0], fs::path("/opt/plovik/plovik-sidecars"));
    EXPECT_EQ(pair[1], fs::path("/src/plovik/binaries/plovik-sidecars-" + std::string(sidecar::target_triple())));
}

TEST(SidecarPath, RunningExecutableFolderIsTheFirstCandidate) {
    auto pair = sidecar::candidates();
    ASSERT_TRUE(pair);
    EXPECT_EQ((*pair)[0], fs::read_symlink("/proc/self/exe").parent_path() / "plovik-sidecars");
}

TEST(SidecarPath, FirstRegularFileWins) {
    TempDir dir;
    fs::create_directories(dir.path / "app");
    fs::create_directories(dir.path / "dev" / "binaries");
    auto pair = sidecar::candidates_for(dir.path / "app", dir.path / "dev");

    struct Case {
        const char* name;
        bool first_file, first_folder, second_file;
        int expected;  // index, or -1 for not found
    } cases[] = {
        {"both absent", false, false, false, -1},
        {"only development copy", false, false, true, 1},
        {"folder in place of the companion", false, true, true, 1},
        {"folder and nothing else", false, true, false, -1},
        {"beside the executable", true, false, true, 0},
    };
    for (const auto& c : cases) {
        // Both places are emptied first, since a file or folder left by the previous case would
        // change which candidate wins.
        fs::remove_all(pair[0]);
        fs::remove_all(pair[1]);
        if (c.first_file) std::ofstream(pair[0]) << "#!";
        if (c.first_folder) fs::create_directories(pair[0]);
        if (c.second_file) std::ofstream(pair[1]) << "#!";
        auto found = sidecar::first_file(pair);
        if (c.expected < 0) {
            ASSERT_FALSE(found) << c.name;
            EXPECT_EQ(found.error(), "plovik-sidecars binary not found at " + pair[0].string() + " or " +
                                         pair[1].string())
                << c.name;
        } else {
            ASSERT_TRUE(found) << c.name;
            EXPECT_EQ(*found, pair[c.expected]) << c.name;
        }
    }
}

// Needs plovik-sidecars to be built at one of the two candidate places before the tests run.
TEST(SidecarPath, FindsTheCompanionBuiltBesideTheTests) {
    auto found = sidecar::path();
    ASSERT_TRUE(found) << found.error();
    EXPECT_EQ(found->filename(), "plovik-sidecars");
}

}  // namespace
