/*
 * Runs an HTTP request through libcurl and hands the answer to a sink as JSON events. An exchange
 * puts a cancel flag in a table under its id, the request is validated and a curl handle set up,
 * and curl then calls back into a per-request state object while it performs the transfer. The
 * callbacks collect headers, send the head and chunks, and stop the transfer through their return
 * value, leaving the cause in fields read once curl returns. Addresses are judged when a socket is
 * opened, so looked-up names and redirect targets meet the same check. The flag table has one
 * mutex, not held while streaming, so a cancel can come from another thread or from the sink.
 */
#include "http/mod.h"

#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <map>
#include <mutex>
#include <set>

#include "http/address.h"

namespace http {
namespace {

using nlohmann::json;

// Guards the table below; each function that touches the table takes this lock first.
std::mutex in_flight_mutex;
std::map<std::string, CancelFlag>& in_flight() {
    static std::map<std::string, CancelFlag> table;
    return table;
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// RFC 9110 token characters, which method and header names are made of.
bool is_token(const std::string& text) {
    // all_of is true for an empty range, so without this line an empty name would count as a
    // token.
    if (text.empty()) return false;
    static const std::string extra = "!#$%&'*+-.^_`|~";
    // The unsigned char parameter matters: isalnum is undefined for the negative values a plain
    // char can hold.
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isalnum(c) || extra.find(static_cast<char>(c)) != std::string::npos; });
}

// Refuses CR, LF and the other control bytes, so a value such as "a\r\nX: b" cannot start a header
// line of its own. Tab and bytes from 0x80 up pass.
bool is_clean_request_value(const std::string& value) {
    return std::none_of(value.begin(), value.end(), [](unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7f; });
}

// Narrower than the request check: bytes above 0x7e fail too, so a value holding 0xC3 0xA9 is
// refused. An empty value passes.
bool is_visible_response_value(const std::string& value) {
    return std::all_of(value.begin(), value.end(), [](unsigned char c) { return c == '\t' || (c >= 0x20 && c <= 0x7e); });
}

std::string trim(std::string text) {
    const char* blank = " \t\r\n";
    auto first = text.find_first_not_of(blank);
    // Text made of blanks alone has no first character to cut from, and substr would throw on
    // npos.
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(blank) - first + 1);
}

#ifdef PLOVIK_HTTP_TESTING
struct TestHooks {
    std::mutex mutex;
    std::vector<std::string> resolves;
    // Ports in host byte order, hence the ntohs before the lookup in may_connect.
    std::set<int> loopback_ports;
};
TestHooks& test_hooks() {
    static TestHooks hooks;
    return hooks;
}
#endif

}  // namespace

bool may_connect(const sockaddr* address) {
#ifdef PLOVIK_HTTP_TESTING
    if (address && address->sa_family == AF_INET) {
        const auto* in4 = reinterpret_cast<const sockaddr_in*>(address);
        auto& hooks = test_hooks();
        std::lock_guard lock(hooks.mutex);
        if (ntohl(in4->sin_addr.s_addr) == INADDR_LOOPBACK && hooks.loopback_ports.contains(ntohs(in4->sin_port))) return true;
    }
#endif
    return !is_local_address(address);
}

namespace {

// A shared client: connections and looked-up names kept across exchanges, guarded for many threads.
class Client {
public:
    Client() : share_(curl_share_init()) {
        // A failed share is left null for client() to find through share(), since a constructor
        // has no result to return.
        if (!share_) return;
        curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &Client::lock);
        curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &Client::unlock);
        curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
        curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
        curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    }
    CURLSH* share() const { return share_; }

private:
    // curl names the kind of data being locked, and each kind has its own mutex, so work on the
    // DNS cache does not hold up work on TLS sessions.
    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self) { static_cast<Client*>(self)->mutexes_[data % kLocks].lock(); }
    static void unlock(CURL*, curl_lock_data data, void* self) { static_cast<Client*>(self)->mutexes_[data % kLocks].unlock(); }
    static constexpr int kLocks = CURL_LOCK_DATA_LAST;
    CURLSH* share_;
    std::mutex mutexes_[kLocks];
};

