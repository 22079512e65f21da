/*
 * Exercises the plugin with real processes. The spawn and execute tests write a small sh script
 * into a temporary folder, give that folder to the Plugin as its companion folder and start the
 * script; for spawn, a Recorder collects the channel's messages. Output and exit arrive only while
 * the main context turns, so these tests wait in spin_until before they check. The resolve and
 * parse tests start no process.
 */
#include "shell.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <fstream>

#include "test_support.h"

namespace framework::plugins::shell {
namespace {

using framework::plugins::testing::spin_until;
using framework::plugins::testing::TempDir;
using framework::plugins::testing::write_text;
using framework::acl::ShellEntry;

// With sidecar set, resolve looks in the companion folder and needs no cmd.
const ShellEntry companion{.name = "binaries/plovik-sidecars", .cmd = std::nullopt, .sidecar = true, .args = true};

// A stand-in companion: a small script in the folder the plugin treats as the executable's.
void install_companion(const TempDir& dir, const std::string& body) {
    // Has to equal the last part of companion.name, since resolve drops the folders before it. The
    // file also needs the execute right, or resolve reports it as missing.
    auto file = dir.path / "plovik-sidecars";
    write_text(file, "#!/bin/sh\n" + body);
    ::chmod(file.c_str(), 0755);
}

// Collects what a channel delivers. The channel's functions capture this object's address, so it
// must stay in place until the channel has ended.
struct Recorder {
    std::vector<json> messages;
    bool ended = false;
    Channel channel() {
        return Channel::to([this](const json& m) { messages.push_back(m); }, [this] { ended = true; });
    }
    // Picks one stream's lines in order of arrival. It expects data to be text, so it does not
    // suit a raw command.
    std::vector<std::string> lines(const char* event) const {
        std::vector<std::string> out;
        for (const auto& m : messages)
            if (m["event"] == event) out.push_back(m["data"].get<std::string>());
        return out;
    }
};

// Builds the Command directly, so the checks in parse_command, such as those on variable names, do
// not apply to it.
Command command(std::vector<std::string> args = {}) {
    Command c;
    c.program = "binaries/plovik-sidecars";
    c.args = std::move(args);
    return c;
}

TEST(ShellSpawn, ArgumentsInputOutputAndExitCodeInOrder) {
    TempDir dir;
    // The script echoes its arguments, writes to stderr, repeats input lines until "quit", ends
    // without a newline and exits with 3, so one run covers both pipes, the input and the status.
    install_companion(dir,
                      "for a in \"$@\"; do printf 'arg:%s\\n' \"$a\"; done\n"
                      "echo to-stderr >&2\n"
                      "while IFS= read -r line; do echo \"got:$line\"; [ \"$line\" = quit ] && break; done\n"
                      "printf 'no newline'\n"
                      "exit 3\n");
    Plugin shell(dir.path);
    Recorder rec;
    // Characters a shell would act on reach the program untouched.
    auto pid = shell.spawn(command({"two words", "x; touch pwned", "$HOME"}), companion, rec.channel());
    ASSERT_TRUE(pid.has_value()) << pid.error();
    int id = std::get<json>(*pid).get<int>();
    // The first input is text, the second a list of bytes. The main context does not turn between
    // the calls, so the second has to wait in the queue behind the first.
    ASSERT_TRUE(shell.stdin_write({{"pid", id}, {"buffer", "hello\n"}}).has_value());
    ASSERT_TRUE(shell.stdin_write({{"pid", id}, {"buffer", json::array({'q', 'u', 'i', 't', '\n'})}}).has_value());
    ASSERT_TRUE(spin_until([&] { return rec.ended; }));

    EXPECT_EQ(rec.lines("stdout"), (std::vector<std::string>{"arg:two words", "arg:x; touch pwned", "arg:$HOME", "got:hello", "got:quit", "no newline"}));
    EXPECT_EQ(rec.lines("stderr"), (std::vector<std::string>{"to-stderr"}));
    // A shell would have run "touch pwned" and left this file in the current folder.
    EXPECT_FALSE(std::filesystem::exists("pwned"));
    ASSERT_FALSE(rec.messages.empty());
    EXPECT_EQ(rec.messages.back()["event"], "terminated") << "the exit status comes after all output";
    EXPECT_EQ(rec.messages.back()["code"], 3);
    // The entry is dropped in the same callback that closes the channel, so it is gone by the time
    // ended is seen.
    EXPECT_EQ(shell.running(), 0u);
    EXPECT_FALSE(shell.stdin_write({{"pid", id}, {"buffer", "late"}}).has_value()) << "an ended process takes no input";
}

TEST(ShellSpawn, AnExitIsReportedEvenWhileAChildOfTheProgramHoldsItsPipes) {
    TempDir dir;
    // The program leaves a child running that keeps its output pipes open, as an agent's tool server can.
    install_companion(dir, "sleep 30 &\necho $! > \"$0.child\"\necho started\nexit 4\n");
    Plugin shell(dir.path);
    Recorder rec;
    ASSERT_TRUE(shell.spawn(command(), companion, rec.channel()).has_value());
    // The report is due about 2 s after the exit, when the drain time is over; the longer limit
    // leaves room for a slow machine.
    bool ended = spin_until([&] { return rec.ended; }, std::chrono::seconds(30));
    std::string child_pid;
    if (std::ifstream in(dir.path / "plovik-sidecars.child"); in) in >> child_pid;
    // Comes before the assertions, because a failed ASSERT leaves the test at once and the
    // sleeping process would be left behind.
    if (!child_pid.empty()) ::kill(std::stoi(child_pid), SIGKILL);
    ASSERT_TRUE(ended) << "the end of a program whose child holds its pipes was never reported";
    EXPECT_EQ(rec.lines("stdout"), (std::vector<std::string>{"started"}));
    EXPECT_EQ(rec.messages.back()["event"], "terminated");
    EXPECT_EQ(rec.messages.back()["code"], 4);
    EXPECT_EQ(shell.running(), 0u);
}

TEST(ShellSpawn, OutputIsSplitIntoWholeLinesOnNewlineOnly) {
    TempDir dir;
    // Written in pieces with pauses, so lines arrive split across reads.
    install_companion(dir, "printf 'a\\r\\nb'; sleep 0.05; printf 'c\\n\\n'; sleep 0.05; printf 'tail'\n");
    Plugin shell(dir.path);
    Recorder rec;
    ASSERT_TRUE(shell.spawn(command(), companion, rec.channel()).has_value());
    ASSERT_TRUE(spin_until([&] { return rec.ended; }));
    // The "\r" stays, "b" and "c" from two writes join into "bc", the second of two newlines gives
    // an empty line, and "tail" counts without one.
    EXPECT_EQ(rec.lines("stdout"), (std::vector<std::string>{"a\r", "bc", "", "tail"}));
    EXPECT_EQ(rec.messages.back()["code"], 0);
}

TEST(ShellSpawn, KillEndsTheProcessWithItsSignal) {
    TempDir dir;
    // exec puts sleep in the shell's place, so the kill hits the process that holds the pipes and
    // they close with it. Otherwise the end would wait for the drain time.
    install_companion(dir, "echo started\nexec sleep 30\n");
    Plugin shell(dir.path);
    Recorder rec;
    auto pid = shell.spawn(command(), companion, rec.channel());
    ASSERT_TRUE(pid.has_value());
    ASSERT_TRUE(spin_until([&] { return !rec.lines("stdout").empty(); }));
    ASSERT_TRUE(shell.kill({{"pid", std::get<json>(*pid)}}).has_value());
    ASSERT_TRUE(spin_until([&] { return rec.ended; }));
    EXPECT_EQ(rec.messages.back()["signal"], 9);
    EXPECT_TRUE(rec.messages.back()["code"].is_null());
    // The process has been reported as ended, so its id no longer finds an entry.
    auto again = shell.kill({{"pid", std::get<json>(*pid)}});
    ASSERT_FALSE(again.has_value());
    EXPECT_NE(again.error().find("no running process"), std::string::npos);
}

TEST(ShellSpawn, WorkingFolderAndEnvironment) {
    TempDir dir, work;
    install_companion(dir, "pwd\necho \"foo=$PLOVIK_TEST_FOO\"\necho \"path=${PATH:-unset}\"\n");
    Plugin shell(dir.path);
    auto c = command();
    c.cwd = work.path.string();
    // parse_command would refuse this name; setting it on the Command tests only that launch
    // passes variables on.
    c.env["PLOVIK_TEST_FOO"] = "bar baz";
    Recorder rec;
    ASSERT_TRUE(shell.spawn(c, companion, rec.channel()).has_value());
    ASSERT_TRUE(spin_until([&] { return rec.ended; }));
    auto lines = rec.lines("stdout");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], work.path.string());
    EXPECT_EQ(lines[1], "foo=bar baz");
    EXPECT_NE(lines[2], "path=unset") << "the environment is inherited unless cleared";

