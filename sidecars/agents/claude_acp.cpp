// `claude-acp`: the agent side of the agent client protocol (JSON-RPC, one message a line), with
// Claude Code's print mode behind it. One Claude Code process serves a session and reads its
// prompts as streamed JSON, so a message sent during a turn joins the same session at once.
#include <poll.h>
#include <signal.h>
#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "agents/child.h"
#include "agents/turns.h"

namespace sidecars::agents {
namespace {

using json = nlohmann::json;

// These are the codes JSON-RPC 2.0 reserves for an unknown method, bad parameters and an internal
// error. A failed turn and a process that would not start both use the last one.
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;
constexpr int kInternalError = -32603;

// Makes a random (version 4) UUID. getrandom may return fewer bytes than asked for, so the loop
// continues from where the last call stopped until all 16 are filled.
std::string new_uuid() {
    unsigned char b[16];
    std::size_t got = 0;
    while (got < sizeof b) {
        ssize_t n = ::getrandom(b + got, sizeof b - got, 0);
        if (n > 0) got += static_cast<std::size_t>(n);
    }
    // The high half of byte 6 becomes the version, 4, and the top two bits of byte 8 become the
    // variant, 10. For example 0xAB in byte 6 turns into 0x4B, and 0xFF in byte 8 into 0xBF.
    b[6] = (b[6] & 0x0F) | 0x40;
    b[8] = (b[8] & 0x3F) | 0x80;
    // 16 bytes give 32 hex digits; with 4 hyphens and the closing null that makes 37.
    char text[37];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                  b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return text;
}

// Builds the comma-separated form the command line flags take. Items that are not strings are
// skipped, so ["Read", 3, "Bash"] gives "Read,Bash". A value that is not an array gives an empty
// string, which claude_arguments uses to leave the allowed and disallowed flags out.
std::string joined(const json& list) {
    std::string out;
    if (!list.is_array()) return out;
    for (const auto& item : list) {
        if (!item.is_string()) continue;
        if (!out.empty()) out += ",";
        out += item.get<std::string>();
    }
    return out;
}

// What kind of work a tool does, as the client shows it.
std::string tool_kind(const std::string& name) {
    static const std::map<std::string, std::string> kinds = {
        {"Read", "read"},     {"Edit", "edit"},       {"MultiEdit", "edit"}, {"Write", "edit"},  {"NotebookEdit", "edit"},
        {"Glob", "search"},   {"Grep", "search"},     {"Bash", "execute"},   {"WebFetch", "fetch"}, {"WebSearch", "fetch"},
        {"TodoWrite", "think"}, {"Task", "think"},
    };
    // A tool missing from the table still gets a valid kind, "other", so new tools need no entry
    // here to be shown.
    auto it = kinds.find(name);
    return it == kinds.end() ? "other" : it->second;
}

// A tool result's content as the client's content list: its texts, in order.
json tool_content(const json& content) {
    // Stays an array even when nothing matches, so null content or a list of images alone gives an
    // empty list rather than null. Parts that are not text are dropped here; the caller sends the
    // untouched result as rawOutput beside it.
    json out = json::array();
    auto add = [&](const std::string& text) {
        out.push_back({{"type", "content"}, {"content", {{"type", "text"}, {"text", text}}}});
    };
    if (content.is_string()) add(content.get<std::string>());
    else if (content.is_array())
        for (const auto& part : content)
            if (part.is_object() && part.value("type", "") == "text" && part.contains("text") && part["text"].is_string())
                add(part["text"].get<std::string>());
    return out;
}

// Each value is both what the client sends back to choose the option and what follows --model on
// the command line. "default" is the exception: claude_arguments passes no flag for it.
const json kModelOptions = json::array({{{"value", "default"}, {"name", "Default"}},
                                        {{"value", "opus"}, {"name", "Opus"}},
                                        {{"value", "sonnet"}, {"name", "Sonnet"}},
                                        {{"value", "haiku"}, {"name", "Haiku"}}});
const json kEffortOptions = json::array({{{"value", "low"}, {"name", "Low"}},
                                         {{"value", "medium"}, {"name", "Medium"}},
                                         {{"value", "high"}, {"name", "High"}}});

// Compares with the value, not the displayed name, and case matters: "opus" is offered, "Opus" is
// not.
bool offered(const json& options, const std::string& value) {
    for (const auto& o : options)
        if (o["value"] == value) return true;
    return false;
}

// All state of one conversation. It outlives its Claude Code process: the child may end after a
// cancel or a changed setting, and the next prompt starts another from the fields kept here.
struct Session {
    std::string id;
    std::string cwd;
    json options = json::object();  // _meta.claudeCode.options
    json system_prompt;             // _meta.systemPrompt
    std::string model = "default";
    std::string effort = "medium";
    // Claude Code has this session's history, so the next process resumes it.
    bool has_history = false;
    // The id Claude Code knows the conversation by. It starts equal to id and is replaced when an
    // init event reports another one, while id stays the key the client uses.
    std::string resume_id;

