/*
 * Runs the TOML editor on short texts and compares whole results, so a change to an unrelated byte
 * shows up as a failure. The cases cover adding an entry, replacing one in its different TOML
 * spellings, leaving an equal one alone and refusing texts that cannot be edited. A small wrapper
 * fixes the arguments and the path, which leaves the text and sometimes the command to vary.
 */
#include "agents/codex_toml.h"

#include <gtest/gtest.h>

namespace {

const std::vector<std::string> kArgs = {"mcp-stdio"};

// The path serves just the error sentences; no file is opened by these tests.
std::expected<std::optional<std::string>, std::string> set(const std::string& text, const std::string& command = "/x") {
    return agents::codex_toml::set_server(text, command, kArgs, "/h/config.toml");
}

TEST(CodexConfig, OnlyTheTablesBytesChange) {
    // A replaced entry with a header stays in its place, while one written as dotted keys or an
    // inline table is removed and written again at the end.
    struct Case {
        const char* name;
        std::string before;
        std::string after;
    } cases[] = {
        {"a new file", "", "[mcp_servers.plovik]\ncommand = \"/x\"\nargs = [\"mcp-stdio\"]\n"},
        {"comments and other servers kept",
         "# my config\nmodel = \"o3\"  # fast\n\n[mcp_servers.other]\ncommand = \"other\"\n",
         "# my config\nmodel = \"o3\"  # fast\n\n[mcp_servers.other]\ncommand = \"other\"\n\n"
         "[mcp_servers.plovik]\ncommand = \"/x\"\nargs = [\"mcp-stdio\"]\n"},
        {"no line break at the end", "model = \"o3\"",
         "model = \"o3\"\n\n[mcp_servers.plovik]\ncommand = \"/x\"\nargs = [\"mcp-stdio\"]\n"},
        {"a url entry and its sub-table replaced where they were",
         "model = \"o3\"\n\n[mcp_servers.plovik]\nurl = \"http://127.0.0.1:7600/mcp\"\n# keep me\n\n"
         "[mcp_servers.plovik.env]\nTOKEN = \"x\"\n\n[profiles.fast]\nmodel = \"o4\"\n",
         "model = \"o3\"\n\n[mcp_servers.plovik]\ncommand = \"/x\"\nargs = [\"mcp-stdio\"]\n# keep me\n\n\n"
         "[profiles.fast]\nmodel = \"o4\"\n"},
        {"a value over several lines", "[mcp_servers.plovik]\ncommand = \"/old\"\nargs = [\n  \"a\",\n  \"b\",\n]\n[tui]\nx = 1\n",
         "[mcp_servers.plovik]\ncommand = \"/x\"\nargs = [\"mcp-stdio\"]\n[tui]\nx = 1\n"},
        {"CRLF", "model = \"o3\"\r\n", "model = \"o3\"\r\n\r\n[mcp_servers.plovik]\r\ncommand = \"/x\"\r\nargs = [\"mcp-stdio\"]\r\n"},
        {"dotted keys moved into a table of their own",
         "[mcp_servers]\nplovik.url = \"http://x\"\nother.command = \"o\"\n",
         "[mcp_servers]\nother.command = \"o\"\n\n[mcp_servers.plovik]\ncommand = \"/x\"\nargs = [\"mcp-stdio\"]\n"},
        {"an inline table", "[mcp_servers]\nplovik = { url = \"http://x\" } # old\n",
         "[mcp_servers]\n\n[mcp_servers.plovik]\ncommand = \"/x\"\nargs = [\"mcp-stdio\"]\n"},
    };
    for (const auto& c : cases) {
        auto edited = set(c.before);
        ASSERT_TRUE(edited) << c.name << ": " << edited.error();
        // The outer result says whether the edit worked, the inner one whether there was something
        // to change; both must hold here.
        ASSERT_TRUE(edited->has_value()) << c.name;
        EXPECT_EQ(**edited, c.after) << c.name;
        // Feeding the result back must find nothing to do, otherwise repeated runs would keep
        // rewriting the file.
        auto again = set(**edited);
        ASSERT_TRUE(again) << c.name;
        EXPECT_FALSE(again->has_value()) << c.name;
    }
}

TEST(CodexConfig, AnEqualTableIsLeftAlone) {
    // The first text differs in key order, quote style, spacing and a comment, the second has an
    // extra sub-table; neither counts as a difference.
    for (std::string text : {"[mcp_servers.plovik]\nargs = [ 'mcp-stdio' ]   # ours\ncommand = \"/x\"\n",
                             "[mcp_servers.plovik]\ncommand = \"/x\"\nargs = [\"mcp-stdio\"]\n[mcp_servers.plovik.env]\nA = \"1\"\n"}) {
        auto edited = set(text);
        ASSERT_TRUE(edited) << edited.error();
        EXPECT_FALSE(edited->has_value()) << text;
    }
    // A url beside the right command is not the stdio entry.
    auto with_url = set("[mcp_servers.plovik]\ncommand = \"/x\"\nargs = [\"mcp-stdio\"]\nurl = \"http://x\"\n");
    ASSERT_TRUE(with_url);
    // The old `url` line is dropped along with the other owned lines, because the block holds
    // nothing but command and args.
    EXPECT_EQ(**with_url, "[mcp_servers.plovik]\ncommand = \"/x\"\nargs = [\"mcp-stdio\"]\n");
}

TEST(CodexConfig, APathThatNeedsEscapesReadsBack) {
    // The command holds two quotes and a backslash, which need a backslash each in the written
    // TOML string.
    auto edited = set("", "/home/a \"b\"\\c");
    ASSERT_TRUE(edited) << edited.error();
    EXPECT_EQ(**edited, "[mcp_servers.plovik]\ncommand = \"/home/a \\\"b\\\"\\\\c\"\nargs = [\"mcp-stdio\"]\n");
}

TEST(CodexConfig, FilesItCannotEditFailWithTheirSentence) {
    auto invalid = set("model = \n");
    ASSERT_FALSE(invalid);
    EXPECT_TRUE(invalid.error().starts_with("/h/config.toml is not valid TOML: ")) << invalid.error();
    // The position from the parser has to reach the message, so the user can find the broken line.
    EXPECT_NE(invalid.error().find("line 1"), std::string::npos) << invalid.error();

    auto scalar = set("mcp_servers = 3\n");
    ASSERT_FALSE(scalar);
    EXPECT_EQ(scalar.error(), "[mcp_servers] in /h/config.toml is not a table");

    // The servers table is itself inline here, so there is no section under which a new table
    // header could be added.
    auto inline_servers = set("mcp_servers = { other = { command = \"o\" } }\n");
    ASSERT_FALSE(inline_servers);
    EXPECT_TRUE(inline_servers.error().starts_with("[mcp_servers] in /h/config.toml is an inline table"));
}

}  // namespace
