#pragma once
// The runtime authority: which plugin commands a window may call, and with which scopes.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace framework::acl {

// Where the calling page comes from: the app's own assets, or a remote address.
enum class ExecutionContext { Local, Remote };

struct CommandRecord {
  std::optional<std::uint64_t> scope_id;
  std::vector<std::string> windows;   // glob patterns over the window label
  std::vector<std::string> webviews;  // glob patterns over the web-view label
  ExecutionContext context = ExecutionContext::Local;
  std::string remote_url;             // URL pattern when context is Remote
};

struct Scope {
  std::vector<nlohmann::json> allow;
  std::vector<nlohmann::json> deny;
};

using CommandTable = std::map<std::string, std::vector<CommandRecord>, std::less<>>;

struct Authority {
  CommandTable allowed;
  CommandTable denied;
  std::map<std::uint64_t, Scope> command_scopes;
  std::map<std::string, Scope, std::less<>> global_scopes;  // by plugin name
};

// What an admitted call hands to its plugin.
struct Grant {
  std::string key;                  // "plugin:fs|read_text_file"
  std::string plugin;               // "fs"
  std::string command;              // "read_text_file"
  std::vector<Scope> command_scopes;  // of every matching record that has a scope
  std::optional<Scope> global_scope;  // of the plugin, when it has one
};

// Glob over a label: `*` matches any run of characters, everything else itself.
bool label_matches(std::string_view pattern, std::string_view label);

// The check every plugin call passes before its plugin runs.
// A refusal carries "Command {key} not allowed by ACL".
std::expected<Grant, std::string> check(const Authority& authority, std::string_view key,
                                        std::string_view window_label, bool local_origin);

// Scope helpers for the plugins. Each returns a sentence naming what it refuses.

// File paths: absolute only, normalised lexically before matching; patterns may start with
// $HOME, $TEMP, $APPDATA, $LOCALDATA or $RUNTIME, and "**" alone matches every path.
std::expected<void, std::string> path_allowed(const Grant& grant, const std::filesystem::path& path);

// Links for the opener, matched on the whole link; the scheme is compared in lower case.
std::expected<void, std::string> url_allowed(const Grant& grant, std::string_view url);

// A program entry of the shell scope.
struct ShellEntry {
  std::string name;                // what the page passes
  std::optional<std::string> cmd;  // the program looked up on the search path
  bool sidecar = false;            // the name denotes the companion beside the executable
  bool args = false;               // true: any argument list; false: none
};

std::expected<ShellEntry, std::string> shell_program_allowed(const Grant& grant, std::string_view name,
                                                             const std::vector<std::string>& args);

}  // namespace framework::acl
