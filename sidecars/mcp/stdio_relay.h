#pragma once
// The `mcp-stdio` subcommand: MCP as one JSON-RPC message a line on standard input and output,
// relayed to the local HTTP tool server with this install's token; with no server running it answers
// `initialize` and `tools/list` itself and tool calls with the not-connected status.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "protocol.h"

namespace mcp {

struct RelayTarget {
    std::uint16_t port = 7600;
    std::string token;  // empty: none sent
    std::string agent;  // PLOVIK_MCP_AGENT
};

// PLOVIK_MCP_PORT, else the discovery file's port, else 7600; PLOVIK_MCP_AUTH_TOKEN, else the
// discovery file's token; PLOVIK_MCP_AGENT.
RelayTarget relay_target_from_environment();

// Adds `agent` to the arguments of every tools/call in a message or batch.
void add_agent(json& message, std::string_view agent);

// Reads standard input to its end, writes each answer as one line; returns the exit code.
int run_stdio(const RelayTarget& target, std::function<void(std::string_view)> out, std::function<void(std::string_view)> err);

}  // namespace mcp
