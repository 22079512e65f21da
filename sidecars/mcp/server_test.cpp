/*
 * Runs a live server on a free loopback port and checks it from outside, as an HTTP client of /mcp
 * and /health and as a fake editor on the automation socket. An editor test attaches a Socket
 * first, then posts a tool call from a std::async thread, because that request gets no reply until
 * the call is settled. Meanwhile the test thread reads the forwarded request, answers it under the
 * request's own id, and pumps the socket until the future is ready. What reaches the HTTP caller
 * is then compared with what the editor sent. Failures show up at three levels that the tests keep
 * apart: HTTP status, JSON-RPC error, and a tool result with isError set.
 */
#include "mcp/server.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <set>

#include "mcp/test_support.h"

namespace mcp {
namespace {

using testing::http;
using testing::HttpReply;
using testing::Request;
using testing::rpc;
using testing::ServerThread;
using testing::Socket;

// One repeated letter makes the near misses differ in length alone: kToken + "a" starts with the
// whole token and kToken.substr(1) is a prefix of it, so a comparison that stopped at the shorter
// string would accept both.
const std::string kToken(64, 'a');
// Needs no editor, so a 200 for it depends on admission alone.
const std::string kListTools = R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})";

// A non-empty token serves both /mcp and the register. With an empty one /mcp needs no token, but
// socket_token must never be empty, so it becomes 64 times 'b': config("") is joined by an editor
// that registers with that string. Port 0 lets each test have its own server without clashes.
Config config(std::string token = kToken, int timeout_ms = 30000) {
    Config c;
    c.port = 0;
    c.token = token;
    c.socket_token = token.empty() ? std::string(64, 'b') : token;
    c.cors_origin = std::string(kAppOrigin);
    c.app_timeout_ms = timeout_ms;
    return c;
}

// Parses with exceptions off: a body that is not JSON yields a discarded value instead of a throw
// from the parse.
json body_of(const HttpReply& reply) { return json::parse(reply.body, nullptr, false); }

// The JSON-RPC id is 7 for each call built here, even for calls in flight together, so replies
// cannot be told apart by it.
json call_execute(const std::string& input) {
    return {{"jsonrpc", "2.0"}, {"id", 7}, {"method", "tools/call"}, {"params", {{"name", "execute"}, {"arguments", {{"input", input}}}}}};
}

// Registers a fake editor and waits until the server reports it attached.
void attach(Socket& editor, std::uint16_t port, const std::string& token = kToken) {
    // ASSERT_TRUE needs a void function and returns from this helper alone; the calling test runs
    // on after a failure here. kAppOrigin.data() can pass as a C string because the view covers a
    // whole string literal, which ends in a null.
    ASSERT_TRUE(editor.connect(port, kAppOrigin.data()));
    editor.register_with(token);
    // The register and a later tool call travel on different connections, so their order of
    // arrival is not fixed. Waiting until /health says "ok" keeps a call from reaching the server
    // before the editor is attached.
    ASSERT_TRUE(editor.pump([&] { return body_of(http(port, {.method = "GET", .path = "/health"})).value("status", "") == "ok"; }));
}

