#pragma once
// The discovery file mcp.json: where it lives, written so that only this user can read the token in it.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace mcp {

// $XDG_DATA_HOME/Plovik/mcp.json ($HOME/.local/share when XDG_DATA_HOME is unset or relative).
std::expected<std::filesystem::path, std::string> discovery_path();

// Writes the record atomically as a 0600 file in a 0700 folder owned by this user; a symbolic link or
// anything but a regular file in the file's place, or a folder that is a link or another user's, is refused.
std::expected<void, std::string> write_discovery(const std::filesystem::path& path, const nlohmann::json& record);

// The file's record, read without following a symbolic link; nothing when absent or unreadable.
std::optional<nlohmann::json> read_discovery(const std::filesystem::path& path);
std::optional<std::uint16_t> read_discovery_port(const std::filesystem::path& path);

// The `authToken` of the file, without following a symbolic link; nothing when absent or unreadable.
std::optional<std::string> read_discovery_token(const std::filesystem::path& path);

// 32 bytes from the system's secure random source as 64 lower-case hex digits.
std::string random_token();

// Compares without leaking where two secrets differ.
bool same_secret(std::string_view given, std::string_view expected);

}  // namespace mcp
