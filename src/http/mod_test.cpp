// The page's HTTP proxy against loopback test servers: the Part's cases, and requests that must never
// reach this computer whatever the name, the address form or the redirect.
#include "http/mod.h"

#include "http/test_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using http::test_support::path_of;
using http::test_support::Server;
using nlohmann::json;

// One exchange's events, collected from the exchange's thread.
struct Events {
    std::mutex mutex;
    std::vector<json> list;
    // Optional hook for a test to act on an event; it runs on the thread that delivers the event
    // and must be set before the exchange starts.
    std::function<void(const json&)> also;
    http::Sink sink() {
        // Captures this, so the Events object must outlive the exchange using the sink.
        return [this](const json& e) {
            {
                // The lock is given up before the hook runs: std::mutex is not recursive, and a
                // hook calling kinds() or body() would otherwise block itself.
                std::lock_guard lock(mutex);
                list.push_back(e);
            }
            if (also) also(e);
        };
    }
    std::vector<std::string> kinds() {
        std::lock_guard lock(mutex);
        std::vector<std::string> out;
        for (const auto& e : list) out.push_back(e["event"]);
        return out;
    }
    json first(const std::string& kind) {
        std::lock_guard lock(mutex);
        for (const auto& e : list)
            if (e["event"] == kind) return e;
        // A null JSON value stands for "no such event".
        return nullptr;
    }
    std::string body() {
        std::lock_guard lock(mutex);
        std::string out;
        for (const auto& e : list)
            if (e["event"] == "chunk")
                for (const auto& b : e["bytes"]) out += static_cast<char>(b.get<int>());
        return out;
    }
};

