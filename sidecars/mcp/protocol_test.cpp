/*
 * Checks the message handling from the outside: the tests send JSON text through handle_text and
 * look at the answer and at the command that would reach the editor. The answer helper stands in
 * for the transport and the editor, and its forward replies at once, so a test needs no event
 * loop. The echoed or recorded arguments show what the translation of a call did to them. The last
 * test covers the relay's add_agent, which works on parsed JSON without that path.
 */
#include "mcp/protocol.h"

#include <gtest/gtest.h>

#include "mcp/stdio_relay.h"

namespace mcp {
namespace {

// Answers a message with a forward that records the command and answers `result`.
std::optional<json> answer(std::string_view body, Options options = {}, std::optional<Command>* seen = nullptr) {
    // An empty value can mean a reply without an answer or no reply at all; called tells the two
    // apart.
    std::optional<json> got;
    bool called = false;
    handle_text(body, options,
                [&](Command command, std::function<void(Outcome)> done) {
                    // Stays empty when nothing was forwarded, which the tests of refused calls
                    // rely on.
                    if (seen) *seen = command;
                    done(Outcome{true, json{{"echo", command.args}}, "", ""});
                },
                [&](std::optional<json> reply) {
                    // Guards the promise that a message is replied to once; a second reply would
                    // otherwise just overwrite the first.
                    EXPECT_FALSE(called) << "answered twice";
                    called = true;
                    got = std::move(reply);
                });
    // The forward above answers before it returns, so the reply must have come by now, for
    // notifications too.
    EXPECT_TRUE(called);
    return got;
}

// The rows go from unreadable text to wrong parameters, following the order of the checks in
// handle_text and handle_one.
TEST(McpProtocol, MalformedMessagesGetTheirJsonRpcError) {
    struct Case {
        const char* body;
        int code;
        // Null where the text does not parse, is no object or has an unusable id; from the row
        // with the wrong jsonrpc version on, the request's own id comes back.
        json id;
    } cases[] = {
        {"{", -32700, nullptr},
        {"", -32700, nullptr},
        {"[]", -32600, nullptr},
        {"42", -32600, nullptr},
        {R"({"jsonrpc":"2.0","id":{"a":1},"method":"ping"})", -32600, nullptr},
        {R"({"jsonrpc":"1.0","id":1,"method":"ping"})", -32600, 1},
        {R"({"jsonrpc":"2.0","id":1})", -32600, 1},
        {R"({"jsonrpc":"2.0","id":1,"method":7})", -32600, 1},
        {R"({"jsonrpc":"2.0","id":"x","method":"resources/list"})", -32601, "x"},
        {R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{}})", -32602, 2},
        {R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"paint"}})", -32602, 2},
        {R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"execute","arguments":[1]}})", -32602, 2},
        {R"({"jsonrpc":"2.0","id":2,"method":"tools/list","params":3})", -32602, 2},
    };
    for (const auto& c : cases) {
        auto reply = answer(c.body);
        // Stops here when there is no answer, since the lines below read through the optional.
        ASSERT_TRUE(reply) << c.body;
        EXPECT_EQ((*reply)["jsonrpc"], "2.0") << c.body;
        EXPECT_EQ((*reply)["error"]["code"], c.code) << c.body;
        EXPECT_EQ((*reply)["id"], c.id) << c.body;
    }
}

// The second message is a tool call without an id: it is dropped, not run. The last is a batch of
// silent members, which gives no answer at all rather than an empty array.
TEST(McpProtocol, NotificationsAndClientAnswersGetNoAnswer) {
    EXPECT_FALSE(answer(R"({"jsonrpc":"2.0","method":"notifications/initialized"})"));
    EXPECT_FALSE(answer(R"({"jsonrpc":"2.0","method":"tools/call","params":{"name":"execute"}})"));
    EXPECT_FALSE(answer(R"({"jsonrpc":"2.0","id":4,"result":{}})"));
    EXPECT_FALSE(answer(R"([{"jsonrpc":"2.0","method":"notifications/initialized"}])"));
}

// Three members, two answers: the notification leaves no gap. The answers stand in request order
// here because each member is answered at once.
TEST(McpProtocol, ABatchIsAnsweredMemberByMember) {
    auto reply = answer(R"([{"jsonrpc":"2.0","id":1,"method":"ping"},{"jsonrpc":"2.0","method":"notifications/x"},{"jsonrpc":"2.0","id":2,"method":"nope"}])");
    // Both conditions have to hold before the size and the indexes below mean anything.
    ASSERT_TRUE(reply && reply->is_array());
    ASSERT_EQ(reply->size(), 2u);
    EXPECT_EQ((*reply)[0]["result"], json::object());
    EXPECT_EQ((*reply)[1]["error"]["code"], -32601);
}

// A version from the list is echoed even when it is the oldest; an unknown one is answered with
// the first of the list.
TEST(McpProtocol, InitializeKeepsAKnownProtocolVersionAndOffersTheLatestOtherwise) {
    EXPECT_EQ((*answer(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2024-11-05"}})"))["result"]["protocolVersion"], "2024-11-05");
    auto reply = *answer(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"1999-01-01"}})");
    EXPECT_EQ(reply["result"]["protocolVersion"], "2025-06-18");
    EXPECT_EQ(reply["result"]["instructions"], tool_texts()["TOOL_INSTRUCTIONS"]["local"]);
}

