/*
 * Runs the local HTTP server and links its tool calls to one editor window over a WebSocket. A
 * request first passes on_headers, which judges host, origin and size, and then its route; mcp
 * hands the body to handle_text, which calls forward for a tool call. forward numbers the call,
 * parks its callback in pending and sends it to the editor. An answer, a time-out or a lost
 * connection ends it through finish, which completes the paused HTTP exchange. The shared State
 * has no lock, so its callbacks, timers and destructor must run on one thread.
 */
#include "server.h"

// The automation socket, ws://127.0.0.1:{port}/ (text messages, one JSON object each):
//   editor -> server  {"type":"register","token":"<the token of mcp.json>"}
//   server -> editor  {"type":"request","id":<integer>,"command":"execute"|"search"|…,"args":{…}}
//   editor -> server  {"type":"response","id":<the request's id>,"ok":true,"result":<any>}
//                     {"type":"response","id":<the request's id>,"ok":false,"error":"<message>","errorName":"<class>"}
// A connection must come from the app's origin and register first with the server's own token; a
// connection that does neither is closed with 1008. One editor holds the socket: a new register
// replaces the old one, which is closed with 1000 so that it does not reconnect. Malformed messages
// are logged and dropped. `execute` requests carry `deadline` (epoch ms) after which the editor must
// not apply the call.

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <libsoup/soup.h>
#include <map>
#include <set>

#include "discovery.h"
#include "text.h"

namespace mcp {
namespace {

// 67108864 bytes, set because libsoup's default for incoming messages is 128 KiB and an editor's
// answer may carry screenshots as base64.
constexpr guint64 kMaxSocketMessage = 64ull * 1024 * 1024;
constexpr guint kRegisterSeconds = 10;

// Agents open a connection per call when they run many at once; the default queue of 10 pending
// connections drops the rest, and each dropped one waits a second or more for its retry.
constexpr int kListenBacklog = 1024;

// Wall-clock milliseconds, from GLib's microseconds. A monotonic clock would not do, since the
// editor compares the deadline with its own idea of the time.
gint64 now_ms() { return g_get_real_time() / 1000; }

// A socket listening on 127.0.0.1:{port} alone (0 picks a free port), bound as libsoup binds its own.
GSocket* listen_loopback(std::uint16_t port, GError** error) {
    // The caller owns the socket it gets back. On failure the result is null and error says why.
    GSocket* socket = g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_DEFAULT, error);
    if (!socket) return nullptr;
    GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    GSocketAddress* address = g_inet_socket_address_new(loopback, port);
    g_object_unref(loopback);
    // Has to be set before g_socket_listen, which hands the number to the system.
    g_socket_set_listen_backlog(socket, kListenBacklog);
    // The second call runs only when the bind worked, so error is filled at most once. TRUE allows
    // the address to be reused, so a restart need not wait for old connections to expire.
    const bool listening = g_socket_bind(socket, address, TRUE, error) && g_socket_listen(socket, error);
    g_object_unref(address);
    if (listening) return socket;
    g_object_unref(socket);
    return nullptr;
}

// libsoup takes a copy of the body, because the string here is gone when this function returns.
void respond_json(SoupServerMessage* msg, guint status, const json& body) {
    const std::string text = wire(body);
    soup_server_message_set_status(msg, status, nullptr);
    soup_server_message_set_response(msg, "application/json", SOUP_MEMORY_COPY, text.data(), text.size());
}

void respond_error(SoupServerMessage* msg, guint status, std::string_view message) {
    respond_json(msg, status, json{{"error", message}});
}

// Null when the header is absent. The text belongs to the message, so it must not be freed or kept
// longer than that.
const char* header(SoupServerMessage* msg, const char* name) {
    return soup_message_headers_get_one(soup_server_message_get_request_headers(msg), name);
}

// Looks for the word inside the lowered value, since the header may list several protocols.
bool is_websocket_upgrade(SoupServerMessage* msg) {
    const char* upgrade = header(msg, "Upgrade");
    return upgrade && lower(upgrade).find("websocket") != std::string::npos;
}

// Runs a route so that nothing thrown unwinds through the C library; a failure is a 500.
template <class Route>
void guarded(SoupServerMessage* msg, Route route) {
    try {
        route();
    } catch (const std::exception& error) {
        respond_error(msg, SOUP_STATUS_INTERNAL_SERVER_ERROR, std::string("The tool server failed: ") + error.what());
    }
}

struct Link;

// A call sent to the editor and not yet answered. Its timer reference is owned here and is
// released by finish or by the destructor of State.
struct Pending {
    std::string command;
    std::function<void(Outcome)> done;
    GSource* timer = nullptr;
    // Tells which connection may answer. It is compared but not followed, so it does no harm to
    // hold it.
    Link* link = nullptr;
};


// One automation socket connection, registered or not. It holds a reference on its connection and
// is freed in drop_link alone; the signal handlers and the timer carry its bare pointer.
struct Link {
    Server::State* state = nullptr;
    SoupWebsocketConnection* connection = nullptr;
    bool registered = false;
    // Null before the timer starts and again once it has fired.
    GSource* register_timer = nullptr;
};

// One waiting HTTP exchange: answered at most once, never after its client went away.
struct Exchange {
    // A reference is held from mcp until the answer, so the message outlives a client that leaves
    // early.
    SoupServerMessage* msg = nullptr;
    // True while mcp is still on the stack. It decides who drops the reference: mcp for an answer
    // given at once, the reply callback for a later one.
    bool in_handler = true;
    // A message is unpaused only if it was paused, which is not so when the answer comes before
    // mcp returns.
    bool paused = false;
    bool answered = false;
    bool gone = false;
};

}  // namespace

