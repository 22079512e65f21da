#pragma once
// The coding agents installed for this user, and the tool server's entry in each one's
// configuration so that the agent starts `plovik-sidecars mcp-stdio`.

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace agents {

struct AgentStatus {
    std::string id;
    std::string name;
    bool detected = false;
    std::optional<std::string> path;  // the program, reported for Claude Code only
    bool registered = false;
    bool changed = false;
    std::optional<std::string> error;
    std::optional<std::string> note;

    nlohmann::ordered_json to_json() const;
};

struct StdioCommand {
    std::string command;
    std::vector<std::string> args;

    nlohmann::ordered_json to_json() const;
};

// Every known agent in its fixed order, detection only.
std::expected<std::vector<AgentStatus>, std::string> detect_coding_agents();
// Every detected agent registered; one agent's failure is its own record.
std::expected<std::vector<AgentStatus>, std::string> sync_agent_mcp_configs();
std::expected<StdioCommand, std::string> mcp_stdio_command();

// The pass with a given companion command (the tests give their own).
std::expected<std::vector<AgentStatus>, std::string> sync_with(const StdioCommand& command);

// One file's edit: the new text for the current one (nothing when the file is already right).
using Edit = std::function<std::expected<std::optional<std::string>, std::string>(std::string_view current)>;
// Reads `path`, edits it, backs it up once and replaces it; redone when the file changed between
// the read and the rename. True when the file was written.
std::expected<bool, std::string> edit_file(const std::filesystem::path& path, const Edit& edit);
// "{file}.plovik-bak" holding `original`, made only when it does not exist, with the file's mode.
std::expected<void, std::string> backup_once(const std::filesystem::path& path, std::string_view original,
                                             unsigned mode);

namespace testing {
// Replaces the system folders searched after PATH and the home folder's own; empty puts them back.
void set_system_program_dirs(std::vector<std::filesystem::path> dirs);
}

}  // namespace agents
