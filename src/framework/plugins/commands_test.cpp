// The registered commands behind the real capability set: one allowed and one refused call per scoped command.
#include "commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "framework/context.h"
#include "test_support.h"

namespace framework::plugins {
namespace {

using framework::plugins::testing::spin_until;
using framework::plugins::testing::TempDir;
using framework::plugins::testing::write_text;

// $HOME is read once by GLib, so the throwaway home is set before any test asks for it.
TempDir& home() {
    // One folder serves every test of the process, so files left by one test are still there for
    // the next; each test writes the files it relies on.
    static TempDir dir;
    return dir;
}
// Initialised before `main`, hence before any test body. The last argument makes `setenv` replace
// the real HOME, and `SetUp` stops a test if that failed.
const bool home_set = [] { return ::setenv("HOME", home().path.c_str(), 1) == 0; }();

// What one call came to. Without a reply in time `ok()` is false and `error()` is empty, so
// comparing the error text tells a timeout from a real refusal.
struct Outcome {
    std::optional<framework::Reply> reply;
    bool ok() const { return reply && !std::holds_alternative<framework::Rejection>(*reply); }
    std::string error() const {
        if (!reply || !std::holds_alternative<framework::Rejection>(*reply)) return "";
        auto& e = std::get<framework::Rejection>(*reply).error;
        // A rejection may carry any JSON; one that is not a text is shown in its serialised form.
        return e.is_string() ? e.get<std::string>() : e.dump();
    }
    // Null for a rejection, a missing reply and a reply made of bytes, so a test that expects a
    // value fails by comparison instead of throwing.
    json value() const { return reply && std::holds_alternative<json>(*reply) ? std::get<json>(*reply) : json(); }
};

// Builds the full command table on its own `Services` for each test and drives it through `call`.
// Channel messages gather in `messages`, and `ended` turns true when a channel closes; neither is
// reset within a test, so a second spawn would add to what the first one left.
class Commands : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home_set);
        // Stands in for the bridge channel, so no web view is needed. Any text starting with
        // "__CHANNEL__:" is accepted and its number is ignored: "__CHANNEL__:1" and
        // "__CHANNEL__:9" both fill the same list.
        services.channel = [this](const json& arg, std::uint64_t) -> std::optional<Channel> {
            if (!arg.is_string() || !arg.get<std::string>().starts_with("__CHANNEL__:")) return std::nullopt;
            return Channel::to([this](const json& m) { messages.push_back(m); }, [this] { ended = true; });
        };
        // Rows run on their threads as the installer puts them, with the work off the main thread done inline.
        for (auto& c : all_commands(services)) {
            // Copied first because the same statement moves `c` away, and the order in which the
            // arguments of `emplace` are evaluated is not fixed.
            std::string key = c.key;
            table.emplace(std::move(key), framework::prepared(std::move(c), [](std::function<void()> job) { job(); }));
        }
    }

    // Runs a call the way the dispatcher does: the access check for the window first, then the plugin.
    Outcome call(const std::string& key, json args, const std::string& window = "main-7") {
        // Shared with the responder, so an answer that arrives after the wait has given up still
        // writes to a living object.
        auto out = std::make_shared<Outcome>();
        framework::Invocation inv{key, std::move(args), window, 1, framework::Responder([out](framework::Reply r) { out->reply = std::move(r); })};
        // A refusal here answers at once and the plugin's handler never runs. On success the grant
        // is handed on, because the handler applies the scopes it carries.
        auto grant = framework::acl::check(framework::authority(), key, window, true);
        if (!grant) {
            inv.responder.reject(grant.error());
        } else {
            auto it = table.find(key);
            if (it == table.end())
                ADD_FAILURE() << key << " is granted but not registered";
            else
                it->second(inv, *grant);
        }
        // Some handlers answer only from the main loop, so it is turned until a reply is there or
        // five seconds have passed.
        spin_until([&] { return out->reply.has_value(); }, std::chrono::seconds(5));
        return *out;
    }

    Services services;
    std::map<std::string, framework::PluginCommand> table;
    std::vector<json> messages;
    bool ended = false;
};

