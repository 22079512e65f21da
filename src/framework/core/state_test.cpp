/*
 * Tests the process-wide store of one object per type. Registrations last as long as the process,
 * so each test uses types of its own.
 */
#include "framework/state.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {
struct Counter {
    explicit Counter(int start) : value(start) {}
    int value;
};
struct NeverRegistered {};
struct Twice {};
}  // namespace

TEST(ManagedState, ObjectIsBuiltOnceAndSharedAcrossThreads) {
    auto& made = framework::manage<Counter>(41);
    ++framework::state<Counter>().value;
    // Equal addresses show that no copy was made.
    EXPECT_EQ(&made, &framework::state<Counter>());
    int seen = 0;
    std::thread([&] { seen = framework::state<Counter>().value; }).join();
    EXPECT_EQ(seen, 42);
}

TEST(ManagedStateDeathTest, ReadingAnUnregisteredTypeStopsTheProcess) {
    // The statement runs in a child process whose error output must match the text, so the abort
    // does not end the test run.
    EXPECT_DEATH(framework::state<NeverRegistered>(), "never registered");
}

TEST(ManagedStateDeathTest, RegisteringATypeTwiceStopsTheProcess) {
    EXPECT_DEATH(
        {
            framework::manage<Twice>();
            framework::manage<Twice>();
        },
        "registered twice");
}
