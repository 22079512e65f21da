#pragma once
// The page's HTTP requests, made by the host and streamed back as events: one exchange per request,
// cancellable by its id, never to this computer or a local network.

#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace http {

struct Header {
    std::string name;
    std::string value;
};

struct Request {
    std::string id;
    std::string url;
    std::optional<std::string> method;
    std::optional<std::vector<Header>> headers;
    std::optional<std::vector<std::uint8_t>> body;
    std::optional<std::uint64_t> max_response_bytes;
    std::optional<bool> follow_redirects;
    std::optional<std::uint64_t> timeout_ms;
};

// The texts of the failures the host names itself; the HTTP client library words the others.
inline constexpr const char* kOnlyHttp = "Only HTTP(S) requests are supported";
inline constexpr const char* kBadMethod = "invalid HTTP method";
inline constexpr const char* kZeroTimeout = "timeoutMs must be greater than 0";
inline constexpr const char* kTooLarge = "HTTP response exceeds the configured size limit";
inline constexpr const char* kLocal = "Plovik does not send requests to this computer or a private network.";

using CancelFlag = std::shared_ptr<std::atomic<bool>>;
// Receives each event of an exchange ({"event": "head" | "chunk" | "end" | "error", …}) in order.
using Sink = std::function<void(const nlohmann::json&)>;

// The in-flight table: a new flag under `id` (replacing an older exchange's), its removal, and
// setting it; cancelling an id that is not there does nothing.
CancelFlag register_id(const std::string& id);
void unregister(const std::string& id, const CancelFlag& flag);
void cancel(const std::string& id);

// The method to send: "GET" when absent, else the text unchanged when it is an HTTP token.
std::expected<std::string, std::string> request_method(const std::optional<std::string>& method);
// The request headers in order: invalid names and values left out, a later one replacing an earlier
// one of the same name (compared without case).
std::vector<Header> request_headers(const std::optional<std::vector<Header>>& headers);

// The exchange itself: "head", then "chunk"s; success or the error text. The caller sends the end.
std::expected<void, std::string> stream_response(const Request& request, const CancelFlag& cancelled, const Sink& sink);

// One whole exchange as the command runs it: registered, streamed, unregistered, ended with
// exactly one "end" or "error" event; the error text is also the answer.
std::expected<void, std::string> exchange(const Request& request, const Sink& sink);

#ifdef PLOVIK_HTTP_TESTING
namespace testing {
// Makes `host` on `port` resolve to `address` for every later exchange, as curl's "host:port:address".
void resolve(const std::string& host, int port, const std::string& address);
// Lets exchanges reach a loopback test server on `port`, which the address check refuses otherwise.
void allow_loopback_port(int port);
}  // namespace testing
#endif

}  // namespace http
