// The agents' subcommands run as the page runs them: the built companion, with fake `claude` and
// `codex` programs that record what they were given and answer from a script.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "agents/child.h"

// POSIX leaves it to the program to declare this variable; no header is required to.
extern char** environ;

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Keeps empty lines as empty entries, which the argument checks rely on to see an empty argument,
// while a final newline adds none: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream s(text);
    for (std::string line; std::getline(s, line);) out.push_back(line);
    return out;
}

// Waits, bounded, for a condition that a separate process brings about.
template <class F>
bool eventually(F done) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
        if (done()) return true;
        ::poll(nullptr, 0, 20);
    }
    // One last look, in case the condition came true during the final pause.
    return done();
}

// The companion with its three standard streams on pipes.
class Companion {
public:
    // Starts the companion with `env` laid over the test's own environment. The map is read here
    // and not kept, so a test has to change it before constructing.
    Companion(const std::vector<std::string>& args, const std::map<std::string, std::string>& env) {
        // The companion is expected in the same folder as the running test program, whatever the
        // working directory is.
        std::string exe = (fs::read_symlink("/proc/self/exe").parent_path() / "plovik-sidecars").string();
        int in[2], out[2], err[2];
        // Close-on-exec keeps the pipe ends out of the companion, while the copies made by dup2
        // below lose the flag and stay open. Without it the companion would hold the writing end
        // of its own input and would not see it end when the test closes it.
        EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
        EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
        EXPECT_EQ(::pipe2(err, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        std::vector<std::string> environment;
        for (char** e = environ; *e; ++e) {
            std::string entry = *e;
            // Inherited variables that `env` sets are left out, so a name does not appear twice
            // with two values.
            if (!env.contains(entry.substr(0, entry.find('=')))) environment.push_back(entry);
        }
        for (const auto& [k, v] : env) environment.push_back(k + "=" + v);
        std::vector<char*> envp, argv = {exe.data()};
        for (auto& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);
        // posix_spawn wants writable character pointers, so the arguments are copied into strings
        // that live until the call is over.
        std::vector<std::string> copy = args;
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        EXPECT_EQ(::posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        ::close(err[1]);
        // The companion's ends were closed just above, so this process holds no writing end of the
        // output pipe and reading can reach its end.
        in_ = in[1];
        out_ = out[0];
        err_ = err[0];
    }
    ~Companion() {
        if (in_ >= 0) ::close(in_);
        // Once wait() has collected the process its number may belong to another one, so it is
        // neither killed nor waited for again.
        if (pid_ > 0 && !code_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(out_);
        ::close(err_);
    }

    // Sends the text and its newline in one write and fails the test if less goes through. ASSERT
    // returns from the function, which is why this one is void.
    void send(const std::string& line) { ASSERT_EQ(::write(in_, (line + "\n").data(), line.size() + 1), static_cast<ssize_t>(line.size() + 1)); }
    // dump() without an indent puts the message on one line, and newlines inside strings come out
    // escaped, so one message stays one input line.
    void send(const json& message) { send(message.dump()); }
    // The companion sees the end of its input. Resetting the descriptor keeps the destructor from
    // closing the same number twice.
    void close_input() {
        ::close(in_);
        in_ = -1;
    }

    // The next line of standard output; nothing when none came in time or the output ended.
    std::optional<std::string> line() {
        // One deadline for the whole call: output that arrives without a newline does not extend
        // it.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (true) {
            // Looks in the buffer before waiting, because one read can bring several lines and
            // poll would not report those already taken.
            if (auto l = reader_.next()) return l;
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
            if (left <= 0) return std::nullopt;
            pollfd fd{out_, POLLIN, 0};
            if (::poll(&fd, 1, static_cast<int>(left)) <= 0) return std::nullopt;
            // At the end of the output, text without a closing newline is still handed out once;
            // the call after that returns nothing.
            if (!reader_.fill(out_)) return reader_.rest();
        }
    }
    json message() {
        auto l = line();
        EXPECT_TRUE(l) << "no message in time";
        // Parses without exceptions: a malformed line becomes a discarded value and a missing one
        // becomes null, the two cases on which until_answer stops.
        return l ? json::parse(*l, nullptr, false) : json();
    }
    // Messages up to and including the answer to request `id`.
    std::vector<json> until_answer(int id) {
        std::vector<json> seen;
        // The bound ends the loop if the companion keeps sending messages without answering.
        for (int i = 0; i < 50; ++i) {
            json m = message();
            if (m.is_discarded() || m.is_null()) break;
            seen.push_back(m);
            // Requests from the companion carry an id of their own that may equal ours, so a
            // message with a method does not count as the answer.
            if (m.contains("id") && m["id"] == id && !m.contains("method")) break;
        }
        return seen;
    }

    // The exit code is kept, since a process can be collected just once and later calls need the
    // same answer.
    int wait() {
        if (!code_) {
            int status = 0;
            ::waitpid(pid_, &status, 0);
            // A death by signal is reported as a shell does it: signal 9 gives 137.
            code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        return *code_;
    }
    // Reads until the other side closes the stream, so it blocks while the companion runs; the
    // tests call it after wait().
    std::string err() {
        std::string text;
        char buf[4096];
        ssize_t n;
        while ((n = ::read(err_, buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
        return text;
    }

private:
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1, err_ = -1;
    // Empty until the process has been collected, which also tells the destructor whether there is
    // still something to kill.
    std::optional<int> code_;
    sidecars::agents::LineReader reader_;
};

// Trailing newlines go first, or the last line would be empty: "a\nb\n\n" gives "b".
std::string last_line(std::string text) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    auto nl = text.rfind('\n');
    return nl == std::string::npos ? text : text.substr(nl + 1);
}

// A fake `claude`: one run records its arguments; each input line is a user message answered by
// what the message asks for.
constexpr const char* kFakeClaude = R"(#!/bin/sh
n=$(ls "$FAKE_DIR" | grep -c '^args')
printf '%s\n' "$@" > "$FAKE_DIR/args.$n"
printf '%s\n' "$ENABLE_TOOL_SEARCH" > "$FAKE_DIR/env.$n"
pwd > "$FAKE_DIR/cwd.$n"
sid=""
prev=""
for a in "$@"; do
  if [ "$prev" = "--session-id" ] || [ "$prev" = "--resume" ]; then sid="$a"; fi
  prev="$a"
done
while IFS= read -r line; do
  printf '%s\n' "$line" >> "$FAKE_DIR/input.$n"
  echo '{"type":"system","subtype":"init","session_id":"'"$sid"'"}'
  case "$line" in
    *crash*)
      echo '{"type":"assistant","message":{"content":[{"type":"text","text":"half"}]}}'
      exit 3;;
    *hang*)
      exec sleep 60;;
    *permission*)
      echo '{"type":"control_request","request_id":"c1","request":{"subtype":"can_use_tool","tool_name":"mcp__plovik__execute","input":{"code":"x"},"tool_use_id":"t9"}}'
      IFS= read -r answer
      printf '%s\n' "$answer" >> "$FAKE_DIR/answers"
      echo '{"type":"result","subtype":"success","is_error":false,"usage":{"input_tokens":1,"output_tokens":1}}';;
    *)
      echo '{"type":"assistant","message":{"content":[{"type":"thinking","thinking":"hmm"},{"type":"text","text":"Done"},{"type":"tool_use","id":"t1","name":"mcp__plovik__execute","input":{"code":"1"}}]}}'
      echo 'not json'
      echo '{"type":"user","message":{"content":[{"type":"tool_result","tool_use_id":"t1","content":[{"type":"text","text":"ok"}],"is_error":false}]}}'
      echo '{"type":"result","subtype":"success","is_error":false,"usage":{"input_tokens":10,"output_tokens":5,"cache_read_input_tokens":2,"cache_creation_input_tokens":1},"total_cost_usd":0.01,"modelUsage":{"claude-sonnet-4-5":{"inputTokens":10,"contextWindow":100000}}}';;
  esac
done
)";

// A fake `codex`: records its arguments and the prompt, then answers as FAKE_CODEX says.
constexpr const char* kFakeCodex = R"(#!/bin/sh
printf '%s\n' "$@" > "$FAKE_DIR/codex-args"
cat > "$FAKE_DIR/codex-prompt"
echo '{"type":"thread.started","thread_id":"th-1"}'
echo 'Reading prompt from stdin...'
echo '{"type":"item.completed","item":{"id":"i1","type":"agent_message","text":"Recoloured."}}'
case "$FAKE_CODEX" in
  hang) exec sleep 60;;
  fail) exit 2;;
