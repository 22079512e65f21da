// The embedded web page of this build: every file of web/dist comes back byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "framework/assets.h"

namespace framework {
namespace {

std::string file_bytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(EmbeddedPage, HoldsEveryFileOfTheWebBuild) {
  // Names are built relative to this folder, so a file at assets/app.js under it is looked up as
  // "/assets/app.js".
  const std::filesystem::path root = PLOVIK_ASSET_ROOT;
  std::size_t files = 0, scripts = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    ++files;
    std::string ext = e.path().extension().string();
    if (ext == ".js" || ext == ".mjs") ++scripts;
    std::string path = "/" + std::filesystem::relative(e.path(), root).generic_string();
    auto asset = lookup_exact(path);
    // ASSERT ends the test here, so the dereference below never meets an empty optional.
    ASSERT_TRUE(asset) << path << " is in web/dist but not embedded: the web page was rebuilt after this build.";
    EXPECT_EQ(asset->bytes, file_bytes(e.path())) << path;
  }
  // The loop has shown that each file on disk has an entry; equal counts then leave no room for an
  // entry without a file.
  EXPECT_EQ(asset_count(), files);
  EXPECT_EQ(csp_script_hashes().size(), scripts);
}

TEST(EmbeddedPage, RootAndRoutesServeThePage) {
  auto root = lookup_asset("/");
  ASSERT_TRUE(root);
  EXPECT_EQ(root->path, "/index.html");
  EXPECT_EQ(root->mime, "text/html");
  // Needs a path that matches no file, with or without ".html" or "/index.html", so that the last
  // fallback answers with the index page.
  auto route = lookup_asset("/settings/general");
  ASSERT_TRUE(route);
  EXPECT_EQ(route->bytes, root->bytes);
}

}  // namespace
}  // namespace framework