TEST(ToolServer, HostOriginAndTokenDecideWhoIsServed) {
    ServerThread server(config());
    const auto port = server.port();
    ASSERT_NE(port, 0);
    const std::string own = "127.0.0.1:" + std::to_string(port);
    struct Case {
        std::string host, origin, authorization, path, method;
        int status;
    } cases[] = {
        {own, "", "Bearer " + kToken, "/mcp", "POST", 200},
        {"localhost:" + std::to_string(port), "", "Bearer " + kToken, "/mcp", "POST", 200},
        {"LOCALHOST:" + std::to_string(port), "", "Bearer " + kToken, "/mcp", "POST", 200},
        {own, "plovik-app://localhost", "Bearer " + kToken, "/mcp", "POST", 200},
        {"evil.example:7600", "", "Bearer " + kToken, "/mcp", "POST", 403},
        {"evil.example:" + std::to_string(port), "", "Bearer " + kToken, "/health", "GET", 403},
        {"127.0.0.1", "", "Bearer " + kToken, "/mcp", "POST", 403},
        {"127.0.0.1:" + std::to_string(port == 65535 ? 1 : port + 1), "", "Bearer " + kToken, "/mcp", "POST", 403},
        {own, "null", "Bearer " + kToken, "/mcp", "POST", 403},
        {own, "https://evil.example", "Bearer " + kToken, "/mcp", "POST", 403},
        {own, "http://localhost:" + std::to_string(port), "Bearer " + kToken, "/health", "GET", 403},
        {own, "", "", "/mcp", "POST", 401},
        {own, "", "Bearer " + std::string(64, 'b'), "/mcp", "POST", 401},
        {own, "", "Bearer " + kToken + "a", "/mcp", "POST", 401},
        {own, "", "Bearer " + kToken.substr(1), "/mcp", "POST", 401},
        {own, "", "Basic " + kToken, "/mcp", "POST", 401},
        {own, "", "", "/health", "GET", 200},
        {own, "", "Bearer " + kToken, "/health", "GET", 200},
        {own, "", "Bearer wrong", "/health", "GET", 401},
    };
    for (const auto& c : cases) {
        Request r{.method = c.method, .path = c.path, .host = c.host};
        if (!c.origin.empty()) r.headers.push_back({"Origin", c.origin});
        if (!c.authorization.empty()) r.headers.push_back({"Authorization", c.authorization});
        if (c.method == "POST") r.body = kListTools;
        HttpReply reply = http(port, r);
        EXPECT_EQ(reply.status, c.status) << c.host << " " << c.origin << " " << c.authorization << " " << c.path;
        // The count of tools shows that the request got through to the JSON-RPC layer and was not
        // merely let in.
        if (c.status == 200 && c.path == "/mcp") EXPECT_EQ(body_of(reply)["result"]["tools"].size(), 2u) << c.host;
        // CORS headers go to the app's origin only.
        EXPECT_EQ(reply.header("Access-Control-Allow-Origin"), c.origin == "plovik-app://localhost" ? c.origin : "") << c.origin;
    }
}

TEST(ToolServer, ASocketHandshakeForAnotherHostIsRefusedBeforeItOpens) {
    ServerThread server(config());
    // Written by hand with a complete upgrade request and the accepted origin, so the Host is the
    // one thing wrong. The plain 403 in place of a 101 shows that no socket opened; a bad
    // register, by contrast, is refused with a close code after the handshake.
    const std::string handshake = "GET / HTTP/1.1\r\nHost: evil.example:7600\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                  "Origin: plovik-app://localhost\r\nSec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n";
    EXPECT_EQ(testing::raw_http(server.port(), handshake).status, 403);
}

TEST(ToolServer, AnEmptyTokenServesWithoutAuthorization) {
    ServerThread server(config(""));
    EXPECT_EQ(rpc(server.port(), "", kListTools).status, 200);
    EXPECT_EQ(body_of(http(server.port(), {.method = "GET", .path = "/health"}))["authRequired"], false);
}

TEST(ToolServer, ListensOn127001Only) {
    ServerThread server(config());
    EXPECT_EQ(testing::raw_http(server.port(), "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n", "127.0.0.2").status, 0);
    // The Host header lacks the port, so the reply may be a refusal; any status proves that
    // something listens here, which gives the check above its meaning.
    EXPECT_NE(testing::raw_http(server.port(), "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n", "127.0.0.1").status, 0);
}

