#pragma once
// Codex CLI's config.toml: the `[mcp_servers.plovik]` table set to the stdio command, every other
// byte of the file kept.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace agents::codex_toml {

// `text` with the table set; nothing when it is already equal. Failures are the sentences the
// caller reports for `path`.
std::expected<std::optional<std::string>, std::string> set_server(std::string_view text, const std::string& command,
                                                                  const std::vector<std::string>& args,
                                                                  std::string_view path);

}  // namespace agents::codex_toml
