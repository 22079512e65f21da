// Shared vocabulary of the plugin modules: the result of a command's work, and the argument
// readers every plugin uses. Replies, bytes and channels are the framework's (framework/invoke.h).
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/invoke.h"

namespace framework::plugins {

using json = nlohmann::json;

// A command's work answers with a reply (JSON or bytes), or fails with the text its promise rejects with.
using Result = std::expected<Reply, std::string>;

// Makes a channel from a command argument; empty when the argument is not a channel.
using ChannelFactory = std::function<std::optional<Channel>(const json& arg)>;

// Argument readers: each fails with a sentence that names the missing or mistyped argument.
std::expected<std::string, std::string> string_arg(const json& args, const char* name);
std::expected<std::uint64_t, std::string> uint_arg(const json& args, const char* name);
// Bytes given as an array of numbers 0–255, as {"base64": "…"}, or as text (its UTF-8 bytes).
std::expected<std::vector<std::uint8_t>, std::string> bytes_arg(const json& args, const char* name);
// The object `options` (or another name) of the arguments; an empty object when absent or null.
json options_arg(const json& args, const char* name = "options");
bool bool_opt(const json& options, const char* name, bool fallback);

}  // namespace framework::plugins
