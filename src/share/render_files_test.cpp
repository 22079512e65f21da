/*
 * Checks how render files are named and written, using the real file system. A table covers
 * safe_name, while the other tests call save and then look at the returned records and at the
 * contents, modes and absence of files under the temp directory's plovik-render folder. Those
 * tests share that root, so each uses its own job name, and the link test clears the whole root
 * before it plants anything there.
 */
#include "share/render_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "framework/dirs.h"
#include "share/mod.h"

namespace fs = std::filesystem;

namespace {

// lstat describes a link itself rather than its target, so a link standing in for a folder would
// not pass with the target's mode. The mask drops the file type but keeps setuid, setgid and
// sticky, so a stray one of those also fails the comparison.
unsigned mode_bits(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

snapshot::RenderedFile rendered(std::string route, std::string bytes, snapshot::RenderFormat format) {
    return {std::move(route), std::vector<std::uint8_t>(bytes.begin(), bytes.end()), format};
}

std::string contents(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

TEST(SafeName, KeepsAsciiLettersDigitsAndHyphens) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"#/Home/Hero", "Home_Hero"},
        {"#/\xC3\x9C" "ber", "ber"},          // "#", "/" and "Ü" make three "_", trimmed
        {"#/Gr\xC3\xBC\xC3\x9F" "e", "Gr__e"},  // one "_" per character, not per byte
        {"###", "frame"},
        {"", "frame"},
        {"job-42_", "job-42"},
        {"../../etc", "etc"},
        {std::string(100, 'a'), std::string(64, 'a')},
    };
    for (const auto& c : cases) EXPECT_EQ(snapshot::safe_name(c.in), c.out) << c.in;
}

TEST(SaveRenderFiles, WritesEachFrameByNumberAndRouteIntoAPrivateJobFolder) {
    // The job id is cleaned like a route, so "job/7" becomes the folder job_7. The short texts
    // stand in for image data and need not be real pictures.
    auto saved = snapshot::save("job/7", {rendered("#/Home/Hero", "png", snapshot::RenderFormat::Png),
                                          rendered("#/Home/Hero~2", "pdf", snapshot::RenderFormat::Pdf),
                                          rendered("#/Über", "jpg", snapshot::RenderFormat::Jpg)});
    ASSERT_TRUE(saved) << saved.error();
    fs::path root = framework::dirs::temp_dir() / "plovik-render";
    fs::path job = root / "job_7";
    ASSERT_EQ(saved->size(), 3u);
    EXPECT_EQ((*saved)[0].path, (job / "0-Home_Hero.png").string());
    // "#/Home/Hero~2" first becomes "__Home_Hero_2" and is then trimmed; the leading number is the
    // position in the list, counted from 0.
    EXPECT_EQ((*saved)[1].path, (job / "1-Home_Hero_2.pdf").string());
    EXPECT_EQ((*saved)[2].path, (job / "2-ber.jpg").string());
    // The record returns the route as it was given; only the path uses the cleaned name.
    EXPECT_EQ((*saved)[1].frame, "#/Home/Hero~2");
    EXPECT_EQ((*saved)[0].mime, "image/png");
    EXPECT_EQ((*saved)[1].mime, "application/pdf");
    EXPECT_EQ((*saved)[2].mime, "image/jpeg");
    EXPECT_EQ(contents(job / "1-Home_Hero_2.pdf"), "pdf");
    // Other users of the machine can neither list nor read a render job's files.
    EXPECT_EQ(mode_bits(root), 0700u);
    EXPECT_EQ(mode_bits(job), 0700u);
    EXPECT_EQ(mode_bits(job / "0-Home_Hero.png"), 0600u);
}

TEST(SaveRenderFiles, StopsAtTheFirstFileItCannotWriteAndKeepsTheOnesBefore) {
    fs::path job = framework::dirs::temp_dir() / "plovik-render" / "blocked";
    // A folder at the second file's path makes that write fail even for root, whom permission bits
    // would not stop.
    fs::create_directories(job / "1-B.png");
    auto saved = snapshot::save("blocked", {rendered("A", "a", snapshot::RenderFormat::Png), rendered("B", "b", snapshot::RenderFormat::Png),
                                            rendered("C", "c", snapshot::RenderFormat::Png)});
    ASSERT_FALSE(saved);
    // rfind with position 0 can match only at the start, so this is a prefix check that leaves the
    // system's own error text open.
    EXPECT_EQ(saved.error().rfind("Could not write " + (job / "1-B.png").string() + ": ", 0), 0u) << saved.error();
    EXPECT_EQ(contents(job / "0-A.png"), "a");
    EXPECT_FALSE(fs::exists(job / "2-C.png"));
}

TEST(SaveRenderFiles, RefusesLinksPlantedForTheRenderFolderOrAJobFolder) {
    fs::path temp = framework::dirs::temp_dir();
    fs::path elsewhere = temp / "someone-elses";
    fs::create_directories(elsewhere);
    fs::path root = temp / "plovik-render";
    // Earlier tests may have left a real folder here, and creating the link fails if the path
    // exists.
    fs::remove_all(root);
    fs::create_directory_symlink(elsewhere, root);
    auto through_root = snapshot::save("j", {rendered("A", "a", snapshot::RenderFormat::Png)});
    ASSERT_FALSE(through_root);
    EXPECT_EQ(through_root.error().rfind("Could not make " + root.string() + ": ", 0), 0u) << through_root.error();
    // This removes the link only, leaving its target in place for the second attempt.
    fs::remove(root);

    fs::create_directory(root);
    fs::create_directory_symlink(elsewhere, root / "planted");
    auto through_job = snapshot::save("planted", {rendered("A", "a", snapshot::RenderFormat::Png)});
    ASSERT_FALSE(through_job);
    EXPECT_EQ(through_job.error().rfind("Could not make " + (root / "planted").string() + ": ", 0), 0u) << through_job.error();
    // One check covers both attempts: neither link let a file through to its target.
    EXPECT_TRUE(fs::is_empty(elsewhere));
}
