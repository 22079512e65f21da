/*
 * Finds the coding agents installed for the user and puts the tool server's entry into the
 * configuration of those that have one. The table `kAgents` drives both passes: each row says how
 * to recognise an agent, where its file is and what its entry looks like. A sync detects an agent,
 * picks the JSON or TOML editor by format and hands it as a callback to `edit_file`, which reads,
 * edits, backs up and replaces the file. A snapshot taken at the read is compared again before the
 * replacement, so another program's change leads to a new attempt. Failures in one agent's file
 * land in its own status and the pass goes on.
 */
#include "agents/mod.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "agents/codex_toml.h"
#include "agents/jsonc.h"
#include "agents/zed.h"
#include "fsutil.h"
#include "sidecar.h"

namespace fs = std::filesystem;

namespace agents {
namespace {

constexpr std::string_view kEntryName = "plovik";
// Written only into a file that starts out missing or blank; an existing OpenCode file doesn't get
// it added.
constexpr std::string_view kOpenCodeSchema = "https://opencode.ai/config.json";
// A program that keeps rewriting its file between our read and our rename gets this many tries.
constexpr int kEditAttempts = 3;

std::vector<fs::path> default_system_dirs() { return {"/home/linuxbrew/.linuxbrew/bin", "/usr/local/bin"}; }
// Returns the one shared list by reference, so `set_system_program_dirs` can swap its contents for
// later searches.
std::vector<fs::path>& system_dirs() {
    static std::vector<fs::path> dirs = default_system_dirs();
    return dirs;
}

// Takes the number as an argument so that callers can save `errno` before a cleanup call
// overwrites it. On Linux, 2 gives "No such file or directory (os error 2)".
std::string os_error(int err) { return std::string(std::strerror(err)) + " (os error " + std::to_string(err) + ")"; }

// An empty HOME counts as unset and falls through to the user database.
std::expected<fs::path, std::string> home_dir() {
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home);
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir) return fs::path(pw->pw_dir);
    return std::unexpected("could not resolve home directory");
}

