// The desktop entry, checked through GIO's own lookup of the default handler, in a throwaway home.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "deep_link.h"
#include "test_support.h"

namespace plovik::plugins::deep_link {
namespace {

using plovik::plugins::testing::read_text;
using plovik::plugins::testing::TempDir;

TempDir& home() {
  static TempDir dir;
  return dir;
}
const bool ready = [] {
  ::setenv("XDG_DATA_HOME", (home().path / "data").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home().path / "config").c_str(), 1);
  std::filesystem::create_directories(home().path / "config");
  return true;
}();

TEST(DesktopEntry, MakesTheAppTheHandlerOfPlovikLinks) {
  ASSERT_TRUE(ready);
  auto apps = home().path / "data/applications";
  // GIO only accepts an entry whose program exists: a stand-in with a space in its folder's name.
  auto exe = home().path / "Plovik App" / "plovik";
  std::filesystem::create_directories(exe.parent_path());
  plovik::plugins::testing::write_text(exe, "#!/bin/sh\n");
  std::filesystem::permissions(exe, std::filesystem::perms::owner_all);
  auto file = install_desktop_entry(apps, "com.plovik.desktop", exe);
  ASSERT_TRUE(file.has_value()) << file.error();
  std::string text = read_text(*file);
  EXPECT_NE(text.find("Exec=\"" + exe.string() + "\" %U\n"), std::string::npos) << text;
  EXPECT_NE(text.find("MimeType=x-scheme-handler/plovik;text/html;\n"), std::string::npos);

  GAppInfo* handler = g_app_info_get_default_for_uri_scheme("plovik");
  ASSERT_NE(handler, nullptr) << "no handler for plovik: links";
  EXPECT_STREQ(g_app_info_get_id(handler), "com.plovik.desktop.desktop");
  g_object_unref(handler);

  // A second run leaves the same single entry.
  auto again = install_desktop_entry(apps, "com.plovik.desktop", exe);
  ASSERT_TRUE(again.has_value());
  int entries = 0;
  for (auto& e : std::filesystem::directory_iterator(apps)) (void)e, ++entries;
  EXPECT_EQ(entries, 1);
  EXPECT_EQ(read_text(*again), text);
}

}  // namespace
}  // namespace plovik::plugins::deep_link
