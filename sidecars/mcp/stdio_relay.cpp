/*
 * Reads JSON-RPC lines from standard input, posts them to a local HTTP server and writes the
 * answers back one per line, all on one GLib main loop. run_stdio builds a Relay and starts
 * read_next, which hands a line to relay and asks for the next one without waiting, so answers may
 * come out in another order than the questions. relay leaves the outcome to answered. Once a
 * connection is refused, server_gone sends later lines to answer_alone. The loop ends when the
 * input has ended and in_flight is back to zero.
 */
#include "stdio_relay.h"

#include <charconv>
#include <cstdlib>
#include <gio/gunixinputstream.h>
#include <libsoup/soup.h>
#include <memory>

#include "discovery.h"

namespace mcp {
namespace {

// An unset variable and an empty one both give an empty string, so callers test only for empty.
std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

struct Relay {
    RelayTarget target;
    std::function<void(std::string_view)> out;
    std::function<void(std::string_view)> err;
    SoupSession* session = nullptr;
    GDataInputStream* input = nullptr;
    GMainLoop* loop = nullptr;
    // relay raises this for each request it sends and answered lowers it.
    int in_flight = 0;
    bool input_done = false;
    bool server_gone = false;

    // dump() without an indent escapes line breaks inside strings, so an answer stays on one line.
    void write(const json& answer) { out(answer.dump() + "\n"); }

    // Called both at the end of input and after a finished request, since either may come last.
    // Quitting at the end of input alone would drop answers still on their way.
    void maybe_quit() {
        if (input_done && in_flight == 0) g_main_loop_quit(loop);
    }

    // Without a server the relay still tells the agent what it offers, and that no editor is there.
    void answer_alone(const std::string& line) {
        Options options;
        options.agent = target.agent;
        handle_text(line, options, [](Command, std::function<void(Outcome)> done) {
            done(Outcome{false, nullptr, json{{"server", "local"}, {"appConnected", false}, {"useServer", "hosted"}}.dump(), ""});
        }, [this](std::optional<json> answer) {
            if (answer) write(*answer);
        });
    }

    void relay(std::string line) {
        json message = json::parse(line, nullptr, false);
        // With exceptions off, bad JSON comes back as a discarded value. The error has a null id
        // because none could be read.
        if (message.is_discarded()) return write(rpc_error(nullptr, -32700, "Parse error: the line is not JSON."));
        add_agent(message, target.agent);
        const std::string body = message.dump();
        const std::string url = "http://127.0.0.1:" + std::to_string(target.port) + "/mcp";
        SoupMessage* request = soup_message_new("POST", url.c_str());
        SoupMessageHeaders* headers = soup_message_get_request_headers(request);
        soup_message_headers_replace(headers, "Accept", "application/json, text/event-stream");
        if (!target.token.empty()) soup_message_headers_replace(headers, "Authorization", ("Bearer " + target.token).c_str());
        // g_bytes_new copies the text and the request takes its own reference, so both locals may
        // go before the request is sent.
        GBytes* bytes = g_bytes_new(body.data(), body.size());
        soup_message_set_request_body_from_bytes(request, "application/json", bytes);
        g_bytes_unref(bytes);
        ++in_flight;
        // Carries what answered needs after relay has returned. The line is kept as it was read,
        // without the added agent, because answer_alone passes the agent through Options.
        struct Call {
            Relay* relay;
            SoupMessage* request;
            std::string line;
            json id;
        };
        // Stays null for a batch or a message without an id, and answered then writes no error of
        // its own.
        json id = message.is_object() && message.contains("id") ? message["id"] : json();
        soup_session_send_and_read_async(session, request, G_PRIORITY_DEFAULT, nullptr,
                                         +[](GObject* source, GAsyncResult* result, gpointer data) {
                                             // Takes ownership of the Call allocated below. The
                                             // request is released only after answered, which
                                             // still reads the status from it.
                                             std::unique_ptr<Call> call(static_cast<Call*>(data));
                                             call->relay->answered(SOUP_SESSION(source), result, *call);
                                             g_object_unref(call->request);
                                         },
                                         new Call{this, request, std::move(line), std::move(id)});
    }

