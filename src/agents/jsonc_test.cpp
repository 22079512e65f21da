/*
 * Pins down the editing and reading behaviour of the JSON editor by comparing whole texts, so a
 * single byte changed in the wrong place fails a test. Successful edits are run twice: the second
 * pass reads the first one's output and must find nothing to do. Other tests cover an equal entry
 * with its members in another order, the exact failure sentences with their positions, and the
 * decoding of escapes and numbers.
 */
#include "agents/jsonc.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::ordered_json;

// The inner braces around one string make a JSON array, so `args` is `["mcp-stdio"]`. The member
// order here is the order expected in the edited text.
ordered_json claude_entry(const std::string& command = "/x/plovik-sidecars") {
    return ordered_json{{"args", {"mcp-stdio"}}, {"command", command}, {"type", "stdio"}};
}

// `env` needs an explicit `object()`: empty braces would give null, while the expected text holds
// `{}`.
ordered_json zed_entry() {
    return ordered_json{{"source", "custom"}, {"command", "/x/plovik-sidecars"}, {"args", {"mcp-stdio"}},
                        {"env", ordered_json::object()}};
}

struct Case {
    const char* name;
    std::string key;
    ordered_json entry;
    std::string before;
    std::string after;
};

// The layout follows the surroundings. A multi-line object gets the entry on new lines with the
// file's own indentation and line ending, while `{"a":1}` stays on one line. The comma goes
// straight after the last value, before a comment that follows it, and a trailing comma is kept
// after the new entry. In the byte-order mark case the line has no indentation, so the entry
// starts at two spaces even though it is nested deeper.
TEST(JsonEditor, OnlyTheEntrysBytesChange) {
    const Case cases[] = {
        {"beside other servers", "mcpServers", claude_entry(),
         R"({
  "numStartups": 3,
  "mcpServers": {
    "other": {
      "command": "other"
    }
  },
  "tips": true
}
)",
         R"({
  "numStartups": 3,
  "mcpServers": {
    "other": {
      "command": "other"
    },
    "plovik": {
      "args": [
        "mcp-stdio"
      ],
      "command": "/x/plovik-sidecars",
      "type": "stdio"
    }
  },
  "tips": true
}
)"},
        {"the key added to the root", "mcpServers", claude_entry(), "{\n  \"a\": 1\n}",
         "{\n  \"a\": 1,\n  \"mcpServers\": {\n    \"plovik\": {\n      \"args\": [\n        \"mcp-stdio\"\n      ],\n"
         "      \"command\": \"/x/plovik-sidecars\",\n      \"type\": \"stdio\"\n    }\n  }\n}"},
        {"comments and trailing commas", "context_servers", zed_entry(),
         R"(// Zed settings
{
  "theme": "One Dark", // the theme
  "context_servers": {
    /* mine */
    "other": {"command": "x"},
  },
}
)",
         R"(// Zed settings
{
  "theme": "One Dark", // the theme
  "context_servers": {
    /* mine */
    "other": {"command": "x"},
    "plovik": {
      "source": "custom",
      "command": "/x/plovik-sidecars",
      "args": [
        "mcp-stdio"
      ],
      "env": {}
    },
  },
}
)"},
        {"a comment after the last member stays on its line", "mcpServers", claude_entry(),
         "{\n  \"mcpServers\": {\n    \"other\": {} // keep\n  }\n}\n",
         "{\n  \"mcpServers\": {\n    \"other\": {}, // keep\n    \"plovik\": {\n      \"args\": [\n"
         "        \"mcp-stdio\"\n      ],\n      \"command\": \"/x/plovik-sidecars\",\n      \"type\": \"stdio\"\n"
         "    }\n  }\n}\n"},
        {"CRLF and tabs into an empty object", "mcpServers", claude_entry(), "{\r\n\t\"mcpServers\": {}\r\n}\r\n",
         "{\r\n\t\"mcpServers\": {\r\n\t\t\"plovik\": {\r\n\t\t\t\"args\": [\r\n\t\t\t\t\"mcp-stdio\"\r\n\t\t\t],\r\n"
         "\t\t\t\"command\": \"/x/plovik-sidecars\",\r\n\t\t\t\"type\": \"stdio\"\r\n\t\t}\r\n\t}\r\n}\r\n"},
        {"an older entry replaced in place", "mcpServers", claude_entry(),
         "{\n  \"mcpServers\": {\n    \"plovik\": { \"command\": \"/old\", \"args\": [] }, // ours\n    \"z\": {}\n  }\n}\n",
         "{\n  \"mcpServers\": {\n    \"plovik\": {\n      \"args\": [\n        \"mcp-stdio\"\n      ],\n"
         "      \"command\": \"/x/plovik-sidecars\",\n      \"type\": \"stdio\"\n    }, // ours\n    \"z\": {}\n  }\n}\n"},
        {"an object on one line", "mcpServers", claude_entry("/x"), R"({"mcpServers":{"a":1}})",
         R"({"mcpServers":{"a":1, "plovik": {"args": ["mcp-stdio"], "command": "/x", "type": "stdio"}}})"},
        {"a byte-order mark and text beyond ASCII", "mcpServers", claude_entry("/home/zoë/plovik"),
         "\xEF\xBB\xBF{\"name\": \"Zoë ✓\", \"mcpServers\": {}}",
         "\xEF\xBB\xBF{\"name\": \"Zoë ✓\", \"mcpServers\": {\n  \"plovik\": {\n    \"args\": [\n      \"mcp-stdio\"\n"
         "    ],\n    \"command\": \"/home/zoë/plovik\",\n    \"type\": \"stdio\"\n  }\n}}"},
    };
    for (const auto& c : cases) {
        auto edited = agents::jsonc::set_entry(c.before, c.key, "plovik", c.entry, "f.json");
        // The message is evaluated only when the check fails, so `error()` isn't called on a
        // result that holds a value.
        ASSERT_TRUE(edited) << c.name << ": " << edited.error();
        ASSERT_TRUE(edited->has_value()) << c.name;
        EXPECT_EQ(**edited, c.after) << c.name;
        // What was written reads back with the entry in it, and a second edit has nothing to do.
        auto again = agents::jsonc::set_entry(**edited, c.key, "plovik", c.entry, "f.json");
        ASSERT_TRUE(again) << c.name << ": " << again.error();
        EXPECT_FALSE(again->has_value()) << c.name;
    }
}

