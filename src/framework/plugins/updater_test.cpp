// The updater against a feed on 127.0.0.1, with keys and signatures made by the minisign tool.
#include "updater.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

#include "test_support.h"

namespace framework::plugins::updater {
namespace {

using framework::plugins::testing::read_text;
using framework::plugins::testing::TempDir;
using framework::plugins::testing::write_text;

// Runs a program from a list of arguments; true on exit status 0.
bool run(std::vector<std::string> argv, std::string* out = nullptr) {
    std::vector<gchar*> args;
    // The pointers borrow the buffers of the strings in `argv`, a by-value parameter that outlives
    // the call. Iterating by copy would leave them dangling. GLib finds the end of the list by the
    // null pushed afterwards.
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    gchar* so = nullptr;
    gchar* se = nullptr;
    gint status = 0;
    // `status` is set only when the program could be started, so the wait status is examined after
    // the `&&`. It accepts exit status 0 and nothing else, so a signal counts as failure too.
    bool ok = g_spawn_sync(nullptr, args.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &so, &se, &status, nullptr) &&
              g_spawn_check_wait_status(status, nullptr);
    // When the program cannot be started, `so` stays null, and a std::string cannot be assigned
    // from a null pointer.
    if (out) *out = so ? so : "";
    // A non-fatal failure: the test is marked failed with the program's own error text, but goes
    // on running. That is why the callers here can ignore the result.
    if (!ok) ADD_FAILURE() << argv[0] << " failed: " << (se ? se : "");
    g_free(so);
    g_free(se);
    return ok;
}

// GLib returns a newly allocated string, which is copied and then released with g_free.
std::string b64(const std::string& text) {
    gchar* e = g_base64_encode(reinterpret_cast<const guchar*>(text.data()), text.size());
    std::string out = e;
    g_free(e);
    return out;
}

// A fresh minisign key pair in a folder of its own, so two Keys objects hold unrelated keys. `-W`
// makes a secret key without a password, which lets `sign` run without a prompt. The minisign
// program must be on the search path.
struct Keys {
    TempDir dir;
    std::string pub_file() const { return (dir.path / "key.pub").string(); }
    std::string sec_file() const { return (dir.path / "key.sec").string(); }
    Keys() { run({"minisign", "-G", "-f", "-W", "-p", pub_file(), "-s", sec_file()}); }
    // Encodes the whole key file, comment line included, which is the form Settings::public_key
    // holds.
    std::string public_key_b64() const { return b64(read_text(pub_file())); }
    // The signature file's text for `file`; `legacy` signs the file itself rather than its hash.
    std::string sign(const std::filesystem::path& file, bool legacy = false) const {
        // The signature path depends only on the file's name, so signing the same file again
        // overwrites the earlier signature. Returning the text by value keeps earlier results
        // usable, as when a test asks for a hashed and then a legacy signature. The trusted
        // comment given with `-t` is searched for later, so the two texts must stay in step.
        std::string sig = file.string() + ".minisig";
        std::vector<std::string> argv = {"minisign", "-S", "-s", sec_file(), "-m", file.string(), "-x", sig, "-t", "plovik test"};
        if (legacy) argv.push_back("-l");
        run(argv);
        return read_text(sig);
    }
};

std::vector<std::uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

// Each pair is compared both ways round, so an ordering that is right in one direction alone
// fails. The pairs with 99 and 122, and with beta.2 and beta.11, need numeric comparison: as text,
// "99" would sort after "122". EXPECT_EQ also pins the result to exactly -1, 0 or 1, which is
// tighter than the sign the header promises.
TEST(UpdaterVersions, SemanticVersionPrecedence) {
    struct Case {
        const char* a;
        const char* b;
        int want;
    } cases[] = {
        {"0.0.1-122", "0.0.1-122", 0},
        {"0.0.1-121", "0.0.1-122", -1},
        {"0.0.1-122", "0.0.1", -1},
        {"0.0.2", "0.0.1-122", 1},
        {"0.0.1-99", "0.0.1-122", -1},
        {"1.0.0-alpha", "1.0.0-alpha.1", -1},
        {"1.0.0-alpha.1", "1.0.0-alpha.beta", -1},
        {"1.0.0-beta.11", "1.0.0-rc.1", -1},
        {"1.0.0-beta.2", "1.0.0-beta.11", -1},
        {"1.10.0", "1.9.9", 1},
        {"1.0.0+build.5", "1.0.0", 0},
    };
    for (const auto& c : cases) {
        auto a = framework::parse_semantic_version(c.a), b = framework::parse_semantic_version(c.b);
        // Both parses must succeed before they are dereferenced below; the fatal assertion leaves
        // the test otherwise.
        ASSERT_TRUE(a && b) << c.a << " " << c.b;
        EXPECT_EQ(compare(*a, *b), c.want) << c.a << " vs " << c.b;
        EXPECT_EQ(compare(*b, *a), -c.want) << c.b << " vs " << c.a;
    }
}

TEST(UpdaterSignature, MinisignSignaturesAreCheckedWithTheKey) {
    Keys keys, other;
    TempDir tmp;
    auto file = tmp.path / "package.tar.gz";
    write_text(file, "the package bytes");
    std::string hashed = keys.sign(file), legacy = keys.sign(file, true);
    std::vector<std::uint8_t> data = bytes_of("the package bytes");

    EXPECT_TRUE(verify_signature(data, hashed, keys.public_key_b64()).has_value());
    EXPECT_TRUE(verify_signature(data, b64(hashed), keys.public_key_b64()).has_value()) << "the feed carries the signature as Base64";
    EXPECT_TRUE(verify_signature(data, legacy, read_text(keys.pub_file())).has_value()) << "legacy signature, key as file text";

    // One letter differs and the length is the same, so the refusal has to come from the content.
    auto tampered = verify_signature(bytes_of("the package bytez"), hashed, keys.public_key_b64());
    ASSERT_FALSE(tampered.has_value());
    EXPECT_EQ(tampered.error(), "The update's signature does not match its content.");
    auto foreign = verify_signature(data, hashed, other.public_key_b64());
    ASSERT_FALSE(foreign.has_value());
    EXPECT_NE(foreign.error().find("different key"), std::string::npos) << foreign.error();

    // A changed trusted comment breaks the signature over it.
    std::string swapped = hashed;
    // "plovik test" is 11 characters and is replaced by as many, so the signature file keeps its
    // layout. Data, key and the signature of the data are still right, which leaves the trusted
    // comment as the one thing to refuse.
    swapped.replace(swapped.find("plovik test"), 11, "plovik tesT");
    EXPECT_FALSE(verify_signature(data, swapped, keys.public_key_b64()).has_value());
    EXPECT_FALSE(verify_signature(data, "untrusted comment: x\nnot base64!\n", keys.public_key_b64()).has_value());
    EXPECT_FALSE(verify_signature(data, hashed, "").has_value());
}

// A small HTTP server on 127.0.0.1 answering GET requests from a table of paths.
class FeedServer {
public:
    // The port in `addr` is zero, so the kernel picks a free one and getsockname reads it back
    // into `port_`, which `url` needs. The thread starts in the constructor body, when `mutex_`
    // and `files_`, declared after `thread_`, already exist; starting it in a member initialiser
    // would let it use them too early.
    FeedServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        ::listen(fd_, 16);
        thread_ = std::thread([this] { serve(); });
    }
    ~FeedServer() {
        // The flag is set before the shutdown, which wakes a blocked accept with an error; the
        // loop then finds the flag and ends. The join is required, because destroying a joinable
        // std::thread terminates the program.
        stop_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    // Replaces an earlier body under the same path, so a test can change the feed between two
    // checks. The lock is needed because the server thread reads the table meanwhile.
    void put(const std::string& path, std::string body) {
        std::lock_guard lock(mutex_);
        files_[path] = std::move(body);
    }

private:
    // Serves one connection at a time and one request per connection. A failed accept returns to
    // the loop condition, which is how the destructor's shutdown gets noticed.
    void serve() {
        while (!stop_) {
            int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) continue;
            std::string req;
            char buf[4096];
            // The request may arrive in pieces, so reading goes on to the blank line that ends the
            // headers, or until the client closes or an error occurs.
            while (req.find("\r\n\r\n") == std::string::npos) {
                ssize_t n = ::read(c, buf, sizeof buf);
                if (n <= 0) break;
                req.append(buf, static_cast<std::size_t>(n));
            }
            // Skips the four characters of "GET " and takes the text up to the next space. In "GET
            // /p.tar.gz HTTP/1.1" that space is at index 13, so 13 - 4 = 9 characters give
            // "/p.tar.gz".
            std::string path = req.substr(4, req.find(' ', 4) - 4);
            std::string body, status = "200 OK";
            {
                // The body is copied under the lock, so the slower socket writes below run without
                // holding up `put`.
                std::lock_guard lock(mutex_);
                auto it = files_.find(path);
                if (it == files_.end())
                    status = "404 Not Found";
                else
                    body = it->second;
            }
            std::string head = "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
            std::string all = head + body;
            // A write may take part of the data, and a package can be larger than the socket
            // buffer, so `off` moves on by what was accepted.
            for (std::size_t off = 0; off < all.size();) {
                ssize_t n = ::write(c, all.data() + off, all.size() - off);
                if (n <= 0) break;
                off += static_cast<std::size_t>(n);
            }
            ::close(c);
        }
    }
    int fd_;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::map<std::string, std::string> files_;
};

// Takes the plain text of a signature file and encodes it here; callers must not encode it first.
// The platform key has to equal the default of Settings::target, which settings_for leaves
// unchanged.
std::string feed(const std::string& version, const std::string& url, const std::string& signature) {
    return json{{"version", version},
                {"notes", "Fixes"},
                {"pub_date", "2026-12-01T10:00:00Z"},
                {"platforms", {{"linux-x86_64", {{"url", url}, {"signature", b64(signature)}}}}}}
        .dump();
}

Settings settings_for(const FeedServer& server, const Keys& keys, const std::filesystem::path& install_dir) {
    Settings s;
    // The tests must `put` their feed under this same path, or the server answers 404.
    s.endpoint = server.url("/download/latest.json");
    s.public_key = keys.public_key_b64();
    // The baseline the versions in the tests are measured against. Being a pre-release, it is
    // older than 0.0.1 itself.
    s.current_version = "0.0.1-122";
    s.install_dir = install_dir;
    return s;
}

TEST(UpdaterCheck, OffersOnlyNewerVersions) {
    FeedServer server;
    Keys keys;
    TempDir install;
    ResourceTable table;
    Plugin updater(settings_for(server, keys, install.path), table);
    struct Case {
        const char* version;
        bool offered;
    } cases[] = {{"0.0.2", true}, {"0.0.1", true}, {"v0.1.0", true}, {"0.0.1-123", true}, {"0.0.1-122", false}, {"0.0.1-121", false}, {"0.0.0", false}};
    for (const auto& c : cases) {
        // The signature is a mere placeholder, yet the check is expected to succeed: a signature
        // matters once the package is downloaded.
        server.put("/download/latest.json", feed(c.version, server.url("/p.tar.gz"), "sig"));
        auto r = updater.check(json::object());
        // The streamed text is evaluated only when the assertion fails, so `error()` is not called
        // on a result that holds a value.
        ASSERT_TRUE(r.has_value()) << c.version << ": " << r.error();
        json v = std::get<json>(*r);
        if (!c.offered) {
            EXPECT_TRUE(v.is_null()) << c.version << " was offered";
            continue;
        }
        ASSERT_TRUE(v.is_object()) << c.version;
        EXPECT_EQ(v["currentVersion"], "0.0.1-122");
        // A leading "v" in the feed is dropped from the answer: "v0.1.0" is reported as "0.1.0".
        EXPECT_EQ(v["version"], std::string(c.version).substr(c.version[0] == 'v' ? 1 : 0));
        EXPECT_EQ(v["body"], "Fixes");
        EXPECT_TRUE(v["rid"].is_number());
    }
    // This feed is valid JSON with an unusable version, while the next is not JSON at all. Both
    // must be errors, not the null that means no update.
    server.put("/download/latest.json", "{\"version\": \"next\"}");
    auto bad = updater.check(json::object());
    ASSERT_FALSE(bad.has_value());
    EXPECT_NE(bad.error().find("not a semantic version"), std::string::npos) << bad.error();
    server.put("/download/latest.json", "<html>");
    EXPECT_FALSE(updater.check(json::object()).has_value());

    Settings none = settings_for(server, keys, install.path);
    none.endpoint.clear();
    auto off = Plugin(none, table).check(json::object());
    ASSERT_TRUE(off.has_value());
    EXPECT_TRUE(std::get<json>(*off).is_null()) << "a build without a feed has no update";

    Settings plain = none;
    // The test server's address is plain HTTP too and is accepted above, so the scheme alone does
    // not decide the refusal.
    plain.endpoint = "http://updates.example.com/download/latest.json";
    auto insecure = Plugin(plain, table).check(json::object());
    ASSERT_FALSE(insecure.has_value());
    EXPECT_NE(insecure.error().find("not an HTTPS address"), std::string::npos) << insecure.error();
}

// An install folder with one file the package replaces and one it does not contain, which must
// survive an update.
struct Installed {
    TempDir dir;
    Installed() {
        write_text(dir.path / "plovik", "old host");
        write_text(dir.path / "keep.txt", "user file");
    }
};

// A package as the release step makes it: a gzip tar of the install folder's new files.
std::filesystem::path make_package(const TempDir& tmp, const std::string& host_text) {
    // The source folder and the archive have fixed names inside `tmp`, so a second call with the
    // same `tmp` overwrites the first package. Read or sign a package before making another.
    auto src = tmp.path / "pkg";
    std::filesystem::create_directories(src / "lib");
    write_text(src / "plovik", host_text);
    write_text(src / "plovik-sidecars", "new companion");
    write_text(src / "lib/data.bin", "data");
    auto out = tmp.path / "update.tar.gz";
    // Packing "." from inside the source folder puts the files at the top of the archive, without
    // a leading "pkg" folder.
    run({"tar", "-czf", out.string(), "-C", src.string(), "."});
    return out;
}

TEST(UpdaterInstall, DownloadsChecksAndReplacesTheFiles) {
    FeedServer server;
    Keys keys;
    TempDir tmp;
    Installed app;
    auto package = make_package(tmp, "new host");
    std::string bytes = read_text(package);
    server.put("/p.tar.gz", bytes);
    server.put("/download/latest.json", feed("0.0.2", server.url("/p.tar.gz"), keys.sign(package)));
    ResourceTable table;
    Plugin updater(settings_for(server, keys, app.dir.path), table);
    auto found = updater.check(json::object());
    ASSERT_TRUE(found.has_value()) << found.error();
    json rid = std::get<json>(*found)["rid"];

    std::vector<json> events;
    bool ended = false;
    std::optional<Channel> progress = Channel::to([&](const json& m) { events.push_back(m); }, [&] { ended = true; });
    auto r = updater.download_and_install({{"rid", rid}}, progress);
    ASSERT_TRUE(r.has_value()) << r.error();
    // The four files cover a replaced file, a new one, a new one in a subfolder that did not
    // exist, and one the package leaves alone.
    EXPECT_EQ(read_text(app.dir.path / "plovik"), "new host");
    EXPECT_EQ(read_text(app.dir.path / "plovik-sidecars"), "new companion");
    EXPECT_EQ(read_text(app.dir.path / "lib/data.bin"), "data");
    EXPECT_EQ(read_text(app.dir.path / "keep.txt"), "user file");
    for (auto& e : std::filesystem::directory_iterator(app.dir.path))
        EXPECT_EQ(e.path().filename().string().find(".plovik-update"), std::string::npos) << "the staging folder is removed";

    // Started, at least one Progress and Finished make three. The assertion is fatal because
    // front() and back() need a non-empty list.
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front()["event"], "Started");
    EXPECT_EQ(events.front()["data"]["contentLength"], bytes.size());
    EXPECT_EQ(events.back()["event"], "Finished");
    // `chunkLength` is the size of one chunk, not a running total, so the chunks must add up to
    // the package size.
    std::size_t sum = 0;
    for (const auto& e : events)
        if (e["event"] == "Progress") sum += e["data"]["chunkLength"].get<std::size_t>();
    EXPECT_EQ(sum, bytes.size());
    EXPECT_TRUE(ended);
    EXPECT_FALSE(updater.install({{"rid", rid}}).has_value()) << "an installed update is gone";
}