// The last value is a 30-second time-out, so a stuck exchange fails instead of hanging the run.
// Tests that cancel replace the fixed id with their own.
http::Request get(const std::string& url) { return http::Request{"r1", url, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 30'000}; }

// The public test server: its loopback port counts as the internet.
Server& site() {
    static Server server([](int fd, const std::string& request, Server& self) {
        std::string path = path_of(request);
        // Connection: close lets a body without a Content-Length end where the connection ends.
        auto answer = [&](const std::string& head, const std::string& body) { Server::write(fd, head + "Connection: close\r\n\r\n" + body); };
        if (path.starts_with("/hop/")) {
            // /hop/n takes n redirects to reach /plain: /hop/2 leads to /hop/1, and that to
            // /plain.
            int n = std::stoi(path.substr(5));
            std::string next = n <= 1 ? "/plain" : "/hop/" + std::to_string(n - 1);
            answer("HTTP/1.1 302 Found\r\nLocation: " + next + "\r\nContent-Length: 0\r\n", "");
        } else if (path.starts_with("/to?")) {
            // Dropping the four characters of "/to?" leaves the target, so a test can choose where
            // the redirect leads.
            answer("HTTP/1.1 302 Found\r\nLocation: " + path.substr(4) + "\r\nContent-Length: 0\r\n", "");
        } else if (path == "/declared11") {
            // One byte over the limit of 10 used in the size test, and announced up front.
            answer("HTTP/1.1 200 OK\r\nContent-Length: 11\r\n", "01234567890");
        } else if (path == "/undeclared15") {
            // Without a Content-Length, the excess can be found only by counting the bytes as they
            // come.
            answer("HTTP/1.1 200 OK\r\n", "012345678901234");
        } else if (path == "/exactly10") {
            answer("HTTP/1.1 200 OK\r\n", "0123456789");
        } else if (path == "/headers") {
            // X-Odd holds two bytes above 0x7e, and X-Twice comes twice to show whether repeated
            // headers survive.
            answer("HTTP/1.1 200 OK\r\nX-Twice: a\r\nX-Twice: b\r\nX-Odd: caf\xc3\xa9\r\nContent-Length: 2\r\n", "ok");
        } else if (path == "/slow") {
            // The head and "first" go out at once and the rest is held back, which leaves a body
            // open in the middle for the cancel test.
            Server::write(fd, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nfirst");
            self.wait_for_release();
            Server::write(fd, "second");
        } else if (path == "/silent") {
            // Not even a status line is sent, so the client waits with no header or body callback
            // to run.
            self.wait_for_release();
        } else if (path == "/echo") {
            // Returns the raw request as the body, so a test can read which headers really went
            // out.
            answer("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(request.size()) + "\r\n", request);
        } else {
            answer("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n", "plain");
        }
    });
    // A static initialiser runs once, so the port is allowed before the first caller gets the
    // server back.
    static bool allowed = (http::testing::allow_loopback_port(server.port()), true);
    (void)allowed;
    return server;
}

// Building a URL is enough to start the server and allow its port, since both happen inside
// site().
std::string at(const std::string& path) { return "http://127.0.0.1:" + std::to_string(site().port()) + path; }

TEST(HttpProxy, NeverReachesThisComputerWhateverTheNameAddressFormOrRedirect) {
    // Its port is never passed to allow_loopback_port, so the address check applies to it in full.
    Server victim([](int fd, const std::string&, Server&) { Server::write(fd, "HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nsecret"); });
    const std::string port = std::to_string(victim.port());
    http::testing::resolve("inside.example", victim.port(), "127.0.0.1");
    // The IPv4-mapped form arrives as an IPv6 address, which the test exception in may_connect
    // does not look at.
    http::testing::resolve("inside6.example", victim.port(), "::ffff:127.0.0.1");
    for (const std::string& url : {
             "http://inside.example:" + port + "/",
             "http://inside6.example:" + port + "/",
             "http://127.0.0.1:" + port + "/",
             "http://localhost:" + port + "/",
             "http://[::127.0.0.1]:" + port + "/",
             "http://[::ffff:127.0.0.1]:" + port + "/",
             "http://[::1]:" + port + "/",
             "http://0x7f000001:" + port + "/",
             "http://2130706433:" + port + "/",
             // Redirects from a public site: each hop is checked before it connects.
             at("/to?http://127.0.0.1:" + port + "/x"),
             at("/to?http://inside.example:" + port + "/x"),
             at("/to?http://[::ffff:7f00:1]:" + port + "/x"),
         }) {
        SCOPED_TRACE(url);
        Events events;
        auto done = http::exchange(get(url), events.sink());
        ASSERT_FALSE(done.has_value());
        EXPECT_EQ(done.error(), http::kLocal);
        // No "head" may appear, even for the redirect cases, where the public site has already
        // answered 302 before the refusal.
        EXPECT_EQ(events.kinds(), std::vector<std::string>{"error"});
    }
    // The error text alone would not prove that nothing was sent; the server's own log does.
    EXPECT_TRUE(victim.log().empty()) << victim.log().size() << " requests reached the server";
}

TEST(HttpProxy, RefusalsBeforeSendingHaveTheirTexts) {
    struct Case {
        http::Request request;
        std::string error;
    } cases[] = {
        {get("ftp://example.com/x"), http::kOnlyHttp},
        {get("file:///etc/passwd"), http::kOnlyHttp},
        {http::Request{"r", at("/plain"), "GE T", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}, http::kBadMethod},
        {http::Request{"r", at("/plain"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0}, http::kZeroTimeout},
    };
    // The scheme is checked before the method and the time-out, so the last two cases need a valid
    // http URL to reach their own errors.
    for (auto& c : cases) {
        SCOPED_TRACE(c.request.url);
        Events events;
        auto done = http::exchange(c.request, events.sink());
        ASSERT_FALSE(done.has_value());
        EXPECT_EQ(done.error(), c.error);
        EXPECT_EQ(events.kinds(), std::vector<std::string>{"error"});
        EXPECT_EQ(events.first("error")["message"], c.error);
    }
    Events bad;
    // The space in the host makes URL parsing fail. The wording comes from curl, so the test
    // checks the kind of event and not the text.
    auto unparsed = http::exchange(get("http://exa mple.com/"), bad.sink());
    ASSERT_FALSE(unparsed.has_value());
    EXPECT_EQ(bad.kinds(), std::vector<std::string>{"error"});
}

TEST(HttpProxy, RedirectsAreFollowedUpToFiveOrReturnedAsTheyAre) {
    auto kept = get(at("/hop/1"));
    // With following off, the 302 itself is the answer, and its own URL is reported.
    kept.follow_redirects = false;
    Events as_is;
    ASSERT_TRUE(http::exchange(kept, as_is.sink()).has_value());
    json head = as_is.first("head");
    EXPECT_EQ(head["status"], 302);
    EXPECT_EQ(head["url"], at("/hop/1"));
    // The server wrote "Location"; the lower-case name shows that on_header normalises it.
    EXPECT_TRUE(std::find(head["headers"].begin(), head["headers"].end(), json({{"name", "location"}, {"value", "/plain"}})) != head["headers"].end()) << head.dump();

    Events followed;
    // Five redirects are exactly the maximum, so this one must still reach /plain.
    ASSERT_TRUE(http::exchange(get(at("/hop/5")), followed.sink()).has_value());
    EXPECT_EQ(followed.first("head")["status"], 200);
    EXPECT_EQ(followed.first("head")["url"], at("/plain"));
    EXPECT_EQ(followed.body(), "plain");
    EXPECT_EQ(followed.kinds().back(), "end");

    Events too_many;
    // A sixth redirect is one too many, and the exchange must fail instead of returning the last
    // 302 as an answer.
    auto six = http::exchange(get(at("/hop/6")), too_many.sink());
    ASSERT_FALSE(six.has_value());
    EXPECT_EQ(too_many.kinds().back(), "error");
}

TEST(HttpProxy, TheSizeLimitHoldsForDeclaredAndUndeclaredBodies) {
    auto limited = [](const std::string& path) {
        auto r = get(at(path));
        r.max_response_bytes = 10;
        return r;
    };
    Events declared;
    auto d = http::exchange(limited("/declared11"), declared.sink());
    ASSERT_FALSE(d.has_value());
    EXPECT_EQ(d.error(), http::kTooLarge);
    // The head is sent before the declared length is checked, so it comes first, and no chunk
    // follows.
    EXPECT_EQ(declared.kinds(), (std::vector<std::string>{"head", "error"}));

    Events undeclared;
    auto u = http::exchange(limited("/undeclared15"), undeclared.sink());
    ASSERT_FALSE(u.has_value());
    EXPECT_EQ(u.error(), http::kTooLarge);
    // How the 15 bytes are split is up to the network: one piece gives an empty body, while pieces
    // of 8 and 7 leave 8. Both keep to the limit.
    EXPECT_LE(undeclared.body().size(), 10u);
    EXPECT_EQ(undeclared.kinds().back(), "error");

    Events exact;
    // A body of exactly the limit passes, because the comparison is "greater than".
    ASSERT_TRUE(http::exchange(limited("/exactly10"), exact.sink()).has_value());
    EXPECT_EQ(exact.body(), "0123456789");
    EXPECT_EQ(exact.kinds().back(), "end");
}

TEST(HttpProxy, HeadersGoBothWaysCleaned) {
    Events answer;
    ASSERT_TRUE(http::exchange(get(at("/headers")), answer.sink()).has_value());
    json headers = answer.first("head")["headers"];
    int twice = 0;
    for (const auto& h : headers) {
        if (h["name"] == "x-twice") ++twice;
        EXPECT_NE(h["name"], "x-odd") << "a value that is not visible ASCII is left out";
    }
    // Repeated response headers are both kept, unlike request headers, where the later one wins.
    EXPECT_EQ(twice, 2);

    auto r = get(at("/echo"));
    // Two of these are dropped, one for the line break in its value and one for the space in its
    // name. The other two differ in case alone, so the second replaces the first and keeps its own
    // spelling.
    r.headers = std::vector<http::Header>{{"X-Split", "a\r\nX-Injected: yes"}, {"X-Same", "first"}, {"x-same", "second"}, {"Bad Name", "v"}};
    Events echo;
    ASSERT_TRUE(http::exchange(r, echo.sink()).has_value());
    std::string sent = echo.body();
    EXPECT_EQ(sent.find("X-Injected"), std::string::npos) << sent;
    EXPECT_EQ(sent.find("X-Split"), std::string::npos) << sent;
    EXPECT_EQ(sent.find("first"), std::string::npos) << sent;
    EXPECT_NE(sent.find("x-same: second"), std::string::npos) << sent;
    EXPECT_EQ(sent.find("Bad Name"), std::string::npos) << sent;
}

TEST(HttpProxy, ACancelEndsTheExchangeDuringTheBodyAndBeforeTheHead) {
    http::cancel("nobody");  // an unknown id changes nothing

    Events during;
    auto slow = get(at("/slow"));
    slow.id = "during";
    during.also = [](const json& e) {
        // Cancels from inside the sink, on the exchange's own thread. This works because the
        // table's lock is not held while events are delivered.
        if (e["event"] == "chunk") http::cancel("during");
    };
    auto done = http::exchange(slow, during.sink());
    ASSERT_TRUE(done.has_value()) << done.error();
    // The server is still holding "second" back, so the exchange ended through the cancel and not
    // because the body was complete.
    EXPECT_EQ(during.body(), "first");
    EXPECT_EQ(during.kinds().back(), "end");

    Events before;
    auto silent = get(at("/silent"));
    silent.id = "before";
    // exchange() blocks this thread until the transfer ends, so the cancel has to come from
    // another one.
    std::thread canceller([] {
        site().wait_for_requests(1);
        // The request is with the server, which never answers: only the cancel can end it.
        for (int i = 0; i < 300; ++i) {
            bool waiting = false;
            for (const auto& r : site().log()) waiting |= path_of(r) == "/silent";
            if (waiting) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        http::cancel("before");
    });
    auto ended = http::exchange(silent, before.sink());
    // Joined before the assertions: a failed ASSERT returns at once, and destroying a thread that
    // is still joinable ends the program.
    canceller.join();
    ASSERT_TRUE(ended.has_value()) << ended.error();
    // There is no "head", because stream_response returns on a cancel before its final send_head
    // call.
    EXPECT_EQ(before.kinds(), std::vector<std::string>{"end"});
}

}  // namespace