// Equality of `ordered_json` depends on member order, so the editor has to compare in a way that
// ignores it. Here the file has type, command, args and the entry has args, command, type.
TEST(JsonEditor, AnEqualEntryInAnotherOrderIsLeftAlone) {
    std::string text = "{\n  // mine\n  \"mcpServers\": {\"plovik\": {\"type\": \"stdio\", \"command\": \"/x/plovik-sidecars\","
                       " \"args\": [\"mcp-stdio\",],},},\n}";
    auto edited = agents::jsonc::set_entry(text, "mcpServers", "plovik", claude_entry(), "f.json");
    ASSERT_TRUE(edited) << edited.error();
    EXPECT_FALSE(edited->has_value());
}

// Columns count from 1 and point at the byte where reading stopped: in `{"a": 01}` the 0 is a
// complete number, so the stray 1 in column 8 is reported. An unterminated string is reported one
// past the end of the text, an unterminated comment at its opening. The last two texts parse but
// have the wrong shape, so their sentences carry no position.
TEST(JsonEditor, FilesItCannotEditFailWithTheirSentence) {
    struct Bad {
        std::string text;
        std::string error;
    } cases[] = {
        {"{\"a\": }", "/h/f.json is not valid JSON: expected a value at line 1, column 7"},
        {"{\n  \"a\": 1\n  \"b\": 2\n}", "/h/f.json is not valid JSON: expected ',' or '}' at line 3, column 3"},
        {"{\"a\": \"open", "/h/f.json is not valid JSON: unterminated string at line 1, column 12"},
        {"{} /* never closed", "/h/f.json is not valid JSON: unterminated comment at line 1, column 4"},
        {"{} {}", "/h/f.json is not valid JSON: unexpected text after the document at line 1, column 4"},
        {"{\"a\": 01}", "/h/f.json is not valid JSON: expected ',' or '}' at line 1, column 8"},
        {"[]", "/h/f.json is not a JSON object"},
        {"{\"mcpServers\": [1]}", "\"mcpServers\" in /h/f.json is not an object"},
    };
    for (const auto& c : cases) {
        auto edited = agents::jsonc::set_entry(c.text, "mcpServers", "plovik", claude_entry(), "/h/f.json");
        ASSERT_FALSE(edited) << c.text;
        EXPECT_EQ(edited.error(), c.error);
    }
}

TEST(JsonEditor, ReadsWhatItWasGiven) {
    auto doc = agents::jsonc::parse(R"({"s": "a\"\\\u00e9\ud83d\ude00", "n": [-1.5e3, 0, true, null], "o": {}})");
    ASSERT_TRUE(doc) << doc.error();
    EXPECT_EQ(doc->to_json(doc->root),
              nlohmann::json::parse(R"({"s": "a\"\\é😀", "n": [-1500.0, 0, true, null], "o": {}})"));
    // A high surrogate with no low one after it stands for no character, so the parse must fail.
    EXPECT_FALSE(agents::jsonc::parse(R"({"s": "\ud83d"})"));
    // This literal is not raw, so the string holds a real tab byte, which JSON allows only in
    // escaped form.
    EXPECT_FALSE(agents::jsonc::parse("{\"s\": \"a\tb\"}"));
}

}  // namespace
