/*
 * Runs the PATH lookup against throwaway scripts that stand in for a login shell. Each script gets
 * -l, -c and the printf script as its arguments, so it can set PATH and hand "$3" to /bin/sh, or
 * fail in a chosen way. The import test also changes SHELL and PATH of the test process itself.
 */
#include "lib/shell_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

struct FakeShell {
    fs::path dir, path;
    explicit FakeShell(const std::string& body) {
        char tmpl[] = "/tmp/plovik-shell-XXXXXX";
        dir = ::mkdtemp(tmpl);
        path = dir / "shell";
        // The unnamed stream is destroyed at the end of the statement, so the script is flushed
        // and closed before it is run.
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        ::chmod(path.c_str(), 0755);
    }
    ~FakeShell() { fs::remove_all(dir); }
};

TEST(LoginShellPath, ReadsThePathTheLoginShellPrints) {
    // A profile that greets the user first must not confuse the reading.
    FakeShell shell("echo 'Welcome back'\nPATH=/opt/tools/bin:/usr/bin\nexec /bin/sh -c \"$3\"");
    auto path = lib::login_shell_path(shell.path.string(), 5s);
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, "/opt/tools/bin:/usr/bin");
}

TEST(LoginShellPath, FailuresGiveNothing) {
    FakeShell slow("sleep 30");
    FakeShell failing("exit 3");
    FakeShell silent("exit 0");
    struct Case {
        std::string shell;
        const char* why;
    } cases[] = {
        {slow.path.string(), "takes too long"},
        {failing.path.string(), "fails"},
        {silent.path.string(), "prints nothing"},
        {"/no/such/shell", "missing"},
        {"relative-shell", "not an absolute path"},
        {"", "no shell"},
    };
    // The 300 ms limit keeps the 30-second sleeper from holding up the test.
    for (const auto& c : cases) EXPECT_FALSE(lib::login_shell_path(c.shell, 300ms)) << c.why;
}

TEST(LoginShellPath, ImportReplacesPathAndAFailureLeavesItAlone) {
    const char* before = std::getenv("PATH");
    std::string saved = before ? before : "";
    FakeShell good("PATH=/from/login/shell\nexec /bin/sh -c \"$3\"");
    ::setenv("SHELL", good.path.c_str(), 1);
    lib::import_login_shell_path(5s);
    EXPECT_STREQ(std::getenv("PATH"), "/from/login/shell");

    ::setenv("PATH", saved.c_str(), 1);
    FakeShell bad("exit 1");
    ::setenv("SHELL", bad.path.c_str(), 1);
    lib::import_login_shell_path(5s);
    // PATH was put back before the failing import, so finding /from/login/shell here would mean
    // that the failure had written something.
    EXPECT_EQ(std::string(std::getenv("PATH")), saved);
}

}  // namespace