// The two shared clients, built on first use; a client that cannot be built is not kept.
std::expected<Client*, std::string> client(bool follow_redirects) {
    static std::once_flag global;
    // call_once makes later threads wait until the global setup has finished, and runs it a single
    // time.
    std::call_once(global, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    static std::mutex mutex;
    static Client* clients[2] = {nullptr, nullptr};
    std::lock_guard lock(mutex);
    // Exchanges that follow redirects use slot 1 and the others slot 0, so the two kinds do not
    // share connections or cached names. The reference lets the assignment below fill the array
    // itself.
    Client*& slot = clients[follow_redirects ? 1 : 0];
    if (!slot) {
        // Kept for the life of the process.
        auto* made = new Client();
        if (!made->share()) {
            delete made;
            return std::unexpected(std::string(curl_easy_strerror(CURLE_OUT_OF_MEMORY)));
        }
        slot = made;
    }
    return slot;
}

// The state of one request, reached by the curl callbacks through their void* argument. They run
// on the thread inside curl_easy_perform, so the fields need no lock; the cancel flag, set from
// elsewhere, is atomic. The first three members are references and must outlive the transfer.
struct Exchange {
    const Request& request;
    const CancelFlag& cancelled;
    const Sink& sink;
    CURL* curl = nullptr;
    std::vector<Header> headers;
    bool head_sent = false;
    bool stopped_by_cancel = false;
    bool refused_local = false;
    std::optional<std::string> error;
    std::uint64_t total = 0;

    // A null flag is allowed and means the exchange cannot be cancelled.
    bool cancel_asked() const { return cancelled && cancelled->load(); }

    // Sends "head" once; false when the declared length is over the limit (the error is then set).
    bool send_head() {
        if (head_sent) return true;
        // Set before anything can fail, so false is returned at most once; a later call gives true
        // even when the limit was exceeded. Callers must therefore act on the first false or look
        // at error.
        head_sent = true;
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        char* url = nullptr;
        curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &url);
        json list = json::array();
        for (const auto& h : headers) list.push_back({{"name", h.name}, {"value", h.value}});
        sink({{"event", "head"}, {"status", status}, {"headers", std::move(list)}, {"url", url ? url : request.url}});
        curl_off_t length = -1;
        // curl reports -1 when no length was declared; such a body is left to the running count in
        // on_body. As the head has already gone out, a declared 11 bytes against a limit of 10
        // gives "head" and then the error, without a chunk.
        curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        if (request.max_response_bytes && length >= 0 && static_cast<std::uint64_t>(length) > *request.max_response_bytes) {
            error = kTooLarge;
            return false;
        }
        return true;
    }

    static size_t on_header(char* data, size_t size, size_t count, void* self) {
        auto& x = *static_cast<Exchange*>(self);
        std::string line(data, size * count);
        // Each response of a redirect chain (and an interim 100) starts again with its status line.
        if (line.starts_with("HTTP/")) {
            x.headers.clear();
            return size * count;
        }
        auto colon = line.find(':');
        // Covers the blank line that ends the headers. The full count is returned even for skipped
        // lines, because curl takes a different number as a failure and aborts.
        if (colon == std::string::npos) return size * count;
        std::string name = lower(trim(line.substr(0, colon)));
        std::string value = trim(line.substr(colon + 1));
        if (!name.empty() && is_visible_response_value(value)) x.headers.push_back({name, value});
        return size * count;
    }

    static size_t on_body(char* data, size_t size, size_t count, void* self) {
        auto& x = *static_cast<Exchange*>(self);
        const size_t n = size * count;
        // The first body piece proves the headers are complete, so this is where the head goes out
        // ahead of the first chunk.
        if (!x.send_head()) return CURL_WRITEFUNC_ERROR;
        // Checked after the head, so a cancel made by the sink on receiving "head" still holds
        // back this piece.
        if (x.cancel_asked()) {
            x.stopped_by_cancel = true;
            return CURL_WRITEFUNC_ERROR;
        }
        // Counted before sending, and a piece that crosses the limit is dropped whole: with a
        // limit of 10, pieces of 8 and 7 bytes send 8 and then fail at 15.
        x.total += n;
        if (x.request.max_response_bytes && x.total > *x.request.max_response_bytes) {
            x.error = kTooLarge;
            return CURL_WRITEFUNC_ERROR;
        }
        json bytes = json::array();
        bytes.get_ref<json::array_t&>().reserve(n);
        // Going through uint8_t keeps bytes from 0x80 up as 128 to 255 instead of negative
        // numbers.
        for (size_t i = 0; i < n; ++i) bytes.push_back(static_cast<std::uint8_t>(data[i]));
        x.sink({{"event", "chunk"}, {"bytes", std::move(bytes)}});
        return n;
    }

    // Called while waiting too, so a cancel before the headers ends the exchange at once.
    static int on_progress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        auto& x = *static_cast<Exchange*>(self);
        if (!x.cancel_asked()) return 0;
        x.stopped_by_cancel = true;
        // A non-zero result makes curl abort; the flag set above lets stream_response tell this
        // from a real failure.
        return 1;
    }

    // Every connection, after the name is looked up and at every redirect, goes through here.
    static curl_socket_t on_open_socket(void* self, curlsocktype, curl_sockaddr* address) {
        auto& x = *static_cast<Exchange*>(self);
        if (!may_connect(&address->addr)) {
            // curl would report a bad socket as a plain connection failure, so the reason is kept
            // here for the error text.
            x.refused_local = true;
            return CURL_SOCKET_BAD;
        }
        return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    }
};