    std::optional<Child> child;
    // The settings the running process was started with. prompt() compares them with model and
    // effort, which the client may have changed since.
    std::string child_model, child_effort;
    LineReader reader;
    // Oldest first: each result event answers the front one. The ids are kept as JSON because
    // JSON-RPC allows strings as well as numbers, and the reply must return the same value.
    std::deque<json> prompts;  // request ids waiting for their turn's result
    bool stopping = false;     // we ended the process (a cancel), it did not crash
    // Tool names the client answered with "allow_always". They belong to the session, so they
    // still hold after its process is replaced, and are lost when the session is opened anew.
    std::set<std::string> always_allowed;

    // The complete list goes out each time, because the client gets the state of both options
    // after opening a session and after changing either of them.
    json config_options() const {
        return json::array({{{"id", "model"},
                             {"name", "Model"},
                             {"category", "model"},
                             {"type", "select"},
                             {"currentValue", model},
                             {"options", kModelOptions}},
                            {{"id", "thought_level"},
                             {"name", "Thinking"},
                             {"category", "thought_level"},
                             {"type", "select"},
                             {"currentValue", effort},
                             {"options", kEffortOptions}}});
    }
};

// A permission question the client has not answered yet. The input is kept because an allowing
// answer to Claude Code has to hand it back as updatedInput.
struct PermissionWait {
    std::string session;
    std::string control_id;  // Claude Code's request to answer
    std::string tool;
    json input;
};

// One thread serves the client and all sessions from a single poll loop, so the state below needs
// no locks. The two Write objects are held by reference and must outlive the agent.
class Agent {
public:
    Agent(int in, const Write& out, const Write& err) : in_(in), out_(out), err_(err) {}

    // Returns 0 when the client closes its end, and 1 when poll fails or a process dies in the
    // middle of a turn.
    int run() {
        LineReader input;
        bool input_open = true;
        while (input_open) {
            // Rebuilt on every round because handling a message can start or end processes. Entry
            // 0 is the client.
            std::vector<pollfd> fds = {{in_, POLLIN, 0}};
            std::vector<Session*> watched;
            for (auto& [id, s] : sessions_)
                if (s.child) {
                    // Both lists grow together, so watched[i] belongs to fds[i + 1]. The pointers
                    // stay valid because a std::map does not move its elements.
                    fds.push_back({s.child->stdout_fd(), POLLIN, 0});
                    watched.push_back(&s);
                }
            if (::poll(fds.data(), fds.size(), -1) < 0) {
                if (errno == EINTR) continue;
                err_(std::string("claude-acp: poll failed: ") + std::strerror(errno) + "\n");
                return 1;
            }
            // Processes are drained before client input is handled. A client message can replace a
            // session or end its child, and the poll results would then no longer match what
            // watched points to.
            for (std::size_t i = 0; i < watched.size(); ++i) {
                // Any event counts, not just POLLIN: a closed pipe may report only POLLHUP, and
                // drain has to run to notice the end.
                if (!fds[i + 1].revents) continue;
                if (auto code = drain(*watched[i])) return *code;
            }
            if (fds[0].revents) {
                // Several messages may arrive in one read, so all whole lines are taken before the
                // next poll. At the end of input a last line without a break is handled too:
                // "a\nb" gives "a", then "b".
                input_open = input.fill(in_);
                std::optional<std::string> line;
                while ((line = input.next()) || (!input_open && (line = input.rest()))) receive(*line);
            }
        }
        // The client went away: every Claude Code process goes with it (their destructors stop them).
        sessions_.clear();
        return 0;
    }

private:
    int in_;
    const Write& out_;
    const Write& err_;
    std::map<std::string, Session> sessions_;
    // Keyed by the id of our own request to the client. An entry leaves when it is answered or
    // when its session's turn is cancelled.
    std::map<long long, PermissionWait> waits_;
    long long next_id_ = 1;

