/*
 * Asks a shell for its PATH by running it as a login shell with a short printf script and reading
 * the answer from a pipe under one deadline. The value is printed behind a marker, so that
 * whatever a profile writes to the same stream can be told apart from it. The import step picks
 * the shell and copies a successful answer into this process's environment, where children started
 * later inherit it.
 */
#include "lib/shell_path.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

extern char** environ;

namespace lib {
namespace {
constexpr const char* kMarker = "__PLOVIK_PATH__=";
}

std::optional<std::string> login_shell_path(const std::string& shell, std::chrono::milliseconds limit) {
    if (shell.empty() || shell[0] != '/') return std::nullopt;
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // dup2 clears close-on-exec on descriptor 1, while both original pipe ends close themselves
    // when the shell is executed.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Its own process group, so that a time-out ends whatever the profile started too.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    std::string script = std::string("printf '\\n") + kMarker + "%s\\n' \"$PATH\"";
    std::vector<char*> argv = {const_cast<char*>(shell.c_str()), const_cast<char*>("-l"), const_cast<char*>("-c"),
                               script.data(), nullptr};
    pid_t pid = 0;
    int rc = posix_spawn(&pid, shell.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(out[1]);
    if (rc != 0) {
        ::close(out[0]);
        return std::nullopt;
    }

    std::string text;
    bool timed_out = false;
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // Recomputed on each pass, so the limit covers the whole reading and an interrupted poll
        // does not start it afresh.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timed_out = true;
            break;
        }
        pollfd p{out[0], POLLIN, 0};
        int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) {
            timed_out = ready == 0;
            if (ready == 0) continue;
            break;
        }
        char buf[4096];
        ssize_t n = ::read(out[0], buf, sizeof buf);
        // Zero is end of file, which comes only once every copy of the write end is closed, the
        // parent's own included.
        if (n <= 0) break;
        text.append(buf, static_cast<size_t>(n));
        if (text.size() > (1 << 20)) break;
    }
    ::close(out[0]);
    if (timed_out) ::kill(-pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (timed_out || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;

    // The last marker at a line start wins. In "Welcome back\n\n__PLOVIK_PATH__=/usr/bin\n" the
    // match is at 13, so start is 13 + 1 + 16 = 30.
    auto at = text.rfind(std::string("\n") + kMarker);
    if (at == std::string::npos) return std::nullopt;
    auto start = at + 1 + std::strlen(kMarker);
    auto end = text.find('\n', start);
    std::string path = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // An empty value counts as a failure, so the import does not blank PATH.
    if (path.empty()) return std::nullopt;
    return path;
}

void import_login_shell_path(std::chrono::milliseconds limit) {
    std::string shell;
    if (const char* s = std::getenv("SHELL"); s && *s) shell = s;
    else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_shell) shell = pw->pw_shell;
    if (auto path = login_shell_path(shell, limit)) ::setenv("PATH", path->c_str(), 1);
}

}  // namespace lib
