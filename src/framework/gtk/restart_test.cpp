// The address a window loads again after its web process died.
#include <gtest/gtest.h>

#include "framework/gtk/window_state.h"

using framework::detail::restarted_address;

TEST(RestartedAddress, IsTheMarkedEntryAddressOfThePagesOrigin) {
    const std::pair<const char*, const char*> cases[] = {
        {"plovik-app://localhost/", "plovik-app://localhost/index.html?restarted=1"},
        {"plovik-app://localhost/index.html", "plovik-app://localhost/index.html?restarted=1"},
        // The route the page had reached, its query and its fragment went with the process.
        {"plovik-app://localhost/design/7f3a#layers", "plovik-app://localhost/index.html?restarted=1"},
        {"plovik-app://localhost/?tab=2&restarted=1", "plovik-app://localhost/index.html?restarted=1"},
        {"http://127.0.0.1:5173/open", "http://127.0.0.1:5173/index.html?restarted=1"},
    };
    for (const auto& [uri, expected] : cases) EXPECT_EQ(restarted_address(uri), expected) << uri;
}

TEST(RestartedAddress, LeavesAnAddressItCannotReadAsItIs) {
    EXPECT_EQ(restarted_address("not an address"), "not an address");
}