// What the callbacks of the server share. editor is null or one of links, and a call stays in
// pending until finish takes it out or the State is destroyed.
struct Server::State {
    Config config;
    SoupServer* server = nullptr;
    std::uint16_t port = 0;
    std::set<Link*> links;
    Link* editor = nullptr;
    // Counts up and does not reuse a number, so a late answer cannot hit a newer call.
    std::uint64_t next_id = 1;
    std::map<std::uint64_t, Pending> pending;

    void log(std::string_view line) const {
        if (config.log) config.log(line);
    }

    // Outside input quoted in a log line, with this server's secrets taken out wherever a client echoed them.
    std::string cite(std::string_view given) const {
        std::string text(given);
        for (const std::string* secret : {&config.token, &config.socket_token}) {
            // An empty secret would be found at every position and the loop below would not end.
            if (secret->empty()) continue;
            for (auto at = text.find(*secret); at != std::string::npos; at = text.find(*secret, at))
                text.replace(at, secret->size(), "[token]");
        }
        return cited(text);
    }

    // Calls still waiting are dropped without running their callbacks. Their timers go first,
    // because they point to this State.
    ~State() {
        for (auto& [id, call] : pending)
            if (call.timer) {
                g_source_destroy(call.timer);
                g_source_unref(call.timer);
            }
        pending.clear();
        // Walks a copy, since drop_link erases from links. The true keeps it from looking for
        // calls to fail.
        for (Link* link : std::set<Link*>(links)) drop_link(link, true);
        if (server) {
            soup_server_disconnect(server);
            g_object_unref(server);
        }
    }

    // ---- admission of every request ----

    bool allowed_host(SoupServerMessage* msg) const {
        const char* host = header(msg, "Host");
        if (!host) return false;
        const std::string suffix = ":" + std::to_string(port);
        const std::string given = lower(host);
        return given == "127.0.0.1" + suffix || given == "localhost" + suffix;
    }

    bool cors_origin(const char* origin) const {
        // Exact match with the one configured origin. The value null is ruled out because browsers
        // send it for many unrelated pages, such as sandboxed frames.
        return origin && !config.cors_origin.empty() && config.cors_origin != "null" && config.cors_origin == origin;
    }

