// The companion's tool-server subcommands run as the agents and the page run them: as a child process.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "mcp/discovery.h"
#include "mcp/test_support.h"

namespace mcp {
namespace {
namespace fs = std::filesystem;

// Has the shape of random_token's result, 64 lower-case hex digits. It is the same 16 digits four
// times over.
const std::string kToken = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// A folder of its own for each test, removed with its contents at the end. file() follows the
// layout of discovery_path for an XDG_DATA_HOME of data(). Tests declare it before the Child, so
// the process is gone before its folder is.
struct TempHome {
    TempHome() {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
        char pattern[] = "/tmp/plovik-mcp-test-XXXXXX";
        root = ::mkdtemp(pattern);
    }
    ~TempHome() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    fs::path data() const { return root / "data"; }
    fs::path file() const { return data() / "Plovik" / "mcp.json"; }
    fs::path root;
};

// The companion with the given environment; standard input, output and error are pipes.
class Child {
public:
    // Starts the companion at once with the variables given on top of the inherited environment.
    // The pipes are wrapped as data streams so that output can be read by lines.
    Child(std::vector<std::string> args, const std::vector<std::pair<std::string, std::string>>& environment) {
        GSubprocessLauncher* launcher = g_subprocess_launcher_new(
            GSubprocessFlags(G_SUBPROCESS_FLAGS_STDIN_PIPE | G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_PIPE));
        // Removed first, so that settings in the shell running the tests do not reach the child
        // unless a test names them.
        for (const char* name : {"PORT", "PLOVIK_MCP_AUTH_TOKEN", "PLOVIK_MCP_PORT", "PLOVIK_MCP_AGENT", "PLOVIK_MCP_CORS_ORIGIN"})
            g_subprocess_launcher_unsetenv(launcher, name);
        for (const auto& [name, value] : environment) g_subprocess_launcher_setenv(launcher, name.c_str(), value.c_str(), TRUE);
        std::vector<const char*> argv{PLOVIK_SIDECARS};
        for (const auto& arg : args) argv.push_back(arg.c_str());
        // The argument vector must end in a null pointer. The others point into args, which
        // outlives the spawn call.
        argv.push_back(nullptr);
        process_ = g_subprocess_launcher_spawnv(launcher, argv.data(), nullptr);
        g_object_unref(launcher);
        err_ = g_data_input_stream_new(g_subprocess_get_stderr_pipe(process_));
        out_ = g_data_input_stream_new(g_subprocess_get_stdout_pipe(process_));
    }
    // A failed ASSERT leaves a test before finish, so a process not yet waited for is killed and
    // reaped here.
    ~Child() {
        if (!waited_) {
            g_subprocess_force_exit(process_);
            g_subprocess_wait(process_, nullptr, nullptr);
        }
        // The stream wrappers and the process are owned by this object; the pipes they wrap belong
        // to the process and are not released separately.
        g_object_unref(err_);
        g_object_unref(out_);
        g_object_unref(process_);
    }

    // Blocks until a line is complete. Nothing means the end of the stream or a read error, while
    // a blank line comes back as an empty string.
    static std::optional<std::string> line_of(GDataInputStream* stream) {
        gsize length = 0;
        char* line = g_data_input_stream_read_line(stream, &length, nullptr, nullptr);
        if (!line) return std::nullopt;
        std::string text(line, length);
        g_free(line);
        return text;
    }
    // Everything read from standard error passes through here, so err_seen holds the full text for
    // later checks.
    std::optional<std::string> err_line() {
        auto line = line_of(err_);
        if (line) err_seen += *line + "\n";
        return line;
    }
    std::optional<std::string> out_line() { return line_of(out_); }

    // Reads standard error until a line holds `text`; the port of "listening on http://127.0.0.1:N".
    std::uint16_t wait_listening() {
        // run_http prints this line after writing the discovery file, so the file can be examined
        // as soon as this returns.
        while (auto line = err_line()) {
            auto at = line->find("listening on http://127.0.0.1:");
            // The searched text is 30 characters long, so the number begins at at + 30.
            if (at != std::string::npos) return static_cast<std::uint16_t>(std::stoi(line->substr(at + 30)));
        }
        // Standard error ended without the line, which means the process gave up; 0 is never a
        // listening port.
        return 0;
    }
    void write(const std::string& text) {
        g_output_stream_write_all(g_subprocess_get_stdin_pipe(process_), text.data(), text.size(), nullptr, nullptr, nullptr);
    }
    // The child sees the end of its input, which is how the relay tests ask it to finish.
    void close_input() { g_output_stream_close(g_subprocess_get_stdin_pipe(process_), nullptr, nullptr); }
    void terminate() { g_subprocess_send_signal(process_, SIGTERM); }
    // Waits for the exit, with the rest of standard error read; the exit status.
    int finish() {
        // Read to the end before waiting: a child blocked on a full pipe would never exit.
        while (err_line()) {
        }
        g_subprocess_wait(process_, nullptr, nullptr);
        waited_ = true;
        // A process ended by a signal has no exit status and gives -1, which matches none of the
        // expected codes.
        return g_subprocess_get_if_exited(process_) ? g_subprocess_get_exit_status(process_) : -1;
    }
    // Looks only at what err_line has read so far, so call it after finish. One closing line break
    // is dropped first: "a\nb\n" gives "b".
    std::string last_err_line() const {
        std::string text = err_seen;
        if (!text.empty() && text.back() == '\n') text.pop_back();
        auto at = text.rfind('\n');
        return at == std::string::npos ? text : text.substr(at + 1);
    }

