/*
 * Exercises agent detection and the registration of plovik's MCP entry in real files below a
 * throwaway home folder. The fixture points HOME and PATH there, so a test first lays out an
 * agent's files, then runs detection or a sync, and compares the returned statuses with the bytes,
 * modes and inodes on disk. Two tests install a rename hook that plays another program saving the
 * same file in the middle of an edit. The last ones call the backup and edit steps directly.
 */
#include "agents/mod.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>

#include "fsutil.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as empty text, so absence has to be checked with fs::exists.
std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The stream is a temporary that closes at the end of its statement, so the text is on disk before
// chmod; setting the mode afterwards also keeps the umask out of it.
void write(const fs::path& p, const std::string& text, mode_t mode = 0644) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
    ::chmod(p.c_str(), mode);
}

// Enough to prove a file was left alone: a rename over it changes the inode, a write in place
// changes the time.
struct FileState {
    ino_t inode;
    timespec mtime;
    mode_t mode;
};
FileState state_of(const fs::path& p) {
    // Zeroed because EXPECT_EQ does not stop the function: after a failed stat the caller gets
    // zeros, not garbage.
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    // The mask drops the file type bits, so a regular file's 0100600 compares equal to 0600.
    return {st.st_ino, st.st_mtim, static_cast<mode_t>(st.st_mode & 07777)};
}

// A home folder and PATH of the test's own; the system's install folders are not searched.
class Agents : public ::testing::Test {
protected:
    fs::path home;
    fs::path bin;
    // What sync() registers; a test may change it between passes to play a companion that moved.
    agents::StdioCommand command{"/opt/plovik/plovik-sidecars", {"mcp-stdio"}};

    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // literal.
        char tmpl[] = "/tmp/plovik-agents-XXXXXX";
        home = ::mkdtemp(tmpl);
        bin = home / "path-bin";
        fs::create_directories(bin);
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("PATH", bin.c_str(), 1);
        ::unsetenv("XDG_CONFIG_HOME");
        ::unsetenv("CODEX_HOME");
        // Names a folder that no test creates, so agents installed on the machine running the
        // tests stay out of the results.
        agents::testing::set_system_program_dirs({home / "no-system-bin"});
    }
    // The hook and the program folders belong to the process, not to the fixture, and would carry
    // over into the next test if they were not reset.
    void TearDown() override {
        fsutil::testing::set_before_rename_hook(nullptr);
        agents::testing::set_system_program_dirs({});
        fs::remove_all(home);
    }

    void program(const fs::path& dir, const std::string& name, mode_t mode = 0755) {
        write(dir / name, "#!/bin/sh\n", mode);
    }

    // After a failed sync the map is empty, and looking up an id then yields a default status, so
    // the test's own expectations fail without a crash.
    std::map<std::string, agents::AgentStatus> sync() {
        auto result = agents::sync_with(command);
        EXPECT_TRUE(result) << result.error();
        std::map<std::string, agents::AgentStatus> by_id;
        if (result)
            for (auto& s : *result) by_id[s.id] = s;
        return by_id;
    }
};

TEST_F(Agents, DetectsEachAgentByItsProgramOrItsFiles) {
    auto none = agents::detect_coding_agents();
    ASSERT_TRUE(none);
    std::vector<std::string> ids;
    for (const auto& s : *none) {
        ids.push_back(s.id);
        EXPECT_FALSE(s.detected) << s.id;
    }
    // The order is part of the contract: the index lookups below rely on claude-code being 0 and
    // codex being 1.
    EXPECT_EQ(ids, (std::vector<std::string>{"claude-code", "codex", "opencode", "cursor", "gemini-cli", "zed", "pi"}));
    EXPECT_EQ((*none)[0].to_json().dump(),
              R"({"id":"claude-code","name":"Claude Code","detected":false,"path":null,"registered":false,"changed":false,"error":null,"note":null})");

    program(bin, "claude");
    program(home / ".local" / "bin", "codex", 0644);  // outside PATH a file of the name is enough
    program(bin, "gemini", 0644);                      // on PATH it must be executable
    program(home / "bin", "pi");
    // The next three have no program here: a config file, a bare folder and Zed's install folder
    // must each be enough.
    write(home / ".config" / "opencode" / "opencode.json", "{}");
    fs::create_directories(home / ".cursor");
    fs::create_directories(home / ".local" / "zed.app");
    auto found = agents::detect_coding_agents();
    ASSERT_TRUE(found);
    std::map<std::string, bool> detected;
    for (const auto& s : *found) detected[s.id] = s.detected;
    EXPECT_EQ(detected, (std::map<std::string, bool>{{"claude-code", true}, {"codex", true}, {"opencode", true},
                                                     {"cursor", true}, {"gemini-cli", false}, {"zed", true}, {"pi", true}}));
    EXPECT_EQ((*found)[0].path, (bin / "claude").string());
    EXPECT_EQ((*found)[1].path, std::nullopt);  // only Claude Code reports its program
    // Detection only looks, so even an agent that was found must not be shown as registered or
    // changed.
    for (const auto& s : *found) EXPECT_FALSE(s.registered || s.changed) << s.id;
}