    // Sets the headers before a route runs, so error answers of the routes carry them too and the
    // page can read them. Vary keeps a cache from giving this answer to another origin.
    void add_cors(SoupServerMessage* msg) const {
        const char* origin = header(msg, "Origin");
        if (!cors_origin(origin)) return;
        SoupMessageHeaders* out = soup_server_message_get_response_headers(msg);
        soup_message_headers_replace(out, "Access-Control-Allow-Origin", origin);
        soup_message_headers_replace(out, "Vary", "Origin");
        soup_message_headers_replace(out, "Access-Control-Allow-Headers",
                                     "Authorization, Content-Type, Accept, Mcp-Session-Id, Mcp-Protocol-Version");
        soup_message_headers_replace(out, "Access-Control-Allow-Methods", "GET, POST, OPTIONS");
    }

    // Runs once the headers are in, before the body is read: a status set here ends the exchange.
    void on_headers(SoupServerMessage* msg) {
        if (!allowed_host(msg)) {
            const char* host = header(msg, "Host");
            log("Refused a request for Host " + cite(host ? host : ""));
            return respond_error(msg, SOUP_STATUS_FORBIDDEN,
                                 "Forbidden: the Host header must be 127.0.0.1:" + std::to_string(port) + " or localhost:" + std::to_string(port) + ".");
        }
        // Programs other than browsers usually send no Origin, and a request without one goes on.
        const char* origin = header(msg, "Origin");
        // The socket's origin is judged after the handshake, so the page sees a 1008 close.
        if (origin && !cors_origin(origin) && !is_websocket_upgrade(msg)) {
            log("Refused a request from origin " + cite(origin));
            return respond_error(msg, SOUP_STATUS_FORBIDDEN, "Forbidden: requests from this origin are not accepted.");
        }
        add_cors(msg);
        // A length that does not start with a number or overflows 64 bits is refused like one that
        // is too large. The limit itself passes: 8388608 goes on, 8388609 does not.
        if (const char* length = header(msg, "Content-Length")) {
            std::uint64_t size = 0;
            auto [end, error] = std::from_chars(length, length + std::strlen(length), size);
            if (error != std::errc() || size > kMaxBody) return refuse_large(msg);
        }
        // A body sent without a length is stopped as soon as it grows past the limit.
        g_signal_connect(msg, "got-chunk", G_CALLBACK(+[](SoupServerMessage* msg, GBytes*, gpointer data) {
                             // libsoup adds up the body as the chunks come in, so length is the
                             // total so far.
                             if (soup_server_message_get_request_body(msg)->length > static_cast<goffset>(kMaxBody))
                                 static_cast<State*>(data)->refuse_large(msg);
                         }),
                         this);
        // Answers a preflight here, before the routes. A browser sends it without the
        // Authorization header, so the token check in mcp would turn it away. OPTIONS without an
        // Origin is no preflight and gets 405.
        if (std::string_view(soup_server_message_get_method(msg)) == "OPTIONS") {
            soup_server_message_set_status(msg, origin ? SOUP_STATUS_NO_CONTENT : SOUP_STATUS_METHOD_NOT_ALLOWED, nullptr);
        }
    }

    // The server would read an announced body before answering, so a body announced too large is
    // answered on the connection itself, which is then closed unread.
    void refuse_large(SoupServerMessage* msg) {
        // Stops the chunk handler from coming back for a message that is already refused.
        g_signal_handlers_disconnect_by_data(msg, this);
        log("Refused a request body larger than 8 MiB.");
        // From here libsoup no longer writes to this connection and the stream is ours to close
        // and release. With no stream there is nobody left to answer.
        GIOStream* stream = soup_server_message_steal_connection(msg);
        if (!stream) return;
        const std::string body = json{{"error", "The request body is larger than 8 MiB."}}.dump();
        // Written by hand, since the connection has been taken from libsoup. Content-Length is
        // counted from the finished body.
        const std::string answer = "HTTP/1.1 413 Request Entity Too Large\r\nContent-Type: application/json\r\nContent-Length: " +
                                   std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        // A failed write changes nothing, because the connection is closed next either way.
        g_output_stream_write_all(g_io_stream_get_output_stream(stream), answer.data(), answer.size(), nullptr, nullptr, nullptr);
        g_io_stream_close(stream, nullptr, nullptr);
        g_object_unref(stream);
    }

