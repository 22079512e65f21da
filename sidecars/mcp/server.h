#pragma once
// The tool server `mcp-http`: MCP over HTTP at /mcp, the health check at /health, and the automation
// socket through which the active editor window takes the calls, all on one libsoup server bound to
// 127.0.0.1 and run by the calling thread's GLib main context.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "protocol.h"

namespace mcp {

// The page's origin in the desktop host: the only origin the automation socket takes a register from
// unless PLOVIK_MCP_CORS_ORIGIN names the page's origin itself.
inline constexpr std::string_view kAppOrigin = "plovik-app://localhost";

struct Config {
    std::uint16_t port = 7600;  // 0 picks a free port (tests)
    std::string token;          // what /mcp requires as a bearer token; empty: none
    std::string socket_token;   // what a register must carry; never empty
    std::string cors_origin;    // the one origin besides none that HTTP requests may come from
    int app_timeout_ms = 30000;
    Options options;
    std::filesystem::path discovery;  // where mcp.json was written; reported by /health
    std::function<void(std::string_view)> log;  // one line, never a secret
};

// Reads PORT, PLOVIK_MCP_AUTH_TOKEN, PLOVIK_MCP_CORS_ORIGIN, PLOVIK_MCP_APP_TIMEOUT_MS,
// PLOVIK_MCP_DISABLED_TOOLS and PLOVIK_MCP_COMPAT; a malformed value fails.
std::expected<Config, std::string> config_from_environment();

struct ListenError {
    bool address_in_use = false;
    std::string message;
};

class Server {
public:
    static std::expected<std::unique_ptr<Server>, ListenError> listen(Config config);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    std::uint16_t port() const;
    bool app_connected() const;

    struct State;

private:
    explicit Server(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// The `mcp-http` subcommand: writes mcp.json, serves until SIGTERM or SIGINT. Returns the exit code.
int run_http(std::function<void(std::string_view)> err);

}  // namespace mcp