    // A template because Call is local to relay and cannot be named here.
    template <class Call>
    void answered(SoupSession* source, GAsyncResult* result, Call& call) {
        GError* error = nullptr;
        GBytes* body = soup_session_send_and_read_finish(source, result, &error);
        // Lowered before the paths below, which all end in maybe_quit; a later decrement would
        // leave the loop running.
        --in_flight;
        if (!body) {
            if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED)) {
                // Several requests may be in flight when the first is refused. The flag keeps the
                // notice to one, while each refused line still gets its local answer.
                if (!server_gone) err("[mcp-stdio] No Plovik tool server on port " + std::to_string(target.port) + ": answering alone.\n");
                server_gone = true;
                answer_alone(call.line);
            } else if (!call.id.is_null()) {
                // Other failures, such as a timeout, leave server_gone unset, so the next line
                // tries the server again.
                write(rpc_error(call.id, -32603, std::string("Could not reach Plovik's tool server: ") + (error ? error->message : "unknown error")));
            }
            g_clear_error(&error);
            return maybe_quit();
        }
        const guint status = soup_message_get_status(call.request);
        gsize size = 0;
        const char* data = static_cast<const char*>(g_bytes_get_data(body, &size));
        std::string text(data ? data : "", size);
        g_bytes_unref(body);
        if (status == SOUP_STATUS_OK) {
            json answer = json::parse(text, nullptr, false);
            // Parsing and dumping again turns an answer spread over several lines into one.
            if (!answer.is_discarded()) write(answer);
            else if (!call.id.is_null()) write(rpc_error(call.id, -32603, "Plovik's tool server sent an answer that is not JSON."));
        } else if (status == SOUP_STATUS_UNAUTHORIZED) {
            if (!call.id.is_null())
                write(rpc_error(call.id, -32001, "Plovik's tool server refused this install's token: restart Plovik, then try again."));
        } else if (status != SOUP_STATUS_ACCEPTED && !call.id.is_null()) {
            json answer = json::parse(text, nullptr, false);
            // A JSON-RPC error body is passed on under the caller's id so the caller can match it:
            // a 400 with a null id, sent for request 7, goes out with id 7. A 500 with plain text
            // becomes a -32603 error naming HTTP 500.
            if (answer.is_object() && answer.contains("error") && answer.contains("jsonrpc")) {
                answer["id"] = call.id;
                write(answer);
            } else {
                write(rpc_error(call.id, -32603, "Plovik's tool server answered HTTP " + std::to_string(status) + "."));
            }
        }
        maybe_quit();
    }

    // One read is open at a time: the callback deals with its line, then calls this again until
    // the input ends.
    void read_next() {
        g_data_input_stream_read_line_async(input, G_PRIORITY_DEFAULT, nullptr,
                                            +[](GObject* source, GAsyncResult* result, gpointer data) {
                                                auto* self = static_cast<Relay*>(data);
                                                gsize length = 0;
                                                GError* error = nullptr;
                                                char* line = g_data_input_stream_read_line_finish(G_DATA_INPUT_STREAM(source), result, &length, &error);
                                                // Null means end of input or a read error. Both stop
                                                // the reading, but only an error is reported.
                                                if (!line) {
                                                    if (error) self->err(std::string("[mcp-stdio] Standard input failed: ") + error->message + "\n");
                                                    g_clear_error(&error);
                                                    self->input_done = true;
                                                    return self->maybe_quit();
                                                }
                                                std::string text(line, length);
                                                g_free(line);
                                                // Lines are split at LF, so CRLF input leaves a CR
                                                // here.
                                                if (!text.empty() && text.back() == '\r') text.pop_back();
                                                if (text.find_first_not_of(" \t") != std::string::npos) {
                                                    if (self->server_gone) self->answer_alone(text);
                                                    else self->relay(std::move(text));
                                                }
                                                self->read_next();
                                            },
                                            this);
    }
};

// Missing or null arguments become an empty object first. Arguments of another type stay as they
// are, since they cannot take a string key. An agent already present is replaced.
void add_agent_one(json& message, std::string_view agent) {
    if (!message.is_object() || message.value("method", json()) != "tools/call") return;
    if (!message.contains("params") || !message["params"].is_object()) return;
    json& params = message["params"];
    if (!params.contains("arguments") || params["arguments"].is_null()) params["arguments"] = json::object();
    if (params["arguments"].is_object()) params["arguments"]["agent"] = agent;
}

}  // namespace

void add_agent(json& message, std::string_view agent) {
    if (agent.empty()) return;
    if (message.is_array()) {
        for (json& member : message) add_agent_one(member, agent);
    } else {
        add_agent_one(message, agent);
    }
}

RelayTarget relay_target_from_environment() {
    RelayTarget target;
    target.agent = env("PLOVIK_MCP_AGENT");
    target.token = env("PLOVIK_MCP_AUTH_TOKEN");
    if (auto path = discovery_path()) {
        if (target.token.empty()) target.token = read_discovery_token(*path).value_or("");
        if (auto port = read_discovery_port(*path)) target.port = *port;
    }
    if (std::string port = env("PLOVIK_MCP_PORT"); !port.empty()) {
        unsigned value = 0;
        auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
        // The whole text must be a number from 1 to 65535, or the port found so far stays: "8080"
        // is taken, "80x" stops at the x, and "0" and "70000" are out of range.
        if (error == std::errc() && end == port.data() + port.size() && value > 0 && value <= 65535) target.port = static_cast<std::uint16_t>(value);
    }
    return target;
}

int run_stdio(const RelayTarget& target, std::function<void(std::string_view)> out, std::function<void(std::string_view)> err) {
    Relay relay{target, std::move(out), std::move(err)};
    // Requests all go to one host, so the per-host limit bounds how many run at once; the timeout
    // is in seconds.
    relay.session = soup_session_new_with_options("timeout", 180, "max-conns", 64, "max-conns-per-host", 64, nullptr);
    GInputStream* stdin_stream = g_unix_input_stream_new(0, FALSE);
    relay.input = g_data_input_stream_new(stdin_stream);
    g_object_unref(stdin_stream);
    g_data_input_stream_set_newline_type(relay.input, G_DATA_STREAM_NEWLINE_TYPE_LF);
    relay.loop = g_main_loop_new(nullptr, FALSE);
    relay.read_next();
    // Callbacks hold the address of this local relay. The loop returns only when no read or
    // request is pending, so none of them outlives it.
    g_main_loop_run(relay.loop);
    g_main_loop_unref(relay.loop);
    g_object_unref(relay.input);
    g_object_unref(relay.session);
    return 0;
}

}  // namespace mcp