esac
echo '{"type":"turn.completed","usage":{"input_tokens":7,"cached_input_tokens":2,"output_tokens":3}}'
)";

// Gives each test a temporary folder of its own, holding the fake programs and the records they
// write. Tests adjust `env` first, then start a Companion, talk to it, and read the records to see
// what the agent was given.
class AgentSubcommands : public ::testing::Test {
protected:
    fs::path dir;
    std::map<std::string, std::string> env;

    void SetUp() override {
        char tmpl[] = "/tmp/plovik-agent-subcommands-XXXXXX";
        dir = ::mkdtemp(tmpl);
        fs::create_directories(dir / "bin");
        fs::create_directories(dir / "records");
        // The space in the name shows whether a path gets through as one argument and as a working
        // directory.
        fs::create_directories(dir / "design folder");
        write_program(dir / "bin" / "fake-claude", kFakeClaude);
        write_program(dir / "bin" / "codex", kFakeCodex);
        // The fake `claude` is named by a variable and the fake `codex` is found through PATH,
        // where its folder comes first. The system folders stay because the scripts call ls, grep,
        // cat and sleep.
        env = {{"CLAUDE_CODE_EXECUTABLE", (dir / "bin" / "fake-claude").string()},
               {"FAKE_DIR", (dir / "records").string()},
               {"PATH", (dir / "bin").string() + ":/usr/bin:/bin"}};
    }
    void TearDown() override { fs::remove_all(dir); }

