#pragma once
// An editor for JSON files written by people and by other programs: it reads comments and
// trailing commas, remembers where every value sits in the text, and changes one entry while every
// other byte of the file stays as it was.

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace agents::jsonc {

struct Member;

// One value of the text: its kind, its byte range and, for objects and arrays, what it holds.
struct Value {
    enum class Kind { Object, Array, String, Number, Boolean, Null };
    Kind kind = Kind::Null;
    std::size_t begin = 0;  // first byte of the value
    std::size_t end = 0;    // one past its last byte
    std::vector<Member> members;     // objects, in the order written
    std::vector<std::size_t> items;  // arrays: indexes into Document::values
    nlohmann::json scalar;           // strings, numbers, booleans, null
};

struct Member {
    std::string key;
    std::size_t key_begin = 0;  // the key's opening quote
    std::size_t value = 0;      // index into Document::values
};

struct Document {
    std::string_view text;
    std::vector<Value> values;
    std::size_t root = 0;

    const Value& at(std::size_t index) const { return values[index]; }
    // The member named `key` of an object (the last one when a key is written twice).
    const Member* find(const Value& object, std::string_view key) const;
    nlohmann::json to_json(std::size_t index) const;
};

// The parse failure reads "{what} at line {l}, column {c}".
std::expected<Document, std::string> parse(std::string_view text);

// `text` with root[`key`][`name`] set to `entry`; nothing when the entry is already there and
// equal. Failures are the sentences the caller reports for `path`.
std::expected<std::optional<std::string>, std::string> set_entry(std::string_view text, std::string_view key,
                                                                 std::string_view name,
                                                                 const nlohmann::ordered_json& entry,
                                                                 std::string_view path);

}  // namespace agents::jsonc
