// The opener against real default-application lookups: a handler registered for the test's own
// throwaway XDG folders records what it was asked to open.
#include "opener.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "framework/acl.h"
#include "framework/context.h"
#include "test_support.h"

namespace framework::plugins::opener {
namespace {

using framework::plugins::testing::read_text;
using framework::plugins::testing::spin_until;
using framework::plugins::testing::TempDir;
using framework::plugins::testing::write_text;

// Created on first use, which makes it ready for the initialiser below that runs before main. All
// tests share this folder and the log inside it.
TempDir& root() {
    static TempDir dir;
    return dir;
}
std::filesystem::path log_file() { return root().path / "opened.log"; }
std::filesystem::path tmp_dir() { return root().path / "tmp"; }

// Points GLib at a home with one handler for every scheme and type the tests open. Runs before main.
const bool environment_ready = [] {
    // GLib looks up its user folders once and remembers them, so the variables have to be set
    // before any test makes it do so.
    auto data = root().path / "data", config = root().path / "config";
    std::filesystem::create_directories(data / "applications");
    std::filesystem::create_directories(config);
    std::filesystem::create_directories(tmp_dir());
    auto script = root().path / "record.sh";
    // The handler appends its one argument as a line, so each launch leaves one record in the log.
    write_text(script, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + log_file().string() + "'\n");
    ::chmod(script.c_str(), 0755);
    // Each entry must end with a semicolon, the last one too: the loop below only takes entries
    // that it finds closed by one.
    const char* types =
        "x-scheme-handler/https;x-scheme-handler/http;x-scheme-handler/mailto;x-scheme-handler/tel;x-scheme-handler/zed;"
        "inode/directory;application/json;text/plain;text/html;";
    write_text(data / "applications/plovik-test-handler.desktop",
               "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" + script.string() + " %u\nMimeType=" + types + "\nNoDisplay=true\n");
    std::string defaults = "[Default Applications]\n";
    std::string list = types;
    // Writes one default per entry, so "text/plain;" becomes the line
    // "text/plain=plovik-test-handler.desktop".
    for (std::size_t start = 0, end; (end = list.find(';', start)) != std::string::npos; start = end + 1)
        defaults += list.substr(start, end - start) + "=plovik-test-handler.desktop\n";
    write_text(config / "mimeapps.list", defaults);
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    ::setenv("HOME", root().path.c_str(), 1);
    ::setenv("TMPDIR", tmp_dir().c_str(), 1);
    return true;
}();

// Returns only lines closed by a newline, so a record that is still being written is not reported
// half done.
std::vector<std::string> opened() {
    std::vector<std::string> lines;
    std::string text = read_text(log_file()), line;
    for (char c : text) {
        if (c == '\n')
            lines.push_back(std::move(line)), line.clear();
        else
            line += c;
    }
    return lines;
}

// Asks the app's own authority for the command's grant, so the tests exercise the scopes the app
// really has. A refusal is recorded as a failure and the test goes on with an empty grant.
framework::acl::Grant grant_for(const std::string& command) {
    auto grant = framework::acl::check(framework::authority(), "plugin:opener|" + command, "main", true);
    EXPECT_TRUE(grant.has_value()) << (grant ? "" : grant.error());
    return grant.value_or(framework::acl::Grant{});
}

TEST(Opener, OpenUrlFollowsTheGlobalAndTheZedScopes) {
    ASSERT_TRUE(environment_ready);
    auto grant = grant_for("open_url");
    UrlCheck check = [&](const std::string& url) { return framework::acl::url_allowed(grant, url); };
    Plugin opener;
    // One link for each scheme that the recording handler is registered for, so all five can show
    // up in the log.
    const char* allowed[] = {"https://plovik.example/docs?a=1", "http://localhost:3000/", "mailto:someone@example.com", "tel:+15550100",
                             "zed://file/tmp/project/src/main.ts:12"};
    for (const char* url : allowed) {
        auto r = opener.open_url({{"url", url}}, check);
        EXPECT_TRUE(r.has_value()) << url << ": " << (r ? "" : r.error());
    }
    // "zedx" begins like the allowed "zed", so it proves that the scheme is compared as a whole;
    // the last entry has no scheme at all.
    const char* refused[] = {"file:///etc/passwd", "javascript:alert(1)", "ftp://example.com/x", "zedx://a", "smb://server/share", "not a link"};
    for (const char* url : refused) {
        auto r = opener.open_url({{"url", url}}, check);
        ASSERT_FALSE(r.has_value()) << url << " was opened";
        EXPECT_NE(r.error().find(url), std::string::npos) << "the refusal names the link: " << r.error();
    }
    // The launch returns before the handler process has written its line, so the log has to be
    // polled.
    ASSERT_TRUE(spin_until([&] { return opened().size() >= std::size(allowed); }));
    // Leaves time for a launch beyond the expected ones to reach the log; without the pause the
    // exact comparison could pass too early.
    g_usleep(200000);
    auto got = opened();
    // The handlers are separate processes and may write in any order, so both lists are sorted
    // before they are compared.
    std::sort(got.begin(), got.end());
    std::vector<std::string> want(std::begin(allowed), std::end(allowed));
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want) << "exactly the allowed links reached the handler";
    // The log is shared, so each test that fills it clears it for the next.
    std::filesystem::remove(log_file());
}

TEST(Opener, OpenPathOnlyInsideItsScope) {
    auto grant = grant_for("open_path");
    fs::PathCheck check = [&](const std::string& p) { return framework::acl::path_allowed(grant, p).has_value(); };
    // This folder is in scope, while other.html beside it in the same temporary folder is not.
    auto preview = tmp_dir() / "plovik-storybook-preview";
    std::filesystem::create_directories(preview);
    write_text(preview / "index.html", "<p>");
    write_text(tmp_dir() / "other.html", "<p>");
    std::filesystem::create_directories(root().path / ".plovik");
    write_text(root().path / ".plovik/settings.json", "{}");
    write_text(root().path / ".plovik/mcp.json", "{}");
    std::error_code ec;
    // The link lies inside the allowed folder but points out of it, so it may only be judged by
    // its target.
    std::filesystem::create_symlink(tmp_dir() / "other.html", preview / "link.html", ec);
    Plugin opener;
    EXPECT_TRUE(opener.open_path({{"path", (preview / "index.html").string()}}, check).has_value());
    EXPECT_TRUE(opener.open_path({{"path", (root().path / ".plovik/settings.json").string()}}, check).has_value());
    // Four ways to miss the scope: a plain file outside it, a climb through "..", the link, and a
    // sibling of the allowed settings.json.
    const std::string refused[] = {(tmp_dir() / "other.html").string(), (preview / "../other.html").string(), (preview / "link.html").string(),
                                   (root().path / ".plovik/mcp.json").string()};
    for (const auto& p : refused) {
        auto r = opener.open_path({{"path", p}}, check);
        ASSERT_FALSE(r.has_value()) << p << " was opened";
        EXPECT_NE(r.error().find("outside the allowed folders"), std::string::npos) << r.error();
    }
    // In scope but absent, so the request passes the scope check and fails at the existence check.
    auto missing = opener.open_path({{"path", (preview / "gone.html").string()}}, check);
    ASSERT_FALSE(missing.has_value());
    EXPECT_NE(missing.error().find("does not exist"), std::string::npos);
    ASSERT_TRUE(spin_until([] { return opened().size() >= 2; }));
    g_usleep(200000);
    auto got = opened();
    ASSERT_EQ(got.size(), 2u);
    // The two records can come in either order. If the first lacks index.html, the second is
    // searched; otherwise the 0 stands for found, as it differs from npos.
    EXPECT_NE(got[0].find("index.html") == std::string::npos ? got[1].find("index.html") : 0u, std::string::npos);
    std::filesystem::remove(log_file());
}

// ShowItems has no out argument, so the fake below answers with null.
const char* kFileManagerXml =
    "<node><interface name='org.freedesktop.FileManager1'><method name='ShowItems'>"
    "<arg type='as' name='uris' direction='in'/><arg type='s' name='startup' direction='in'/></method></interface></node>";

bool have_session_bus() { return framework::plugins::testing::FakeBusService::bus_available(); }

// Relies on a session bus where nothing provides ShowItems. The call then fails and the holding
// folder is opened, not the document itself.
TEST(Opener, RevealFallsBackToTheFolderWithoutAFileManager) {
    if (!have_session_bus()) GTEST_SKIP() << "needs a session bus (scripts/test runs under dbus-run-session)";
    auto folder = root().path / "reveal-a";
    std::filesystem::create_directories(folder);
    write_text(folder / "doc.plovik", "d");
    Plugin opener;
    ASSERT_TRUE(opener.reveal_item_in_dir({{"path", (folder / "doc.plovik").string()}}).has_value());
    ASSERT_TRUE(spin_until([] { return !opened().empty(); }));
    // GIO hands a local file to the handler as its path or its file link.
    EXPECT_TRUE(opened()[0] == folder.string() || opened()[0] == "file://" + folder.string()) << opened()[0];
    // Emptied here because the next test expects that nothing was opened.
    std::filesystem::remove(log_file());
    auto missing = opener.reveal_item_in_dir({{"path", (folder / "gone").string()}});
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error(), "Could not show " + (folder / "gone").string() + ": it does not exist.");
}

