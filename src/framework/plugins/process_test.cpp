/*
 * Checks exit codes in the test process itself, with a recording function in place of a real exit,
 * and restarts through a separate probe program whose log shows each start.
 */
#include "process.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include "test_support.h"

namespace framework::plugins::process {
namespace {

using framework::plugins::testing::read_text;
using framework::plugins::testing::TempDir;

TEST(Process, ExitHandsTheCodeToTheEventLoop) {
    std::vector<int> asked;
    Plugin plugin([&](int code) { asked.push_back(code); });
    EXPECT_TRUE(plugin.exit({{"code", 3}}).has_value());
    EXPECT_TRUE(plugin.exit(json::object()).has_value());
    // A code given as text is refused before the exit function is called, so the list below has
    // only two entries.
    EXPECT_FALSE(plugin.exit({{"code", "3"}}).has_value());
    EXPECT_EQ(asked, (std::vector<int>{3, 0}));
    EXPECT_FALSE(restart_armed());
}

TEST(Process, RestartStartsTheSameProgramWithTheSameArgumentsAfterExit) {
    TempDir tmp;
    auto log = tmp.path / "starts.log";
    auto probe = std::filesystem::path(PLOVIK_PROCESS_PROBE);
    // The restart replaces the whole process, so it has to happen in a child.
    pid_t pid = ::fork();
    if (pid == 0) {
        ::execl(probe.c_str(), probe.c_str(), log.c_str(), "extra arg", nullptr);
        ::_exit(127);
    }
    // An exec keeps the process id, so this one wait covers both runs and sees the status of the
    // second.
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the restarted program ends normally";
    // 3 counts the program, the log path and "extra arg", which stays one argument despite its
    // space.
    EXPECT_EQ(read_text(log), "first 3\nagain 3\n");
}

}  // namespace
}  // namespace framework::plugins::process
