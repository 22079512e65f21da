/*
 * Checks the background pools through the futures they return: tasks run on another thread,
 * blocked tasks get more threads, and a throwing task does no lasting harm. Each future is waited
 * for with a time limit before its value is taken, so a task that never runs fails the test
 * instead of hanging it.
 */
#include "framework/runtime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

TEST(Runtime, SpawnedTasksRunOffTheCallingThreadAndAnswer) {
    auto answer = framework::spawn_with_result([] { return std::this_thread::get_id(); });
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_NE(answer.get(), std::this_thread::get_id());
}

TEST(Runtime, BlockingPoolGrowsSoWaitingTasksDoNotStarveEachOther) {
    // 64 tasks that each wait for all the others can only finish if each has its own thread.
    constexpr int kTasks = 64;
    std::atomic<int> started{0};
    std::vector<std::future<bool>> answers;
    for (int n = 0; n < kTasks; ++n)
        answers.push_back(framework::spawn_blocking_with_result([&] {
            ++started;
            // With too few threads the first tasks give up after 5 seconds and return false,
            // rather than hold their threads for good.
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (started.load() < kTasks && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return started.load() == kTasks;
        }));
    for (auto& a : answers) {
        ASSERT_EQ(a.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        EXPECT_TRUE(a.get());
    }
}

TEST(Runtime, AThrowingTaskDoesNotTakeTheWorkerDown) {
    // Plain spawn gives no future, so the failure cannot be seen here; the 7 from the next task
    // shows that the pool still works.
    framework::spawn([] { throw std::runtime_error("boom"); });
    auto answer = framework::spawn_with_result([] { return 7; });
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(answer.get(), 7);
}