    static void write_program(const fs::path& p, const char* text) {
        std::ofstream(p) << text;
        ::chmod(p.c_str(), 0755);
    }

    json request(int id, const std::string& method, json params) {
        return {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}};
    }

    // initialize and session/new with the options of a design chat; the session id.
    std::string open_session(Companion& c) {
        // Uses up request ids 1 and 2, so the tests number their own from 3.
        c.send(request(1, "initialize", {{"protocolVersion", 1}, {"clientCapabilities", json::object()}}));
        json init = c.message();
        EXPECT_EQ(init["result"]["protocolVersion"], 1);
        EXPECT_EQ(init["result"]["agentCapabilities"]["promptCapabilities"]["image"], true);
        // The options exercise different shapes on their way to the command line: empty arrays, a
        // flag, nested JSON, a list and an environment variable. The first test spells out the
        // arguments they turn into.
        json options = {{"tools", json::array()},
                        {"settingSources", json::array()},
                        {"strictMcpConfig", true},
                        {"mcpServers", {{"plovik", {{"type", "stdio"}, {"command", "/opt/p/plovik-sidecars"}, {"args", {"mcp-stdio"}}, {"alwaysLoad", true}}}}},
                        {"allowedTools", {"mcp__plovik__search", "mcp__plovik__execute"}},
                        {"effort", "low"},
                        {"env", {{"ENABLE_TOOL_SEARCH", "false"}}}};
        c.send(request(2, "session/new", {{"cwd", (dir / "design folder").string()},
                                          {"mcpServers", json::array()},
                                          {"_meta", {{"claudeCode", {{"options", options}}}, {"systemPrompt", "Design preamble"}}}}));
        json created = c.message();
        EXPECT_TRUE(created["result"]["sessionId"].is_string()) << created.dump();
        return created["result"].value("sessionId", "");
    }

    json prompt(int id, const std::string& sid, const std::string& text) {
        // The extra pair of braces makes the prompt an array holding one text block; without it
        // the block would be a bare object.
        return request(id, "session/prompt", {{"sessionId", sid}, {"prompt", {{{"type", "text"}, {"text", text}}}}});
    }
};

