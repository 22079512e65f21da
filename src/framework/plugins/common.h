// Shared vocabulary of the plugin modules: the reply of a command, the channel it may stream on,
// and the argument readers every plugin uses.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace framework::plugins {

using json = nlohmann::json;
using Bytes = std::vector<std::uint8_t>;

// A command answers with JSON, or with raw bytes the page receives as an ArrayBuffer.
using Reply = std::variant<json, Bytes>;
using Result = std::expected<Reply, std::string>;

// A channel the page opened for this call: messages in order, then the end marker once.
struct Channel {
    std::function<void(const json&)> send;
    std::function<void()> end;
};

// Makes a channel from a command argument; empty when the argument is not a channel.
using ChannelFactory = std::function<std::optional<Channel>(const json& arg)>;

// Argument readers: each fails with a sentence that names the missing or mistyped argument.
std::expected<std::string, std::string> string_arg(const json& args, const char* name);
std::expected<std::uint64_t, std::string> uint_arg(const json& args, const char* name);
// Bytes given as an array of numbers 0–255, as {"base64": "…"}, or as text (its UTF-8 bytes).
std::expected<Bytes, std::string> bytes_arg(const json& args, const char* name);
// The object `options` (or another name) of the arguments; an empty object when absent or null.
json options_arg(const json& args, const char* name = "options");
bool bool_opt(const json& options, const char* name, bool fallback);

}  // namespace framework::plugins