TEST_F(Commands, EveryGrantedKeyOfThesePluginsIsRegisteredAndNothingElse) {
    // "window" is left out on purpose: its commands are split between the framework and this table
    // and are checked separately below.
    const std::string plugins[] = {"fs", "shell", "dialog", "opener", "clipboard-manager", "notification", "process", "updater", "resources", "menu", "webview", "deep-link", "image", "tray"};
    // The "|" in the prefix makes the plugin name match in full: "plugin:menu|" does not take in a
    // key such as "plugin:menubar|x".
    auto ours = [&](const std::string& key) {
        for (const auto& p : plugins)
            if (key.starts_with("plugin:" + p + "|")) return true;
        return false;
    };
    int granted = 0;
    for (const auto& [key, records] : framework::authority().allowed) {
        if (!ours(key)) continue;
        ++granted;
        EXPECT_TRUE(table.contains(key)) << key;
    }
    // The exact number makes a grant that is added or dropped show up here, even when the table
    // was changed along with it.
    EXPECT_EQ(granted, 98);
    // The reverse direction, over the whole table and so over its window commands too.
    for (const auto& [key, run] : table) EXPECT_TRUE(framework::authority().allowed.contains(key)) << key << " is registered but never granted";
    // The window commands are shared with the framework's own queries: together they cover the 37 granted ones, once each.
    const std::string builtin[] = {"close", "destroy", "get_all_windows", "inner_size", "is_focused", "is_visible", "scale_factor", "set_focus", "set_title", "title"};
    int window_keys = 0;
    for (const auto& [key, records] : framework::authority().allowed) {
        if (!key.starts_with("plugin:window|")) continue;
        ++window_keys;
        // Cuts the prefix off, so "plugin:window|title" is looked up as "title".
        std::string name = key.substr(std::string("plugin:window|").size());
        bool framework_has = std::find(std::begin(builtin), std::end(builtin), name) != std::end(builtin);
        // Two booleans that must differ: the check fails when both sides have the command and also
        // when neither has it. With all ten names above granted, 27 of the 37 keys are left for
        // the table.
        EXPECT_NE(framework_has, table.contains(key)) << key;
    }
    EXPECT_EQ(window_keys, 37);
}

TEST_F(Commands, HandlesOpenedByFsAreClosedThroughResources) {
    std::string path = (home().path / "handle.txt").string();
    write_text(path, "abc");
    auto rid = call("plugin:fs|open", {{"path", path}});
    ASSERT_TRUE(rid.ok()) << rid.error();
    // The id works while the file is open, so the failure after the close below is due to the
    // close and not to a bad id.
    EXPECT_TRUE(call("plugin:fs|fstat", {{"rid", rid.value()}}).ok());
    EXPECT_TRUE(call("plugin:resources|close", {{"rid", rid.value()}}).ok());
    auto closed = call("plugin:fs|fstat", {{"rid", rid.value()}});
    EXPECT_FALSE(closed.ok());
    // Closing the same id twice is an error, not a silent success; `dump` prints the number as it
    // stands in the sentence.
    EXPECT_EQ(call("plugin:resources|close", {{"rid", rid.value()}}).error(), "There is no resource with the id " + rid.value().dump() + ".");
}

TEST_F(Commands, OpenerRefusesWhatItsScopesDoNotCover) {
    struct Case {
        const char* key;
        json args;
        const char* text;
    } cases[] = {
        {"plugin:opener|open_url", {{"url", "file:///etc/passwd"}}, "file:///etc/passwd"},
        {"plugin:opener|open_url", {{"url", "vscode://file/x"}}, "vscode://file/x"},
        {"plugin:opener|open_path", {{"path", "/etc/passwd"}}, "/etc/passwd is outside the allowed folders."},
    };
    for (const auto& c : cases) {
        auto r = call(c.key, c.args);
        EXPECT_FALSE(r.ok()) << c.args.dump();
        // Only a part of the sentence is compared; for the two addresses it is enough that the
        // refusal names what was asked for.
        EXPECT_NE(r.error().find(c.text), std::string::npos) << r.error();
    }
}