    // An empty configured token switches the check off. The scheme is compared without regard to
    // case, so "bearer abc" offers abc, and "Bearer " with nothing after it is refused.
    bool authorised(SoupServerMessage* msg) const {
        if (config.token.empty()) return true;
        const char* given = header(msg, "Authorization");
        if (!given) return false;
        std::string_view value(given);
        constexpr std::string_view kBearer = "Bearer ";
        if (value.size() <= kBearer.size() || lower(value.substr(0, kBearer.size())) != lower(kBearer)) return false;
        return same_secret(trim(value.substr(kBearer.size())), config.token);
    }

    // The id is null because the token is judged before the body is parsed.
    void refuse_unauthorised(SoupServerMessage* msg) {
        soup_message_headers_replace(soup_server_message_get_response_headers(msg), "WWW-Authenticate", "Bearer");
        respond_json(msg, SOUP_STATUS_UNAUTHORIZED,
                     rpc_error(nullptr, -32001, "Unauthorized: send Authorization: Bearer with the token of Plovik's mcp.json."));
    }

    // ---- HTTP routes ----

    void health(SoupServerMessage* msg) {
        // Health needs no token, but one that is sent gets checked.
        const std::string_view method = soup_server_message_get_method(msg);
        if (method != "GET" && method != "HEAD") {
            soup_message_headers_replace(soup_server_message_get_response_headers(msg), "Allow", "GET");
            return respond_error(msg, SOUP_STATUS_METHOD_NOT_ALLOWED, "Method not allowed: /health answers GET.");
        }
        // A caller that presents a token learns whether it is this server's, so a client never
        // mistakes another user's server on the shared port for its own.
        if (header(msg, "Authorization") && !config.token.empty() && !authorised(msg)) return refuse_unauthorised(msg);
        // Reads ok only while an editor is registered; an open socket that has not registered does
        // not count.
        json answer = {{"status", editor ? "ok" : "no_app"},
                       {"version", server_version()},
                       {"authRequired", !config.token.empty()},
                       {"tools", health_tools(config.options)},
                       {"compat", config.options.compat}};
        if (!config.discovery.empty()) answer["discoveryPath"] = config.discovery.string();
        respond_json(msg, SOUP_STATUS_OK, answer);
    }