// Owns the curl objects of one request, so the early returns in stream_response release them. The
// handle is cleaned up before the URL and lists, because it refers to them without copying.
struct Easy {
    CURL* curl = curl_easy_init();
    CURLU* url = curl_url();
    curl_slist* headers = nullptr;
    curl_slist* resolves = nullptr;
    ~Easy() {
        if (curl) curl_easy_cleanup(curl);
        if (url) curl_url_cleanup(url);
        curl_slist_free_all(headers);
        curl_slist_free_all(resolves);
    }
};

}  // namespace

CancelFlag register_id(const std::string& id) {
    auto flag = std::make_shared<std::atomic<bool>>(false);
    std::lock_guard lock(in_flight_mutex);
    // An older exchange under the same id keeps its own flag through its shared pointer, but
    // cancel(id) no longer reaches it.
    in_flight()[id] = flag;
    return flag;
}

void unregister(const std::string& id, const CancelFlag& flag) {
    std::lock_guard lock(in_flight_mutex);
    // A newer exchange that took the id over keeps its entry.
    auto it = in_flight().find(id);
    if (it != in_flight().end() && it->second == flag) in_flight().erase(it);
}

void cancel(const std::string& id) {
    std::lock_guard lock(in_flight_mutex);
    auto it = in_flight().find(id);
    // This just sets the flag; the exchange notices at its next body piece or progress call.
    if (it != in_flight().end()) it->second->store(true);
}

std::expected<std::string, std::string> request_method(const std::optional<std::string>& method) {
    if (!method) return std::string("GET");
    // An empty string is present but not a token, so it is an error and does not fall back to GET.
    if (!is_token(*method)) return std::unexpected(std::string(kBadMethod));
    return *method;
}

std::vector<Header> request_headers(const std::optional<std::vector<Header>>& headers) {
    std::vector<Header> out;
    if (!headers) return out;
    for (const auto& h : *headers) {
        // Skipping comes before the search for duplicates, so an invalid later header does not
        // remove a valid earlier one.
        if (!is_token(h.name) || !is_clean_request_value(h.value)) continue;
        auto same = std::find_if(out.begin(), out.end(), [&](const Header& o) { return lower(o.name) == lower(h.name); });
        // The replacement goes to the end and does not take the old place: A:1, B:2, a:3 becomes
        // B:2, a:3.
        if (same != out.end()) out.erase(same);
        out.push_back(h);
    }
    return out;
}

