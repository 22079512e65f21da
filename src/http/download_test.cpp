// Public downloads for the design helpers against loopback test servers: a name that resolves to
// this computer is refused at connect, redirects come back unfollowed, and the type and size
// refusals say what was wrong.
#include "http/download.h"

#include "http/mod.h"
#include "http/test_server.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using http::test_support::path_of;
using http::test_support::Server;

// The eight bytes are the PNG signature that looks_like_image compares. The rest need not be a
// picture, as nothing here decodes it.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "rest-of-picture";

// The public test server: its loopback port counts as the internet.
Server& site() {
    // Built on the first call and shared by the tests after that. Each branch passes a head ending
    // in a line break, and the helper adds "Connection: close" and the blank line.
    static Server server([](int fd, const std::string& request, Server&) {
        const std::string path = path_of(request);
        auto answer = [&](const std::string& head, const std::string& body) { Server::write(fd, head + "Connection: close\r\n\r\n" + body); };
        if (path == "/logo.png") {
            answer("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " + std::to_string(kPng.size()) + "\r\n", kPng);
        } else if (path == "/untyped.png") {
            // Sends no Content-Type, so the download has to be recognised by its bytes.
            answer("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kPng.size()) + "\r\n", kPng);
        } else if (path == "/page.html") {
            answer("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 13\r\n", "<html></html>");
        } else if (path == "/huge.png") {
            // Declares 24 MB; the refusal comes before the body would be read.
            answer("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: 25165824\r\n", kPng);
        } else if (path == "/list.json") {
            answer("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 9\r\n", "[{\"a\":1}]");
        } else if (path == "/moved") {
            answer("HTTP/1.1 302 Found\r\nLocation: /logo.png\r\nContent-Length: 0\r\n", "");
        } else {
            answer("HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n", "gone");
        }
    });
    // A static initialiser runs once, so the port is allowed on the first call only. It has to
    // come after the server, whose port it needs.
    static bool allowed = (http::testing::allow_loopback_port(server.port()), true);
    (void)allowed;
    return server;
}

// Calling site() here starts the server and allows its port before a URL to it exists.
std::string at(const std::string& path) { return "http://127.0.0.1:" + std::to_string(site().port()) + path; }

constexpr std::uint64_t kTwentyMb = 20 * 1024 * 1024;

TEST(DownloadPublic, ANameThatResolvesToThisComputerIsRefusedAtConnect) {
    // This port is never passed to allow_loopback_port, so unlike site() it still counts as this
    // computer.
    Server victim([](int fd, const std::string&, Server&) { Server::write(fd, "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: 6\r\n\r\nsecret"); });
    // Two made-up names lead to the same server, one through plain IPv4 and one through the IPv6
    // form that carries it. The URLs below add the literal addresses, which need no name.
    http::testing::resolve("logos.rebind.example", victim.port(), "127.0.0.1");
    http::testing::resolve("photos.rebind.example", victim.port(), "::ffff:127.0.0.1");
    const std::string port = std::to_string(victim.port());
    for (const std::string& url : {"http://logos.rebind.example:" + port + "/a.svg", "http://photos.rebind.example:" + port + "/a.png",
                                   "http://127.0.0.1:" + port + "/a.png", "http://[::1]:" + port + "/a.png"}) {
        SCOPED_TRACE(url);
        auto done = http::download_public(url, 20'000, kTwentyMb, http::Expect::Image);
        ASSERT_FALSE(done.has_value());
        EXPECT_EQ(done.error(), http::kLocal);
    }
    // The error alone would not show when the refusal came. The empty log shows that no request
    // got as far as the server.
    EXPECT_TRUE(victim.log().empty()) << victim.log().size() << " requests reached the server";
}

TEST(DownloadPublic, AnswersTheBodyWithItsTypeAndFollowsNoRedirect) {
    auto png = http::download_public(at("/logo.png"), 20'000, kTwentyMb, http::Expect::Image);
    ASSERT_TRUE(png.has_value()) << png.error();
    EXPECT_EQ(png->status, 200);
    EXPECT_EQ(png->content_type, "image/png");
    EXPECT_EQ(std::string(png->body.begin(), png->body.end()), kPng);

    // With no type named, the PNG signature at the start of the body is what lets this through.
    auto untyped = http::download_public(at("/untyped.png"), 20'000, kTwentyMb, http::Expect::Image);
    ASSERT_TRUE(untyped.has_value()) << untyped.error();
    EXPECT_EQ(untyped->body.size(), kPng.size());

    // A 302 lies outside 2xx, so the missing image type is no error. The location is returned just
    // as the server wrote it, still relative.
    auto moved = http::download_public(at("/moved"), 20'000, kTwentyMb, http::Expect::Image);
    ASSERT_TRUE(moved.has_value()) << moved.error();
    EXPECT_EQ(moved->status, 302);
    EXPECT_EQ(moved->location, "/logo.png");
    EXPECT_TRUE(moved->body.empty());

    // A 404 is also an answer and not an error. The body "gone" is dropped by the download.
    auto missing = http::download_public(at("/nothing"), 20'000, kTwentyMb, http::Expect::Image);
    ASSERT_TRUE(missing.has_value()) << missing.error();
    EXPECT_EQ(missing->status, 404);

    auto list = http::download_public(at("/list.json"), 20'000, 1'000'000, http::Expect::Json);
    ASSERT_TRUE(list.has_value()) << list.error();
    EXPECT_EQ(std::string(list->body.begin(), list->body.end()), "[{\"a\":1}]");

    // The command's answer: the head on one line, then the bytes.
    auto bytes = http::download_answer(*png);
    const std::string text(bytes.begin(), bytes.end());
    // The keys come out in alphabetical order because nlohmann's json sorts them, whatever order
    // the code names them in. An absent location is sent as an empty string.
    EXPECT_EQ(text, "{\"contentType\":\"image/png\",\"location\":\"\",\"status\":200}\n" + kPng);
}

TEST(DownloadPublic, RefusesTheWrongTypeAndTooLargeFilesWithTheirTexts) {
    // Each row gives a path, a size cap, the expected kind and the exact error. The page is tried
    // as both kinds, and its charset parameter does not appear in the message because the type is
    // stored without parameters. The last row declares 25165824 bytes, which is 24 times 1048576.
    struct Case {
        std::string path;
        std::uint64_t cap;
        http::Expect expect;
        std::string error;
    } cases[] = {
        {"/page.html", kTwentyMb, http::Expect::Image, "that is text/html, not an image"},
        {"/page.html", kTwentyMb, http::Expect::Json, "that is text/html, not JSON"},
        {"/huge.png", kTwentyMb, http::Expect::Image, "the image is 24 MB; the limit is 20 MB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto done = http::download_public(at(c.path), 20'000, c.cap, c.expect);
        ASSERT_FALSE(done.has_value());
        EXPECT_EQ(done.error(), c.error);
    }
    // One size is whole and one is not: 21495808 / 1048576 is 20.5, so only the second shows a
    // decimal.
    EXPECT_EQ(http::megabytes(52428800), "50");
    EXPECT_EQ(http::megabytes(21495808), "20.5");
    EXPECT_FALSE(http::expect_of("html").has_value());
}

TEST(DownloadPublic, RecognisesPicturesByTheirFirstBytes) {
    auto bytes = [](const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };
    EXPECT_TRUE(http::looks_like_image(bytes(kPng)));
    EXPECT_TRUE(http::looks_like_image(bytes("\xff\xd8\xff\xe0....")));
    EXPECT_TRUE(http::looks_like_image(bytes("GIF89a....")));
    // The length is given because the literal holds zero bytes, and without it the string would
    // end at the first. The 16 bytes are "RIFF", four size bytes, "WEBP" and "VP8 ".
    EXPECT_TRUE(http::looks_like_image(bytes(std::string("RIFF\x10\0\0\0WEBPVP8 ", 16))));
    // The <svg element comes after an XML prologue, so it is found by searching and not at the
    // start.
    EXPECT_TRUE(http::looks_like_image(bytes("<?xml version=\"1.0\"?>\n<svg viewBox=\"0 0 1 1\"></svg>")));
    // Begins with "<" as SVG does, but contains no <svg, so the first character alone is not
    // enough.
    EXPECT_FALSE(http::looks_like_image(bytes("<!doctype html><html></html>")));
    EXPECT_FALSE(http::looks_like_image(bytes("%PDF-1.7")));
}

}  // namespace