    // Standard error as read so far, with a line break after each line; also printed when a check
    // fails.
    std::string err_seen;

private:
    GSubprocess* process_ = nullptr;
    GDataInputStream* err_ = nullptr;
    GDataInputStream* out_ = nullptr;
    // Set by finish so that the destructor does not kill and wait a second time.
    bool waited_ = false;
};

// Starts a server with a known token, checks the file and its folder, then provokes refusals and
// searches the whole of standard error for the token.
TEST(McpHttpProcess, WritesItsTokenOnlyIntoAPrivateDiscoveryFileAndNeverToStandardError) {
    TempHome home;
    // Port 0 lets the system choose a free one, so the test cannot clash with a running server.
    Child server({"mcp-http"}, {{"PORT", "0"}, {"XDG_DATA_HOME", home.data()}, {"PLOVIK_MCP_AUTH_TOKEN", kToken},
                                {"PLOVIK_MCP_CORS_ORIGIN", "plovik-app://localhost"}});
    const auto port = server.wait_listening();
    ASSERT_NE(port, 0) << server.err_seen;

    struct stat folder {}, file {};
    ASSERT_EQ(::lstat(home.file().parent_path().c_str(), &folder), 0);
    ASSERT_EQ(::lstat(home.file().c_str(), &file), 0);
    // The mask keeps the permission and special bits and leaves out the file type.
    EXPECT_EQ(folder.st_mode & 07777, 0700u);
    EXPECT_TRUE(S_ISREG(file.st_mode));
    EXPECT_EQ(file.st_mode & 07777, 0600u);
    auto record = read_discovery(home.file());
    ASSERT_TRUE(record);
    EXPECT_EQ((*record)["authToken"], kToken);
    EXPECT_EQ((*record)["port"], port);
    // Nothing else is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(home.file().parent_path()), fs::directory_iterator()), 1);
    auto health = json::parse(testing::http(port, {.method = "GET", .path = "/health"}).body, nullptr, false);
    EXPECT_EQ(health["discoveryPath"], home.file().string());
    EXPECT_EQ(health["authRequired"], true);

    // Every refusal that logs a line, with the token in places where it might be echoed.
    EXPECT_EQ(testing::rpc(port, kToken + "0", "{}").status, 401);
    EXPECT_EQ(testing::http(port, {.method = "POST", .path = "/mcp", .host = kToken + ":1", .body = "{}"}).status, 403);
    EXPECT_EQ(testing::http(port, {.method = "POST", .path = "/mcp", .headers = {{"Origin", kToken}}, .body = "{}"}).status, 403);
    {
        testing::Socket socket;
        ASSERT_TRUE(socket.connect(port, "plovik-app://localhost"));
        // Right length but wrong in the last digit, 0 in place of f, so a check of length or of a
        // prefix alone would let it in.
        socket.register_with(kToken.substr(0, 63) + "0");
        ASSERT_TRUE(socket.wait_closed());
        testing::Socket editor;
        ASSERT_TRUE(editor.connect(port, "plovik-app://localhost"));
        editor.register_with(kToken);
        // The closing brace is left out on purpose: this is broken JSON that contains the token,
        // sent by a registered editor.
        editor.send("{\"token\":\"" + kToken + "\"");
        ASSERT_TRUE(editor.pump([&] { return json::parse(testing::http(port, {.method = "GET", .path = "/health"}).body)["status"] == "ok"; }))
            << server.err_seen;
    }
    server.terminate();
    // finish also reads the remaining output, so the searches below cover all that the server
    // wrote.
    EXPECT_EQ(server.finish(), 0);
    // Shows that refusals were logged at all; otherwise the absence of the token would prove
    // nothing.
    EXPECT_NE(server.err_seen.find("Refused"), std::string::npos) << server.err_seen;
    EXPECT_EQ(server.err_seen.find(kToken), std::string::npos) << server.err_seen;
    // Catches a shortened quotation of the token as well, down to its first 16 digits.
    EXPECT_EQ(server.err_seen.find(kToken.substr(0, 16)), std::string::npos) << server.err_seen;
}

TEST(McpHttpProcess, RefusesASymbolicLinkInTheDiscoveryFilesPlace) {
    TempHome home;
    fs::create_directories(home.file().parent_path());
    // The folder is put in the exact state own_folder accepts, so that the link in the file's
    // place is the sole reason left to refuse.
    fs::permissions(home.file().parent_path(), fs::perms::owner_all, fs::perm_options::replace);
    const fs::path elsewhere = home.root / "elsewhere.json";
    std::ofstream(elsewhere) << "{}";
    fs::create_symlink(elsewhere, home.file());
    Child server({"mcp-http"}, {{"PORT", "0"}, {"XDG_DATA_HOME", home.data()}, {"PLOVIK_MCP_AUTH_TOKEN", kToken}});
    EXPECT_NE(server.finish(), 0);
    EXPECT_NE(server.last_err_line().find("symbolic link"), std::string::npos) << server.err_seen;
    // The link still stands and its target still holds "{}", so the server neither replaced the
    // one nor wrote through to the other.
    EXPECT_TRUE(fs::is_symlink(home.file()));
    std::ifstream in(elsewhere);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "{}");
}

TEST(McpHttpProcess, RefusesAFolderThatOthersCanReach) {
    TempHome home;
    fs::create_directories(home.data());
    const fs::path shared = home.root / "shared";
    fs::create_directories(shared);
    // The folder itself is the link here. mkdir reports that it exists, lstat then sees a link,
    // and the write is refused before a temporary file is made.
    fs::create_directory_symlink(shared, home.data() / "Plovik");
    Child server({"mcp-http"}, {{"PORT", "0"}, {"XDG_DATA_HOME", home.data()}, {"PLOVIK_MCP_AUTH_TOKEN", kToken}});
    EXPECT_NE(server.finish(), 0);
    EXPECT_NE(server.last_err_line().find("symbolic link"), std::string::npos) << server.err_seen;
    // Looks in the link's target, where a write that followed the link would have landed.
    EXPECT_FALSE(fs::exists(shared / "mcp.json"));
}

TEST(McpHttpProcess, ATakenPortEndsWithEaddrinuseAndLeavesTheDiscoveryFileAlone) {
    TempHome home;
    testing::RefusingPort taken;
    // Holding the port open makes the child's own attempt to listen fail.
    taken.listen();
    Child server({"mcp-http"}, {{"PORT", std::to_string(taken.port())}, {"XDG_DATA_HOME", home.data()}, {"PLOVIK_MCP_AUTH_TOKEN", kToken}});
    EXPECT_EQ(server.finish(), 1);
    EXPECT_NE(server.last_err_line().find("EADDRINUSE"), std::string::npos) << server.err_seen;
    // run_http returns before write_discovery when it cannot listen, so no file may appear.
    EXPECT_FALSE(fs::exists(home.file()));
}

TEST(McpHttpProcess, AMalformedSettingFailsWithItsSentence) {
    TempHome home;
    // All digits and small enough for an unsigned, so this reaches the range check and not the
    // syntax check. No token or listening port is needed, as the settings are read first.
    Child server({"mcp-http"}, {{"PORT", "76000"}, {"XDG_DATA_HOME", home.data()}});
    EXPECT_EQ(server.finish(), 2);
    EXPECT_EQ(server.last_err_line(), "PORT must be a port number from 0 to 65535, not \"76000\".");
}

TEST(McpStdioProcess, AloneItAnswersInitializeAndToolsListAndSaysNoAppIsConnected) {
    TempHome home;
    // Unlike in the test of the taken port, listen is not called, so the relay finds no server
    // behind this number.
    testing::RefusingPort nothing;
    Child relay({"mcp-stdio"}, {{"PLOVIK_MCP_PORT", std::to_string(nothing.port())}, {"XDG_DATA_HOME", home.data()}});
    relay.write(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-03-26","capabilities":{},"clientInfo":{"name":"t","version":"1"}}})" "\n");
    // A notification carries no id and gets no answer, which is why four messages bring three
    // answers.
    relay.write(R"({"jsonrpc":"2.0","method":"notifications/initialized"})" "\n");
    relay.write(R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})" "\n");
    relay.write(R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"execute","arguments":{"input":"return 1"}}})" "\n");
    relay.close_input();
    // Kept by id so that the test does not depend on the order of the answers.
    std::map<int, json> answers;
    // Ends when the relay closes its output, which follows from the input closed above.
    while (auto line = relay.out_line()) {
        json answer = json::parse(*line, nullptr, false);
        ASSERT_TRUE(answer.is_object()) << *line;
        answers[answer["id"].get<int>()] = answer;
    }
    EXPECT_EQ(relay.finish(), 0);
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[1]["result"]["protocolVersion"], "2025-03-26");
    EXPECT_EQ(answers[1]["result"]["serverInfo"]["name"], "plovik");
    EXPECT_EQ(answers[2]["result"]["tools"].size(), 2u);
    EXPECT_EQ(answers[3]["result"]["isError"], true);
    // The text of the content is itself a JSON document in a string, so it is parsed a second
    // time.
    EXPECT_EQ(json::parse(answers[3]["result"]["content"][0]["text"].get<std::string>())["appConnected"], false);
}

