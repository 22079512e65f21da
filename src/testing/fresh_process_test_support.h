#pragma once
// Whole runs of the app inside a test, each in a fresh process.
//
// A plain fork() of a test process is not enough: the WebKit and JavaScriptCore libraries the test
// binary links start threads of their own, and a child forked while one of them holds a lock
// waits for it forever (seen: JSC's heap lock in JSC::initialize). So the test binary starts a
// fresh copy of itself that runs the same test again; at the same call of `in_fresh_process` the
// copy runs the child's part and ends with its answer, and the calls before it do nothing there.
// Everything the test prepares before that call is prepared again by the copy, so it must not
// depend on anything that differs between processes: name folders after `run_id()`.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace testing_support {

inline constexpr const char* kFreshCall = "PLOVIK_FRESH_PROCESS_CALL";
inline constexpr const char* kFreshRun = "PLOVIK_FRESH_PROCESS_RUN";

/// The same number in a test process and in the copies it starts: the test process's id.
inline long run_id() {
    static const long id = [] {
        const char* run = std::getenv(kFreshRun);
        return run ? std::atol(run) : static_cast<long>(::getpid());
    }();
    return id;
}

/// Counts calls within the running test, from 1: the copy runs that test alone, so counts restart
/// with each test.
inline int next_in_test(const char* counter) {
    static std::map<std::string, std::pair<const void*, int>> counts;
    const void* test = ::testing::UnitTest::GetInstance()->current_test_info();
    auto& [seen, n] = counts[counter];
    if (seen != test) {
        seen = test;
        n = 0;
    }
    return ++n;
}

/// True in a copy started by `in_fresh_process`.
inline bool in_fresh_copy() { return std::getenv(kFreshCall) != nullptr; }

/// A whole run of the app starts the page's tool server, whose port is fixed. The port's lock, the
/// same folder the page's tests take (web/test-support/tool-server-port.ts), keeps the tests that
/// need that port from meeting an app run on it. A lock left by a process that is gone is taken over.
class ToolServerPortLock {
public:
    ToolServerPortLock() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(10);
        for (;;) {
            if (::mkdir(dir_.c_str(), 0700) == 0) {
                std::ofstream(dir_ / "pid") << ::getpid();
                held_ = true;
                return;
            }
            long owner = 0;
            std::ifstream(dir_ / "pid") >> owner;  // 0 while the holder is still writing it
            if (owner > 0 && ::kill(static_cast<pid_t>(owner), 0) != 0 && errno == ESRCH) {
                std::error_code ignored;
                std::filesystem::remove_all(dir_, ignored);
                continue;
            }
            if (std::chrono::steady_clock::now() > until) {
                ADD_FAILURE() << "the tool server port stayed locked by another test (" << dir_ << ")";
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }
    ~ToolServerPortLock() {
        std::error_code ignored;
        if (held_) std::filesystem::remove_all(dir_, ignored);
    }
    ToolServerPortLock(const ToolServerPortLock&) = delete;
    ToolServerPortLock& operator=(const ToolServerPortLock&) = delete;

private:
    std::filesystem::path dir_ = std::filesystem::temp_directory_path() / "plovik-mcp-port-7600.lock";
    bool held_ = false;
};

/// Runs `child` in a fresh copy of this test binary and answers its wait status once it ends.
/// A copy still running after `limit` has its stacks printed (where gdb is installed), is killed
/// and fails the test; `describe` adds what the test knows of it so far. In the copy itself, the
/// call it was started for runs `child` and ends the process with its answer; earlier calls
/// answer -1 at once.
inline int in_fresh_process(const std::function<int()>& child, std::chrono::seconds limit,
                            const std::function<std::string()>& describe = {}) {
    int call = next_in_test("in_fresh_process");
    if (const char* want = std::getenv(kFreshCall)) {
        if (std::atoi(want) != call) return -1;
        std::fflush(nullptr);
        int code = child();
        std::fflush(nullptr);
        ::_exit(code);
    }

    ToolServerPortLock port;
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        if (entry.rfind(std::string(kFreshCall) + "=", 0) != 0 && entry.rfind(std::string(kFreshRun) + "=", 0) != 0)
            env.push_back(entry);
    }
    env.push_back(std::string(kFreshCall) + "=" + std::to_string(call));
    env.push_back(std::string(kFreshRun) + "=" + std::to_string(run_id()));
    std::vector<char*> argv{exe.data(), filter.data(), nullptr}, envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    // The copy's own test report would only repeat the test's name; what the app prints stays.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int failed = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        ADD_FAILURE() << "could not start a fresh copy of " << exe << ": " << std::strerror(failed);
        return -1;
    }

    int status = 0;
    for (auto until = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < until;) {
        if (::waitpid(pid, &status, WNOHANG) == pid) return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "the app did not end within " << limit.count() << " s" << (describe ? "; " + describe() : std::string());
    if (std::filesystem::exists("/usr/bin/gdb")) {
        std::string command = "/usr/bin/gdb -p " + std::to_string(pid) +
                              " -batch -nx -ex 'set pagination off' -ex 'thread apply all bt' >&2 2>/dev/null";
        if (std::system(command.c_str()) != 0) std::fprintf(stderr, "gdb could not read the stuck app\n");
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return status;
}

}  // namespace testing_support