TEST_F(Commands, FsScopesAllowAndRefuse) {
    std::string home_dir = home().path.string();
    // Two files for two scopes: `mcp.json` lies inside the folder that `read_text_file` and
    // `exists` may reach, `notes.txt` lies outside it but within the reach of `read_file`.
    std::filesystem::create_directories(home().path / ".plovik");
    write_text(home().path / ".plovik/mcp.json", "{\"port\":1}");
    write_text(home().path / "notes.txt", "n");
    // The second row tests `..` in both directions. No folder `x` is made, so its allowed path
    // opens only if `x/..` is folded away beforehand. Its refused path starts inside `.plovik` but
    // folds to `notes.txt` in the home folder, so the scope has to be checked on the folded path.
    struct Case {
        const char* key;
        json allowed;
        json refused;  // null: the scope is "**", nothing to refuse by path
    } cases[] = {
        {"plugin:fs|read_text_file", {{"path", home_dir + "/.plovik/mcp.json"}}, {{"path", home_dir + "/notes.txt"}}},
        {"plugin:fs|read_text_file", {{"path", home_dir + "/.plovik/x/../mcp.json"}}, {{"path", home_dir + "/.plovik/../notes.txt"}}},
        {"plugin:fs|exists", {{"path", home_dir + "/.plovik/mcp.json"}}, {{"path", home_dir + "/notes.txt"}}},
        {"plugin:fs|read_file", {{"path", home_dir + "/notes.txt"}}, nullptr},
        {"plugin:fs|stat", {{"path", home_dir + "/notes.txt"}}, nullptr},
        {"plugin:fs|read_dir", {{"path", home_dir}}, nullptr},
        {"plugin:fs|write_file", {{"path", home_dir + "/w.txt"}, {"data", "w"}}, nullptr},
        {"plugin:fs|mkdir", {{"path", home_dir + "/made"}}, nullptr},
        {"plugin:fs|copy_file", {{"fromPath", home_dir + "/notes.txt"}, {"toPath", home_dir + "/c.txt"}}, nullptr},
        {"plugin:fs|rename", {{"oldPath", home_dir + "/c.txt"}, {"newPath", home_dir + "/d.txt"}}, nullptr},
        {"plugin:fs|remove", {{"path", home_dir + "/d.txt"}}, nullptr},
        {"plugin:fs|open", {{"path", home_dir + "/notes.txt"}}, nullptr},
        {"plugin:fs|watch", {{"paths", {home_dir}}, {"onEvent", "__CHANNEL__:3"}}, nullptr},
    };
    // The order of the rows matters: `copy_file` makes c.txt, `rename` turns it into d.txt and
    // `remove` deletes that, so each of them needs the row before it to have worked.
    for (const auto& c : cases) {
        auto good = call(c.key, c.allowed);
        EXPECT_TRUE(good.ok()) << c.key << " " << c.allowed.dump() << ": " << good.error();
        if (c.refused.is_null()) continue;
        auto bad = call(c.key, c.refused);
        EXPECT_FALSE(bad.ok()) << c.key << " " << c.refused.dump();
        EXPECT_NE(bad.error().find("outside the allowed folders"), std::string::npos) << bad.error();
    }
    // Success alone would not show which file was read, so the content is compared with what was
    // written above.
    EXPECT_EQ(call("plugin:fs|read_text_file", {{"path", home_dir + "/.plovik/mcp.json"}}).value(), "{\"port\":1}");
    EXPECT_TRUE(call("plugin:fs|exists", {{"path", home_dir + "/.plovik/mcp.json"}}).value().get<bool>());
}

TEST_F(Commands, RefusalsQuoteLongOrBrokenPageInputShort) {
    // A leading slash and 1,048,576 letters: absolute, so it passes the check for relative paths
    // and is refused by the scope. The rows without the slash or with the broken escape "%ZZ" end
    // in the earlier checks instead.
    const std::string huge = "/" + std::string(1 << 20, 'p');
    struct Case {
        const char* key;
        json args;
        const char* says;
    } cases[] = {
        {"plugin:fs|exists", {{"path", huge}}, "is outside the allowed folders."},
        {"plugin:fs|read_text_file", {{"path", huge}}, "is outside the allowed folders."},
        {"plugin:fs|read_file", {{"path", std::string(1 << 20, 'r')}}, "is not absolute."},
        {"plugin:fs|stat", {{"path", "file://" + huge + "%ZZ"}}, "is not a file path."},
        {"plugin:opener|open_path", {{"path", huge}}, "is outside the allowed folders."},
        {"plugin:opener|open_url", {{"url", "vscode://" + std::string(1 << 20, 'u')}}, "may not be opened."},
        {"plugin:shell|spawn", {{"program", std::string(1 << 20, 's')}, {"onEvent", "__CHANNEL__:1"}}, "may not be started."},
        {"plugin:window|set_size", {{"label", std::string(1 << 20, 'w')}, {"width", 1}, {"height", 1}}, "."},
    };
    for (const auto& c : cases) {
        auto got = call(c.key, c.args);
        ASSERT_FALSE(got.ok()) << c.key;
        // Over a million characters go in and fewer than 300 bytes may come out. Since the end of
        // the sentence must survive as well, the cut has to be made in the quoted input and not in
        // the finished message.
        EXPECT_LT(got.error().size(), 300u) << c.key << ": " << got.error().substr(0, 400);
        EXPECT_TRUE(got.error().ends_with(c.says)) << c.key << ": " << got.error().substr(0, 400);
        EXPECT_NE(got.error().find("\u2026"), std::string::npos) << c.key << ": the cut is shown";
    }
    // A line break in a name cannot start a line of its own in the sentence.
    auto broken = call("plugin:fs|exists", {{"path", "/tmp/a\nFake: line"}});
    EXPECT_EQ(broken.error().find('\n'), std::string::npos) << broken.error();
}

