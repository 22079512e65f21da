#pragma once
// Stopping a tool server that an editor left behind on the tool-server port: found through procfs
// (listening sockets, then the processes holding them), signalled only when it is this user's,
// its command line is a Plovik tool server's and it says no editor is attached.

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace mcp_port {

// The local tool server's loopback port, shared by the page's supervisor and automation socket.
inline constexpr std::uint16_t kToolServerPort = 7600;

// The inodes of the sockets listening on `port` in a /proc/net/tcp or /proc/net/tcp6 table.
std::set<unsigned long> listening_inodes(std::string_view table, std::uint16_t port);
// Whether any process of any user listens on the port (IPv4 or IPv6).
bool port_has_listener(std::uint16_t port);
// This user's processes that hold a socket listening on the port.
std::vector<pid_t> listening_pids(std::uint16_t port);
// The process's arguments joined by blanks; empty when it cannot be read.
std::string command_line(pid_t pid);
// Whether the command line is one of a Plovik tool server.
bool is_tool_server(std::string_view command_line);
bool signal(pid_t pid, int number);
// GET /health on 127.0.0.1:port within 2 s answers exactly {"status": "no_app", …}.
bool has_orphan_server(std::uint16_t port);

// True when an orphaned tool server was found on the port and nothing listens there any longer.
bool stop_orphan_mcp_server(std::uint16_t port);

}  // namespace mcp_port