    // Checks method, token and size, then hands the text to handle_text. The answer may come
    // inside that call or much later, and the Exchange keeps track of which.
    void mcp(SoupServerMessage* msg) {
        const std::string_view method = soup_server_message_get_method(msg);
        if (method != "POST") {
            soup_message_headers_replace(soup_server_message_get_response_headers(msg), "Allow", "POST");
            return respond_json(msg, SOUP_STATUS_METHOD_NOT_ALLOWED,
                                rpc_error(nullptr, -32000, "Method not allowed: this server answers POST /mcp with JSON and offers no event stream."));
        }
        if (!authorised(msg)) return refuse_unauthorised(msg);
        // Returns a reference of our own, released on both ways out. An empty body may have null
        // data, hence the empty string below.
        GBytes* body = soup_message_body_flatten(soup_server_message_get_request_body(msg));
        gsize size = 0;
        const char* data = static_cast<const char*>(g_bytes_get_data(body, &size));
        // Judges the body as it really arrived, whatever length was announced.
        if (size > kMaxBody) {
            g_bytes_unref(body);
            return respond_error(msg, SOUP_STATUS_REQUEST_ENTITY_TOO_LARGE, "The request body is larger than 8 MiB.");
        }
        std::string text(data ? data : "", size);
        g_bytes_unref(body);

        auto exchange = std::make_shared<Exchange>();
        exchange->msg = msg;
        g_object_ref(msg);
        // A heap copy of the shared pointer for the signal handler. GLib deletes it together with
        // the handler, so the Exchange lives as long as either side may touch it.
        auto* watch = new std::shared_ptr<Exchange>(exchange);
        auto mark_gone = +[](SoupServerMessage*, gpointer data) { (*static_cast<std::shared_ptr<Exchange>*>(data))->gone = true; };
        g_signal_connect_data(msg, "disconnected", G_CALLBACK(mark_gone), watch,
                              [](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<Exchange>*>(data); }, GConnectFlags(0));

        handle_text(text, config.options, [this](Command command, std::function<void(Outcome)> done) { forward(std::move(command), std::move(done)); },
                    [exchange](std::optional<json> answer) {
                        // The first answer wins; after it the reference on msg may be gone.
                        if (exchange->answered) return;
                        exchange->answered = true;
                        if (!exchange->gone) {
                            // A message that could not even be read as a request has no id to answer to.
                            const bool unreadable = answer && answer->is_object() && answer->contains("error") && (*answer)["id"].is_null();
                            // An error that carries the request's id still goes out as 200,
                            // because the HTTP exchange itself worked. A message without an answer
                            // gets 202 and no body.
                            if (answer) respond_json(exchange->msg, unreadable ? SOUP_STATUS_BAD_REQUEST : SOUP_STATUS_OK, *answer);
                            else soup_server_message_set_status(exchange->msg, SOUP_STATUS_ACCEPTED, nullptr);
                            if (exchange->paused) soup_server_message_unpause(exchange->msg);
                        }
                        // Runs for a client that has gone too, or the message would not be
                        // released.
                        if (!exchange->in_handler) g_object_unref(exchange->msg);
                    });
        // An answer given at once finds in_handler true and leaves the reference to the lines
        // below. Otherwise the message is paused, and the later answer fills it, unpauses it and
        // drops the reference.
        exchange->in_handler = false;
        if (exchange->answered) {
            g_object_unref(msg);
        } else {
            exchange->paused = true;
            soup_server_message_pause(msg);
        }
    }

    // ---- the editor ----

    void forward(Command command, std::function<void(Outcome)> done) {
        // Answers at once, inside the caller's call to handle_text, so the exchange is not paused.
        if (!editor) {
            return done(Outcome{false, nullptr, no_app_status(), ""});
        }
        const std::uint64_t id = next_id++;
        // The same span as the timer below, so the editor stops applying the call about when the
        // client is told it timed out. With 30000 ms, a call sent at 1000000 carries 1030000.
        if (command.name == "execute") command.args["deadline"] = now_ms() + config.app_timeout_ms;
        // Takes a copy of the name, because the command is still needed for the message below.
        Pending call{command.name, std::move(done), nullptr, editor};
        call.timer = g_timeout_source_new(static_cast<guint>(config.app_timeout_ms));
        // Holds the number rather than a pointer to the entry, so a call that has ended is simply
        // not found.
        struct Tick {
            State* state;
            std::uint64_t id;
        };
        g_source_set_callback(
            call.timer,
            [](gpointer data) -> gboolean {
                auto* tick = static_cast<Tick*>(data);
                tick->state->time_out(tick->id);
                return G_SOURCE_REMOVE;
            },
            new Tick{this, id}, [](gpointer data) { delete static_cast<Tick*>(data); });
        // Runs on the loop of the current thread, the one that must also handle the sockets.
        g_source_attach(call.timer, g_main_context_get_thread_default());
        // Entered before the send, so that the call is known whenever its answer comes.
        pending.emplace(id, std::move(call));
        // wire leaves valid UTF-8, which a text message has to be, and JSON escapes a zero
        // character, so c_str is not cut short.
        const std::string message = wire(json{{"type", "request"}, {"id", id}, {"command", command.name}, {"args", command.args}});
        soup_websocket_connection_send_text(editor->connection, message.c_str());
    }

    // The common end of a sent call, whether answered, timed out or failed. The entry is taken out
    // before the callback runs, so a second end for the same number does nothing.
    void finish(std::uint64_t id, Outcome outcome) {
        auto found = pending.find(id);
        if (found == pending.end()) return;
        Pending call = std::move(found->second);
        pending.erase(found);
        // Destroying stops the timer and unref gives up the reference kept since forward. This
        // also holds when time_out calls from the timer's own callback, as GLib allows a source to
        // be destroyed while it runs.
        if (call.timer) {
            g_source_destroy(call.timer);
            g_source_unref(call.timer);
        }
        call.done(std::move(outcome));
    }