TEST(McpStdioProcess, RelaysToTheServerWithTheDiscoveryTokenAndTheAgent) {
    TempHome home;
    // The server runs on a thread inside the test, so only the relay is a separate process here.
    Config config;
    config.port = 0;
    config.token = kToken;
    config.socket_token = kToken;
    testing::ServerThread server(config);
    // The test writes the file itself. The relay below is given neither a port nor a token, so it
    // can reach the server only through this record.
    ASSERT_TRUE(write_discovery(home.file(), {{"authToken", kToken}, {"port", server.port()}}));
    testing::Socket editor;
    ASSERT_TRUE(editor.connect(server.port(), "plovik-app://localhost"));
    editor.register_with(kToken);
    // Waits until the server counts the editor as connected; a call sent earlier could be answered
    // as if no app were there.
    ASSERT_TRUE(editor.pump([&] { return json::parse(testing::http(server.port(), {.method = "GET", .path = "/health"}).body)["status"] == "ok"; }));

    Child relay({"mcp-stdio"}, {{"XDG_DATA_HOME", home.data()}, {"PLOVIK_MCP_AGENT", "chat-7"}});
    relay.write(R"({"jsonrpc":"2.0","id":"a","method":"tools/call","params":{"name":"execute","arguments":{"input":"return 2"}}})" "\n");
    auto request = editor.next_message();
    ASSERT_TRUE(request);
    EXPECT_EQ((*request)["args"]["agent"], "chat-7");
    EXPECT_EQ((*request)["args"]["input"], "return 2");
    // Plays the app's part: the response repeats the request's id so that the server can match it
    // to the waiting call. The result 2 must arrive at the agent as the text "2".
    editor.send(json{{"type", "response"}, {"id", (*request)["id"]}, {"ok", true}, {"result", 2}}.dump());
    std::optional<std::string> line;
    // out_line blocks, so it waits on another thread while this one keeps the editor's socket
    // going. The zero wait in the pump only asks whether the line has come.
    auto read = std::async(std::launch::async, [&] { return relay.out_line(); });
    ASSERT_TRUE(editor.pump([&] { return read.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    line = read.get();
    ASSERT_TRUE(line);
    json answer = json::parse(*line);
    EXPECT_EQ(answer["id"], "a");
    EXPECT_EQ(answer["result"]["content"][0]["text"], "2");
    relay.close_input();
    EXPECT_EQ(relay.finish(), 0);
}

TEST(McpStdioProcess, AWrongTokenIsReportedToTheAgent) {
    TempHome home;
    Config config;
    config.port = 0;
    config.token = kToken;
    config.socket_token = kToken;
    testing::ServerThread server(config);
    // The port is given directly and there is no discovery file in this home, so the wrong token
    // from the environment is the one sent.
    Child relay({"mcp-stdio"}, {{"XDG_DATA_HOME", home.data()}, {"PLOVIK_MCP_PORT", std::to_string(server.port())}, {"PLOVIK_MCP_AUTH_TOKEN", "nope"}});
    relay.write(R"({"jsonrpc":"2.0","id":5,"method":"tools/list"})" "\n");
    // Closing the input before reading also checks that a request already sent is still answered.
    relay.close_input();
    auto line = relay.out_line();
    ASSERT_TRUE(line);
    json answer = json::parse(*line);
    EXPECT_EQ(answer["id"], 5);
    // The refusal comes as a JSON-RPC error under the request's own id, and the relay still exits
    // with 0: the agent is told, and the process does not count it as its own failure.
    EXPECT_EQ(answer["error"]["code"], -32001);
    EXPECT_EQ(relay.finish(), 0);
}

}  // namespace
}  // namespace mcp