TEST_F(AgentSubcommands, ClaudeTurnBecomesSessionUpdatesAndAStopReason) {
    Companion c({"claude-acp"}, env);
    std::string sid = open_session(c);
    ASSERT_EQ(sid.size(), 36u);
    c.send(request(3, "session/prompt",
                   {{"sessionId", sid},
                    {"prompt", {{{"type", "image"}, {"data", "aGk="}, {"mimeType", "image/png"}}, {{"type", "text"}, {"text", "Make the heading red"}}}}}));
    auto seen = c.until_answer(3);
    ASSERT_FALSE(seen.empty());
    std::vector<std::string> kinds;
    // The answer to the prompt carries no method, so it is passed over here and checked separately
    // below.
    for (const auto& m : seen)
        if (m.value("method", "") == "session/update") {
            EXPECT_EQ(m["params"]["sessionId"], sid);
            kinds.push_back(m["params"]["update"]["sessionUpdate"]);
        }
    // One update for each thing the fake reports: thinking, text, tool use, tool result and usage.
    // Its "not json" line must leave no trace. The indexes 1 to 4 used below depend on this order.
    EXPECT_EQ(kinds, (std::vector<std::string>{"agent_thought_chunk", "agent_message_chunk", "tool_call", "tool_call_update", "usage_update"}));
    EXPECT_EQ(seen[1]["params"]["update"]["content"]["text"], "Done");
    EXPECT_EQ(seen[2]["params"]["update"]["title"], "mcp__plovik__execute");
    EXPECT_EQ(seen[3]["params"]["update"]["status"], "completed");
    EXPECT_EQ(seen[3]["params"]["update"]["content"][0]["content"]["text"], "ok");
    // The sum of the four counts in the fake's result: 10 input, 5 output, 2 cache read and 1
    // cache creation.
    EXPECT_EQ(seen[4]["params"]["update"]["used"], 18);
    // Taken from contextWindow in the fake's modelUsage entry.
    EXPECT_EQ(seen[4]["params"]["update"]["size"], 100000);
    EXPECT_EQ(seen[4]["params"]["update"]["cost"]["amount"], 0.01);
    const json& answer = seen.back();
    EXPECT_EQ(answer["result"]["stopReason"], "end_turn");
    EXPECT_EQ(answer["result"]["usage"]["cachedWriteTokens"], 1);
    EXPECT_TRUE(answer["result"]["_meta"]["quota"]["model_usage"].contains("claude-sonnet-4-5"));

    // Claude Code got every option as an argument, in the design's folder, with the options' environment.
    auto args = lines_of(read_file(dir / "records" / "args.0"));
    // Compared as a whole, so order counts too. The empty arrays for tools and settingSources
    // appear as empty arguments, and the server's keys are in alphabetical order because
    // nlohmann::json sorts them, not in the order open_session gave them.
    std::vector<std::string> expected = {"-p", "--output-format", "stream-json", "--input-format", "stream-json", "--verbose",
                                         "--permission-prompt-tool", "stdio", "--session-id", sid, "--tools", "",
                                         "--setting-sources", "", "--strict-mcp-config", "--mcp-config",
                                         R"({"mcpServers":{"plovik":{"alwaysLoad":true,"args":["mcp-stdio"],"command":"/opt/p/plovik-sidecars","type":"stdio"}}})",
                                         "--allowedTools", "mcp__plovik__search,mcp__plovik__execute", "--effort", "low",
                                         "--system-prompt", "Design preamble"};
    EXPECT_EQ(args, expected);
    EXPECT_EQ(read_file(dir / "records" / "env.0"), "false\n");
    EXPECT_EQ(read_file(dir / "records" / "cwd.0"), (dir / "design folder").string() + "\n");
    // The first input line the fake received, which should be the prompt as a stream-json user
    // message with its blocks in the same order, image first.
    json sent = json::parse(lines_of(read_file(dir / "records" / "input.0")).at(0));
    EXPECT_EQ(sent["type"], "user");
    EXPECT_EQ(sent["message"]["content"][0]["source"], (json{{"type", "base64"}, {"media_type", "image/png"}, {"data", "aGk="}}));
    EXPECT_EQ(sent["message"]["content"][1]["text"], "Make the heading red");

    // The next prompt goes to the same process; a new model starts one that resumes the session.
    c.send(prompt(4, sid, "And the button"));
    EXPECT_EQ(c.until_answer(4).back()["result"]["stopReason"], "end_turn");
    // The fake numbers its records by how many args files it finds, so a second process would have
    // left args.1.
    EXPECT_FALSE(fs::exists(dir / "records" / "args.1"));
    // The model is an argument of the program, so a running process cannot take it up; the next
    // prompt has to start another.
    c.send(request(5, "session/set_config_option", {{"sessionId", sid}, {"configId", "model"}, {"value", "opus"}}));
    json set = c.message();
    EXPECT_EQ(set["result"]["configOptions"][0]["currentValue"], "opus");
    c.send(prompt(6, sid, "Once more"));
    EXPECT_EQ(c.until_answer(6).back()["result"]["stopReason"], "end_turn");
    auto resumed = lines_of(read_file(dir / "records" / "args.1"));
    ASSERT_GE(resumed.size(), 10u);
    // Index 8 follows the eight fixed arguments from "-p" to "stdio". The first run had
    // --session-id in this place.
    EXPECT_EQ(resumed[8], "--resume");
    EXPECT_EQ(resumed[9], sid);
    // Counted from the end, so the check does not depend on how many arguments the session options
    // take up.
    EXPECT_EQ(std::vector<std::string>(resumed.end() - 4, resumed.end()),
              (std::vector<std::string>{"--model", "opus", "--system-prompt", "Design preamble"}));

    // The end of input is the orderly way to stop the companion, hence exit code 0.
    c.close_input();
    EXPECT_EQ(c.wait(), 0);
}

