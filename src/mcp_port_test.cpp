/*
 * Checks the table parser on fixed text and the rest against real listener processes. The fixture
 * class starts a helper program under a chosen argv, learns its port from the first line it
 * prints, and kills and reaps it at the end unless a test has already collected its status. The
 * helper is steered through environment variables added for it alone. The stop tests then use the
 * child's wait status to tell which signal ended it, or that it still runs.
 */
#include "mcp_port.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

// The fixture listener started under a chosen command line; killed at the end if still there.
class Listener {
public:
    // The executed file is MCP_PORT_FIXTURE whatever argv[0] says, so /proc shows the command line
    // the test chose. The constructor blocks until the helper has printed its port or closed its
    // output.
    Listener(std::vector<std::string> argv, bool ignore_term, const char* status = "no_app") {
        int out[2];
        EXPECT_EQ(::pipe(out), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<std::string> env_text;
        for (char** e = environ; *e; ++e) env_text.emplace_back(*e);
        env_text.push_back(std::string("MCP_PORT_FIXTURE_STATUS=") + status);
        if (ignore_term) env_text.push_back("MCP_PORT_FIXTURE_IGNORE_TERM=1");
        std::vector<char*> env, args;
        // Pointers are taken only once env_text is complete, because a later push_back could move
        // the strings and leave them dangling.
        for (auto& e : env_text) env.push_back(e.data());
        env.push_back(nullptr);
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        EXPECT_EQ(::posix_spawn(&pid_, MCP_PORT_FIXTURE, &actions, nullptr, args.data(), env.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        char line[32] = {};
        std::size_t used = 0;
        // Reads single bytes up to a newline, end of file or 31 characters. The newline stays in
        // the zeroed buffer, where atoi stops at it; no output at all gives port 0.
        while (used < sizeof line - 1) {
            ssize_t got = ::read(out[0], line + used, 1);
            if (got <= 0 || line[used] == '\n') break;
            ++used;
        }
        ::close(out[0]);
        port_ = static_cast<std::uint16_t>(std::atoi(line));
    }
    ~Listener() {
        // Once the child is reaped its pid may belong to another process, so it must not be
        // signalled again.
        if (!reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    std::uint16_t port() const { return port_; }
    pid_t pid() const { return pid_; }
    // The wait status once it has ended; nothing while it runs.
    std::optional<int> ended() {
        int status = 0;
        // waitpid returns 0 while the child runs and hands out its status only once, so the status
        // is kept for later calls.
        if (reaped_ || ::waitpid(pid_, &status, WNOHANG) == pid_) {
            if (!reaped_) status_ = status;
            reaped_ = true;
            return status_;
        }
        return std::nullopt;
    }

private:
    pid_t pid_ = 0;
    std::uint16_t port_ = 0;
    bool reaped_ = false;
    int status_ = 0;
};

TEST(McpPort, ReadsListeningRowsOfBothTables) {
    const char* v4 =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
        "   0: 0100007F:1DB0 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 4242 1 0000 100 0 0 10 0\n"
        "   1: 0100007F:1DB0 0100007F:9C40 01 00000000:00000000 00:00000000 00000000  1000        0 4343 1 0000 20 4 30 10 -1\n"
        "   2: 00000000:1DB1 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 4444 1 0000 100 0 0 10 0\n";
    // 1DB0 is 7600. Row 1 has that port too, but its state is 01, so only inode 4242 counts.
    EXPECT_EQ(mcp_port::listening_inodes(v4, 7600), (std::set<unsigned long>{4242}));
    EXPECT_EQ(mcp_port::listening_inodes(v4, 7601), (std::set<unsigned long>{4444}));
    const char* v6 =
        "  sl  local_address                         remote_address                        st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
        "   0: 00000000000000000000000001000000:1DB0 00000000000000000000000000000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 777 1 0000 100 0 0 10 0\n";
    EXPECT_EQ(mcp_port::listening_inodes(v6, 7600), (std::set<unsigned long>{777}));
    // The first line is dropped as the header, and the second has too few fields to be a row.
    EXPECT_TRUE(mcp_port::listening_inodes("garbage\nmore garbage", 7600).empty());
}

TEST(McpPort, TellsToolServerCommandLinesFromOthers) {
    EXPECT_TRUE(mcp_port::is_tool_server("/opt/Plovik/plovik-sidecars mcp-http"));
    EXPECT_TRUE(mcp_port::is_tool_server("node /home/a/plovik-mcp/server.js"));
    EXPECT_TRUE(mcp_port::is_tool_server("bun run packages/mcp/src/index.ts"));
    // The fragment includes the mcp-http argument, so the same program in another role does not
    // match.
    EXPECT_FALSE(mcp_port::is_tool_server("/opt/Plovik/plovik-sidecars daemon"));
    EXPECT_FALSE(mcp_port::is_tool_server("python3 -m http.server 7600"));
    EXPECT_FALSE(mcp_port::is_tool_server(""));
}

TEST(McpPort, FindsTheListenerAndItsCommandLine) {
    Listener listener({"plovik-sidecars", "mcp-http"}, false);
    ASSERT_NE(listener.port(), 0);
    EXPECT_TRUE(mcp_port::port_has_listener(listener.port()));
    // Comparing the whole list also shows that no other process of this user, the test's own
    // included, holds the socket.
    EXPECT_EQ(mcp_port::listening_pids(listener.port()), (std::vector<pid_t>{listener.pid()}));
    EXPECT_EQ(mcp_port::command_line(listener.pid()), "plovik-sidecars mcp-http");
    EXPECT_TRUE(mcp_port::has_orphan_server(listener.port()));
}

TEST(McpPort, AnOrphanThatIgnoresTermIsKilled) {
    Listener orphan({"plovik-sidecars", "mcp-http"}, true);
    ASSERT_NE(orphan.port(), 0);
    // With SIGTERM ignored, this call waits out its 3 s before it turns to SIGKILL.
    EXPECT_TRUE(mcp_port::stop_orphan_mcp_server(orphan.port()));
    EXPECT_FALSE(mcp_port::port_has_listener(orphan.port()));
    // A dying process can free its port shortly before it can be waited for, so its status is
    // polled for.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::optional<int> status;
    while (!(status = orphan.ended()) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFSIGNALED(*status));
    EXPECT_EQ(WTERMSIG(*status), SIGKILL);
}

TEST(McpPort, AnOrphanThatHonoursTermStopsOnIt) {
    Listener orphan({"/usr/lib/plovik/plovik-sidecars", "mcp-http"}, false);
    EXPECT_TRUE(mcp_port::stop_orphan_mcp_server(orphan.port()));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::optional<int> status;
    while (!(status = orphan.ended()) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(status);
    // WTERMSIG is 0 after a normal exit, so this shows that the signal itself ended the process.
    EXPECT_EQ(WTERMSIG(*status), SIGTERM);
}

TEST(McpPort, NeverSignalsAForeignListenerOrAServerWithAnEditor) {
    struct Case {
        std::vector<std::string> argv;
        const char* status;
    } cases[] = {
        {{"python3", "-m", "http.server"}, "no_app"},      // answers like an orphan, but is not a tool server
        {{"plovik-sidecars", "daemon"}, "no_app"},          // Plovik's, but not the tool server
        {{"plovik-sidecars", "mcp-http"}, "ok"},            // a tool server still serving an editor
        {{"plovik-sidecars", "mcp-http"}, "no_app, maybe"}, // not exactly "no_app"
    };
    for (const auto& c : cases) {
        Listener listener(c.argv, false, c.status);
        ASSERT_NE(listener.port(), 0);
        EXPECT_FALSE(mcp_port::stop_orphan_mcp_server(listener.port())) << c.argv[0] << " " << c.status;
        // A signal that ended the listener would give a status here, and an empty result means it
        // still runs.
        EXPECT_FALSE(listener.ended()) << c.argv[0] << " " << c.status;
        EXPECT_TRUE(mcp_port::port_has_listener(listener.port()));
    }
}

TEST(McpPort, NothingOnThePortIsNoOrphan) {
    // A port just given back by a listener that ended.
    std::uint16_t port = 0;
    {
        Listener gone({"plovik-sidecars", "mcp-http"}, false);
        port = gone.port();
    }
    // The listener was killed and reaped at the end of the block, so the health request finds
    // nobody to answer it and the stop gives up before looking for processes.
    EXPECT_FALSE(mcp_port::has_orphan_server(port));
    EXPECT_FALSE(mcp_port::stop_orphan_mcp_server(port));
}

}  // namespace
