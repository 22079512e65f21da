/*
 * Turns the text of a JSON-RPC message into MCP answers, and a tool call into a command for the
 * editor. handle_text parses the body and passes the message, or the members of a batch one at a
 * time, to handle_one, which picks the method. A tools/call goes through command_of, which checks
 * it and folds the parts of an execute call into one source, then out through the caller's
 * Forward. The outcome may come back later; tool_result shapes it and Reply carries it off.
 * Nothing is kept between messages but the parsed tool texts and compiled patterns.
 */
#include "protocol.h"

#include <array>
#include <memory>
#include <regex>
#include <vector>

namespace mcp {
namespace {

// The included file stands as the initialiser, so it has to expand to a string literal. Its JSON
// is parsed at run time, by tool_texts.
constexpr const char* kToolTextsJson =
#include "tool_texts.inc"
    ;

constexpr std::string_view kSearch = "search";
constexpr std::string_view kExecute = "execute";
// Newest first: initialize offers the front entry to a client whose version is not in the list.
constexpr std::array<std::string_view, 3> kProtocolVersions = {"2025-06-18", "2025-03-26", "2024-11-05"};

json string_property(std::string_view description) { return {{"type", "string"}, {"description", description}}; }

json document_properties() {
    return {
        {"document_id", string_property("The design to work on: a design tab id, a cloud file id or a design's file path. "
                                        "Without it the call works on the design that shows in the app.")},
        {"page_id", string_property("The page to work on; the design's current page without it.")},
    };
}

// The schema has no required list, because a call may carry edits in place of input, and
// command_of accepts a call with neither.
json execute_tool() {
    json properties = document_properties();
    properties["input"] = string_property(text("EXECUTE_INPUT_DESCRIPTION"));
    // Block names are free keys here; the rule that a name is an identifier is enforced in
    // join_execute_source.
    properties["tsx"] = {{"type", "object"},
                         {"additionalProperties", {{"type", "string"}}},
                         {"description", text("EXECUTE_TSX_DESCRIPTION")}};
    properties["dryRun"] = {{"type", "boolean"}, {"description", text("EXECUTE_DRY_RUN_DESCRIPTION")}};
    properties["edits"] = {{"type", "array"},
                           {"items",
                            {{"type", "object"},
                             {"properties", {{"find", {{"type", "string"}}}, {"replace", {{"type", "string"}}}, {"all", {{"type", "boolean"}}}}},
                             {"required", {"find", "replace"}}}},
                           {"description", text("EXECUTE_EDITS_DESCRIPTION")}};
    properties["editId"] = string_property(text("EXECUTE_EDIT_ID_DESCRIPTION"));
    properties["project"] = string_property("A code project's folder path: opens it as a project tab.");
    return {{"name", kExecute},
            {"description", text("EXECUTE_TOOL_DESCRIPTION")},
            {"inputSchema", {{"type", "object"}, {"properties", properties}}}};
}

json search_tool() {
    json properties = document_properties();
    // The shared properties include page_id, which search does not offer.
    properties.erase("page_id");
    properties["query"] = string_property(text("SEARCH_QUERY_DESCRIPTION"));
    properties["kinds"] = {{"type", "array"}, {"items", {{"type", "string"}}}, {"description", text("SEARCH_KINDS_DESCRIPTION")}};
    properties["scope"] = string_property(text("SEARCH_SCOPE_DESCRIPTION"));
    properties["limit"] = {{"type", "integer"}, {"minimum", 1}, {"description", "How many hits to return."}};
    properties["cursor"] = string_property("The cursor of an earlier answer, for the hits after it.");
    properties["compact"] = {{"type", "boolean"}, {"description", text("SEARCH_COMPACT_DESCRIPTION")}};
    return {{"name", kSearch},
            {"description", text("SEARCH_TOOL_DESCRIPTION")},
            {"inputSchema", {{"type", "object"}, {"properties", properties}, {"required", {"query"}}}}};
}

// The whole name has to match: Hero and $x1 pass, my-hero and the empty name fail.
bool identifier(std::string_view name) {
    static const std::regex pattern("^[A-Za-z_$][A-Za-z0-9_$]*$");
    return std::regex_match(name.begin(), name.end(), pattern);
}

// A missing id is valid, since it marks a notification. An explicit null is valid too and still
// makes the message a request; 1.5, an object or a boolean is refused.
bool valid_id(const json& message) {
    if (!message.contains("id")) return true;
    const json& id = message["id"];
    return id.is_string() || id.is_number_integer() || id.is_number_unsigned() || id.is_null();
}

// Why a call did not become a command. The code decides in handle_one how the client learns of it;
// command_for passes on the message alone.
struct Refusal {
    int code;  // 0: a tool result with isError, else a JSON-RPC error code
    std::string message;
};

// Checks the name, then the shape of the arguments, then builds the command. A disabled tool gives
// the same answer as one that does not exist, and null arguments count as an empty object.
std::expected<Command, Refusal> command_of(std::string_view tool, const json& arguments, const Options& options) {
    if ((tool != kSearch && tool != kExecute) || options.disabled_tools.contains(std::string(tool)))
        return std::unexpected(Refusal{-32602, "Unknown tool: " + std::string(tool)});
    if (!arguments.is_null() && !arguments.is_object())
        return std::unexpected(Refusal{-32602, "The arguments of " + std::string(tool) + " must be an object."});
    Command command{std::string(tool), arguments.is_object() ? arguments : json::object()};
    // Overwrites an agent the client sent itself. It stands before the early returns below so that
    // search calls and edits carry it too.
    if (!options.agent.empty()) command.args["agent"] = options.agent;
    if (tool == kSearch) return command;

    json& args = command.args;
    // Edits repair the source of a failed call that the app keeps, so there is nothing to join here.
    if (args.contains("edits")) return command;
    // A string input wins over source; an input of another type falls through to source. With
    // neither, the snippet stays empty and the blocks alone make up the source.
    std::string snippet;
    if (args.contains("input") && args["input"].is_string()) snippet = args["input"].get<std::string>();
    else if (args.contains("source") && args["source"].is_string()) snippet = args["source"].get<std::string>();
    // A missing tsx and an explicit null both mean no blocks.
    json blocks = args.value("tsx", json());
    if (!blocks.is_null() && !blocks.is_object())
        return std::unexpected(Refusal{0, "tsx must be an object from block name to TSX text, such as {\"Hero\": \"<div>…</div>\"}."});
    // A dryRun that is not a boolean, such as "true" in quotes, counts as false.
    bool dry_run = args.contains("dryRun") && args["dryRun"].is_boolean() && args["dryRun"].get<bool>();
    auto joined = join_execute_source(snippet, blocks, dry_run);
    if (!joined) return std::unexpected(Refusal{0, joined.error()});
    // The joined text now holds what these arguments said, so the editor gets it once, as input.
    args.erase("source");
    args.erase("tsx");
    args.erase("dryRun");
    args["input"] = *joined;
    return command;
}

// Answers every member of a batch into one array; notifications add nothing.
struct Batch {
    // The count must be the number of members and above zero: add counts down to 0, and from 0 it
    // would wrap round. handle_text answers an empty batch before it gets here.
    explicit Batch(std::size_t count, Reply reply) : left(count), done(std::move(reply)) {}
    std::size_t left;
    json answers = json::array();
    Reply done;
    // Has to run once per member, also for a member without an answer. Members 1 (ping), 2 (a
    // notification) and 3 (an unknown method) take left from 3 to 0 and leave two answers. They
    // stand in the order they came in, so a slow tool call may follow later members; the ids tell
    // them apart.
    void add(std::optional<json> answer) {
        if (answer) answers.push_back(std::move(*answer));
        if (--left == 0) {
            if (answers.empty()) done(std::nullopt);
            else done(std::move(answers));
        }
    }
};

// Calls reply once on each path it answers itself; for a tool call that reaches forward, the reply
// runs when the outcome comes back.
void handle_one(const json& message, const Options& options, const Forward& forward, Reply reply) {
    if (!message.is_object() || !valid_id(message))
        return reply(rpc_error(nullptr, -32600, "Invalid request: a JSON-RPC 2.0 message is an object with a string or number id."));
    // A client's answer to a server request: this server sends none, so nothing waits for it.
    if (!message.contains("method") && (message.contains("result") || message.contains("error"))) return reply(std::nullopt);
    const bool notification = !message.contains("id");
    const json id = notification ? json() : message["id"];
    // A message without an id that fails this check is still answered, with a null id; only a
    // well-formed notification stays silent.
    if (message.value("jsonrpc", json()) != "2.0" || !message.contains("method") || !message["method"].is_string())
        return reply(rpc_error(id, -32600, "Invalid request: \"jsonrpc\" must be \"2.0\" and \"method\" a string."));
    const std::string method = message["method"];
    const json params = message.value("params", json::object());
    // Leaves before the methods are looked at, so a tools/call sent without an id runs nothing.
    if (notification) return reply(std::nullopt);
    // Missing params became an empty object above, but an explicit null is refused. An array
    // passes as JSON-RPC's positional form; tools/call asks for an object again.
    if (!params.is_object() && !params.is_array())
        return reply(rpc_error(id, -32602, "Invalid params: \"params\" must be an object."));

    // Captures by reference, so it may be used only before handle_one returns. The forwarded call
    // below builds its answer from copies instead.
    auto answer = [&](json result) { reply(json{{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}}); };
    if (method == "initialize") {
        // Starts from the newest version and changes only on an exact match: 2024-11-05 is kept,
        // 1999-01-01 is answered with 2025-06-18.
        std::string version(kProtocolVersions.front());
        if (params.is_object() && params.contains("protocolVersion") && params["protocolVersion"].is_string())
            for (auto known : kProtocolVersions)
                if (params["protocolVersion"] == known) version = known;
        // operator[] on a const json has no fallback for a missing key, so the embedded texts must
        // hold TOOL_INSTRUCTIONS with a local entry.
        return answer({{"protocolVersion", version},
                       {"capabilities", {{"tools", {{"listChanged", false}}}}},
                       {"serverInfo", {{"name", kServerName}, {"version", server_version()}}},
                       {"instructions", tool_texts()["TOOL_INSTRUCTIONS"]["local"]}});
    }
    if (method == "ping") return answer(json::object());
    if (method == "tools/list") return answer({{"tools", tool_list(options)}});
    if (method == "tools/call") {
        if (!params.is_object() || !params.contains("name") || !params["name"].is_string())
            return reply(rpc_error(id, -32602, "Invalid params: tools/call needs the tool's \"name\"."));
        auto command = command_of(params["name"].get<std::string>(), params.value("arguments", json()), options);
        if (!command) {
            // Code 0 goes out as a successful JSON-RPC answer whose result says isError, so the
            // agent can read the message and correct its call.
            if (command.error().code == 0) return answer(tool_error(command.error().message));
            return reply(rpc_error(id, command.error().code, command.error().message));
        }
        // The id and reply are captured by value because the outcome may arrive long after this
        // function has returned.
        return forward(std::move(*command), [id, reply](Outcome outcome) {
            reply(json{{"jsonrpc", "2.0"}, {"id", id}, {"result", tool_result(outcome)}});
        });
    }
    reply(rpc_error(id, -32601, "Method not found: " + method));
}

}  // namespace

std::string_view server_version() { return PLOVIK_VERSION; }

// Parsed on the first call and kept for the life of the program, so the reference stays valid.
// Malformed JSON would throw out of that first call.
const json& tool_texts() {
    static const json texts = json::parse(kToolTextsJson);
    return texts;
}

// Gives an empty string for a key that is missing or whose value is not a string, such as the
// TOOL_INSTRUCTIONS object.
std::string text(std::string_view key) {
    const json& texts = tool_texts();
    auto found = texts.find(key);
    return found != texts.end() && found->is_string() ? found->get<std::string>() : std::string();
}

json tool_list(const Options& options) {
    json tools = json::array();
    // Search comes first, then execute. The loop takes copies because the elements of an
    // initializer list are const and could not be moved from.
    for (json tool : {search_tool(), execute_tool()})
        if (!options.disabled_tools.contains(tool["name"].get<std::string>())) tools.push_back(std::move(tool));
    return tools;
}

// Unlike tool_list this keeps the disabled tools and marks them with enabled false.
json health_tools(const Options& options) {
    json tools = json::array();
    for (json tool : {search_tool(), execute_tool()}) {
        const std::string name = tool["name"];
        const bool writes = name == kExecute;
        tools.push_back({{"name", name},
                         {"description", tool["description"]},
                         {"effect", writes ? "write" : "read"},
                         {"capabilities", writes ? json{"document:read", "document:write", "code:execute"} : json{"document:read"}},
                         {"enabled", !options.disabled_tools.contains(name)}});
    }
    return tools;
}

// Appends the dry-run marker and then the blocks to the snippet, each marker on a line of its own:
// "return tsx.Hero" with dry run and a Hero block becomes "return tsx.Hero\n//@dry-run\n//@tsx
// Hero\n<div/>". Blocks follow in the order of their names, since json keeps object keys sorted.
// The first bad block ends the work with an error.
std::expected<std::string, std::string> join_execute_source(std::string_view snippet, const json& blocks, bool dry_run) {
    std::string source(snippet);
    if (dry_run) source += "\n//@dry-run";
    if (blocks.is_object()) {
        for (const auto& [name, block] : blocks.items()) {
            // The name is written into the marker line, where a space or a line break would change
            // how that line reads.
            if (!identifier(name))
                return std::unexpected("tsx block \"" + name + "\": a block name is a JavaScript identifier, such as Hero");
            if (!block.is_string()) return std::unexpected("tsx block " + name + " must be TSX text.");
            const std::string body = block.get<std::string>();
            // Finds the marker at the start of the body or right after a line break, where it
            // would cut the block in two. Inside a line, as in "<p>see //@tsx Name</p>", it does
            // no harm.
            static const std::regex block_line("(^|\n)//@tsx ");
            if (std::regex_search(body, block_line))
                return std::unexpected("tsx block " + name + " has a line that starts a block: //@tsx");
            source += "\n//@tsx " + name + "\n" + body;
        }
    }
    return source;
}

// Same checks as a tools/call, but the error code is dropped, so the caller cannot tell a protocol
// error from a tool error.
std::expected<Command, std::string> command_for(std::string_view tool, const json& arguments, const Options& options) {
    auto command = command_of(tool, arguments, options);
    if (!command) return std::unexpected(command.error().message);
    return std::move(*command);
}

json tool_error(std::string_view message) {
    return {{"content", json::array({{{"type", "text"}, {"text", message}}})}, {"isError", true}};
}

// JSON written as a string, because it travels as the text of a tool error. The server also uses
// it as the error of an Outcome.
std::string no_app_status() { return json{{"server", "local"}, {"appConnected", false}, {"useServer", "hosted"}}.dump(); }

json no_app_result() { return tool_error(no_app_status()); }

// Compact text for sending. Bytes that are not valid UTF-8 are replaced, where a plain dump would
// throw.
std::string wire(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

// A failed outcome becomes a tool error with its message, or a general sentence when that is
// empty; error_name is not passed on.
json tool_result(const Outcome& outcome) {
    if (!outcome.ok) return tool_error(outcome.error.empty() ? "The app could not run this call." : outcome.error);
    json value = outcome.result;
    json content = json::array();
    json pictures = json::array();
    // Screenshots travel as MCP image content rather than as base64 inside the text.
    if (value.is_object() && value.contains("images") && value["images"].is_array()) {
        // The list in the text keeps each image's place and other fields. An image {data,
        // mimeType, width} leaves {mimeType, width} here and its data goes to pictures; an entry
        // without string data and mimeType stays whole.
        json listed = json::array();
        for (const json& image : value["images"]) {
            if (image.is_object() && image.value("data", json()).is_string() && image.value("mimeType", json()).is_string()) {
                pictures.push_back({{"type", "image"}, {"data", image["data"]}, {"mimeType", image["mimeType"]}});
                json entry = image;
                entry.erase("data");
                listed.push_back(std::move(entry));
            } else {
                listed.push_back(image);
            }
        }
        value["images"] = std::move(listed);
    }
    // The text comes first and the pictures after it. A string result is sent as it is, without
    // JSON quotes; other values are printed with an indent of 2.
    content.push_back({{"type", "text"}, {"text", value.is_string() ? value.get<std::string>() : value.dump(2, ' ', false, json::error_handler_t::replace)}});
    for (auto& picture : pictures) content.push_back(std::move(picture));
    return {{"content", std::move(content)}, {"isError", false}};
}

// A null id is for messages whose own id could not be used; the HTTP side answers an error with a
// null id as a bad request.
json rpc_error(const json& id, int code, std::string_view message) {
    return {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}};
}

// Parses without exceptions, so broken or empty text arrives as a discarded value and gets -32700.
// A value that is neither object nor array, such as 42, is left to handle_one to refuse.
void handle_text(std::string_view body, const Options& options, const Forward& forward, Reply reply) {
    json message = json::parse(body, nullptr, false);
    if (message.is_discarded()) return reply(rpc_error(nullptr, -32700, "Parse error: the request body is not JSON."));
    if (!message.is_array()) return handle_one(message, options, forward, std::move(reply));
    if (message.empty()) return reply(rpc_error(nullptr, -32600, "Invalid request: an empty batch."));
    // Shared by the callbacks of the members, which may outlive this call. The count is set before
    // the first member runs; otherwise a member that answers at once would complete the batch
    // early.
    auto batch = std::make_shared<Batch>(message.size(), std::move(reply));
    for (const json& member : message) handle_one(member, options, forward, [batch](std::optional<json> answer) { batch->add(std::move(answer)); });
}

}  // namespace mcp