// The `error_code` overload makes a path that can't be examined count as absent instead of
// throwing.
bool regular_file(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}
bool directory(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

// PATH first (an executable file), then the usual install folders (a file of that name).
std::optional<fs::path> find_program(std::string_view name, const fs::path& home) {
    if (const char* path = std::getenv("PATH")) {
        std::string_view rest = path;
        while (true) {
            auto colon = rest.find(':');
            std::string_view dir = rest.substr(0, colon);
            // `/a::/b` gives `/a`, an empty part and `/b`. The shell convention reads an empty
            // part as the current folder; here it is skipped.
            if (!dir.empty()) {
                fs::path candidate = fs::path(dir) / name;
                // `access` with X_OK also succeeds on a folder that can be entered, so the file
                // type is checked first.
                if (regular_file(candidate) && ::access(candidate.c_str(), X_OK) == 0) return candidate;
            }
            // Must come before the next step: `npos + 1` wraps to 0, which would remove nothing
            // and repeat the last folder forever.
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
    }
    std::vector<fs::path> dirs = {home / ".local" / "bin", home / "bin"};
    for (const auto& d : system_dirs()) dirs.push_back(d);
    for (const auto& d : dirs)
        if (regular_file(d / name)) return d / name;
    return std::nullopt;
}

// Serves as both the marker's path and the file to edit, so a set CODEX_HOME moves detection and
// registration together.
fs::path codex_config(const fs::path& home) {
    const char* codex_home = std::getenv("CODEX_HOME");
    if (codex_home && *codex_home) return fs::path(codex_home) / "config.toml";
    return home / ".codex" / "config.toml";
}

enum class Format { Json, Toml, None };

// One row of the table. `config` is null for `Format::None`, and `entry` is null for everything
// but JSON, so the format has to be checked before either is called.
struct Agent {
    std::string_view id;
    std::string_view name;
    std::string_view program;  // empty: none to look for
    bool (*marker)(const fs::path& home);
    fs::path (*config)(const fs::path& home);
    Format format;
    std::string_view key;  // the JSON member holding the servers
    nlohmann::ordered_json (*entry)(const StdioCommand&);
};

// Members are written in the order they are inserted, which is why `claude_entry` can add `type`
// at the end.
nlohmann::ordered_json stdio_entry(const StdioCommand& c) {
    nlohmann::ordered_json e = nlohmann::ordered_json::object();
    e["args"] = c.args;
    e["command"] = c.command;
    return e;
}
nlohmann::ordered_json claude_entry(const StdioCommand& c) {
    auto e = stdio_entry(c);
    e["type"] = "stdio";
    return e;
}
// Program and arguments share one array here, for example `["/x/plovik-sidecars", "mcp-stdio"]`,
// with the program first.
nlohmann::ordered_json opencode_entry(const StdioCommand& c) {
    nlohmann::ordered_json e = nlohmann::ordered_json::object();
    std::vector<std::string> command = {c.command};
    command.insert(command.end(), c.args.begin(), c.args.end());
    e["command"] = command;
    e["enabled"] = true;
    e["type"] = "local";
    return e;
}
nlohmann::ordered_json zed_entry(const StdioCommand& c) { return zed::input(c.command, c.args); }

// Row order is the order of the returned statuses. A marker need not be the configuration file
// itself: Cursor is recognised by its folder, so its `mcp.json` may still have to be created.
const Agent kAgents[] = {
    {"claude-code", "Claude Code", "claude", [](const fs::path& h) { return regular_file(h / ".claude.json"); },
     [](const fs::path& h) { return h / ".claude.json"; }, Format::Json, "mcpServers", claude_entry},
    {"codex", "Codex CLI", "codex", [](const fs::path& h) { return regular_file(codex_config(h)); }, codex_config,
     Format::Toml, "", nullptr},
    {"opencode", "OpenCode", "opencode",
     [](const fs::path& h) { return regular_file(h / ".config" / "opencode" / "opencode.json"); },
     [](const fs::path& h) { return h / ".config" / "opencode" / "opencode.json"; }, Format::Json, "mcp", opencode_entry},
    {"cursor", "Cursor", "cursor", [](const fs::path& h) { return directory(h / ".cursor"); },
     [](const fs::path& h) { return h / ".cursor" / "mcp.json"; }, Format::Json, "mcpServers", stdio_entry},
    {"gemini-cli", "Gemini CLI", "gemini", [](const fs::path& h) { return regular_file(h / ".gemini" / "settings.json"); },
     [](const fs::path& h) { return h / ".gemini" / "settings.json"; }, Format::Json, "mcpServers", stdio_entry},
    {"zed", "Zed", "", zed::detected, [](const fs::path& h) { return zed::config_dir(h) / "settings.json"; },
     Format::Json, "context_servers", zed_entry},
    {"pi", "pi", "pi", [](const fs::path& h) { return directory(h / ".pi"); }, nullptr, Format::None, "", nullptr},
};

AgentStatus detect(const Agent& agent, const fs::path& home) {
    AgentStatus status;
    status.id = agent.id;
    status.name = agent.name;
    std::optional<fs::path> program;
    if (!agent.program.empty()) program = find_program(agent.program, home);
    // Either sign is enough, and the marker is tested only when no program was found. An agent
    // known by its marker alone therefore has no `path`.
    status.detected = program || agent.marker(home);
    if (program && agent.id == "claude-code") status.path = program->string();
    return status;
}

// Also true for empty text, which is what `read_file` returns for a missing file.
bool blank(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

// What a missing or blank JSON file starts as, written whole.
std::string fresh_json(const Agent& agent, const StdioCommand& command) {
    nlohmann::ordered_json doc = nlohmann::ordered_json::object();
    // Set before the servers so that it becomes the first member of the file.
    if (agent.id == "opencode") doc["$schema"] = kOpenCodeSchema;
    doc[std::string(agent.key)][std::string(kEntryName)] = agent.entry(command);
    // The `replace` handler turns invalid UTF-8 into U+FFFD; the default handler would throw.
    return doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::expected<bool, std::string> register_json_server(const Agent& agent, const fs::path& file,
                                                      const StdioCommand& command) {
    const std::string shown = file.string();
    // Built once outside the callback, which may run several times. Capturing by reference works
    // because `edit_file` finishes with the callback before it returns.
    const auto entry = agent.entry(command);
    // The return type is spelled out because the two returns have different types, a plain string
    // and an `expected`.
    return edit_file(file, [&](std::string_view text) -> std::expected<std::optional<std::string>, std::string> {
        if (blank(text)) return fresh_json(agent, command);
        return jsonc::set_entry(text, agent.key, kEntryName, entry, shown);
    });
}

std::expected<bool, std::string> register_codex(const fs::path& file, const StdioCommand& command) {
    const std::string shown = file.string();
    return edit_file(file, [&](std::string_view text) {
        return codex_toml::set_server(text, command.command, command.args, shown);
    });
}

// What identifies one state of a file. The default value stands for a missing file, and two
// missing files are equal whatever the other fields hold. `mode` is carried for the backup and
// left out of the comparison, so a change of permissions alone is no reason to retry. The inode
// catches a file swapped in by rename even when size and time match.
struct Snapshot {
    bool exists = false;
    off_t size = 0;
    timespec mtime{};
    ino_t inode = 0;
    dev_t device = 0;
    mode_t mode = 0;

    bool operator==(const Snapshot& o) const {
        return exists == o.exists && (!exists || (size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
                                                  mtime.tv_nsec == o.mtime.tv_nsec && inode == o.inode &&
                                                  device == o.device));
    }
};

// The mask drops the file type bits and keeps the permissions with setuid, setgid and sticky.
Snapshot snapshot_of(const struct stat& st) {
    return {true, st.st_size, st.st_mtim, st.st_ino, st.st_dev, static_cast<mode_t>(st.st_mode & 07777)};
}

std::expected<Snapshot, std::string> stat_file(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return snapshot_of(st);
    // A missing file is a valid state, not a failure, so one deleted after the read compares as
    // changed and one still missing compares as equal.
    if (errno == ENOENT) return Snapshot{};
    return std::unexpected("failed to read " + path.string() + ": " + os_error(errno));
}

// The file's bytes and what it was when they were read (both from one open file).
std::expected<std::pair<std::string, Snapshot>, std::string> read_file(const fs::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Empty text with a default snapshot lets a missing file take the same route as an empty
        // one, except that it gets no backup.
        if (errno == ENOENT) return std::pair<std::string, Snapshot>{};
        return std::unexpected("failed to read " + path.string() + ": " + os_error(errno));
    }
    struct stat st {};
    std::string text;
    // Taken before the first read, so a write that lands while the bytes are being read shows up
    // as a difference in the later comparison.
    bool ok = ::fstat(fd, &st) == 0;
    char buf[65536];
    while (ok) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        // Zero is the end of the file; a negative count has already cleared `ok`.
        if (n <= 0) break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    // Saved here because `close` may change `errno`.
    int err = errno;
    ::close(fd);
    if (!ok) return std::unexpected("failed to read " + path.string() + ": " + os_error(err));
    return std::pair{std::move(text), snapshot_of(st)};
}

}  // namespace

nlohmann::ordered_json AgentStatus::to_json() const {
    // An absent value becomes JSON null, so each key is present in the output whatever the
    // outcome.
    auto or_null = [](const std::optional<std::string>& v) { return v ? nlohmann::ordered_json(*v) : nullptr; };
    return {{"id", id},
            {"name", name},
            {"detected", detected},
            {"path", or_null(path)},
            {"registered", registered},
            {"changed", changed},
            {"error", or_null(error)},
            {"note", or_null(note)}};
}

nlohmann::ordered_json StdioCommand::to_json() const { return {{"command", command}, {"args", args}}; }

std::expected<void, std::string> backup_once(const fs::path& path, std::string_view original, unsigned mode) {
    fs::path backup = path;
    // `+=` extends the file name, giving `settings.json.plovik-bak`; `/=` would name a child of
    // the file.
    backup += ".plovik-bak";
    // Exclusive creation: an existing backup is the user's first file and is never replaced, and
    // a file of keys never gets a more open copy.
    int fd = ::open(backup.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode & 07777);
    if (fd < 0) {
        // An earlier backup counts as success, so later edits go ahead without making another.
        if (errno == EEXIST) return {};
        return std::unexpected("failed to back up " + path.string() + ": " + os_error(errno));
    }
    int err = 0;
    // The mode given to `open` is reduced by the umask: 0664 under 022 comes out as 0644, and this
    // sets it back to 0664. The comma expression stores `errno` and yields false.
    bool ok = ::fchmod(fd, mode & 07777) == 0 || (err = errno, false);
    std::size_t done = 0;
    // `write` may take fewer bytes than asked, so each round continues from `done`.
    while (ok && done < original.size()) {
        ssize_t n = ::write(fd, original.data() + done, original.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            err = errno;
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // The backup is flushed before success is returned, and `edit_file` replaces the original only
    // after that.
    if (ok && ::fsync(fd) != 0) {
        err = errno;
        ok = false;
    }
    // `close` stands first so that the descriptor is released after a failure too, while `ok`
    // keeps its error from hiding an earlier one.
    if (::close(fd) != 0 && ok) {
        err = errno;
        ok = false;
    }
    if (!ok) {
        // A half-written backup would pass for the original next time.
        ::unlink(backup.c_str());
        return std::unexpected("failed to back up " + path.string() + ": " + os_error(err));
    }
    return {};
}

std::expected<bool, std::string> edit_file(const fs::path& path, const Edit& edit) {
    for (int attempt = 0; attempt < kEditAttempts; ++attempt) {
        auto read = read_file(path);
        if (!read) return std::unexpected(read.error());
        const auto& [text, before] = *read;
        // Runs again on freshly read text in each attempt, so an edit must depend on its argument
        // and not on an earlier call.
        auto edited = edit(text);
        if (!edited) return std::unexpected(edited.error());
        // The file is already right: it is neither backed up nor written.
        if (!*edited) return false;
        if (before.exists) {
            if (auto backed = backup_once(path, text, before.mode); !backed) return std::unexpected(backed.error());
        }
        // The callback compares the file with the state the edit was based on; a failed `stat`
        // counts as changed. A false result starts the next attempt from a new read, while an
        // error ends the edit at once.
        auto written = fsutil::atomic_write_if(path, **edited, [&] {
            auto now = stat_file(path);
            return now && *now == before;
        });
        if (!written) return std::unexpected(written.error());
        if (*written) return true;
    }
    return std::unexpected(path.string() + " kept changing while Plovik edited it; try again");
}

std::expected<std::vector<AgentStatus>, std::string> detect_coding_agents() {
    auto home = home_dir();
    if (!home) return std::unexpected(home.error());
    std::vector<AgentStatus> out;
    for (const auto& agent : kAgents) out.push_back(detect(agent, *home));
    return out;
}

std::expected<StdioCommand, std::string> mcp_stdio_command() {
    auto exe = sidecar::path();
    if (!exe) return std::unexpected(exe.error());
    // Text with invalid UTF-8 replaced, as every answer to the page is.
    nlohmann::json name = exe->string();
    // Dumping replaces the invalid bytes and adds quotes and escapes; parsing takes the quotes and
    // escapes off again, so a valid path comes back unchanged.
    std::string command = nlohmann::json::parse(name.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    return StdioCommand{std::move(command), {"mcp-stdio"}};
}

// Returns one status per table row, with undetected agents left at their defaults. Only an
// unresolved home folder fails the whole pass.
std::expected<std::vector<AgentStatus>, std::string> sync_with(const StdioCommand& command) {
    auto home = home_dir();
    if (!home) return std::unexpected(home.error());
    std::vector<AgentStatus> out;
    for (const auto& agent : kAgents) {
        AgentStatus status = detect(agent, *home);
        if (status.detected) {
            // Has to precede the call to `config`, which is null for this format.
            if (agent.format == Format::None) {
                status.note = "pi does not support MCP natively; skipped registration";
            } else {
                const fs::path file = agent.config(*home);
                auto done = agent.format == Format::Toml ? register_codex(file, command)
                                                         : register_json_server(agent, file, command);
                // Tests for success, not for the bool inside. A file that was already right gives
                // `registered` true and `changed` false.
                if (done) {
                    status.registered = true;
                    status.changed = *done;
                } else {
                    status.error = done.error();
                }
            }
        }
        out.push_back(std::move(status));
    }
    return out;
}

// Without a companion command there is nothing to register, so the pass stops before any agent's
// file is touched.
std::expected<std::vector<AgentStatus>, std::string> sync_agent_mcp_configs() {
    auto command = mcp_stdio_command();
    if (!command) return std::unexpected(command.error());
    return sync_with(*command);
}

namespace testing {
void set_system_program_dirs(std::vector<fs::path> dirs) {
    system_dirs() = dirs.empty() ? default_system_dirs() : std::move(dirs);
}
}  // namespace testing

}  // namespace agents