// The fake asks to use a tool and then blocks reading its input, so the turn can finish only if
// the client's decision makes the whole way back to it.
TEST_F(AgentSubcommands, ClaudeAsksThroughTheClientAndHearsItsAnswer) {
    Companion c({"claude-acp"}, env);
    std::string sid = open_session(c);
    c.send(prompt(3, sid, "permission please"));
    json ask;
    // Other messages may come before the request, so up to five are read; the loop ends early once
    // it is found.
    for (int i = 0; i < 5 && !ask.contains("method"); ++i) {
        json m = c.message();
        if (m.value("method", "") == "session/request_permission") ask = m;
    }
    ASSERT_TRUE(ask.contains("id")) << "no permission request";
    EXPECT_EQ(ask["params"]["toolCall"]["toolCallId"], "t9");
    EXPECT_EQ(ask["params"]["options"][2], (json{{"optionId", "reject"}, {"name", "Deny"}, {"kind", "reject_once"}}));
    // Answers with the id the companion chose, since this time the client is the one responding.
    c.send(json{{"jsonrpc", "2.0"}, {"id", ask["id"]}, {"result", {{"outcome", {{"outcome", "selected"}, {"optionId", "reject"}}}}}});
    EXPECT_EQ(c.until_answer(3).back()["result"]["stopReason"], "end_turn");
    json answer = json::parse(read_file(dir / "records" / "answers"));
    EXPECT_EQ(answer["type"], "control_response");
    EXPECT_EQ(answer["response"]["request_id"], "c1");
    // The client's "reject" option has to reach the program as its own word, "deny", under the
    // request id c1 that the fake used.
    EXPECT_EQ(answer["response"]["response"]["behavior"], "deny");
}

TEST_F(AgentSubcommands, ACancelledClaudeTurnEndsCancelledAndTheNextResumes) {
    Companion c({"claude-acp"}, env);
    std::string sid = open_session(c);
    c.send(prompt(3, sid, "hang"));
    // The record appears once the fake has read the prompt, so the cancel meets a turn that is
    // under way and not one still starting.
    ASSERT_TRUE(eventually([&] { return fs::exists(dir / "records" / "input.0"); }));
    // A notification without an id, so it gets no answer itself; its effect shows in the answer to
    // prompt 3.
    c.send(json{{"jsonrpc", "2.0"}, {"method", "session/cancel"}, {"params", {{"sessionId", sid}}}});
    EXPECT_EQ(c.until_answer(3).back()["result"]["stopReason"], "cancelled");
    c.send(prompt(4, sid, "again"));
    EXPECT_EQ(c.until_answer(4).back()["result"]["stopReason"], "end_turn");
    // The cancelled process is gone, so the next prompt runs in a second one, which must resume
    // the session to keep the conversation.
    auto resumed = lines_of(read_file(dir / "records" / "args.1"));
    ASSERT_GE(resumed.size(), 10u);
    EXPECT_EQ(resumed[8], "--resume");
}

TEST_F(AgentSubcommands, ClaudeCrashingMidTurnEndsTheCompanion) {
    Companion c({"claude-acp"}, env);
    std::string sid = open_session(c);
    // A line that is not JSON-RPC and an unknown method are answered or skipped, never fatal.
    c.send(std::string("{oops"));
    c.send(request(9, "session/load", {{"sessionId", sid}}));
    // JSON-RPC's code for an unknown method. As this is the first message to arrive, the malformed
    // line before it drew no reply.
    EXPECT_EQ(c.message()["error"]["code"], -32601);
    c.send(prompt(3, sid, "crash now"));
    // The companion ends with its own code 1; the 3 with which the fake exited appears in the
    // error text instead.
    EXPECT_EQ(c.wait(), 1);
    EXPECT_EQ(last_line(c.err()), "Claude Code stopped in the middle of a turn (exit code 3)");
}