// Agents running many calls at once open a connection each: every one must be queued for the
// server even before it gets to accept them, rather than being dropped and retried a second later.
TEST(ToolServer, ManyConnectionsArrivingAtOnceAreAllQueued) {
    // The server attaches to the thread's default context, so a private one that is never iterated
    // keeps it from accepting. The inner block destroys the server before the context is popped
    // and released.
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    {
        auto server = Server::listen(config());
        ASSERT_TRUE(server);
        // The context is never run, so nothing is accepted while the clients connect.
        constexpr int kClients = 200;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons((*server)->port());
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        std::vector<int> clients;
        for (int i = 0; i < kClients; ++i) {
            // Non-blocking, so connect returns without waiting for the handshake and one thread
            // can start all 200 before looking at any result.
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ASSERT_GE(fd, 0);
            clients.push_back(fd);
            ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        }
        // A connection the queue took completes its handshake and becomes writable.
        std::vector<pollfd> waiting;
        for (int fd : clients) waiting.push_back({fd, POLLOUT, 0});
        int connected = 0;
        const auto until = std::chrono::steady_clock::now() + testing::kBound;
        while (!waiting.empty() && std::chrono::steady_clock::now() < until) {
            // A timeout or an interrupted poll goes back to the loop condition, so the deadline
            // still ends the wait when some connections never complete.
            if (::poll(waiting.data(), waiting.size(), 100) <= 0) continue;
            // Drops each socket once it has settled, whether it connected or failed, so that poll
            // does not keep returning for it. POLLERR and POLLHUP are reported even though only
            // POLLOUT was asked for.
            std::erase_if(waiting, [&](const pollfd& p) {
                if (!(p.revents & (POLLOUT | POLLERR | POLLHUP))) return false;
                // Readiness alone does not mean success, since a refused connection also wakes
                // poll. SO_ERROR holds the outcome of the non-blocking connect, and 0 means it was
                // established.
                int error = 0;
                socklen_t size = sizeof error;
                ::getsockopt(p.fd, SOL_SOCKET, SO_ERROR, &error, &size);
                if (error == 0) ++connected;
                return true;
            });
        }
        // Sockets still waiting at the deadline were not counted, so a dropped connection fails
        // here just as a refused one does.
        EXPECT_EQ(connected, kClients);
        for (int fd : clients) ::close(fd);
    }
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
}

TEST(ToolServer, MethodsAndSizes) {
    ServerThread server(config());
    const auto port = server.port();
    const std::string auth = "Bearer " + kToken;
    EXPECT_EQ(http(port, {.method = "GET", .path = "/mcp", .headers = {{"Authorization", auth}}}).status, 405);
    EXPECT_EQ(http(port, {.method = "DELETE", .path = "/mcp", .headers = {{"Authorization", auth}}}).status, 405);
    EXPECT_EQ(http(port, {.method = "POST", .path = "/health", .headers = {}, .body = "{}"}).status, 405);

    // Announced too large: refused before the body is read.
    std::string head = "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                       "\r\nConnection: close\r\nAuthorization: " + auth + "\r\nContent-Length: " + std::to_string(kMaxBody + 1) + "\r\n\r\n";
    // Only the head is sent. A server that waited for the body before judging its size could not
    // give this 413.
    EXPECT_EQ(testing::raw_http(port, head).status, 413);
    // Sent too large in chunks, with no length announced.
    std::string chunk(kMaxBody / 4 + 1, ' ');
    // Four chunks of kMaxBody / 4 + 1 bytes always exceed the limit, because the added byte makes
    // up for the rounding down. With a limit of 1000, each chunk would have 251 bytes: three make
    // 753, still allowed, and the fourth makes 1004.
    std::string chunked = "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                          "\r\nConnection: close\r\nAuthorization: " + auth + "\r\nTransfer-Encoding: chunked\r\n\r\n";
    char size[32];
    // Chunked encoding gives each chunk's length in hexadecimal on its own line; a chunk of length
    // zero ends the body.
    std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
    for (int i = 0; i < 4; ++i) chunked += size + chunk + "\r\n";
    chunked += "0\r\n\r\n";
    EXPECT_EQ(testing::raw_http(port, chunked).status, 413);
    // Exactly at the limit is still read (and answered as the JSON-RPC it is not).
    std::string at_limit(kMaxBody, ' ');
    // Blanks alone are not a JSON document, so the parse error -32700 proves the whole body was
    // taken in and handed to the parser instead of being refused with 413.
    EXPECT_EQ(body_of(rpc(port, kToken, at_limit))["error"]["code"], -32700);
}