TEST_F(Commands, WindowsOutsideThePatternsAndUngrantedCommandsAreRefused) {
    std::string path = (home().path / "notes.txt").string();
    write_text(path, "n");
    // The same command and path as in the next call, so the window's name alone makes the
    // difference.
    EXPECT_TRUE(call("plugin:fs|read_file", {{"path", path}}, "settings").ok());
    auto exported = call("plugin:fs|read_file", {{"path", path}}, "export");
    EXPECT_EQ(exported.error(), "Command plugin:fs|read_file not allowed by ACL");
    // Asked from the default window, which may use other fs commands; here the command itself has
    // no grant. `lstat` shows that a grant for `stat` does not extend to its neighbour.
    EXPECT_EQ(call("plugin:fs|write_text_file", {{"path", path}, {"data", "x"}}).error(), "Command plugin:fs|write_text_file not allowed by ACL");
    EXPECT_EQ(call("plugin:fs|lstat", {{"path", path}}).error(), "Command plugin:fs|lstat not allowed by ACL");
}

TEST_F(Commands, ShellScopeDecidesWhichProgramsStart) {
    TempDir bin;
    // The page asks for "binaries/plovik-sidecars", while the program lies directly in the
    // plugin's folder under its last name.
    auto companion = bin.path / "plovik-sidecars";
    write_text(companion, "#!/bin/sh\necho \"ran $*\"\n");
    ::chmod(companion.c_str(), 0755);
    // Replaced inside the same `Services` object the rows were built on, so the handlers
    // registered in `SetUp` now start programs from this folder.
    services.shell = shell::Plugin(bin.path);

    auto spawned = call("plugin:shell|spawn", {{"program", "binaries/plovik-sidecars"}, {"args", {"project", "--x"}}, {"onEvent", "__CHANNEL__:9"}});
    ASSERT_TRUE(spawned.ok()) << spawned.error();
    // The spawn is answered when the program starts; its output and end follow through the
    // channel. Waiting for the close makes sure that the last message has arrived.
    ASSERT_TRUE(spin_until([&] { return ended; }));
    ASSERT_GE(messages.size(), 2u);
    // A spawned program's output arrives line by line without the line break, whereas `execute`
    // below returns the whole output with "\n" kept.
    EXPECT_EQ(messages[0], (json{{"event", "stdout"}, {"data", "ran project --x"}}));
    EXPECT_EQ(messages.back()["event"], "terminated");

    auto executed = call("plugin:shell|execute", {{"program", "binaries/plovik-sidecars"}, {"args", {"a"}}});
    ASSERT_TRUE(executed.ok()) << executed.error();
    EXPECT_EQ(executed.value()["stdout"], "ran a\n");

    // Two kinds of refusal: `plovik-harness` may start, but not with arguments, while the others
    // may not start at all. Neither a shell's bare name nor its full path gets through.
    struct Refusal {
        const char* key;
        json args;
        const char* text;
    } refusals[] = {
        {"plugin:shell|spawn", {{"program", "plovik-harness"}, {"args", {"--any"}}, {"onEvent", "__CHANNEL__:1"}}, "The program plovik-harness may not be started with arguments."},
        {"plugin:shell|spawn", {{"program", "bash"}, {"args", {"-c", "id"}}, {"onEvent", "__CHANNEL__:1"}}, "The program bash may not be started."},
        {"plugin:shell|spawn", {{"program", "/bin/sh"}, {"onEvent", "__CHANNEL__:1"}}, "The program /bin/sh may not be started."},
        {"plugin:shell|execute", {{"program", "cmd"}, {"args", {"x"}}}, "The program cmd may not be started."},
        {"plugin:shell|execute", {{"program", "claude-agent-acp"}}, "The program claude-agent-acp may not be started."},
    };
    for (const auto& r : refusals) EXPECT_EQ(call(r.key, r.args).error(), r.text) << r.args.dump();

    // Granted but not installed here: the spawn fails naming the program.
    auto absent = call("plugin:shell|spawn", {{"program", "plovik-harness"}, {"onEvent", "__CHANNEL__:1"}});
    // Both outcomes are accepted, because the program may be installed on the machine that runs
    // the test.
    if (!absent.ok()) {
        EXPECT_NE(absent.error().find("plovik-harness"), std::string::npos) << absent.error();
    }
}

