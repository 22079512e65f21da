#pragma once
// The coding agents' subcommands of the companion: `claude-acp`, `codex-turn` and `agent-trace`.
// Each reads its standard input from `in` and answers through `out` one line at a time.

#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace sidecars::agents {

using Write = std::function<void(std::string_view)>;

// An agent of the agent client protocol on standard input and output, driving Claude Code
// (`CLAUDE_CODE_EXECUTABLE`, else `claude` on PATH) in its streamed-JSON print mode.
int claude_acp(std::span<const std::string> args, int in, const Write& out, const Write& err);
// One Codex turn: `codex` with the given arguments, the prompt from the first input line
// {"prompt"}, its JSON events passed on; the input line "cancel" stops it.
int codex_turn(std::span<const std::string> args, int in, const Write& out, const Write& err);
// Trace records, one JSON object a line; this build has no trace service, so they are read and dropped.
int agent_trace(std::span<const std::string> args, int in, const Write& err);

}  // namespace sidecars::agents
