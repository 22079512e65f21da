// The `mcp-http` subcommand: its settings from the environment, the discovery file, the main loop.
#include <charconv>
#include <csignal>
#include <glib-unix.h>
#include <unistd.h>

#include "discovery.h"
#include "server.h"
#include "text.h"

namespace mcp {

// Builds the Config from environment variables, leaving its own defaults for the port and the
// timeout when theirs are empty. The first number that is malformed or out of range ends it with a
// sentence for the user.
std::expected<Config, std::string> config_from_environment() {
    Config config;
    if (std::string port = env("PORT"); !port.empty()) {
        unsigned value = 0;
        auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
        // "80x" fails because parsing stops before the x, and 76000 because it passes 65535. The
        // range is tested before the cast, which would otherwise wrap.
        if (error != std::errc() || end != port.data() + port.size() || value > 65535)
            return std::unexpected("PORT must be a port number from 0 to 65535, not " + cited(port) + ".");
        config.port = static_cast<std::uint16_t>(value);
    }
    config.token = env("PLOVIK_MCP_AUTH_TOKEN");
    // Nothing this process starts needs the token.
    ::unsetenv("PLOVIK_MCP_AUTH_TOKEN");
    // The socket token is never left empty, whereas token stays empty when none was given;
    // run_http records authRequired from that difference.
    config.socket_token = config.token.empty() ? random_token() : config.token;
    config.cors_origin = env("PLOVIK_MCP_CORS_ORIGIN");
    // Browsers send the literal origin "null" for opaque origins, so as a setting it is treated as
    // no origin at all.
    if (config.cors_origin == "null") config.cors_origin.clear();
    if (std::string timeout = env("PLOVIK_MCP_APP_TIMEOUT_MS"); !timeout.empty()) {
        int value = 0;
        auto [end, error] = std::from_chars(timeout.data(), timeout.data() + timeout.size(), value);
        if (error != std::errc() || end != timeout.data() + timeout.size() || value <= 0 || value > 600000)
            return std::unexpected("PLOVIK_MCP_APP_TIMEOUT_MS must be a number of milliseconds from 1 to 600000, not " + cited(timeout) + ".");
        config.app_timeout_ms = value;
    }
    std::string disabled = env("PLOVIK_MCP_DISABLED_TOOLS");
    // Splits at commas and drops blank names. For "a,,b" start goes 0, 2, 3 and then 5, which is
    // past the size of 4 and ends the loop; an empty list gives one blank piece.
    for (std::size_t start = 0; start <= disabled.size();) {
        auto comma = disabled.find(',', start);
        if (comma == std::string::npos) comma = disabled.size();
        if (auto name = trim(std::string_view(disabled).substr(start, comma - start)); !name.empty()) config.options.disabled_tools.insert(name);
        start = comma + 1;
    }
    std::string compat = env("PLOVIK_MCP_COMPAT");
    // Any other value, including none, falls back to "native" without an error.
    config.options.compat = (compat == "paper" || compat == "pencil") ? compat : "native";
    return config;
}

// Returns 2 for a bad setting, 1 when there is no place for the file, no port or no written
// record, and 0 after SIGTERM or SIGINT ends the loop.
int run_http(std::function<void(std::string_view)> err) {
    // A write to a connection or pipe closed at the other end then fails with EPIPE instead of
    // ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    auto config = config_from_environment();
    if (!config) {
        err(config.error() + "\n");
        return 2;
    }
    auto discovery = discovery_path();
    if (!discovery) {
        err(discovery.error() + "\n");
        return 1;
    }
    config->discovery = *discovery;
    config->log = [err](std::string_view line) { err("[mcp] " + std::string(line) + "\n"); };
    // Copied out, with token_required, before the config is moved into the server on the way to
    // the record.
    const std::string socket_token = config->socket_token;
    const bool token_required = !config->token.empty();
    auto server = Server::listen(std::move(*config));
    if (!server) {
        // The supervisor looks for this word in the last line to tell a taken port from other failures.
        if (server.error().address_in_use) err("listen EADDRINUSE: " + server.error().message + "\n");
        else err("The tool server could not listen: " + server.error().message + "\n");
        return 1;
    }
    // Asked of the server because with PORT 0 the system picks the number.
    const std::uint16_t port = (*server)->port();
    // Written only once the port is ours, so a second copy never overwrites the running server's token.
    json record = {{"authToken", socket_token},
                   {"authRequired", token_required},
                   {"url", "http://127.0.0.1:" + std::to_string(port) + "/mcp"},
                   {"port", port},
                   {"pid", static_cast<long>(::getpid())},
                   {"version", server_version()}};
    if (auto written = write_discovery(*discovery, record); !written) {
        err(written.error() + "\n");
        return 1;
    }
    err("[mcp] Plovik MCP server listening on http://127.0.0.1:" + std::to_string(port) + "\n");
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    // The plus sign turns the lambda into the plain function pointer GLib expects, which is why
    // the loop comes in through data. GLib calls it from the main loop and not inside the signal
    // handler.
    auto quit = +[](gpointer data) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(data));
        return G_SOURCE_REMOVE;
    };
    g_unix_signal_add(SIGTERM, quit, loop);
    g_unix_signal_add(SIGINT, quit, loop);
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
    // The server goes only after the loop has stopped running its callbacks.
    server->reset();
    return 0;
}

}  // namespace mcp