    c.cwd = (work.path / "missing").string();
    // The temporary Recorder is gone after this statement, which is fine only because a failed
    // spawn sends nothing.
    auto bad = shell.spawn(c, companion, Recorder().channel());
    ASSERT_FALSE(bad.has_value());
    EXPECT_NE(bad.error().find("working folder"), std::string::npos) << bad.error();
}

TEST(ShellResolve, CompanionBesideTheExecutableAndProgramsOnTheSearchPath) {
    TempDir dir;
    Plugin shell(dir.path);
    // The folder is still empty here, so the same entry fails now and resolves once the script is
    // installed.
    auto missing = shell.resolve(companion);
    ASSERT_FALSE(missing.has_value());
    EXPECT_NE(missing.error().find("binaries/plovik-sidecars"), std::string::npos) << "the failure names the program: " << missing.error();
    install_companion(dir, "exit 0\n");
    EXPECT_EQ(shell.resolve(companion).value_or(""), (dir.path / "plovik-sidecars").string());

    ShellEntry on_path{.name = "cmd", .cmd = "sh", .sidecar = false, .args = true};
    auto sh = shell.resolve(on_path);
    ASSERT_TRUE(sh.has_value()) << sh.error();
    EXPECT_EQ(std::filesystem::path(*sh).filename(), "sh");
    ShellEntry absent{.name = "gemini", .cmd = "plovik-no-such-program", .sidecar = false, .args = true};
    auto none = shell.resolve(absent);
    ASSERT_FALSE(none.has_value());
    EXPECT_NE(none.error().find("gemini"), std::string::npos) << none.error();
    EXPECT_NE(none.error().find("search path"), std::string::npos) << none.error();
}