// A disabled tool is gone from tools/list and refused like an unknown one, yet the health list
// still shows it as switched off. The indexes rely on the fixed order, search before execute.
TEST(McpProtocol, DisabledToolsAreNeitherListedNorCallable) {
    Options options;
    options.disabled_tools = {"execute"};
    auto list = *answer(R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})", options);
    ASSERT_EQ(list["result"]["tools"].size(), 1u);
    EXPECT_EQ(list["result"]["tools"][0]["name"], "search");
    auto call = *answer(R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"execute","arguments":{"input":"1"}}})", options);
    EXPECT_EQ(call["error"]["code"], -32602);
    json health = health_tools(options);
    EXPECT_EQ(health[1]["name"], "execute");
    EXPECT_EQ(health[1]["enabled"], false);
    EXPECT_EQ(health[1]["effect"], "write");
    EXPECT_EQ(health[0]["effect"], "read");
}

// Compares the joined source to the letter, because the order and line breaks of the markers are
// the format the editor reads. document_id has to pass through untouched, and agent comes from the
// options.
TEST(McpProtocol, ExecuteJoinsTsxBlocksAndDryRunIntoOneSource) {
    std::optional<Command> seen;
    Options options;
    options.agent = "chat-1";
    answer(R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"execute","arguments":{"input":"return tsx.Hero","dryRun":true,"tsx":{"Hero":"<div/>"},"document_id":"d1"}}})",
           options, &seen);
    // Without a forwarded command the reads through seen below would be undefined.
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->name, "execute");
    EXPECT_EQ(seen->args["input"], "return tsx.Hero\n//@dry-run\n//@tsx Hero\n<div/>");
    EXPECT_EQ(seen->args["document_id"], "d1");
    EXPECT_EQ(seen->args["agent"], "chat-1");
    EXPECT_FALSE(seen->args.contains("tsx"));
    EXPECT_FALSE(seen->args.contains("dryRun"));
}

// With edits, command_of returns before the joining step, so dryRun stays an argument of its own
// and no empty input is added.
TEST(McpProtocol, ExecuteEditsGoToTheAppAsTheyAreForItToRepairTheFailedSource) {
    std::optional<Command> seen;
    answer(R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"execute","arguments":{"editId":"a1b2c3d4","edits":[{"find":"bg-red","replace":"bg-blue"}],"dryRun":true}}})",
           {}, &seen);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->args["editId"], "a1b2c3d4");
    EXPECT_EQ(seen->args["edits"][0]["replace"], "bg-blue");
    EXPECT_EQ(seen->args["dryRun"], true);
    EXPECT_FALSE(seen->args.contains("input"));
    // With nothing disabled, index 1 is execute.
    const json schema = tool_list({})[1]["inputSchema"]["properties"];
    EXPECT_EQ(schema["edits"]["items"]["required"], json({"find", "replace"}));
    EXPECT_EQ(schema["editId"]["type"], "string");
}

// Each row must come back as a tool result with isError and the exact message. The last row is not
// an object and is refused before the joining step; the others fail inside it.
TEST(McpProtocol, BadTsxBlocksAreToolErrorsAndNothingIsForwarded) {
    struct Case {
        json blocks;
        std::string message;
    } cases[] = {
        {{{"my-hero", "<div/>"}}, "tsx block \"my-hero\": a block name is a JavaScript identifier, such as Hero"},
        {{{"Hero", "<div/>\n//@tsx Other\n<p/>"}}, "tsx block Hero has a line that starts a block: //@tsx"},
        {{{"Hero", "//@tsx Other"}}, "tsx block Hero has a line that starts a block: //@tsx"},
        {{{"Hero", 3}}, "tsx block Hero must be TSX text."},
        {"<div/>", "tsx must be an object from block name to TSX text, such as {\"Hero\": \"<div>…</div>\"}."},
    };
    for (const auto& c : cases) {
        // A fresh value for each row, so that a command from an earlier row cannot hide or fake a
        // result.
        std::optional<Command> seen;
        // Built as json and dumped, which escapes the quotes and line breaks in the blocks.
        json call = {{"jsonrpc", "2.0"}, {"id", 1}, {"method", "tools/call"}, {"params", {{"name", "execute"}, {"arguments", {{"input", ""}, {"tsx", c.blocks}}}}}};
        auto reply = *answer(call.dump(), {}, &seen);
        EXPECT_FALSE(seen) << c.message;
        EXPECT_EQ(reply["result"]["isError"], true);
        EXPECT_EQ(reply["result"]["content"][0]["text"], c.message);
    }
    // A block body may mention the marker inside a line.
    EXPECT_TRUE(join_execute_source("", {{"Hero", "<p>see //@tsx Name</p>"}}, false));
}

// Three cases: a call without arguments gets an object made for it, a call that names its own
// agent has that value replaced, and a message that is no tool call gains nothing, not even empty
// params.
TEST(McpProtocol, TheRelayAddsTheAgentToEveryToolCall) {
    json batch = json::parse(R"([{"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"search"}},
                                 {"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"execute","arguments":{"input":"1","agent":"forged"}}},
                                 {"jsonrpc":"2.0","id":3,"method":"tools/list"}])");
    // Changes the parsed batch in place, so the checks read the same object.
    add_agent(batch, "chat-9");
    EXPECT_EQ(batch[0]["params"]["arguments"]["agent"], "chat-9");
    EXPECT_EQ(batch[1]["params"]["arguments"]["agent"], "chat-9");
    EXPECT_FALSE(batch[2].contains("params"));
}

}  // namespace
}  // namespace mcp
