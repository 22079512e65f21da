// Asset lookup over a small packed fixture page: the missing-asset rule, MIME types and the
// bytes after the Brotli round trip.
#include "framework/assets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace framework {
namespace {

// Reads the expected side of the comparisons straight from disk. Binary mode keeps the bytes as
// they are, and a file that can't be opened reads as an empty string.
std::string file_bytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

const std::filesystem::path kRoot = PLOVIK_ASSET_ROOT;

// One case: the path as requested and the table entry whose path and bytes must come back.
struct Route {
  const char* request;
  const char* answered_by;
};

class MissingAssetRule : public ::testing::TestWithParam<Route> {};

TEST_P(MissingAssetRule, AnswersWithTheFirstEntryThatExists) {
  auto asset = lookup_asset(GetParam().request);
  ASSERT_TRUE(asset) << GetParam().request;
  EXPECT_EQ(asset->path, GetParam().answered_by) << GetParam().request;
  // substr(1) drops the leading slash. Without that, the right operand would be an absolute path
  // and operator/ would replace kRoot instead of extending it.
  EXPECT_EQ(asset->bytes, file_bytes(kRoot / std::string(GetParam().answered_by).substr(1)));
}

// The cases fix the order of the steps. "/docs" has no entry and neither has "/docs.html", so
// "/docs/index.html" answers; "/guide" stops one step earlier at "/guide.html", although
// "/guide/index.html" exists too. They also cover a trailing slash, a missing leading slash, an
// empty request, a query or fragment that is cut off, and "%20" decoded to a space.
INSTANTIATE_TEST_SUITE_P(Fixture, MissingAssetRule,
                         ::testing::Values(Route{"/", "/index.html"}, Route{"", "/index.html"},
                                           Route{"/index.html", "/index.html"},
                                           Route{"/assets/app.css", "/assets/app.css"},
                                           Route{"/guide", "/guide.html"},          // ".html" before "/index.html"
                                           Route{"/guide/", "/guide.html"},
                                           Route{"/guide/index.html", "/guide/index.html"},
                                           Route{"/docs", "/docs/index.html"},
                                           Route{"/docs/", "/docs/index.html"},
                                           Route{"/design/abc123", "/index.html"},  // a route of the page
                                           Route{"/assets/missing.js", "/index.html"},
                                           Route{"/guide?tab=2", "/guide.html"},
                                           Route{"/docs#intro", "/docs/index.html"},
                                           Route{"/assets/app.css?v=3#x", "/assets/app.css"},
                                           Route{"/assets/read%20me.txt", "/assets/read me.txt"},
                                           Route{"assets/app.css", "/assets/app.css"}));

// Each request refused here, apart from the upper-case one, is a form that lookup_asset answers:
// no suffix is added, "/" isn't mapped to the index page and "%20" isn't decoded.
TEST(AssetLookup, ExactLookupHasNoFallback) {
  EXPECT_TRUE(lookup_exact("/guide.html"));
  EXPECT_FALSE(lookup_exact("/guide"));
  EXPECT_FALSE(lookup_exact("/"));
  EXPECT_FALSE(lookup_exact("/assets/read%20me.txt"));
  EXPECT_FALSE(lookup_exact("/INDEX.HTML"));  // paths are case-sensitive
}

// Entries are kept after their first request; requests from several threads at once, first ones
// among them, all get the whole file, and a caller changing its copy changes no later answer.
TEST(AssetLookup, KeptEntriesAnswerWholeFilesToConcurrentRequests) {
  // Filled before the first thread starts and only read afterwards, so the threads can share it
  // without a lock.
  std::vector<std::string> expected;
  for (std::size_t i = 0; i < asset_count(); ++i) expected.push_back(file_bytes(kRoot / std::string(asset_path(i)).substr(1)));
  std::vector<std::thread> threads;
  // One counter per thread. Each thread writes its own element only, so the increments need no
  // lock either.
  std::vector<int> wrong(4, 0);
  // t is captured by value, because the loop variable changes and ends while the threads still
  // run. The rest is captured by reference and outlives them thanks to the join below.
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      // The rounds after the first ask again for entries whose earlier copies were altered below,
      // so damage to a kept entry would show up as a mismatch.
      for (int round = 0; round < 20; ++round)
        for (std::size_t i = 0; i < asset_count(); ++i) {
          auto asset = lookup_exact(asset_path(i));
          if (!asset || asset->bytes != expected[i]) ++wrong[t];
          // XOR with a nonzero value is sure to change the byte, so a copy that shared its storage
          // with the kept entry would spoil the next comparison. An empty file has no first byte
          // and is passed over.
          if (asset && !asset->bytes.empty()) asset->bytes[0] ^= 0x5a;
        }
    });
  // The counters may be read only once all the threads have ended.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

