/*
 * Gives tests a live server and the clients to talk to it. A ServerThread returns from its
 * constructor once the port is known, and tests pass that port to rpc, http or raw_http, each
 * built on the next, or to Socket::connect. The HTTP calls block on their own socket, while a
 * Socket makes progress only when pump runs the shared client context, which connect, wait_closed
 * and next_message do. RefusingPort stands in for a server that is not there.
 */
#pragma once
// Test helpers for the tool server: a server on its own thread and main context, a blocking HTTP
// client over a plain socket (so tests can send any Host header), a WebSocket client on a context
// of its own, and the companion started as a child process.

#include <arpa/inet.h>
#include <chrono>
#include <future>
#include <gio/gio.h>
#include <libsoup/soup.h>
#include <netinet/in.h>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "mcp/server.h"

namespace mcp::testing {

// The limit for one pump call, so a condition that is not met fails the test instead of hanging
// it.
inline constexpr auto kBound = std::chrono::seconds(20);

class ServerThread {
public:
    // Blocks until the thread has reported its port, which keeps the captured reference to ready
    // valid and makes context_ and loop_ visible to this thread.
    explicit ServerThread(Config config) {
        std::promise<std::uint16_t> ready;
        auto port = ready.get_future();
        thread_ = std::thread([this, config = std::move(config), &ready]() mutable {
            context_ = g_main_context_new();
            g_main_context_push_thread_default(context_);
            loop_ = g_main_loop_new(context_, FALSE);
            {
                // The server lives in this inner block, so it is destroyed on its own thread while
                // the context is still the thread's default.
                auto server = Server::listen(std::move(config));
                // Port 0 reports that listening failed; the loop is then released without having
                // run.
                ready.set_value(server ? (*server)->port() : 0);
                if (server) g_main_loop_run(loop_);
            }
            g_main_loop_unref(loop_);
            g_main_context_pop_thread_default(context_);
        });
        port_ = port.get();
    }
    ~ServerThread() {
        // With port 0 there is no running loop to stop, and loop_ may already be released.
        // Otherwise the quit is queued on the server's context, so it takes effect even if the
        // loop has not started yet; a direct quit before the run would be lost.
        if (port_)
            g_main_context_invoke(context_, +[](gpointer loop) -> gboolean {
                g_main_loop_quit(static_cast<GMainLoop*>(loop));
                return G_SOURCE_REMOVE;
            }, loop_);
        thread_.join();
        // Released after the join, because the thread uses the context until it pops it.
        g_main_context_unref(context_);
    }
    std::uint16_t port() const { return port_; }

private:
    std::thread thread_;
    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    std::uint16_t port_ = 0;
};

struct HttpReply {
    int status = 0;  // 0: no answer (connection failed)
    std::string head;
    std::string body;
    // Finds the name whatever its case but cuts the value from the original head, so the value
    // keeps its case. The first match counts, and a missing header looks like an empty one.
    std::string header(std::string_view name) const {
        std::string lower_head, lower_name(name);
        for (char c : head) lower_head += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (char& c : lower_name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // The leading CRLF ties the match to the start of a line and passes over the status line.
        auto at = lower_head.find("\r\n" + lower_name + ":");
        if (at == std::string::npos) return "";
        // Skips CRLF, name and colon: in "HTTP/1.1 200 OK" followed by "Allow: GET", the match for
        // "allow" is at 15, so the value starts at 15 + 3 + 5 = 23, with its space still to be
        // stripped.
        auto start = at + 3 + lower_name.size();
        auto end = head.find("\r\n", start);
        std::string value = head.substr(start, end - start);
        while (!value.empty() && value.front() == ' ') value.erase(0, 1);
        return value;
    }
};

// Sends `request` as it is (the caller writes every header) and reads to the end of the answer.
inline HttpReply raw_http(std::uint16_t port, const std::string& request, const char* address = "127.0.0.1") {
    HttpReply reply;
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Twenty seconds for each recv, not for the whole answer.
    timeval timeout{20, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    ::inet_pton(AF_INET, address, &to.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return reply;
    }
    for (std::size_t sent = 0; sent < request.size();) {
        // send may take only part of the text, hence the loop. MSG_NOSIGNAL keeps a server that
        // closes early from killing the test with SIGPIPE; whatever it answered is still read
        // below.
        ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
    std::string all;
    char buffer[65536];
    // Ends when the server closes the connection or a recv fails or times out, so a request should
    // ask for Connection: close to avoid the wait.
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) all.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    auto split = all.find("\r\n\r\n");
    // An answer that is not HTTP/1.x, or whose head is incomplete, also gives status 0.
    if (all.rfind("HTTP/1.", 0) != 0 || split == std::string::npos) return reply;
    // "HTTP/1.1 " is nine characters long, so the three digits of the status start at 9.
    reply.status = std::stoi(all.substr(9, 3));
    // Keeps the CRLF of the last header, which header() relies on to find the end of its value.
    // The body is left as received, with chunked framing still in it.
    reply.head = all.substr(0, split + 2);
    reply.body = all.substr(split + 4);
    return reply;
}

struct Request {
    std::string method = "POST";
    std::string path = "/mcp";
    // Changes only the Host header; http still connects to 127.0.0.1.
    std::string host;  // empty: 127.0.0.1:{port}
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};

// Connection: close makes the server end the stream, which is how raw_http knows the answer is
// complete.
inline HttpReply http(std::uint16_t port, const Request& r) {
    std::string text = r.method + " " + r.path + " HTTP/1.1\r\nHost: " + (r.host.empty() ? "127.0.0.1:" + std::to_string(port) : r.host) +
                       "\r\nConnection: close\r\n";
    for (const auto& [name, value] : r.headers) text += name + ": " + value + "\r\n";
    if (r.method == "POST") text += "Content-Type: application/json\r\nContent-Length: " + std::to_string(r.body.size()) + "\r\n";
    text += "\r\n" + r.body;
    return raw_http(port, text);
}

inline HttpReply rpc(std::uint16_t port, const std::string& token, const std::string& body) {
    Request r;
    r.body = body;
    // An empty token leaves the header out, so a test can send a call without authorization.
    if (!token.empty()) r.headers.push_back({"Authorization", "Bearer " + token});
    return http(port, r);
}

// The one main context that runs every client of the test's thread, so that waiting on one
// client keeps the others going.
inline GMainContext* client_context() {
    // Made once, by the first caller, and pushed as that thread's default only. Sockets therefore
    // belong on the thread that made the first one.
    static GMainContext* context = [] {
        GMainContext* made = g_main_context_new();
        g_main_context_push_thread_default(made);
        return made;
    }();
    return context;
}

// A WebSocket client on the test thread's client context.
class Socket {
public:
    // client_context() runs before the session is made, so the session is created with that
    // context as the thread's default.
    Socket() : context_(client_context()) { session_ = soup_session_new(); }
    ~Socket() {
        if (connection_) {
            // The handlers hold this object's address, so they go before the close, which could
            // otherwise signal a Socket being destroyed.
            g_signal_handlers_disconnect_by_data(connection_, this);
            if (soup_websocket_connection_get_state(connection_) == SOUP_WEBSOCKET_STATE_OPEN)
                soup_websocket_connection_close(connection_, SOUP_WEBSOCKET_CLOSE_NORMAL, nullptr);
            g_object_unref(connection_);
        }
        g_object_unref(session_);
        // Handles events that are already due, without waiting for the other side.
        while (g_main_context_iteration(context_, FALSE)) {
        }
    }

    bool connect(std::uint16_t port, const char* origin) {
        const std::string url = "ws://127.0.0.1:" + std::to_string(port) + "/";
        SoupMessage* msg = soup_message_new("GET", url.c_str());
        bool done = false;
        struct Wait {
            Socket* self;
            bool* done;
        } wait{this, &done};
        soup_session_websocket_connect_async(session_, msg, origin, nullptr, G_PRIORITY_DEFAULT, nullptr,
                                             +[](GObject* source, GAsyncResult* result, gpointer data) {
                                                 auto* wait = static_cast<Wait*>(data);
                                                 // The error is not kept: a failed handshake leaves
                                                 // connection_ null, and connect returns false.
                                                 wait->self->connection_ = soup_session_websocket_connect_finish(SOUP_SESSION(source), result, nullptr);
                                                 *wait->done = true;
                                             },
                                             &wait);
        pump([&] { return done; });
        g_object_unref(msg);
        if (!connection_) return false;
        g_signal_connect(connection_, "message", G_CALLBACK(+[](SoupWebsocketConnection*, gint, GBytes* bytes, gpointer data) {
                             gsize size = 0;
                             const char* text = static_cast<const char*>(g_bytes_get_data(bytes, &size));
                             // Stored in order of arrival; next_message reads them from here.
                             static_cast<Socket*>(data)->messages.emplace_back(text, size);
                         }),
                         this);
        g_signal_connect(connection_, "closed", G_CALLBACK(+[](SoupWebsocketConnection* connection, gpointer data) {
                             auto* self = static_cast<Socket*>(data);
                             self->closed = true;
                             self->close_code = soup_websocket_connection_get_close_code(connection);
                         }),
                         this);
        return true;
    }

    // Needs a connect that returned true. The text is queued and goes out as the context runs.
    void send(const std::string& text) { soup_websocket_connection_send_text(connection_, text.c_str()); }
    void register_with(const std::string& token) { send(nlohmann::json{{"type", "register"}, {"token", token}}.dump()); }

    // Runs this client's context until `done` holds or the bound passes; answers whether it held.
    template <class Condition>
    bool pump(Condition done) {
        const auto deadline = std::chrono::steady_clock::now() + kBound;
        // Checked before the first iteration, so a condition that already holds returns at once.
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            // Wakes at least every 10 ms so that conditions set by other threads are seen.
            GSource* tick = g_timeout_source_new(10);
            g_source_set_callback(tick, +[](gpointer) -> gboolean { return G_SOURCE_REMOVE; }, nullptr, nullptr);
            g_source_attach(tick, context_);
            g_main_context_iteration(context_, TRUE);
            // Another event may have ended the iteration first; without this, unfired ticks would
            // pile up on the context.
            g_source_destroy(tick);
            g_source_unref(tick);
        }
        return true;
    }

    bool wait_closed() { return pump([this] { return closed; }); }
    // Waits for the next unread message and gives nullopt if none comes in time. Text that is not
    // JSON comes back as a discarded value, not as nullopt.
    std::optional<nlohmann::json> next_message() {
        if (!pump([this] { return read_ < messages.size(); })) return std::nullopt;
        return nlohmann::json::parse(messages[read_++], nullptr, false);
    }

    std::vector<std::string> messages;
    bool closed = false;
    int close_code = 0;

private:
    GMainContext* context_;
    SoupSession* session_ = nullptr;
    SoupWebsocketConnection* connection_ = nullptr;
    // Index of the next unread message. Read messages stay in the list, so tests can still inspect
    // them all.
    std::size_t read_ = 0;
};

// A loopback port that is bound and not listening: a connection to it is refused, and nothing else
// can take it while the holder lives.
class RefusingPort {
public:
    RefusingPort() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The port stays 0, so the system picks a free one, and getsockname then tells which.
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at);
        socklen_t size = sizeof at;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&at), &size);
        port_ = ntohs(at.sin_port);
    }
    ~RefusingPort() { ::close(fd_); }
    // From here on connections succeed, held in the backlog, but nothing accepts them, so a client
    // connects and gets no answer.
    void listen() { ::listen(fd_, 4); }
    std::uint16_t port() const { return port_; }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

}  // namespace mcp::testing
