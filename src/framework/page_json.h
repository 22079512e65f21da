#pragma once
// Reading JSON that a page sent: one pass, with a bound on nesting, so that no later copy, dump or
// destruction of the value can run the host out of stack.

#include <cstddef>
#include <expected>
#include <string_view>

#include <nlohmann/json.hpp>

namespace framework {

// Far above what any command, event or channel message needs.
inline constexpr std::size_t kMaxNesting = 512;

enum class PageJsonFailure {
    Invalid,  // not JSON, or not UTF-8
    TooDeep,  // objects and arrays nested more than the bound
};

std::expected<nlohmann::json, PageJsonFailure> parse_page_json(std::string_view text,
                                                               std::size_t max_nesting = kMaxNesting);

}  // namespace framework