TEST_F(Commands, SpawnSetsOnlyTheVariablesThePageMayPass) {
    TempDir bin;
    // The stand-in companion leaves a mark when it starts, so a refusal is seen to start nothing.
    auto companion = bin.path / "plovik-sidecars";
    auto mark = bin.path / "started";
    write_text(companion, "#!/bin/sh\ntouch '" + mark.string() +
                              "'\n"
                              "echo \"agent=$PLOVIK_MCP_AGENT trace=$PLOVIK_TRACE_ENVIRONMENT claude=$CLAUDE_CODE_EXECUTABLE port=$PORT\"\n");
    ::chmod(companion.c_str(), 0755);
    services.shell = shell::Plugin(bin.path);
    // Only `env` changes between calls; the program and its argument are permitted ones, so a
    // refusal can only come from the variables.
    auto spawn = [&](json env) {
        return call("plugin:shell|spawn", {{"program", "binaries/plovik-sidecars"}, {"args", {"mcp-stdio"}}, {"options", {{"env", std::move(env)}}}, {"onEvent", "__CHANNEL__:9"}});
    };

    // The last two rows come close to the allowed PLOVIK_MCP_AGENT: one differs only in case, the
    // other is a beginning of it. Names therefore have to match exactly and in full.
    struct Refused {
        const char* name;
        const char* value;
    } refused[] = {
        {"LD_PRELOAD", "/tmp/evil.so"},
        {"LD_LIBRARY_PATH", "/tmp"},
        {"LD_AUDIT", "/tmp/a.so"},
        {"GCONV_PATH", "/tmp"},
        {"LOCPATH", "/tmp"},
        {"MALLOC_CHECK_", "3"},
        {"GLIBC_TUNABLES", "x"},
        {"PLOVIK_UNKNOWN", "1"},
        {"PATH", "/tmp"},
        {"HOME", "/tmp"},
        {"plovik_mcp_agent", "x"},
        {"PLOVIK_MCP", "1"},
    };
    for (const auto& r : refused) {
        // Next to an allowed one, so that the refusal is about this name alone.
        auto got = spawn({{"PLOVIK_MCP_AGENT", "chat-1"}, {r.name, r.value}});
        // The message names the refused variable and not the allowed one beside it. One bad name
        // refuses the whole call; the program is not started with the rest.
        EXPECT_EQ(got.error(), std::string("The variable ") + r.name + " may not be set for binaries/plovik-sidecars.");
        EXPECT_FALSE(std::filesystem::exists(mark)) << r.name << " started the program";
    }
    // 100,000 letters and a line break in one name check both the length limit and the single-line
    // rule for variable names.
    auto long_name = spawn({{std::string(100000, 'X') + "\nY", "1"}});
    EXPECT_LT(long_name.error().size(), 300u) << "a refusal quotes a page's name short";
    EXPECT_EQ(long_name.error().find('\n'), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(mark));
    // No refusal sent anything through the channel, which also means that `messages[0]` below
    // belongs to the program that did start.
    EXPECT_TRUE(messages.empty());

    // These are the four variables the script prints, so its single line of output shows that each
    // one arrived unchanged.
    auto started = spawn({{"PLOVIK_MCP_AGENT", "chat-1"}, {"PLOVIK_TRACE_ENVIRONMENT", "production"}, {"CLAUDE_CODE_EXECUTABLE", "/opt/claude"}, {"PORT", "7600"}});
    ASSERT_TRUE(started.ok()) << started.error();
    ASSERT_TRUE(spin_until([&] { return ended; }));
    // The script does leave its mark when it runs, which gives the missing mark after the refusals
    // its meaning.
    EXPECT_TRUE(std::filesystem::exists(mark));
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages[0], (json{{"event", "stdout"}, {"data", "agent=chat-1 trace=production claude=/opt/claude port=7600"}}));

    // The same rule holds when the program is run to its end.
    auto executed = call("plugin:shell|execute", {{"program", "binaries/plovik-sidecars"}, {"options", {{"env", {{"LD_PRELOAD", "x"}}}}}});
    EXPECT_EQ(executed.error(), "The variable LD_PRELOAD may not be set for binaries/plovik-sidecars.");
}

}  // namespace
}  // namespace framework::plugins