// The HTTP status follows how far the message got. Text that does not parse is a 400; a
// well-formed request for an unknown method is a 200 whose body holds the error and echoes id 3; a
// notification has no id to answer, so it gets 202 and an empty body.
TEST(ToolServer, BadJsonRpcGetsItsJsonRpcErrorOverHttp) {
    ServerThread server(config());
    HttpReply reply = rpc(server.port(), kToken, "{not json");
    EXPECT_EQ(reply.status, 400);
    EXPECT_EQ(body_of(reply)["error"]["code"], -32700);
    reply = rpc(server.port(), kToken, R"({"jsonrpc":"2.0","id":3,"method":"nope"})");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(body_of(reply)["error"]["code"], -32601);
    EXPECT_EQ(body_of(reply)["id"], 3);
    reply = rpc(server.port(), kToken, R"({"jsonrpc":"2.0","method":"notifications/initialized"})");
    EXPECT_EQ(reply.status, 202);
    EXPECT_TRUE(reply.body.empty());
}

TEST(ToolServer, WithoutAnEditorAToolCallSaysSoAndHealthSaysNoApp) {
    ServerThread server(config());
    EXPECT_EQ(body_of(http(server.port(), {.method = "GET", .path = "/health"}))["status"], "no_app");
    json result = body_of(rpc(server.port(), kToken, call_execute("return 1").dump()))["result"];
    EXPECT_EQ(result["isError"], true);
    // The tool's text is itself a JSON document inside the JSON reply, hence the second parse.
    EXPECT_EQ(json::parse(result["content"][0]["text"].get<std::string>()),
              (json{{"server", "local"}, {"appConnected", false}, {"useServer", "hosted"}}));
}

// In these cases the handshake succeeds, even for a foreign or missing origin, and the refusal
// comes as a close code once the first message is sent. The origin rows carry the right token and
// the token rows the right origin, so each has one fault. A nullptr origin sends no Origin header,
// unlike the literal "null".
TEST(AutomationSocket, RefusesWithPolicyViolation) {
    ServerThread server(config());
    const std::string long_origin = "https://" + std::string(300, 'a') + ".example";
    struct Case {
        const char* name;
        const char* origin;
        std::string first;
    } cases[] = {
        {"wrong token", "plovik-app://localhost", json{{"type", "register"}, {"token", std::string(64, 'c')}}.dump()},
        {"token with a tail", "plovik-app://localhost", json{{"type", "register"}, {"token", kToken + "a"}}.dump()},
        {"empty token", "plovik-app://localhost", json{{"type", "register"}, {"token", ""}}.dump()},
        {"token not a string", "plovik-app://localhost", json{{"type", "register"}, {"token", 1}}.dump()},
        {"a response before the register", "plovik-app://localhost", json{{"type", "response"}, {"id", 1}, {"ok", true}}.dump()},
        {"foreign origin", "https://evil.example", json{{"type", "register"}, {"token", kToken}}.dump()},
        {"null origin", "null", json{{"type", "register"}, {"token", kToken}}.dump()},
        {"no origin", nullptr, json{{"type", "register"}, {"token", kToken}}.dump()},
        {"long foreign origin", long_origin.c_str(), json{{"type", "register"}, {"token", kToken}}.dump()},
    };
    for (const auto& c : cases) {
        Socket socket;
        ASSERT_TRUE(socket.connect(server.port(), c.origin)) << c.name;
        socket.send(c.first);
        ASSERT_TRUE(socket.wait_closed()) << c.name;
        EXPECT_EQ(socket.close_code, SOUP_WEBSOCKET_CLOSE_POLICY_VIOLATION) << c.name;
        // A refused socket must not count as an editor, not even for the cases that follow on the
        // same server.
        EXPECT_EQ(body_of(http(server.port(), {.method = "GET", .path = "/health"}))["status"], "no_app") << c.name;
    }
}

// An empty token opens /mcp but not the socket: registering with "" is refused, and the 64 times
// 'b' that config() put in socket_token is accepted.
TEST(AutomationSocket, AnEmptyServerTokenStillNeedsTheServersOwnSocketToken) {
    ServerThread server(config(""));
    Socket stranger;
    ASSERT_TRUE(stranger.connect(server.port(), kAppOrigin.data()));
    stranger.register_with("");
    ASSERT_TRUE(stranger.wait_closed());
    EXPECT_EQ(stranger.close_code, SOUP_WEBSOCKET_CLOSE_POLICY_VIOLATION);
    Socket editor;
    attach(editor, server.port(), std::string(64, 'b'));
}

