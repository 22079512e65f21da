#include "open.h"

#include <gtest/gtest.h>

namespace {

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
            ASSERT_TRUE(path) << c.url;
            EXPECT_EQ(*path, c.path);
        }
    }
}

}  // namespace