TEST(Opener, RevealAsksTheFileManagerToShowTheItem) {
    if (!have_session_bus()) GTEST_SKIP() << "needs a session bus (scripts/test runs under dbus-run-session)";
    framework::plugins::testing::FakeBusService manager("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", kFileManagerXml,
                                                     [](const std::string&, GVariant*) -> GVariant* { return nullptr; });
    ASSERT_TRUE(manager.start());
    // The spaces in the folder and file names make the test cover the escaping in the URI.
    auto file = root().path / "reveal b" / "my doc.plovik";
    std::filesystem::create_directories(file.parent_path());
    write_text(file, "d");
    Plugin opener;
    auto r = opener.reveal_item_in_dir({{"path", file.string()}});
    ASSERT_TRUE(r.has_value()) << r.error();
    // No polling is needed: ShowItems is called synchronously, so the fake has already answered
    // when the reveal returns.
    auto calls = manager.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, "ShowItems");
    // Each space arrives as %20, and the second argument is the empty startup string.
    EXPECT_EQ(calls[0].second, "(['file://" + (root().path / "reveal%20b/my%20doc.plovik").string() + "'], '')");
    // Gives a mistaken fallback launch time to reach the log before it is checked for being empty.
    g_usleep(200000);
    EXPECT_TRUE(opened().empty()) << "the folder is not opened as well";
}

}  // namespace
}  // namespace framework::plugins::opener