    // Adds the warning only for execute, the one tool that writes: without an answer nobody knows
    // whether its change took effect.
    std::string unanswered(const std::string& command, std::string what) const {
        if (command == "execute") what += " " + text("MAY_HAVE_APPLIED");
        return what;
    }

    void time_out(std::uint64_t id) {
        auto found = pending.find(id);
        if (found == pending.end()) return;
        const double seconds = config.app_timeout_ms / 1000.0;
        char limit[32];
        // Shows whole seconds without a decimal: 30000 ms reads 30 and 2500 ms reads 2.5.
        std::snprintf(limit, sizeof limit, seconds == static_cast<int>(seconds) ? "%.0f" : "%.1f", seconds);
        finish(id, Outcome{false, nullptr, unanswered(found->second.command, "The Plovik app did not answer within " + std::string(limit) + " s."), "TimeoutError"});
    }

    // Calls sent to a link that went away get an answer now rather than at their time-out.
    void fail_calls_of(Link* link, std::string_view why) {
        // Collects the numbers first, because finish erases from pending and would upset a loop
        // over it.
        std::vector<std::uint64_t> ids;
        for (auto& [id, call] : pending)
            if (call.link == link) ids.push_back(id);
        for (auto id : ids) finish(id, Outcome{false, nullptr, unanswered(pending[id].command, std::string(why)), "ConnectionError"});
    }

    // The one place a Link is freed. A second call for the same link finds it gone from links and
    // returns, and callers must not touch the link afterwards.
    void drop_link(Link* link, bool shutting_down) {
        if (!links.erase(link)) return;
        // Cleared before the calls are failed, so a new call made meanwhile gets the no-app answer
        // instead of going to this connection.
        if (editor == link) editor = nullptr;
        if (!shutting_down) fail_calls_of(link, "The Plovik app window closed its connection before answering.");
        // The timer's callback would otherwise run with a freed link.
        if (link->register_timer) {
            g_source_destroy(link->register_timer);
            g_source_unref(link->register_timer);
        }
        // Before the close below, whose signal would lead back here. The state check skips a
        // connection that refuse or the peer has already begun to close.
        g_signal_handlers_disconnect_by_data(link->connection, link);
        if (soup_websocket_connection_get_state(link->connection) == SOUP_WEBSOCKET_STATE_OPEN)
            soup_websocket_connection_close(link->connection, SOUP_WEBSOCKET_CLOSE_GOING_AWAY, nullptr);
        g_object_unref(link->connection);
        delete link;
    }

    void refuse(Link* link, std::string_view why) {
        log(std::string("Closed an automation socket connection: ") + std::string(why));
        // Comes first so that the closed signal does not reach on_closed for a link that drop_link
        // is about to free. The close with 1008 precedes drop_link, which would otherwise send its
        // own code.
        g_signal_handlers_disconnect_by_data(link->connection, link);
        // The detail stays in the log: a close reason holds at most 123 bytes.
        soup_websocket_connection_close(link->connection, SOUP_WEBSOCKET_CLOSE_POLICY_VIOLATION, "Refused by the Plovik tool server.");
        drop_link(link, false);
    }

    bool allowed_socket_origin(const char* origin) const {
        // Stricter than for plain HTTP: a connection without an Origin is refused here.
        if (!origin) return false;
        return origin == kAppOrigin || cors_origin(origin);
    }