TEST(UpdaterInstall, ATamperedPackageIsRefusedAndNothingChanges) {
    FeedServer server;
    Keys keys;
    TempDir tmp;
    Installed app;
    auto package = make_package(tmp, "new host");
    // The signature has to be taken now, since the second make_package call writes to the same
    // path.
    std::string signature = keys.sign(package);
    // The server hands out a different package under the same signature.
    auto evil = make_package(tmp, "evil host");
    server.put("/p.tar.gz", read_text(evil));
    server.put("/download/latest.json", feed("0.0.2", server.url("/p.tar.gz"), signature));
    ResourceTable table;
    Plugin updater(settings_for(server, keys, app.dir.path), table);
    auto found = updater.check(json::object());
    ASSERT_TRUE(found.has_value()) << found.error();
    json rid = std::get<json>(*found)["rid"];
    auto r = updater.download_and_install({{"rid", rid}}, std::nullopt);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), "The update's signature does not match its content. Nothing was installed.");
    // The id still names an update after the refusal, but one without a verified download, so
    // installing it separately must fail too.
    auto later = updater.install({{"rid", rid}});
    ASSERT_FALSE(later.has_value());
    EXPECT_NE(later.error().find("not been downloaded and checked"), std::string::npos);
    EXPECT_EQ(read_text(app.dir.path / "plovik"), "old host");
    EXPECT_FALSE(std::filesystem::exists(app.dir.path / "plovik-sidecars"));
    int count = 0;
    for (auto& e : std::filesystem::directory_iterator(app.dir.path)) (void)e, ++count;
    // Two entries are the files Installed made; a leftover staging folder or an unpacked file
    // would raise the count.
    EXPECT_EQ(count, 2);

    // A missing package is an error that names the address.
    server.put("/download/latest.json", feed("0.0.3", server.url("/gone.tar.gz"), signature));
    // The check succeeds although the package address leads nowhere, so the error is expected from
    // the download.
    auto again = updater.check(json::object());
    ASSERT_TRUE(again.has_value());
    auto gone = updater.download({{"rid", std::get<json>(*again)["rid"]}}, std::nullopt);
    ASSERT_FALSE(gone.has_value());
    EXPECT_NE(gone.error().find("/gone.tar.gz"), std::string::npos) << gone.error();
}

TEST(UpdaterInstall, AnInstallFolderThatCannotBeWrittenIsReported) {
    FeedServer server;
    Keys keys;
    TempDir tmp;
    Installed app;
    auto package = make_package(tmp, "new host");
    server.put("/p.tar.gz", read_text(package));
    server.put("/download/latest.json", feed("0.0.2", server.url("/p.tar.gz"), keys.sign(package)));
    ResourceTable table;
    // A folder that does not exist stands in for an unwritable one. Unlike removed permission
    // bits, this also holds when the tests run as root.
    auto missing_dir = app.dir.path / "not-there";
    Plugin updater(settings_for(server, keys, missing_dir), table);
    auto found = updater.check(json::object());
    ASSERT_TRUE(found.has_value());
    auto r = updater.download_and_install({{"rid", std::get<json>(*found)["rid"]}}, std::nullopt);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), "The install folder " + missing_dir.string() + " is not writable, so the update cannot be installed there.");
    EXPECT_EQ(read_text(app.dir.path / "plovik"), "old host");
}

}  // namespace
}  // namespace framework::plugins::updater