TEST(AssetLookup, EveryEntryRoundTripsThroughBrotli) {
  std::size_t files = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(kRoot))
    if (e.is_regular_file()) ++files;
  // Equal counts, together with the loop below finding a file with equal bytes for each entry, tie
  // the table to the folder in both directions. ASSERT stops early, as the loop would say little
  // about a table of the wrong size.
  ASSERT_EQ(asset_count(), files);
  for (std::size_t i = 0; i < asset_count(); ++i) {
    std::string path(asset_path(i));
    if (i > 0) {
      // The comparison is strict, so it also rules out the same path appearing twice.
      EXPECT_LT(asset_path(i - 1), asset_path(i));  // sorted, for the binary search
    }
    auto asset = lookup_exact(path);
    ASSERT_TRUE(asset) << path;
    EXPECT_EQ(asset->bytes, file_bytes(kRoot / path.substr(1))) << path;
    EXPECT_EQ(asset->mime, mime_type_for(path));
  }
  // An empty file is still an entry: the optional holds a value whose bytes are empty, which
  // differs from a path that isn't found.
  EXPECT_EQ(lookup_exact("/assets/empty.json")->bytes, "");
  EXPECT_EQ(lookup_exact("/assets/noise.bin")->bytes.size(), 3000u);
}

TEST(AssetLookup, CarriesOneHashPerScript) {
  // The hashes are expected in path order, main-Ab12.js before worker.mjs, and the single quotes
  // are part of each string, as a policy's source list needs them. A change to either fixture
  // script changes its hash here.
  auto hashes = csp_script_hashes();
  ASSERT_EQ(hashes.size(), 2u);
  EXPECT_EQ(hashes[0], "'sha256-ogmL2SsQv4uBbSS3VWsc6MSah50TBIkGXvEFHBfgQvY='");  // /assets/main-Ab12.js
  EXPECT_EQ(hashes[1], "'sha256-r+Qa7yRugnr/TJd0RePW6KKp5zE10x0y613lLMXs8uk='");  // /assets/worker.mjs
}

// One case: a file name and the type expected for it.
struct Mime {
  const char* path;
  const char* type;
};

class MimeTypes : public ::testing::TestWithParam<Mime> {};

// mime_type_for returns a string_view, so the comparison with the C string is by content, not by
// address.
TEST_P(MimeTypes, FollowTheExtension) { EXPECT_EQ(mime_type_for(GetParam().path), GetParam().type) << GetParam().path; }

// Beyond the plain extensions, the cases pin down the edges: case is ignored ("/a.JS"), the last
// dot decides ("index-B.Ck.js"), a dot in a folder name doesn't count ("/dir.js/file"), and a name
// that ends in a dot or has none gets the fallback type.
INSTANTIATE_TEST_SUITE_P(
    Table, MimeTypes,
    ::testing::Values(Mime{"/index.html", "text/html"}, Mime{"/a.js", "text/javascript"}, Mime{"/a.mjs", "text/javascript"},
                      Mime{"/a.JS", "text/javascript"}, Mime{"/a.css", "text/css"}, Mime{"/a.wasm", "application/wasm"},
                      Mime{"/a.svg", "image/svg+xml"}, Mime{"/a.png", "image/png"}, Mime{"/a.woff2", "font/woff2"},
                      Mime{"/a.woff", "font/woff"}, Mime{"/a.ttf", "font/ttf"}, Mime{"/a.json", "application/json"},
                      Mime{"/a.webp", "image/webp"}, Mime{"/a.jpg", "image/jpeg"}, Mime{"/a.jpeg", "image/jpeg"},
                      Mime{"/a.gif", "image/gif"}, Mime{"/favicon.ico", "image/x-icon"}, Mime{"/a.txt", "text/plain"},
                      Mime{"/assets/index-B.Ck.js", "text/javascript"}, Mime{"/a.bin", "application/octet-stream"},
                      Mime{"/noext", "application/octet-stream"}, Mime{"/dir.js/file", "application/octet-stream"},
                      Mime{"/a.", "application/octet-stream"}));

}  // namespace
}  // namespace framework