    // The compact form escapes line breaks inside strings, so a message stays on one line. Tool
    // output may hold bytes that are not valid UTF-8; dump would throw on them by default, and
    // here they become replacement characters.
    void send(const json& message) { out_(message.dump(-1, ' ', false, json::error_handler_t::replace) + "\n"); }
    void reply(const json& id, json result) { send({{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}}); }
    void fail(const json& id, int code, const std::string& message) {
        send({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
    }
    void update(const std::string& session, json what) {
        send({{"jsonrpc", "2.0"}, {"method", "session/update"}, {"params", {{"sessionId", session}, {"update", std::move(what)}}}});
    }

    // Sorts a message by its shape: a method with an id is a request, a method alone is a
    // notification, and an integer id alone answers a request of ours. Parsing without exceptions
    // turns bad JSON into a discarded value, which fails the object test and is skipped.
    void receive(const std::string& line) {
        if (line.find_first_not_of(" \t") == std::string::npos) return;
        json message = json::parse(line, nullptr, false);
        if (!message.is_object()) {
            err_("claude-acp: skipped a line that is not a JSON-RPC message\n");
            return;
        }
        if (message.contains("method") && message["method"].is_string()) {
            const json params = message.value("params", json::object());
            if (message.contains("id")) request(message["id"], message["method"], params);
            else notification(message["method"], params);
        } else if (message.contains("id") && message["id"].is_number_integer()) {
            answered(message["id"].get<long long>(), message);
        } else {
            err_("claude-acp: skipped a message without a method or a known id\n");
        }
    }

    Session* session_of(const json& params) {
        if (!params.is_object() || !params.contains("sessionId") || !params["sessionId"].is_string()) return nullptr;
        auto it = sessions_.find(params["sessionId"].get<std::string>());
        return it == sessions_.end() ? nullptr : &it->second;
    }

    // Keeps the client's options as they came; claude_arguments reads them again at each process
    // start. Effort and model are also copied out, since the client can change them later. An
    // effort that is not offered leaves "medium", while a model name is taken as given.
    void open_session(Session& s, const json& params) {
        s.cwd = params.value("cwd", "");
        const json meta = params.value("_meta", json::object());
        if (meta.is_object()) {
            if (meta.contains("claudeCode") && meta["claudeCode"].is_object())
                s.options = meta["claudeCode"].value("options", json::object());
            if (meta.contains("systemPrompt")) s.system_prompt = meta["systemPrompt"];
        }
        if (!s.options.is_object()) s.options = json::object();
        if (s.options.contains("effort") && s.options["effort"].is_string() && offered(kEffortOptions, s.options["effort"]))
            s.effort = s.options["effort"];
        if (s.options.contains("model") && s.options["model"].is_string()) s.model = s.options["model"];
    }

    void request(const json& id, const std::string& method, const json& params) {
        if (method == "initialize") {
            // The answer is the same whatever the client sent. Sessions can be resumed but not
            // loaded, and of the prompt extras only images are accepted, matching the blocks
            // prompt() converts.
            reply(id, {{"protocolVersion", 1},
                       {"agentCapabilities",
                        {{"loadSession", false},
                         {"promptCapabilities", {{"image", true}, {"audio", false}, {"embeddedContext", false}}},
                         {"mcpCapabilities", {{"http", false}, {"sse", false}}},
                         {"sessionCapabilities", {{"resume", json::object()}}}}},
                       {"authMethods", json::array()}});
        } else if (method == "session/new" || method == "session/resume") {
            std::string sid = method == "session/new" ? new_uuid() : params.value("sessionId", "");
            if (sid.empty()) return fail(id, kInvalidParams, "session/resume needs a sessionId");
            Session& s = sessions_[sid];
            // Opening an id that is already known starts from nothing: the assignment also drops
            // the child still held under it. No new process starts here; the first prompt does
            // that.
            s = Session{};
            s.id = sid;
            // Decides between --resume and --session-id when the first process starts. A new
            // session sets it later, at the first init event.
            s.has_history = method == "session/resume";
            s.resume_id = sid;
            open_session(s, params);
            json result = {{"configOptions", s.config_options()}};
            if (method == "session/new") result["sessionId"] = sid;
            reply(id, result);
        } else if (method == "session/set_config_option") {
            Session* s = session_of(params);
            if (!s) return fail(id, kInvalidParams, "Unknown session");
            std::string config = params.value("configId", ""), value = params.contains("value") && params["value"].is_string() ? params["value"].get<std::string>() : "";
            // Only records the choice. A running process keeps its settings until a prompt arrives
            // while it is idle.
            if (config == "model" && offered(kModelOptions, value)) s->model = value;
            else if (config == "thought_level" && offered(kEffortOptions, value)) s->effort = value;
            else return fail(id, kInvalidParams, "Unknown option " + config + " = " + value);
            reply(id, {{"configOptions", s->config_options()}});
        } else if (method == "session/prompt") {
            Session* s = session_of(params);
            if (!s) return fail(id, kInvalidParams, "Unknown session");
            // No reply is sent here unless the prompt is refused. The answer follows when the turn
            // ends, from finish_turn, or from end_process after a cancel.
            prompt(*s, id, params.value("prompt", json::array()));
        } else {
            fail(id, kMethodNotFound, "Method not found: " + method);
        }
    }

    void notification(const std::string& method, const json& params) {
        if (method != "session/cancel") return;
        Session* s = session_of(params);
        // With no turn running there is nothing to cancel, so an idle process is left alone.
        // Otherwise the prompts are not answered here: drain sees the output end and end_process
        // replies "cancelled" to them.
        if (!s || !s->child || s->prompts.empty()) return;
        // Claude Code's history is on disk; the next prompt resumes it in a new process.
        s->stopping = true;
        s->child->signal(SIGTERM);
        // The questions end with the process that asked them. Without this, a late answer could be
        // written to the next process, which never asked; now answered() finds no entry and
        // ignores it.
        for (auto it = waits_.begin(); it != waits_.end();)
            it = it->second.session == s->id ? waits_.erase(it) : std::next(it);
    }

    std::vector<std::string> claude_arguments(const Session& s) const {
        // A variable that is set but empty counts as unset, and "claude" is then looked up on
        // PATH.
        const char* exe = std::getenv("CLAUDE_CODE_EXECUTABLE");
        std::vector<std::string> argv = {exe && *exe ? exe : "claude", "-p", "--output-format", "stream-json",
                                         "--input-format", "stream-json", "--verbose", "--permission-prompt-tool", "stdio"};
        // The first process of a new session gets our UUID through --session-id. Once an init
        // event has set has_history, later processes get --resume with the id Claude Code
        // reported.
        if (s.has_history) argv.insert(argv.end(), {"--resume", s.resume_id});
        else argv.insert(argv.end(), {"--session-id", s.id});
        const json& o = s.options;
        // A tools list with no names still travels, as an empty argument, whereas the allowed and
        // disallowed lists below are left out when they are empty.
        if (o.contains("tools") && o["tools"].is_array()) argv.insert(argv.end(), {"--tools", joined(o["tools"])});
        if (o.contains("settingSources") && o["settingSources"].is_array())
            argv.insert(argv.end(), {"--setting-sources", joined(o["settingSources"])});
        if (o.value("strictMcpConfig", false)) argv.push_back("--strict-mcp-config");
        if (o.contains("mcpServers") && o["mcpServers"].is_object() && !o["mcpServers"].empty())
            argv.insert(argv.end(), {"--mcp-config", json{{"mcpServers", o["mcpServers"]}}.dump()});
        if (o.contains("allowedTools") && !joined(o["allowedTools"]).empty())
            argv.insert(argv.end(), {"--allowedTools", joined(o["allowedTools"])});
        if (o.contains("disallowedTools") && !joined(o["disallowedTools"]).empty())
            argv.insert(argv.end(), {"--disallowedTools", joined(o["disallowedTools"])});
        if (o.contains("permissionMode") && o["permissionMode"].is_string())
            argv.insert(argv.end(), {"--permission-mode", o["permissionMode"].get<std::string>()});
        argv.insert(argv.end(), {"--effort", s.effort});
        if (s.model != "default") argv.insert(argv.end(), {"--model", s.model});
        // The prompt in _meta.systemPrompt wins over the one in the options. A string replaces the
        // system prompt, an object with "append" adds to it, and any other value passes no flag.
        const json& prompt = !s.system_prompt.is_null() ? s.system_prompt : o.value("systemPrompt", json());
        if (prompt.is_string()) {
            argv.insert(argv.end(), {"--system-prompt", prompt.get<std::string>()});
        } else if (prompt.is_object() && prompt.contains("append") && prompt["append"].is_string()) {
            // The preset is Claude Code's own prompt; only the addition travels.
            argv.insert(argv.end(), {"--append-system-prompt", prompt["append"].get<std::string>()});
        }
        return argv;
    }

    std::map<std::string, std::string> claude_environment(const Session& s) const {
        std::map<std::string, std::string> env;
        if (s.options.contains("env") && s.options["env"].is_object())
            for (const auto& [k, v] : s.options["env"].items())
                if (v.is_string()) env[k] = v.get<std::string>();
        return env;
    }

    // Converts the client's blocks, makes sure a process with the right settings runs, then queues
    // the id and writes the message. During a turn it goes to the process already running.
    void prompt(Session& s, const json& id, const json& blocks) {
        json content = json::array();
        if (blocks.is_array())
            for (const auto& b : blocks) {
                // Block types other than these three are left out, and a link travels as its URI
                // in plain text. A prompt with nothing left is refused before any process starts.
                std::string type = b.is_object() ? b.value("type", "") : "";
                if (type == "text") {
                    content.push_back({{"type", "text"}, {"text", b.value("text", "")}});
                } else if (type == "image") {
                    content.push_back({{"type", "image"},
                                       {"source", {{"type", "base64"}, {"media_type", b.value("mimeType", "image/png")}, {"data", b.value("data", "")}}}});
                } else if (type == "resource_link") {
                    content.push_back({{"type", "text"}, {"text", b.value("uri", "")}});
                }
            }
        if (content.empty()) return fail(id, kInvalidParams, "The prompt is empty");

        // A new model or thinking level needs a new process; one that is busy keeps its settings.
        if (s.child && s.prompts.empty() && (s.child_model != s.model || s.child_effort != s.effort)) {
            // Closing its input lets the idle process finish by itself. It must have exited before
            // its successor resumes the same session, and end_process empties child so that the
            // block below starts one. No prompt is waiting, so no "cancelled" reply goes out.
            s.stopping = true;
            s.child->close_stdin();
            s.child->wait();
            end_process(s);
        }
        if (!s.child) {
            auto child = Child::start(claude_arguments(s), claude_environment(s), s.cwd);
            // The id is not queued yet, so this failure is its only reply.
            if (!child) return fail(id, kInternalError, "Could not start Claude Code: " + child.error());
            s.child = std::move(*child);
            s.child_model = s.model;
            s.child_effort = s.effort;
            // Half a line left by the previous process must not end up in front of the new one's
            // first line.
            s.reader = LineReader{};
            s.stopping = false;
        }
        json message = {{"type", "user"},
                        {"message", {{"role", "user"}, {"content", content}}},
                        {"parent_tool_use_id", nullptr},
                        {"session_id", s.resume_id}};
        // Queued before the write, so that a failed write still leaves the prompt on record: when
        // the output ends, drain finds it waiting and treats the exit as a crash.
        s.prompts.push_back(id);
        if (!s.child->write(message.dump(-1, ' ', false, json::error_handler_t::replace) + "\n"))
            err_("claude-acp: Claude Code no longer reads its input\n");
    }

    // Reads what Claude Code wrote; an exit code when this process must end with it.
    std::optional<int> drain(Session& s) {
        // The remaining lines are handled before the exit is judged. A process that writes its
        // result and then exits has its prompt answered first, so the queue is empty and this is
        // no crash.
        bool open = s.reader.fill(s.child->stdout_fd());
        std::optional<std::string> line;
        while ((line = s.reader.next()) || (!open && (line = s.reader.rest()))) event(s, *line);
        if (open) return std::nullopt;
        int code = s.child->wait();
        if (!s.stopping && !s.prompts.empty()) {
            // A crash mid-turn ends this companion too: the client sees the agent stop.
            err_("Claude Code stopped in the middle of a turn (exit code " + std::to_string(code) + ")\n");
            return 1;
        }
        end_process(s);
        return std::nullopt;
    }

    // Forgets an ended process and leaves the session ready for another. Prompts are still waiting
    // here only after a cancel, and each of them gets its reply, oldest first.
    void end_process(Session& s) {
        while (!s.prompts.empty()) {
            reply(s.prompts.front(), {{"stopReason", "cancelled"}});
            s.prompts.pop_front();
        }
        s.child.reset();
        s.stopping = false;
    }

    // Translates one line of Claude Code into updates for the client, or passes it on to
    // finish_turn or control_request. Other event types are ignored without a message.
    void event(Session& s, const std::string& line) {
        if (line.empty()) return;
        json e = json::parse(line, nullptr, false);
        if (!e.is_object()) {
            err_("claude-acp: skipped a line of Claude Code that is not JSON\n");
            return;
        }
        const std::string type = e.value("type", "");
        if (type == "system" && e.value("subtype", "") == "init") {
            if (e.contains("session_id") && e["session_id"].is_string()) s.resume_id = e["session_id"];
            s.has_history = true;
        } else if (type == "assistant") {
            const json content = e.contains("message") ? e["message"].value("content", json::array()) : json::array();
            for (const auto& block : content) {
                if (!block.is_object()) continue;
                std::string kind = block.value("type", "");
                if (kind == "text") {
                    update(s.id, {{"sessionUpdate", "agent_message_chunk"}, {"content", {{"type", "text"}, {"text", block.value("text", "")}}}});
                } else if (kind == "thinking") {
                    update(s.id, {{"sessionUpdate", "agent_thought_chunk"}, {"content", {{"type", "text"}, {"text", block.value("thinking", "")}}}});
                } else if (kind == "tool_use") {
                    std::string name = block.value("name", "");
                    // Announces the call under Claude Code's own id. The tool_result that comes
                    // later carries the same id and closes it as completed or failed.
                    update(s.id, {{"sessionUpdate", "tool_call"},
                                  {"toolCallId", block.value("id", "")},
                                  {"title", name},
                                  {"kind", tool_kind(name)},
                                  {"status", "in_progress"},
                                  {"rawInput", block.value("input", json::object())}});
                }
            }
        } else if (type == "user") {
            // Tool results come back as user messages in Claude Code's stream. Only those blocks
            // are reported.
            const json content = e.contains("message") ? e["message"].value("content", json::array()) : json::array();
            if (!content.is_array()) return;
            for (const auto& block : content) {
                if (!block.is_object() || block.value("type", "") != "tool_result") continue;
                const json result = block.value("content", json());
                update(s.id, {{"sessionUpdate", "tool_call_update"},
                              {"toolCallId", block.value("tool_use_id", "")},
                              {"status", block.value("is_error", false) ? "failed" : "completed"},
                              {"content", tool_content(result)},
                              {"rawOutput", result}});
            }
        } else if (type == "result") {
            finish_turn(s, e);
        } else if (type == "control_request") {
            control_request(s, e);
        }
    }

    // Reports the usage, then answers the oldest waiting prompt. The update goes first so the
    // client has the numbers before the turn closes, and it is sent even when no prompt is
    // waiting.
    void finish_turn(Session& s, const json& e) {
        const json usage = e.value("usage", json::object());
        // A missing count is 0. The default is a long long so that value() returns that type too.
        auto tokens = [&](const char* key) { return usage.is_object() ? usage.value(key, 0LL) : 0LL; };
        long long input = tokens("input_tokens"), output = tokens("output_tokens"),
                  read = tokens("cache_read_input_tokens"), write = tokens("cache_creation_input_tokens");
        const json models = e.value("modelUsage", json::object());
        // A turn may use several models, and the largest context window counts: 200000 and 1000000
        // give 1000000. If none is reported, size falls back to 200000.
        long long window = 0;
        if (models.is_object())
            for (const auto& [name, m] : models.items())
                if (m.is_object()) window = std::max(window, m.value("contextWindow", 0LL));
        json cost = e.contains("total_cost_usd") && e["total_cost_usd"].is_number()
                        ? json{{"amount", e["total_cost_usd"]}, {"currency", "USD"}}
                        : json(nullptr);
        // Cached tokens fill the context as well, so they are counted: 10 input, 200 output, 5000
        // read and 300 written give 5510 used.
        update(s.id, {{"sessionUpdate", "usage_update"},
                      {"used", input + output + read + write},
                      {"size", window > 0 ? window : 200000},
                      {"cost", cost}});
        if (s.prompts.empty()) return;
        json id = s.prompts.front();
        s.prompts.pop_front();
        const std::string subtype = e.value("subtype", "");
        // "success" alone is not enough: with is_error set, the turn goes to the last branch and
        // its result text becomes the error message.
        if (subtype == "success" && !e.value("is_error", false)) {
            reply(id, {{"stopReason", "end_turn"},
                       {"usage", {{"inputTokens", input}, {"outputTokens", output}, {"cachedReadTokens", read},
                                  {"cachedWriteTokens", write}, {"totalTokens", input + output + read + write}}},
                       {"_meta", {{"quota", {{"model_usage", models}}}}}});
        } else if (subtype == "error_max_turns") {
            reply(id, {{"stopReason", "max_turn_requests"}});
        } else {
            // The listed errors come first, one a line, then the result text, and a fixed sentence
            // if both are empty, so the client never gets an empty error.
            std::string message;
            if (e.contains("errors") && e["errors"].is_array())
                for (const auto& m : e["errors"])
                    if (m.is_string()) message += (message.empty() ? "" : "\n") + m.get<std::string>();
            if (message.empty() && e.contains("result") && e["result"].is_string()) message = e["result"];
            fail(id, kInternalError, message.empty() ? "Claude Code could not finish the turn" : message);
        }
    }

    // Claude Code matches the answer to its question by request_id, so that is returned unchanged.
    // If the process is gone, the answer is dropped.
    void control_answer(Session& s, const std::string& control_id, json response) {
        json line = {{"type", "control_response"},
                     {"response", {{"subtype", "success"}, {"request_id", control_id}, {"response", std::move(response)}}}};
        if (s.child) s.child->write(line.dump(-1, ' ', false, json::error_handler_t::replace) + "\n");
    }

    void control_request(Session& s, const json& e) {
        const std::string control_id = e.value("request_id", "");
        const json req = e.value("request", json::object());
        if (!req.is_object() || req.value("subtype", "") != "can_use_tool") {
            // Other control requests are refused explicitly, so Claude Code gets an answer instead
            // of waiting for one.
            json line = {{"type", "control_response"},
                         {"response", {{"subtype", "error"}, {"request_id", control_id}, {"error", "not supported by claude-acp"}}}};
            if (s.child) s.child->write(line.dump() + "\n");
            return;
        }
        const std::string tool = req.value("tool_name", "");
        const json input = req.value("input", json::object());
        // A tool allowed for the whole session is answered at once, with its input unchanged, and
        // the client is not asked.
        if (s.always_allowed.contains(tool)) return control_answer(s, control_id, {{"behavior", "allow"}, {"updatedInput", input}});
        // Our ids count separately from the client's. Equal numbers do not clash, because an
        // answer has no method and receive() sends it to answered().
        long long id = next_id_++;
        waits_[id] = {s.id, control_id, tool, input};
        send({{"jsonrpc", "2.0"},
              {"id", id},
              {"method", "session/request_permission"},
              {"params",
               {{"sessionId", s.id},
                {"toolCall",
                 {{"toolCallId", req.value("tool_use_id", control_id)}, {"title", tool}, {"kind", tool_kind(tool)},
                  {"status", "pending"}, {"rawInput", input}}},
                {"options", json::array({{{"optionId", "allow"}, {"name", "Allow"}, {"kind", "allow_once"}},
                                         {{"optionId", "allow_always"}, {"name", "Always allow"}, {"kind", "allow_always"}},
                                         {{"optionId", "reject"}, {"name", "Deny"}, {"kind", "reject_once"}}})}}}});
    }

    // Turns the client's choice into the answer Claude Code waits for. An unknown id, such as one
    // from a cancelled turn or a second answer to the same question, does nothing.
    void answered(long long id, const json& message) {
        auto it = waits_.find(id);
        if (it == waits_.end()) return;
        // Copied because erasing the entry destroys it, and the answer below still needs its
        // fields.
        PermissionWait wait = it->second;
        waits_.erase(it);
        auto session = sessions_.find(wait.session);
        if (session == sessions_.end()) return;
        // Stays empty when the client sends an error or an outcome other than "selected". Only the
        // two allowing ids grant the call, so everything else denies it.
        std::string option;
        if (message.contains("result") && message["result"].is_object()) {
            const json outcome = message["result"].value("outcome", json::object());
            if (outcome.is_object() && outcome.value("outcome", "") == "selected") option = outcome.value("optionId", "");
        }
        // Recorded before answering, so the tool's next request already finds it in
        // control_request.
        if (option == "allow_always") session->second.always_allowed.insert(wait.tool);
        if (option == "allow" || option == "allow_always")
            control_answer(session->second, wait.control_id, {{"behavior", "allow"}, {"updatedInput", wait.input}});
        else
            control_answer(session->second, wait.control_id, {{"behavior", "deny"}, {"message", "The user denied this tool call."}});
    }
};

}  // namespace

// Takes no arguments: any argument prints the usage and returns 2. SIGPIPE is ignored because
// writing to a process that has exited would otherwise kill this one; the write fails instead, and
// Child::write returns false.
int claude_acp(std::span<const std::string> args, int in, const Write& out, const Write& err) {
    if (!args.empty()) {
        err("Usage: plovik-sidecars claude-acp\n");
        return 2;
    }
    ::signal(SIGPIPE, SIG_IGN);
    return Agent(in, out, err).run();
}

}  // namespace sidecars::agents