    void open_socket(SoupServerMessage* msg, SoupWebsocketConnection* connection) {
        // links takes charge of the new Link, and the extra reference keeps the connection alive
        // until drop_link gives it back.
        auto* link = new Link{this, connection, false, nullptr};
        g_object_ref(connection);
        links.insert(link);
        soup_websocket_connection_set_max_incoming_payload_size(connection, kMaxSocketMessage);
        g_signal_connect(connection, "message", G_CALLBACK(+[](SoupWebsocketConnection*, gint type, GBytes* message, gpointer data) {
                             auto* link = static_cast<Link*>(data);
                             // Nothing thrown may unwind through the C library.
                             try {
                                 link->state->on_message(link, type, message);
                             } catch (const std::exception& error) {
                                 link->state->log(std::string("Dropped an automation socket message that failed: ") + error.what());
                             }
                         }),
                         link);
        g_signal_connect(connection, "closed", G_CALLBACK(+[](SoupWebsocketConnection*, gpointer data) {
                             auto* link = static_cast<Link*>(data);
                             link->state->on_closed(link);
                         }),
                         link);
        const char* origin = header(msg, "Origin");
        if (!allowed_socket_origin(origin))
            return refuse(link, origin ? "origin " + cite(origin) + " is not the app's" : std::string("no origin"));
        // Starts only for an accepted origin; a refused link is already freed at this point.
        link->register_timer = g_timeout_source_new_seconds(kRegisterSeconds);
        g_source_set_callback(
            link->register_timer,
            [](gpointer data) -> gboolean {
                auto* link = static_cast<Link*>(data);
                // Gives up the timer before refuse, which frees the link: drop_link must find null
                // here, or it would release the timer a second time. G_SOURCE_REMOVE then ends the
                // source itself.
                g_source_unref(link->register_timer);
                link->register_timer = nullptr;
                if (!link->registered) link->state->refuse(link, "no register in time");
                return G_SOURCE_REMOVE;
            },
            link, nullptr);
        g_source_attach(link->register_timer, g_main_context_get_thread_default());
    }

    void on_closed(Link* link) {
        // A window that was replaced is no longer the editor and goes without this line in the
        // log.
        if (editor == link) log("The editor window disconnected.");
        drop_link(link, false);
    }

    void on_message(Link* link, gint type, GBytes* bytes) {
        gsize size = 0;
        const char* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
        // A binary message becomes null and broken text a discarded value; neither is an object,
        // so both end in the malformed case below.
        json message = type == SOUP_WEBSOCKET_DATA_TEXT ? json::parse(std::string_view(data ? data : "", size), nullptr, false) : json();
        if (!message.is_object() || !message.contains("type") || !message["type"].is_string()) {
            log("Dropped a malformed automation socket message (" + std::to_string(size) + " bytes).");
            return;
        }
        const std::string kind = message["type"];
        if (kind == "register") {
            // A missing token reads as null and is refused. This is the socket's own token, not
            // the one HTTP clients send.
            const json& token = message.value("token", json());
            if (!token.is_string() || !same_secret(token.get<std::string>(), config.socket_token))
                return refuse(link, "the register's token is not this server's");
            link->registered = true;
            // A repeated register from the current window changes nothing. For a new one, editor
            // is switched before the old connection closes, so that close cannot unset the new
            // editor. The old Link stays in links until its closed signal arrives.
            if (editor && editor != link) {
                Link* old = editor;
                editor = link;
                log("Another editor window took over the automation socket.");
                fail_calls_of(old, "Another Plovik window took over before this call was answered.");
                soup_websocket_connection_close(old->connection, SOUP_WEBSOCKET_CLOSE_NORMAL, "Another editor window took over.");
            }
            editor = link;
            log("An editor window registered.");
            return;
        }
        // refuse frees the link, so nothing may use it after this return.
        if (!link->registered) return refuse(link, "a message came before the register");
        if (kind != "response") {
            log("Dropped an automation socket message of type " + cite(kind) + ".");
            return;
        }
        const json& id = message.value("id", json());
        if (!id.is_number_unsigned() && !id.is_number_integer()) {
            log("Dropped an automation socket response without a request id.");
            return;
        }
        // A negative id turns into a huge number, -1 into 18446744073709551615, which matches no
        // call because the numbers count up from 1.
        const auto number = id.get<std::uint64_t>();
        auto found = pending.find(number);
        // A late answer, or one from a window that no longer holds the socket, is dropped.
        if (found == pending.end() || found->second.link != link) return;
        Outcome outcome;
        // Only a literal true counts as success; a missing ok or the text "true" is taken as a
        // failure.
        outcome.ok = message.value("ok", json()) == true;
        if (outcome.ok) {
            outcome.result = message.value("result", json());
        } else {
            const json& error = message.value("error", json());
            // An error that is not a string is replaced by a general sentence rather than printed
            // as JSON.
            outcome.error = error.is_string() ? error.get<std::string>() : "The Plovik app could not run this call.";
            const json& name = message.value("errorName", json());
            if (name.is_string()) outcome.error_name = name.get<std::string>();
        }
        finish(number, std::move(outcome));
    }
};