TEST_F(AgentSubcommands, CodexTurnPassesItsEventsOn) {
    // What follows "codex-turn" is handed to Codex unchanged. The value with braces, quotes and
    // spaces would come apart if a shell or a split on spaces were involved.
    Companion c({"codex-turn", "exec", "--json", "--cd", (dir / "design folder").string(), "-c",
                 "mcp_servers.plovik.env={ \"A\" = \"b c\" }", "-"},
                env);
    c.send(json{{"prompt", "Recolour the heading; it's \"red\""}});
    std::vector<std::string> types;
    while (auto l = c.line()) types.push_back(json::parse(*l).value("type", ""));
    // The fake also prints a plain "Reading prompt from stdin..." line; it has to be dropped here,
    // as json::parse would throw on it.
    EXPECT_EQ(types, (std::vector<std::string>{"thread.started", "item.completed", "turn.completed"}));
    EXPECT_EQ(c.wait(), 0);
    // Codex gets the bare text, unwrapped from its JSON line and without an added newline.
    EXPECT_EQ(read_file(dir / "records" / "codex-prompt"), "Recolour the heading; it's \"red\"");
    EXPECT_EQ(lines_of(read_file(dir / "records" / "codex-args")),
              (std::vector<std::string>{"exec", "--json", "--cd", (dir / "design folder").string(), "-c",
                                        "mcp_servers.plovik.env={ \"A\" = \"b c\" }", "-"}));
}

TEST_F(AgentSubcommands, CodexEndingWithoutCompletionKeepsItsExitCode) {
    // Makes the fake exit with 2 before it prints turn.completed.
    env["FAKE_CODEX"] = "fail";
    Companion c({"codex-turn", "exec", "-"}, env);
    c.send(json{{"prompt", "x"}});
    std::vector<std::string> types;
    while (auto l = c.line()) types.push_back(json::parse(*l).value("type", ""));
    EXPECT_EQ(types, (std::vector<std::string>{"thread.started", "item.completed"}));
    EXPECT_EQ(c.wait(), 2);
}

TEST_F(AgentSubcommands, CancelStopsCodex) {
    env["FAKE_CODEX"] = "hang";
    Companion c({"codex-turn", "exec", "-"}, env);
    c.send(json{{"prompt", "x"}});
    // Both events are read before cancelling, so Codex is known to be running. If a line is
    // missing, the "{}" turns that into a failed comparison instead of a parse error.
    EXPECT_EQ(json::parse(c.line().value_or("{}"))["type"], "thread.started");
    EXPECT_EQ(json::parse(c.line().value_or("{}"))["type"], "item.completed");
    c.send(std::string("cancel"));
    // SIGINT is 2, so this is 130, the code a shell reports for an interrupted program.
    EXPECT_EQ(c.wait(), 128 + SIGINT);
}

TEST_F(AgentSubcommands, CodexThatCannotStartOrAPromptThatIsNotOneFails) {
    // The records folder holds no programs, so the search for codex finds nothing.
    env["PATH"] = (dir / "records").string();
    Companion missing({"codex-turn", "exec", "-"}, env);
    missing.send(json{{"prompt", "x"}});
    // The code shells use for a command that was not found.
    EXPECT_EQ(missing.wait(), 127);
    EXPECT_TRUE(last_line(missing.err()).starts_with("Plovik could not start Codex: could not start codex"));

    // Codex is still out of reach here, so the different code and message show that the input is
    // refused before a start is tried.
    Companion bad({"codex-turn", "exec", "-"}, env);
    bad.send(std::string("not a prompt"));
    EXPECT_EQ(bad.wait(), 2);
    EXPECT_EQ(last_line(bad.err()), "codex-turn: the first input line is not {\"prompt\": text}");
}

TEST_F(AgentSubcommands, AgentTraceReadsAndAnswersNothing) {
    Companion c({"agent-trace", "--environment", "production"}, env);
    c.send(json{{"type", "turn"}, {"tokens", 3}});
    c.send(std::string("not json"));
    c.close_input();
    EXPECT_EQ(c.wait(), 0);
    // The companion has exited, so this meets the end of its output at once; nothing at all means
    // neither line was answered.
    EXPECT_EQ(c.line(), std::nullopt);

    // Without the --environment argument the subcommand refuses to run.
    Companion bad({"agent-trace"}, env);
    bad.close_input();
    EXPECT_EQ(bad.wait(), 2);
}

}  // namespace
