/*
 * Checks the subcommand table in process and the failure paths by running the built companion as a
 * child process. A helper sends the child's standard error to a temporary file and returns it with
 * the exit code, and the tests then compare the last line, where the error text belongs.
 */
#include "subcommands.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

extern char** environ;

namespace {

struct RunResult {
    int code;
    std::string err;
};

// Runs the built companion and keeps its exit code and standard error.
RunResult run_companion(const std::vector<std::string>& args) {
    // The companion is looked for in the directory of the running test binary, so both must be
    // built into the same place.
    std::string exe = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "plovik-sidecars").string();
    char tmpl[] = "/tmp/plovik-sidecars-err-XXXXXX";
    int fd = ::mkstemp(tmpl);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child writes its standard error straight into the temporary file, while its standard
    // output is discarded.
    posix_spawn_file_actions_adddup2(&actions, fd, 2);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv = {exe.data()};
    // posix_spawn wants writable char pointers, so the arguments are copied; the copy must outlive
    // the spawn call.
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // Waiting first means the child has written everything before the file is read.
    if (rc == 0) ::waitpid(pid, &status, 0);
    ::close(fd);
    std::ifstream in(tmpl);
    std::stringstream s;
    s << in.rdbuf();
    ::unlink(tmpl);
    // A failed spawn or a child ended by a signal gives -1, which differs from the 1 and 2 that
    // the companion returns for its own failures.
    return {rc == 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1, s.str()};
}

std::string last_line(const std::string& text) {
    // Trailing breaks go first, or the result would be empty: "a\nb\n" gives "b".
    std::string t = text;
    while (!t.empty() && t.back() == '\n') t.pop_back();
    auto pos = t.rfind('\n');
    return pos == std::string::npos ? t : t.substr(pos + 1);
}

TEST(Companion, TheSubcommandTable) {
    std::vector<std::string> names;
    for (const auto& row : sidecars::table()) names.emplace_back(row.name);
    // The comparison includes the order, so moving a row fails here too.
    EXPECT_EQ(names, (std::vector<std::string>{"daemon", "cli", "mcp-stdio", "mcp-http", "claude-acp", "codex-turn",
                                               "agent-trace", "project", "capture", "simulator", "design-sync",
                                               "imaging", "launchmark"}));
}

TEST(Companion, SubcommandsNotBuiltYetFailWithTheirSentence) {
    struct Case {
        std::vector<std::string> args;
        const char* last;
    } cases[] = {
        {{"daemon", "--standalone", "--pair", "123456"}, "daemon is not available yet."},
        {{"project"}, "project is not available yet."},
        {{"simulator", "devices"}, "simulator is not available yet."},
        {{"imaging", "trace", "--bytes", "10", "--type", "image/png"}, "imaging is not available yet."},
    };
    for (const auto& c : cases) {
        RunResult r = run_companion(c.args);
        EXPECT_NE(r.code, 0) << c.last;
        EXPECT_EQ(last_line(r.err), c.last);
    }
}

TEST(Companion, UnknownOrMissingSubcommandExitsNonZeroWithTheErrorLast) {
    struct Case {
        std::vector<std::string> args;
        const char* last;
    } cases[] = {
        {{"Daemon"}, "Unknown subcommand \"Daemon\"."},
        {{"daemon "}, "Unknown subcommand \"daemon \"."},
        {{"--help-me"}, "Unknown subcommand \"--help-me\"."},
        {{}, "No subcommand was given."},
    };
    for (const auto& c : cases) {
        RunResult r = run_companion(c.args);
        EXPECT_EQ(r.code, 2) << c.last;
        EXPECT_EQ(last_line(r.err), c.last);
    }
}

}  // namespace