Server::Server(std::unique_ptr<State> state) : state_(std::move(state)) {}
Server::~Server() = default;

std::uint16_t Server::port() const { return state_->port; }
bool Server::app_connected() const { return state_->editor != nullptr; }

std::expected<std::unique_ptr<Server>, ListenError> Server::listen(Config config) {
    auto state = std::make_unique<State>();
    state->config = std::move(config);
    state->server = soup_server_new("server-header", "plovik-mcp", nullptr);
    // The callbacks get this bare pointer. It stays good when the unique_ptr moves into the
    // Server, since the State itself does not move.
    State* self = state.get();
    // Fires before the headers are read, early enough to attach the check that has to see them
    // first.
    g_signal_connect(state->server, "request-started", G_CALLBACK(+[](SoupServer*, SoupServerMessage* msg, gpointer data) {
                         g_signal_connect(msg, "got-headers", G_CALLBACK(+[](SoupServerMessage* msg, gpointer data) {
                                              static_cast<State*>(data)->on_headers(msg);
                                          }),
                                          data);
                     }),
                     self);
    soup_server_add_handler(state->server, "/health", +[](SoupServer*, SoupServerMessage* msg, const char*, GHashTable*, gpointer data) {
        guarded(msg, [&] { static_cast<State*>(data)->health(msg); });
    }, self, nullptr);
    soup_server_add_handler(state->server, "/mcp", +[](SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*, gpointer data) {
        // libsoup also gives a handler the paths below its own, so /mcp/x arrives here and is
        // turned away.
        if (std::string_view(path) != "/mcp") return respond_error(msg, SOUP_STATUS_NOT_FOUND, "Not found.");
        guarded(msg, [&] { static_cast<State*>(data)->mcp(msg); });
    }, self, nullptr);
    // No origin is named, so libsoup completes the handshake for each caller and open_socket makes
    // the decision.
    soup_server_add_websocket_handler(state->server, "/", nullptr, nullptr,
                                      +[](SoupServer*, SoupServerMessage* msg, const char*, SoupWebsocketConnection* connection, gpointer data) {
                                          static_cast<State*>(data)->open_socket(msg, connection);
                                      },
                                      self, nullptr);
    GError* error = nullptr;
    GSocket* socket = listen_loopback(state->config.port, &error);
    // Listening is tried only with a bound socket, so error belongs to the step that failed.
    if (!socket || !soup_server_listen_socket(state->server, socket, SoupServerListenOptions(0), &error)) {
        // A taken port is told apart from other failures, and the message is copied before the
        // error is freed. Returning destroys the State, which releases the soup server.
        ListenError failure{g_error_matches(error, G_IO_ERROR, G_IO_ERROR_ADDRESS_IN_USE) != FALSE, error ? error->message : "unknown error"};
        g_clear_error(&error);
        if (socket) g_object_unref(socket);
        return std::unexpected(std::move(failure));
    }
    g_object_unref(socket);
    // Reads the port back, because a configured 0 lets the system choose. allowed_host compares
    // against it, so it must be set before requests are served.
    GSList* uris = soup_server_get_uris(state->server);
    if (uris) state->port = static_cast<std::uint16_t>(g_uri_get_port(static_cast<GUri*>(uris->data)));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    return std::unique_ptr<Server>(new Server(std::move(state)));
}

}  // namespace mcp