TEST_F(Agents, ConfigFoldersFollowTheEnvironment) {
    // An empty file is a valid start: the table is added to it. Zed gets only a folder, and its
    // settings.json has to be created.
    write(home / "codex-home" / "config.toml", "");
    fs::create_directories(home / "xdg" / "zed");
    ::setenv("CODEX_HOME", (home / "codex-home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / "xdg").c_str(), 1);
    auto by_id = sync();
    EXPECT_TRUE(by_id["codex"].registered && by_id["codex"].changed);
    EXPECT_TRUE(by_id["zed"].registered && by_id["zed"].changed);
    EXPECT_NE(read(home / "codex-home" / "config.toml").find("[mcp_servers.plovik]"), std::string::npos);
    EXPECT_NE(read(home / "xdg" / "zed" / "settings.json").find("\"context_servers\""), std::string::npos);
    // With CODEX_HOME set, the default folder must not appear as a side effect.
    EXPECT_FALSE(fs::exists(home / ".codex"));
}

TEST_F(Agents, RegistersEveryDetectedAgentAndASecondPassWritesNothing) {
    // The unusual one-line layout of "other" shows whether the edit keeps the user's text or
    // prints the whole document anew.
    const std::string claude = "{\n  \"numStartups\": 4,\n  \"mcpServers\": {\n    \"other\": {\"command\": \"o\"}\n  }\n}\n";
    const std::string codex = "# mine\nmodel = \"o3\"\n";
    // Comments and a trailing comma are not strict JSON, yet this file must be accepted and keep
    // both.
    const std::string zed = "// settings\n{\n  \"theme\": \"x\", // dark\n}\n";
    const std::string gemini = "{ \"mcpServers\": { oops } }";
    write(home / ".claude.json", claude, 0600);
    write(home / ".codex" / "config.toml", codex);
    write(home / ".config" / "zed" / "settings.json", zed);
    write(home / ".gemini" / "settings.json", gemini);
    fs::create_directories(home / ".pi");
    program(bin, "opencode");  // installed, no file yet

    auto first = sync();
    for (const char* id : {"claude-code", "codex", "zed", "opencode"}) {
        EXPECT_TRUE(first[id].registered) << id << " " << first[id].error.value_or("");
        EXPECT_TRUE(first[id].changed) << id;
    }
    EXPECT_FALSE(first["cursor"].detected);
    EXPECT_FALSE(fs::exists(home / ".cursor"));
    // The invalid file is reported and left exactly as it was.
    EXPECT_FALSE(first["gemini-cli"].registered);
    ASSERT_TRUE(first["gemini-cli"].error);
    // Only the start is compared, because the rest of the message is the parser's own wording.
    EXPECT_TRUE(first["gemini-cli"].error->starts_with((home / ".gemini" / "settings.json").string() + " is not valid JSON: "));
    EXPECT_EQ(read(home / ".gemini" / "settings.json"), gemini);
    EXPECT_FALSE(fs::exists(home / ".gemini" / "settings.json.plovik-bak"));
    EXPECT_TRUE(first["pi"].detected);
    EXPECT_FALSE(first["pi"].registered);
    EXPECT_EQ(first["pi"].note, "pi does not support MCP natively; skipped registration");

    // Other servers stay, the file of keys keeps its mode, and its backup is as private as it.
    std::string written = read(home / ".claude.json");
    // Compares everything before the "other" entry. Had that entry been lost or reformatted, find
    // would give npos, substr would return the whole file, and the comparison would fail.
    EXPECT_EQ(written.substr(0, written.find("\"other\": {\"command\": \"o\"}")),
              claude.substr(0, claude.find("\"other\": {\"command\": \"o\"}")));
    EXPECT_NE(written.find("\"type\": \"stdio\""), std::string::npos);
    EXPECT_EQ(state_of(home / ".claude.json").mode, 0600u);
    EXPECT_EQ(read(home / ".claude.json.plovik-bak"), claude);
    EXPECT_EQ(state_of(home / ".claude.json.plovik-bak").mode, 0600u);
    EXPECT_EQ(read(home / ".codex" / "config.toml.plovik-bak"), codex);
    // The user's comment and model line must still open the file, with the new table after them.
    EXPECT_TRUE(read(home / ".codex" / "config.toml").starts_with(codex));
    EXPECT_TRUE(read(home / ".config" / "zed" / "settings.json").starts_with("// settings\n{\n  \"theme\": \"x\", // dark\n"));
    // A file that did not exist has nothing to back up.
    EXPECT_NE(read(home / ".config" / "opencode" / "opencode.json").find("\"$schema\": \"https://opencode.ai/config.json\""),
              std::string::npos);
    EXPECT_FALSE(fs::exists(home / ".config" / "opencode" / "opencode.json.plovik-bak"));

    std::map<std::string, FileState> before;
    const std::map<std::string, fs::path> files = {{"claude-code", home / ".claude.json"},
                                                   {"codex", home / ".codex" / "config.toml"},
                                                   {"zed", home / ".config" / "zed" / "settings.json"},
                                                   {"opencode", home / ".config" / "opencode" / "opencode.json"}};
    // Taken after the first pass, so the comparison below covers the second pass alone.
    for (const auto& [id, file] : files) before[id] = state_of(file);
    auto second = sync();
    for (const auto& [id, file] : files) {
        EXPECT_TRUE(second[id].registered) << id;
        EXPECT_FALSE(second[id].changed) << id;
        auto now = state_of(file);
        // A rewrite with identical bytes would still show here as a new inode or time. Nanoseconds
        // are compared too, since both passes can fall within the same second.
        EXPECT_EQ(now.inode, before[id].inode) << id;
        EXPECT_EQ(now.mtime.tv_sec, before[id].mtime.tv_sec) << id;
        EXPECT_EQ(now.mtime.tv_nsec, before[id].mtime.tv_nsec) << id;
    }

    // A later change (the companion moved) rewrites the entry; the first backup is never replaced.
    command.command = "/elsewhere/plovik-sidecars";
    auto third = sync();
    EXPECT_TRUE(third["claude-code"].changed);
    EXPECT_NE(read(home / ".claude.json").find("/elsewhere/plovik-sidecars"), std::string::npos);
    // Still the user's own text, not the result of the first pass, which a second backup would
    // have saved.
    EXPECT_EQ(read(home / ".claude.json.plovik-bak"), claude);
}

// A rename over the link itself would leave a plain file in its place and the dotfiles copy out of
// date, so the edit has to land on the link's target.
TEST_F(Agents, ASymlinkedFileKeepsItsLink) {
    write(home / "dotfiles" / "claude.json", "{}\n");
    fs::create_symlink(home / "dotfiles" / "claude.json", home / ".claude.json");
    auto by_id = sync();
    EXPECT_TRUE(by_id["claude-code"].changed) << by_id["claude-code"].error.value_or("");
    EXPECT_TRUE(fs::is_symlink(home / ".claude.json"));
    EXPECT_NE(read(home / "dotfiles" / "claude.json").find("\"plovik\""), std::string::npos);
    // The backup lies beside the link, not beside the file it points to.
    EXPECT_EQ(read(home / ".claude.json.plovik-bak"), "{}\n");
}

// Stands for Claude Code saving its own file between our read and our rename.
fs::path g_contested;
// How many more times the hook interferes; at zero it does nothing, which lets the edit finish.
int g_rewrites_left = 0;
void rewrite_contested(const fs::path&) {
    if (g_rewrites_left <= 0) return;
    --g_rewrites_left;
    // Uses the count after the decrement, so each save differs: starting from 1 it writes 10,
    // starting from 100 it writes 109, 108, 107.
    std::string text = "{\n  \"numStartups\": " + std::to_string(10 + g_rewrites_left) + "\n}\n";
    // Written the way a program saves: a new file renamed over the old one.
    fs::path temp = g_contested;
    // Appends to the file name, so the new file is in the same folder and the rename replaces the
    // old one in one step.
    temp += ".theirs";
    std::ofstream(temp, std::ios::binary) << text;
    fs::rename(temp, g_contested);
}

TEST_F(Agents, AWriteBetweenReadAndRenameIsNotLost) {
    g_contested = home / ".claude.json";
    write(g_contested, "{\n  \"numStartups\": 1\n}\n", 0600);
    // One interference: the first attempt finds the file changed and has to start again from the
    // text holding 10, where the hook no longer acts.
    g_rewrites_left = 1;
    fsutil::testing::set_before_rename_hook(rewrite_contested);
    auto by_id = sync();
    EXPECT_TRUE(by_id["claude-code"].changed) << by_id["claude-code"].error.value_or("");
    std::string text = read(g_contested);
    // Both writes must survive: the other program's number and our entry.
    EXPECT_NE(text.find("\"numStartups\": 10"), std::string::npos) << text;
    EXPECT_NE(text.find("\"plovik\""), std::string::npos) << text;
    // The backup is the file as first read; it was made once.
    EXPECT_EQ(read(home / ".claude.json.plovik-bak"), "{\n  \"numStartups\": 1\n}\n");
    EXPECT_FALSE(fs::exists(fsutil::temporary_sibling(g_contested)));
}

TEST_F(Agents, AFileThatNeverSettlesIsReportedAndKeepsTheOtherWrite) {
    g_contested = home / ".claude.json";
    write(g_contested, "{}\n", 0600);
    // Far more saves than there are attempts, so every attempt is disturbed.
    g_rewrites_left = 100;
    fsutil::testing::set_before_rename_hook(rewrite_contested);
    auto by_id = sync();
    EXPECT_FALSE(by_id["claude-code"].registered);
    EXPECT_EQ(by_id["claude-code"].error, g_contested.string() + " kept changing while Plovik edited it; try again");
    // 100 - 97 = 3: the edit gives up after three attempts. The last save therefore wrote 10 + 97
    // = 107, which must be what stays in the file.
    EXPECT_EQ(g_rewrites_left, 97);
    EXPECT_EQ(read(g_contested), "{\n  \"numStartups\": 107\n}\n");
}

TEST_F(Agents, TheBackupIsMadeOnceWithTheFilesMode) {
    const fs::path file = home / "keys.json";
    ASSERT_TRUE(agents::backup_once(file, "first", 0600));
    EXPECT_EQ(read(home / "keys.json.plovik-bak"), "first");
    EXPECT_EQ(state_of(home / "keys.json.plovik-bak").mode, 0600u);
    // A backup that exists counts as success, and neither its text nor its mode is replaced by the
    // new arguments.
    ASSERT_TRUE(agents::backup_once(file, "second", 0644));
    EXPECT_EQ(read(home / "keys.json.plovik-bak"), "first");
    EXPECT_EQ(state_of(home / "keys.json.plovik-bak").mode, 0600u);

    // The parent folder is not there and is not created for a backup; the error names the file
    // being backed up, not the backup.
    auto failed = agents::backup_once(home / "missing" / "f.json", "x", 0600);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "failed to back up " + (home / "missing" / "f.json").string() +
                                  ": No such file or directory (os error 2)");
}

TEST_F(Agents, AFailedEditWritesNothing) {
    write(home / ".claude.json", "{}", 0600);
    // The callback's error must come back word for word, and before a backup is made, so a refused
    // edit leaves no trace in the folder.
    auto done = agents::edit_file(home / ".claude.json", [](std::string_view) -> std::expected<std::optional<std::string>, std::string> {
        return std::unexpected("no");
    });
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error(), "no");
    EXPECT_FALSE(fs::exists(home / ".claude.json.plovik-bak"));
    EXPECT_EQ(read(home / ".claude.json"), "{}");
}

}  // namespace
