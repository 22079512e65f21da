#include "fullscreen.h"

#include <gtest/gtest.h>

namespace {

using fullscreen::Phase;
using fullscreen::Tracker;
using framework::ScreenRect;

const ScreenRect kBefore{100, 80, 1200, 800};
const ScreenRect kFull{0, 0, 1920, 1200};

TEST(FullScreen, ARequestedRoundTripTellsThePageOnceEachWayAndKeepsTheFrameFromBefore) {
    Tracker t;
    // Asked in: on from the start of the way in, nothing told until the manager reports it.
    EXPECT_EQ(t.requested("main", true, kBefore), std::nullopt);
    EXPECT_TRUE(t.is_on("main"));
    EXPECT_EQ(t.phase("main"), Phase::Entering);
    // A second request on the way in changes nothing.
    EXPECT_EQ(t.requested("main", true, kFull), std::nullopt);
    EXPECT_EQ(t.changed("main", true, kFull), std::optional<bool>(true));
    EXPECT_EQ(t.phase("main"), Phase::On);
    EXPECT_EQ(t.frame_before("main"), kBefore);
    // A repeated report of the same state tells nothing.
    EXPECT_EQ(t.changed("main", true, kFull), std::nullopt);
    // Asked out: the page hears false at once, the window counts as in until the manager says out.
    EXPECT_EQ(t.requested("main", false, kFull), std::optional<bool>(false));
    EXPECT_TRUE(t.is_on("main"));
    EXPECT_EQ(t.frame_before("main"), kBefore);
    EXPECT_EQ(t.requested("main", false, kFull), std::nullopt);
    EXPECT_EQ(t.changed("main", false, kBefore), std::nullopt);
    EXPECT_FALSE(t.is_on("main"));
    EXPECT_EQ(t.frame_before("main"), std::nullopt);
    EXPECT_TRUE(t.frames().empty());
}

TEST(FullScreen, TheWindowManagerGoingInAndOutByItselfIsToldToo) {
    Tracker t;
    EXPECT_EQ(t.changed("main-2", true, kBefore), std::optional<bool>(true));
    EXPECT_TRUE(t.is_on("main-2"));
    EXPECT_EQ(t.frame_before("main-2"), kBefore);
    // Out without a request: the page still hears that it left.
    EXPECT_EQ(t.changed("main-2", false, kBefore), std::optional<bool>(false));
    EXPECT_FALSE(t.is_on("main-2"));
    // Out again, or a request to leave a window that is not in: nothing.
    EXPECT_EQ(t.changed("main-2", false, kBefore), std::nullopt);
    EXPECT_EQ(t.requested("main-2", false, kBefore), std::nullopt);
}

TEST(FullScreen, WindowsAreKeptApartAndAGoneWindowIsForgotten) {
    Tracker t;
    t.requested("main", true, kBefore);
    t.changed("main", true, kFull);
    t.requested("main-3", true, ScreenRect{5, 6, 700, 500});
    EXPECT_TRUE(t.is_on("main-3"));
    EXPECT_FALSE(t.is_on("main-2"));
    auto frames = t.frames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].first, "main");
    EXPECT_EQ(frames[1].second, (ScreenRect{5, 6, 700, 500}));
    t.forget("main");
    EXPECT_FALSE(t.is_on("main"));
    EXPECT_TRUE(t.is_on("main-3"));
}

TEST(FullScreen, AskedBackInBeforeTheManagerLetItOutItIsStillIn) {
    Tracker t;
    t.requested("main", true, kBefore);
    t.changed("main", true, kFull);
    EXPECT_EQ(t.requested("main", false, kFull), std::optional<bool>(false));
    EXPECT_EQ(t.requested("main", true, kFull), std::optional<bool>(true));
    EXPECT_EQ(t.phase("main"), Phase::On);
    EXPECT_EQ(t.frame_before("main"), kBefore);
}

}  // namespace
