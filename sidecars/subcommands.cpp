/*
 * Maps the first command-line word to a handler through one constant table and hands back that
 * handler's result as the exit code. Some rows wrap a service, giving it the Io's writers as
 * callbacks; the others point at a stub that names its subcommand and fails. The usage text is
 * built from the same table, so a new row becomes callable and listed at once.
 */
#include "subcommands.h"

#include <array>

#include "agents/turns.h"
#include "design_sync.h"
#include "mcp/server.h"
#include "mcp/stdio_relay.h"

namespace sidecars {
namespace {

// A subcommand whose service is not built in this version says so and fails.
template <const std::string_view& Name>
int not_available(std::span<const std::string>, Io& io) {
    // A Handler receives just the arguments after the subcommand, so the name has to come from the
    // template argument.
    io.err(std::string(Name) + " is not available yet.\n");
    return 1;
}

int mcp_http(std::span<const std::string>, Io& io) {
    // The callback holds `io` by reference, so `io` must live until the server's run call returns.
    return mcp::run_http([&io](std::string_view text) { io.err(text); });
}

int mcp_stdio(std::span<const std::string>, Io& io) {
    return mcp::run_stdio(mcp::relay_target_from_environment(), [&io](std::string_view text) { io.out(text); },
                          [&io](std::string_view text) { io.err(text); });
}

// The coding agents' subcommands read the companion's own standard input.
int claude_acp(std::span<const std::string> args, Io& io) {
    return agents::claude_acp(args, 0, [&io](std::string_view t) { io.out(t); }, [&io](std::string_view t) { io.err(t); });
}
int codex_turn(std::span<const std::string> args, Io& io) {
    return agents::codex_turn(args, 0, [&io](std::string_view t) { io.out(t); }, [&io](std::string_view t) { io.err(t); });
}
int design_sync_call(std::span<const std::string> args, Io& io) { return design_sync::run(args, io); }
int agent_trace(std::span<const std::string> args, Io& io) {
    return agents::agent_trace(args, 0, [&io](std::string_view t) { io.err(t); });
}

// These names are objects with static storage because `not_available` takes a reference to one as
// its template argument, which a string literal cannot be.
constexpr std::string_view kDaemon = "daemon";
constexpr std::string_view kCli = "cli";
constexpr std::string_view kMcpStdio = "mcp-stdio";
constexpr std::string_view kMcpHttp = "mcp-http";
constexpr std::string_view kClaudeAcp = "claude-acp";
constexpr std::string_view kCodexTurn = "codex-turn";
constexpr std::string_view kAgentTrace = "agent-trace";
constexpr std::string_view kProject = "project";
constexpr std::string_view kCapture = "capture";
constexpr std::string_view kSimulator = "simulator";
constexpr std::string_view kDesignSync = "design-sync";
constexpr std::string_view kImaging = "imaging";
constexpr std::string_view kLaunchmark = "launchmark";

// Row order is the order of the usage text. The size must match the rows: a larger number would
// still compile and leave a row whose `run` is null.
constexpr std::array<Subcommand, 13> kTable = {{
    {kDaemon, "daemon [--standalone --pair CODE]", not_available<kDaemon>},
    {kCli, "cli [ARGS...]", not_available<kCli>},
    {kMcpStdio, "mcp-stdio", mcp_stdio},
    {kMcpHttp, "mcp-http", mcp_http},
    {kClaudeAcp, "claude-acp", claude_acp},
    {kCodexTurn, "codex-turn [OPTIONS]", codex_turn},
    {kAgentTrace, "agent-trace --environment ENV", agent_trace},
    {kProject, "project", not_available<kProject>},
    {kCapture, "capture URL [OPTIONS]", not_available<kCapture>},
    {kSimulator, "simulator devices | simulator capture [--device UDID]", not_available<kSimulator>},
    {kDesignSync, "design-sync list|pull|hash|push --app APP [--file=FILE --node=NODE] [--bytes N]", design_sync_call},
    {kImaging, "imaging generate|trace [OPTIONS]", not_available<kImaging>},
    {kLaunchmark, "launchmark check|push|read --bytes N", not_available<kLaunchmark>},
}};

std::string usage() {
    std::string text = "Usage: plovik-sidecars SUBCOMMAND [ARGS...]\nSubcommands:\n";
    for (const auto& row : kTable) text += "  " + std::string(row.usage) + "\n";
    return text;
}

}  // namespace

std::span<const Subcommand> table() { return kTable; }

// The comparison is exact, including case and blanks, so "Daemon" gives null. A found pointer
// refers to the static table and stays valid.
const Subcommand* find(std::string_view name) {
    for (const auto& row : kTable)
        if (row.name == name) return &row;
    return nullptr;
}

int dispatch(const std::vector<std::string>& argv, Io& io) {
    if (argv.empty()) {
        // Usage is written before the sentence because the last line on `err` has to be the error
        // text.
        io.err(usage());
        io.err("No subcommand was given.\n");
        return 2;
    }
    const Subcommand* row = find(argv[0]);
    if (!row) {
        io.err(usage());
        io.err("Unknown subcommand \"" + argv[0] + "\".\n");
        return 2;
    }
    // The handler gets a view of this local vector, so it must not keep the span after it returns.
    std::vector<std::string> rest(argv.begin() + 1, argv.end());
    return row->run(rest, io);
}

}  // namespace sidecars
