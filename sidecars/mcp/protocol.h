#pragma once
// The tool server's MCP side, apart from any transport: the tool list, the JSON-RPC 2.0 answers and
// the translation of a tool call into an editor command and of the editor's answer into a tool result.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace mcp {

using json = nlohmann::json;

inline constexpr std::size_t kMaxBody = 8u * 1024 * 1024;
inline constexpr std::string_view kServerName = "plovik";

// The version the server reports; the editor compares its major.minor.
std::string_view server_version();

// The design API's tool texts (embedded at build time).
const json& tool_texts();
std::string text(std::string_view key);

// What a tool call asks of the editor: one command with its arguments.
struct Command {
    std::string name;
    json args;
};

// How one editor call ended.
struct Outcome {
    bool ok = false;
    json result;            // ok
    std::string error;      // not ok
    std::string error_name; // not ok, may be empty
};

struct Options {
    std::set<std::string> disabled_tools;
    std::string compat = "native";
    // Added to every tool call's arguments when not empty (the chat that runs the agent).
    std::string agent;
};

// The tools as tools/list lists them (disabled ones left out).
json tool_list(const Options& options);
// The tools as /health describes them.
json health_tools(const Options& options);

// A snippet and its named TSX blocks as one execute source; a bad block name fails.
std::expected<std::string, std::string> join_execute_source(std::string_view snippet, const json& blocks, bool dry_run);

// A tools/call of `tool` with `arguments` as the editor command it stands for, or the reason it is not one.
std::expected<Command, std::string> command_for(std::string_view tool, const json& arguments, const Options& options);

// An editor answer as the result of a tools/call.
json tool_result(const Outcome& outcome);
// A failure the agent should read as a tool result (isError).
json tool_error(std::string_view message);
// What a tool call answers while no editor window is connected.
json no_app_result();

// Runs an editor command and calls back once with its outcome; the caller adds deadlines and time-outs.
using Forward = std::function<void(Command, std::function<void(Outcome)>)>;
// Called once per message: the answer, or nothing for a notification.
using Reply = std::function<void(std::optional<json>)>;

// One JSON-RPC message or batch (already parsed text), answered through `reply`.
void handle_text(std::string_view body, const Options& options, const Forward& forward, Reply reply);

json rpc_error(const json& id, int code, std::string_view message);

}  // namespace mcp