TEST(ShellExecute, CollectsOutputAndStatus) {
    TempDir dir;
    install_companion(dir, "echo \"out $1\"\necho oops >&2\nexit 7\n");
    Plugin shell(dir.path);
    std::optional<Result> got;
    // done fills got from the main context, so got stays empty until spin_until has turned it.
    shell.execute(command({"one"}), companion, [&](Result r) { got = std::move(r); });
    ASSERT_TRUE(spin_until([&] { return got.has_value(); }));
    ASSERT_TRUE(got->has_value()) << got->error();
    json r = std::get<json>(**got);
    EXPECT_EQ(r["code"], 7);
    // The output comes back whole, with its newline, unlike the single lines of spawn.
    EXPECT_EQ(r["stdout"], "out one\n");
    EXPECT_EQ(r["stderr"], "oops\n");
}

TEST(ShellParse, CommandArguments) {
    auto ok = parse_command({{"program", "cmd"}, {"args", {"/c", "dir"}}, {"options", {{"cwd", "/tmp"}, {"env", {{"PLOVIK_MCP_TCP", "1"}}}}}});
    ASSERT_TRUE(ok.has_value()) << ok.error();
    EXPECT_EQ(ok->args, (std::vector<std::string>{"/c", "dir"}));
    EXPECT_EQ(ok->cwd, "/tmp");
    EXPECT_EQ(ok->env.at("PLOVIK_MCP_TCP"), "1");
    // Each case breaks one rule: no program, numbers as arguments, a number as a value, "=" in a
    // name, a loader variable, and a name on no list.
    const json bad[] = {
        json{{"args", json::array()}},
        json{{"program", "cmd"}, {"args", {1, 2}}},
        json{{"program", "cmd"}, {"options", {{"env", {{"PLOVIK_MCP_TCP", 1}}}}}},
        json{{"program", "cmd"}, {"options", {{"env", {{"PLOVIK_MCP_A=B", "1"}}}}}},
        json{{"program", "cmd"}, {"options", {{"env", {{"LD_PRELOAD", "/tmp/x.so"}}}}}},
        json{{"program", "cmd"}, {"options", {{"env", {{"A", "1"}}}}}},
    };
    for (const auto& b : bad) EXPECT_FALSE(parse_command(b).has_value()) << b.dump();
}

}  // namespace
}  // namespace framework::plugins::shell