TEST(AutomationSocket, CarriesAToolCallToTheEditorAndBack) {
    ServerThread server(config());
    const auto port = server.port();
    Socket editor;
    attach(editor, port);
    // A malformed message is dropped and the link stays.
    editor.send("{not json");
    editor.send(R"({"type":"hello"})");

    // Taken from the system clock in milliseconds since the epoch, because the deadline sent to
    // the editor is a wall-clock time on that scale.
    const auto before = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    auto answer = std::async(std::launch::async, [&] { return rpc(port, kToken, call_execute("return 1").dump()); });
    auto request = editor.next_message();
    ASSERT_TRUE(request && request->is_object());
    EXPECT_EQ((*request)["type"], "request");
    EXPECT_EQ((*request)["command"], "execute");
    EXPECT_EQ((*request)["args"]["input"], "return 1");
    const auto deadline = (*request)["args"]["deadline"].get<std::int64_t>();
    // The deadline is set after `before` was read, so it cannot be less than the 30000 ms timeout
    // away. The extra 60000 ms above leaves room for a slow machine.
    EXPECT_GE(deadline, before + 30000);
    EXPECT_LE(deadline, before + 30000 + 60000);
    // An answer to an id that was never asked changes nothing.
    editor.send(json{{"type", "response"}, {"id", 999}, {"ok", true}, {"result", "stray"}}.dump());
    editor.send(json{{"type", "response"}, {"id", (*request)["id"]}, {"ok", true},
                     {"result", {{"value", 1}, {"images", {{{"id", "s1"}, {"label", "Hero"}, {"mimeType", "image/png"}, {"data", "iVBO"}}}}}}}
                    .dump());
    // wait_for with zero seconds only looks at the future and does not block, so it can serve as
    // the condition that pump tests repeatedly.
    ASSERT_TRUE(editor.pump([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    json result = body_of(answer.get())["result"];
    EXPECT_EQ(result["isError"], false);
    ASSERT_EQ(result["content"].size(), 2u);
    json value = json::parse(result["content"][0]["text"].get<std::string>());
    EXPECT_EQ(value["value"], 1);
    // The image bytes travel once: they leave the JSON text and come back as a content item of
    // their own, which is why one result yields two items.
    EXPECT_FALSE(value["images"][0].contains("data"));
    EXPECT_EQ(result["content"][1], (json{{"type", "image"}, {"data", "iVBO"}, {"mimeType", "image/png"}}));

    // A failure comes back as a tool error with the editor's message.
    auto failed = std::async(std::launch::async, [&] {
        return rpc(port, kToken, R"({"jsonrpc":"2.0","id":8,"method":"tools/call","params":{"name":"search","arguments":{"query":"hero"}}})");
    });
    request = editor.next_message();
    ASSERT_TRUE(request);
    EXPECT_EQ((*request)["command"], "search");
    // Unlike execute, a search is forwarded without a deadline.
    EXPECT_FALSE((*request)["args"].contains("deadline"));
    editor.send(json{{"type", "response"}, {"id", (*request)["id"]}, {"ok", false}, {"error", "No design shows in the Plovik app, so pass document_id."}, {"errorName", "ExpectedError"}}.dump());
    ASSERT_TRUE(editor.pump([&] { return failed.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    result = body_of(failed.get())["result"];
    EXPECT_EQ(result["isError"], true);
    EXPECT_EQ(result["content"][0]["text"], "No design shows in the Plovik app, so pass document_id.");
}

TEST(AutomationSocket, ANewRegisterReplacesTheOldEditorWhichDoesNotReconnect) {
    ServerThread server(config());
    const auto port = server.port();
    Socket first;
    attach(first, port);
    auto pending = std::async(std::launch::async, [&] { return rpc(port, kToken, call_execute("return 2").dump()); });
    // Waits until the first editor holds the call. Without this the second could register
    // beforehand and be given the call itself, and nothing would be pending at the switch.
    ASSERT_TRUE(first.next_message());
    Socket second;
    ASSERT_TRUE(second.connect(port, kAppOrigin.data()));
    second.register_with(kToken);
    ASSERT_TRUE(first.wait_closed());
    // A replaced editor is closed as normal, while a refused register gets a policy violation, so
    // the window can tell the two apart.
    EXPECT_EQ(first.close_code, SOUP_WEBSOCKET_CLOSE_NORMAL);
    // The call the first window held is answered at once, and may have been applied there.
    ASSERT_TRUE(second.pump([&] { return pending.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    json result = body_of(pending.get())["result"];
    EXPECT_EQ(result["isError"], true);
    EXPECT_NE(result["content"][0]["text"].get<std::string>().find(text("MAY_HAVE_APPLIED")), std::string::npos);
    // The old socket has closed by now, and its closing must not clear the editor that took its
    // place.
    EXPECT_EQ(body_of(http(port, {.method = "GET", .path = "/health"}))["status"], "ok");
    // The new editor gets the next call.
    auto next = std::async(std::launch::async, [&] { return rpc(port, kToken, call_execute("return 3").dump()); });
    auto request = second.next_message();
    ASSERT_TRUE(request);
    EXPECT_EQ((*request)["args"]["input"], "return 3");
    second.send(json{{"type", "response"}, {"id", (*request)["id"]}, {"ok", true}, {"result", 3}}.dump());
    ASSERT_TRUE(second.pump([&] { return next.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    // A result that is not a string arrives as its JSON text, so the number 3 becomes "3".
    EXPECT_EQ(body_of(next.get())["result"]["content"][0]["text"], "3");
}

TEST(AutomationSocket, ManyConcurrentCallsEachGetTheirOwnAnswerOnce) {
    ServerThread server(config());
    const auto port = server.port();
    Socket editor;
    attach(editor, port);
    constexpr int kCalls = 64;
    std::vector<std::future<HttpReply>> answers;
    for (int i = 0; i < kCalls; ++i)
        answers.push_back(std::async(std::launch::async, [&, i] { return rpc(port, kToken, call_execute("return " + std::to_string(i)).dump()); }));
    std::vector<json> requests;
    // Collects all 64 requests before answering one, so that all the calls are open in the server
    // together.
    for (int i = 0; i < kCalls; ++i) {
        auto request = editor.next_message();
        ASSERT_TRUE(request);
        requests.push_back(*request);
    }
    // Answered in the reverse order of arrival: each answer must still reach its own caller.
    for (auto it = requests.rbegin(); it != requests.rend(); ++it) {
        // "return " is 7 characters long, so substr(7) leaves the call's number: "return 12" is
        // answered with "12". The string result reaches the caller without added quotes.
        const std::string input = (*it)["args"]["input"];
        editor.send(json{{"type", "response"}, {"id", (*it)["id"]}, {"ok", true}, {"result", input.substr(7)}}.dump());
    }
    for (int i = 0; i < kCalls; ++i) {
        ASSERT_TRUE(editor.pump([&] { return answers[i].wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        EXPECT_EQ(body_of(answers[i].get())["result"]["content"][0]["text"], std::to_string(i));
    }
    std::set<json> ids;
    for (const auto& request : requests) ids.insert(request["id"]);
    // The callers all used JSON-RPC id 7, so 64 distinct ids here show that the server numbers the
    // editor's requests itself. With a repeated id, an answer could not be matched to one caller.
    EXPECT_EQ(ids.size(), static_cast<std::size_t>(kCalls));
}

TEST(AutomationSocket, AnUnansweredExecuteTimesOutSayingItMayHaveApplied) {
    ServerThread server(config(kToken, 300));
    Socket editor;
    attach(editor, server.port());
    auto answer = std::async(std::launch::async, [&] { return rpc(server.port(), kToken, call_execute("return 1").dump()); });
    // Takes the request and leaves it unanswered. Because it did reach the editor, the server
    // cannot know whether it was carried out, and the message must say so.
    ASSERT_TRUE(editor.next_message());
    ASSERT_TRUE(editor.pump([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    json result = body_of(answer.get())["result"];
    EXPECT_EQ(result["isError"], true);
    // The configured 300 ms is reported in seconds, as 0.3.
    EXPECT_EQ(result["content"][0]["text"], "The Plovik app did not answer within 0.3 s. " + text("MAY_HAVE_APPLIED"));
}

}  // namespace
}  // namespace mcp
