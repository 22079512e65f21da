/*
 * Runs an HTTP proxy on a loopback port that connects onward only to addresses may_connect
 * accepts. One thread accepts connections and gives each a thread of its own, where serve reads
 * the request head, works out host and port, and has connect_checked look the name up and connect.
 * A CONNECT is answered with 200 and becomes a tunnel, while a plain request is rewritten to a
 * path and sent on. After that relay copies bytes both ways until both sides finish or go quiet.
 * Connections share no state with each other.
 */
#include "http/content_proxy.h"

#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <thread>

#include "http/address.h"

namespace http {
namespace {

constexpr std::size_t kMaxHead = 64 * 1024;
constexpr int kIdleMs = 120'000;

// Loops because send may take only part of the data. MSG_NOSIGNAL turns a write to a closed peer
// into an error, where SIGPIPE would end the whole process.
void send_all(int fd, const char* data, std::size_t len) {
    while (len > 0) {
        ssize_t n = ::send(fd, data, len, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        len -= static_cast<std::size_t>(n);
    }
}
void send_all(int fd, const std::string& text) { send_all(fd, text.data(), text.size()); }

void refuse(int fd, const char* status) {
    send_all(fd, std::string("HTTP/1.1 ") + status + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// "host:port" or "[v6]:port" into its parts; the port defaults to `fallback`.
bool split_authority(const std::string& authority, std::string& host, std::string& port, const char* fallback) {
    if (authority.empty()) return false;
    if (authority[0] == '[') {
        auto close = authority.find(']');
        if (close == std::string::npos) return false;
        // The brackets are dropped because getaddrinfo takes a bare IPv6 literal: "[::1]:8080"
        // gives "::1" and "8080".
        host = authority.substr(1, close - 1);
        port = close + 1 < authority.size() && authority[close + 1] == ':' ? authority.substr(close + 2) : fallback;
    } else {
        auto colon = authority.rfind(':');
        host = colon == std::string::npos ? authority : authority.substr(0, colon);
        port = colon == std::string::npos ? fallback : authority.substr(colon + 1);
    }
    // The fallback applies only when the colon is missing too: "example.org:" leaves an empty port
    // and fails.
    return !host.empty() && !port.empty() && std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); });
}

// Looks the name up and connects to one of its addresses, refusing the name when any address it has
// is local (so a name cannot switch between a public and a local answer). -1: refused or unreachable.
int connect_checked(const std::string& host, const std::string& port, bool& refused) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) return -1;
    // The whole list is checked before a socket is opened, and the connect loop below uses this
    // same list. A second lookup there could return addresses that were never checked.
    for (addrinfo* a = found; a; a = a->ai_next) {
        if (!may_connect(a->ai_addr)) {
            refused = true;
            ::freeaddrinfo(found);
            return -1;
        }
    }
    int fd = -1;
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        // On Linux the send time-out also bounds connect. It counts for each address, so a name
        // with three silent addresses can take up to 60 seconds.
        timeval limit{20, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(found);
    if (fd >= 0) {
        // Zero removes the limit again, so that it does not cut off slow sends once the connection
        // is relaying.
        timeval none{0, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &none, sizeof none);
    }
    return fd;
}

// Copies both ways until both sides are done, or nothing moves for the idle time.
void relay(int a, int b) {
    bool open[2] = {true, true};
    int fds[2] = {a, b};
    char buf[65536];
    while (open[0] || open[1]) {
        // A side that has finished is no longer polled for input, while the other direction goes
        // on.
        pollfd p[2] = {{a, static_cast<short>(open[0] ? POLLIN : 0), 0}, {b, static_cast<short>(open[1] ? POLLIN : 0), 0}};
        int n = ::poll(p, 2, kIdleMs);
        if (n < 0 && errno == EINTR) continue;
        // Zero means that neither side had anything to read for kIdleMs, which is 120 seconds.
        if (n <= 0) return;
        for (int i = 0; i < 2; ++i) {
            // Hang-up and error also lead to recv, which returns any data still waiting before it
            // reports the end.
            if (!open[i] || !(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t got = ::recv(fds[i], buf, sizeof buf, 0);
            if (got <= 0) {
                // The end of one side is passed on as a half-close, so the other side sees end of
                // input and can still finish its answer.
                open[i] = false;
                ::shutdown(fds[1 - i], SHUT_WR);
                continue;
            }
            send_all(fds[1 - i], buf, static_cast<std::size_t>(got));
        }
    }
}

void serve(int client) {
    // The 30 seconds bound each single read while the head is awaited, and are lifted once it is
    // complete.
    timeval limit{30, 0};
    ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    std::string head;
    char buf[8192];
    std::size_t end = std::string::npos;
    while ((end = head.find("\r\n\r\n")) == std::string::npos) {
        // The size is tested before each read, so a head whose end arrives in the read that
        // crosses the limit is still accepted.
        if (head.size() > kMaxHead) return refuse(client, "431 Request Header Fields Too Large");
        ssize_t n = ::recv(client, buf, sizeof buf, 0);
        if (n <= 0) return;
        head.append(buf, static_cast<std::size_t>(n));
    }
    timeval none{0, 0};
    ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &none, sizeof none);
    // Bytes read past the blank line are the start of a body or early tunnel data. They are kept
    // here and sent upstream before relaying starts, since relay sees only what is still in the
    // socket.
    std::string rest = head.substr(end + 4);
    // Keeps the line break after the last header, so the search for "\r\n" in the header loop
    // succeeds for each line.
    head.resize(end + 2);
    auto line_end = head.find("\r\n");
    std::string line = head.substr(0, line_end);
    // The target lies between the first and the last space. When both are the same space the
    // version is missing, and the request is refused.
    auto s1 = line.find(' '), s2 = line.rfind(' ');
    if (s1 == std::string::npos || s2 == s1) return refuse(client, "400 Bad Request");
    std::string method = line.substr(0, s1), target = line.substr(s1 + 1, s2 - s1 - 1), version = line.substr(s2 + 1);
    std::string host, port, origin_form;
    const bool tunnel = method == "CONNECT";
    if (tunnel) {
        if (!split_authority(target, host, port, "443")) return refuse(client, "400 Bad Request");
    } else {
        // Only plain http reaches a proxy as an absolute address; https comes as CONNECT.
        if (lower(target.substr(0, 7)) != "http://") return refuse(client, "400 Bad Request");
        std::string after = target.substr(7);
        auto slash = after.find_first_of("/?#");
        std::string authority = after.substr(0, slash);
        // Drops "user:password@", which is not part of the host. The last "@" counts, as the part
        // before it may hold another.
        if (auto at = authority.rfind('@'); at != std::string::npos) authority = authority.substr(at + 1);
        origin_form = slash == std::string::npos ? "/" : after.substr(slash);
        if (origin_form[0] != '/') origin_form = "/" + origin_form;
        if (!split_authority(authority, host, port, "80")) return refuse(client, "400 Bad Request");
    }
    bool refused = false;
    int upstream = connect_checked(host, port, refused);
    if (upstream < 0) return refuse(client, refused ? "403 Forbidden" : "502 Bad Gateway");
    if (tunnel) {
        send_all(client, "HTTP/1.1 200 Connection Established\r\n\r\n");
    } else {
        std::string out = method + " " + origin_form + " " + version + "\r\n";
        for (std::size_t at = line_end + 2; at < head.size();) {
            auto next = head.find("\r\n", at);
            std::string header = head.substr(at, next - at);
            at = next + 2;
            std::string name = lower(header.substr(0, header.find(':')));
            // These headers concern the hop between client and proxy. Connection is replaced by
            // the proxy's own line below.
            if (name == "proxy-connection" || name == "proxy-authorization" || name == "connection" || name == "keep-alive") continue;
            out += header + "\r\n";
        }
        // One request per connection: a next one may be for another host, which must be checked too.
        out += "Connection: close\r\n\r\n";
        send_all(upstream, out);
    }
    if (!rest.empty()) send_all(upstream, rest);
    relay(client, upstream);
    ::close(upstream);
}

}  // namespace

std::expected<std::string, std::string> start_content_proxy() {
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) return std::unexpected(std::string("Could not start the content proxy: ") + std::strerror(errno) + ".");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof address;
    // The port was left at zero, so bind picks a free one and getsockname writes it back into
    // address for the returned URL. Listening starts before the return, so a caller can connect at
    // once.
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 128) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &len) != 0) {
        // Saved first, because close may change errno.
        std::string why = std::strerror(errno);
        ::close(listener);
        return std::unexpected("Could not start the content proxy: " + why + ".");
    }
    // Lives as long as the process; each connection is served by a thread of its own.
    std::thread([listener] {
        for (;;) {
            int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) {
                if (errno == EINTR || errno == ECONNABORTED || errno == EMFILE || errno == ENFILE) continue;
                return;
            }
            // Owns the client socket and closes it when serve returns, so the early returns in
            // serve need no close of their own.
            std::thread([client] {
                serve(client);
                ::close(client);
            }).detach();
        }
    }).detach();
    return "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
}

}  // namespace http