std::expected<void, std::string> stream_response(const Request& request, const CancelFlag& cancelled, const Sink& sink) {
    Easy easy;
    if (!easy.curl || !easy.url) return std::unexpected(std::string(curl_easy_strerror(CURLE_OUT_OF_MEMORY)));
    if (CURLUcode rc = curl_url_set(easy.url, CURLUPART_URL, request.url.c_str(), 0); rc != CURLUE_OK)
        return std::unexpected(std::string(curl_url_strerror(rc)));
    char* scheme_text = nullptr;
    curl_url_get(easy.url, CURLUPART_SCHEME, &scheme_text, 0);
    std::string scheme = lower(scheme_text ? scheme_text : "");
    curl_free(scheme_text);
    // Schemes that curl can parse, such as ftp, end here; text it cannot parse has already failed
    // above with curl's own wording.
    if (scheme != "http" && scheme != "https") return std::unexpected(std::string(kOnlyHttp));
    const bool follow = request.follow_redirects.value_or(true);
    auto shared = client(follow);
    if (!shared) return std::unexpected(shared.error());
    auto method = request_method(request.method);
    if (!method) return std::unexpected(method.error());
    for (const auto& h : request_headers(request.headers))
        easy.headers = curl_slist_append(easy.headers, (h.value.empty() ? h.name + ";" : h.name + ": " + h.value).c_str());
    // curl reads a time-out of 0 as no limit at all, so zero is refused and not passed on.
    if (request.timeout_ms && *request.timeout_ms == 0) return std::unexpected(std::string(kZeroTimeout));

    CURL* c = easy.curl;
    // The values follow the order of the fields in Exchange; a field added or moved there must be
    // matched here.
    Exchange x{request, cancelled, sink, nullptr, {}, false, false, false, std::nullopt, 0};
    x.curl = c;
    char errors[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(c, CURLOPT_SHARE, (*shared)->share());
    curl_easy_setopt(c, CURLOPT_CURLU, easy.url);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, follow ? 1L : 0L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, 20'000L);
    // The read time-out: no byte for 120 s ends the exchange.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 120L);
    // The cap keeps a large 64-bit value from turning negative in the cast to long.
    if (request.timeout_ms) curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(std::min<std::uint64_t>(*request.timeout_ms, LONG_MAX)));
    // A proxy from the environment would make the connection, and look the name up, past the address check.
    curl_easy_setopt(c, CURLOPT_PROXY, "");
    // Keeps curl from using signals for time-outs, which would not suit a process with several
    // threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errors);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, easy.headers);
    if (*method == "HEAD") {
        curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    } else if (*method != "GET" || request.body) {
        // CURLOPT_POSTFIELDS turns the request into a POST, so a GET with a body needs its method
        // named here.
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method->c_str());
    }
    if (request.body) {
        // The explicit size lets the body hold zero bytes. curl does not copy the data, so
        // request.body must stay unchanged until the transfer ends.
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, reinterpret_cast<const char*>(request.body->data()));
    }
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &Exchange::on_header);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &x);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Exchange::on_body);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &x);
    // Progress calls are off by default, and without them a cancel would go unnoticed while no
    // body arrives.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &Exchange::on_progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &x);
    curl_easy_setopt(c, CURLOPT_OPENSOCKETFUNCTION, &Exchange::on_open_socket);
    curl_easy_setopt(c, CURLOPT_OPENSOCKETDATA, &x);
#ifdef PLOVIK_HTTP_TESTING
    {
        auto& hooks = test_hooks();
        std::lock_guard lock(hooks.mutex);
        for (const auto& r : hooks.resolves) easy.resolves = curl_slist_append(easy.resolves, r.c_str());
    }
    if (easy.resolves) curl_easy_setopt(c, CURLOPT_RESOLVE, easy.resolves);
#endif

    CURLcode rc = curl_easy_perform(c);
    // The causes noted by the callbacks are read before rc, which would show them as general
    // write, abort or connect errors. A cancel counts as success, so exchange ends it with "end".
    if (x.stopped_by_cancel) return {};
    if (x.error) return std::unexpected(*x.error);
    if (x.refused_local) return std::unexpected(std::string(kLocal));
    // The buffer has the more detailed text but can stay empty, so the general text for the code
    // stands in.
    if (rc != CURLE_OK) return std::unexpected(std::string(errors[0] ? errors : curl_easy_strerror(rc)));
    // A body-less answer has had no piece to send its head with.
    if (!x.send_head()) return std::unexpected(*x.error);
    return {};
}

std::expected<void, std::string> exchange(const Request& request, const Sink& sink) {
    CancelFlag flag = register_id(request.id);
    auto done = stream_response(request, flag, sink);
    // Removed before the last event, so a sink that gets "end" or "error" can start a new exchange
    // under the same id.
    unregister(request.id, flag);
    if (done)
        sink({{"event", "end"}});
    else
        sink({{"event", "error"}, {"message", done.error()}});
    return done;
}

#ifdef PLOVIK_HTTP_TESTING
namespace testing {
void resolve(const std::string& host, int port, const std::string& address) {
    auto& hooks = test_hooks();
    std::lock_guard lock(hooks.mutex);
    hooks.resolves.push_back(host + ":" + std::to_string(port) + ":" + address);
}
void allow_loopback_port(int port) {
    auto& hooks = test_hooks();
    std::lock_guard lock(hooks.mutex);
    hooks.loopback_ports.insert(port);
}
}  // namespace testing
#endif

}  // namespace http
