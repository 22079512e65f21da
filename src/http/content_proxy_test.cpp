// The web views' proxy: public addresses are reached, this computer and local networks never, in
// plain requests and in tunnels, whatever form the address takes.
#include "http/content_proxy.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include "http/mod.h"
#include "http/test_server.h"

namespace {

using http::test_support::Server;

struct Answer {
    long status = 0;
    std::string body;
    CURLcode code = CURLE_OK;
};

size_t collect(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// A request through the proxy as a web view makes it: plain http as an absolute address, or (tunnel)
// through CONNECT as https would.
Answer through(const std::string& proxy, const std::string& url, bool tunnel) {
    Answer a;
    CURL* c = curl_easy_init();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROXY, proxy.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPPROXYTUNNEL, tunnel ? 1L : 0L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, 30L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &a.body);
    a.code = curl_easy_perform(c);
    long connect_status = 0;
    curl_easy_getinfo(c, CURLINFO_HTTP_CONNECTCODE, &connect_status);
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &a.status);
    if (tunnel && connect_status != 200) a.status = connect_status;
    curl_easy_cleanup(c);
    return a;
}

TEST(ContentProxy, ReachesPublicAddressesAndNeverThisComputer) {
    auto proxy = http::start_content_proxy();
    ASSERT_TRUE(proxy.has_value()) << proxy.error();
    Server site([](int fd, const std::string&, Server&) { Server::write(fd, "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\npublic"); });
    Server victim([](int fd, const std::string&, Server&) { Server::write(fd, "HTTP/1.1 200 OK\r\nContent-Length: 6\r\nConnection: close\r\n\r\nsecret"); });
    // The test build counts this loopback port as the internet.
    http::testing::allow_loopback_port(site.port());

    for (bool tunnel : {false, true}) {
        SCOPED_TRACE(tunnel ? "tunnel" : "plain");
        Answer ok = through(*proxy, "http://127.0.0.1:" + std::to_string(site.port()) + "/a.png", tunnel);
        EXPECT_EQ(ok.code, CURLE_OK) << curl_easy_strerror(ok.code);
        EXPECT_EQ(ok.status, 200);
        EXPECT_EQ(ok.body, "publi");
        const std::string port = std::to_string(victim.port());
        for (const std::string& url : {"http://127.0.0.1:" + port + "/", "http://localhost:" + port + "/", "http://[::1]:" + port + "/",
                                       "http://[::ffff:127.0.0.1]:" + port + "/", "http://[::127.0.0.1]:" + port + "/",
                                       "http://0x7f000001:" + port + "/", "http://2130706433:" + port + "/font.woff2"}) {
            SCOPED_TRACE(url);
            Answer refused = through(*proxy, url, tunnel);
            EXPECT_EQ(refused.status, 403);
        }
    }
    EXPECT_EQ(site.log().size(), 2u);
    EXPECT_TRUE(victim.log().empty()) << victim.log().size() << " requests reached the server";
}

}  // namespace
