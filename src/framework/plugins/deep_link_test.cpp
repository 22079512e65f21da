/*
 * Checks which arguments links_in keeps and that Plugin answers the latest links, or null when the
 * last set had none.
 */
#include "deep_link.h"

#include <gtest/gtest.h>

namespace framework::plugins::deep_link {
namespace {

TEST(DeepLink, OnlyLinksOfThePlovikSchemeCount) {
    EXPECT_EQ(links_in({"plovik://project?path=/a", "/home/u/doc.plovik", "PLOVIK://x", "plovikx://y", "https://plovik.example", "plovik:open"}),
              (std::vector<std::string>{"plovik://project?path=/a", "plovik:open"}));
}

TEST(DeepLink, CurrentLinksOrNull) {
    Plugin plugin;
    // This test program is started without links.
    EXPECT_TRUE(std::get<json>(*plugin.get_current({})).is_null());
    // The file path is filtered out, leaving one link; the next call passes just a path, which
    // must clear that link rather than keep it.
    plugin.set_current({"plovik://project?path=%2Fd", "/tmp/file.plovik"});
    EXPECT_EQ(std::get<json>(*plugin.get_current({})), json({"plovik://project?path=%2Fd"}));
    plugin.set_current({"/tmp/file.plovik"});
    EXPECT_TRUE(std::get<json>(*plugin.get_current({})).is_null());
}

}  // namespace
}  // namespace framework::plugins::deep_link
