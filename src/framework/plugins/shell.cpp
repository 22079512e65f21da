/*
 * Runs external programs as GLib subprocesses and reports their output and end as JSON.
 * parse_command turns the page's arguments into a Command, resolve picks the file and launch
 * starts it. A spawned program becomes a Child in the children_ map; two line readers, an exit
 * wait and a queue of input writes then run as main context callbacks, each holding its own shared
 * pointer to that Child. They meet in finish_if_done, which sends the last message and drops the
 * map entry. execute keeps no entry and answers once with the whole output. No lock guards this
 * state, so all of it belongs on one thread.
 */
#include "shell.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <deque>
#include <string_view>

#include <gio/gio.h>

#include "framework/quote.h"

namespace framework::plugins::shell {

// One spawned program. The map and the callbacks in flight share ownership, so a Child can outlive
// both its map entry and the Plugin until its last callback has run.
struct Plugin::Child {
    int pid = 0;
    std::string name;
    GSubprocess* proc = nullptr;
    // Borrowed from proc, so it is usable only as long as proc is held and is not unreferenced
    // here.
    GOutputStream* input = nullptr;
    std::optional<Channel> channel;  // set by `spawn`; `execute` streams nothing
    bool raw = false;
    // One for stdout and one for stderr; on_line takes one off when a stream ends or fails.
    int open_streams = 2;
    bool exited = false;
    // Set once the pipes had their time to drain after the exit, or once the end was reported.
    bool drain_over = false;
    // Set just before the last message goes out; from then on the readers drop what they read.
    bool finished = false;
    json status;
    // While writing is true the front buffer is in use by GIO, so only on_written may remove it.
    std::deque<std::vector<std::uint8_t>> pending_input;
    bool writing = false;
    // Weak, because the map already owns the Child: a strong pointer back would form a cycle. It
    // also lets a callback notice that the Plugin is gone.
    std::weak_ptr<std::map<int, std::shared_ptr<Child>>> table;

    // Gives back the one reference that launch returned.
    ~Child() {
        if (proc) g_object_unref(proc);
    }
};

namespace {

using ChildPtr = std::shared_ptr<Plugin::Child>;

// Carries one pipe's reader from callback to callback. The same job serves every line of its
// stream; on_line frees it, with its stream reference, when the stream ends.
struct ReadJob {
    ChildPtr child;
    GDataInputStream* stream;
    // Kept as a bare pointer, so it has to outlive the job; spawn passes string literals.
    const char* event;
};

// JSON text has to be UTF-8, while a program may write any bytes. What is not valid becomes
// U+FFFD: the bytes 'a', 0xFF, 'b' turn into "a", the replacement character and "b".
std::string text_of(const char* data, std::size_t len) {
    gchar* valid = g_utf8_make_valid(data, static_cast<gssize>(len));
    std::string out(valid);
    g_free(valid);
    return out;
}

// With raw set, the line "ab" goes out as [97, 98], which keeps bytes that text_of would replace.
json payload_of(const Plugin::Child& c, const char* data, std::size_t len) {
    if (!c.raw) return text_of(data, len);
    json bytes = json::array();
    // char may be signed: without the cast the byte 0xFF would arrive as -1 instead of 255.
    for (std::size_t i = 0; i < len; ++i) bytes.push_back(static_cast<unsigned char>(data[i]));
    return bytes;
}

// May be asked only after the wait on the process has finished. An exit with 3 gives code 3 and
// signal null, a SIGKILL gives code null and signal 9, so the page can tell the two apart by which
// is null.
json exit_status(GSubprocess* proc) {
    if (g_subprocess_get_if_exited(proc)) return json{{"code", g_subprocess_get_exit_status(proc)}, {"signal", nullptr}};
    if (g_subprocess_get_if_signaled(proc)) return json{{"code", nullptr}, {"signal", g_subprocess_get_term_sig(proc)}};
    return json{{"code", nullptr}, {"signal", nullptr}};
}

// How long the pipes of a program that has exited may take to drain. A program that leaves a child
// of its own running hands it its pipes, which then never close; its end is reported all the same.
constexpr guint kDrainAfterExitMs = 2000;

// The exit status goes out once both pipes are drained, so it is the last message; output that a
// program's children write after the drain time is no longer sent.
void finish_if_done(const ChildPtr& c) {
    // Called at each stream's end, at the exit and by the drain timer; the first call that finds
    // everything in place goes on. With the exit seen and one stream open it returns, until
    // open_streams reaches 0 or drain_over is set.
    if (c->finished || !c->exited || (c->open_streams > 0 && !c->drain_over)) return;
    c->finished = true;
    if (c->channel) {
        json m = c->status;
        m["event"] = "terminated";
        c->channel->send(m);
        c->channel->close();
    }
    // The lock fails once the Plugin is destroyed, and then there is no entry left to drop. The
    // caller holds its own pointer, so erasing the entry does not free the Child in use here.
    if (auto table = c->table.lock()) {
        auto it = table->find(c->pid);
        if (it != table->end() && it->second == c) table->erase(it);
    }
}

void read_next(ReadJob* job);

// Handles one line and then asks for the next, so a stream has one read under way at a time and
// its lines keep their order.
void on_line(GObject*, GAsyncResult* res, gpointer data) {
    auto* job = static_cast<ReadJob*>(data);
    gsize len = 0;
    GError* error = nullptr;
    // Null means either the end of the stream or a failure, and only error tells which. The length
    // is taken along because a line may contain zero bytes.
    char* line = g_data_input_stream_read_line_finish(job->stream, res, &len, &error);
    if (line) {
        if (job->child->channel && !job->child->finished) job->child->channel->send(json{{"event", job->event}, {"data", payload_of(*job->child, line, len)}});
        g_free(line);
        // Reading goes on even after the end was reported, with the lines dropped, so that a
        // surviving child of the program does not block on a full pipe.
        read_next(job);
        return;
    }
    // End of the stream (a last line without "\n" came as an ordinary line before this).
    if (error && job->child->channel && !job->child->finished)
        job->child->channel->send(json{{"event", "error"}, {"message", std::string("Could not read the output of ") + job->child->name + ": " + error->message + "."}});
    g_clear_error(&error);
    g_object_unref(job->stream);
    // Moved out first, because deleting the job would otherwise drop a reference that the two
    // steps below still need.
    ChildPtr child = std::move(job->child);
    delete job;
    // A failed read counts as a closed stream too, so it cannot hold back the exit status.
    child->open_streams--;
    finish_if_done(child);
}

void read_next(ReadJob* job) { g_data_input_stream_read_line_async(job->stream, G_PRIORITY_DEFAULT, nullptr, &on_line, job); }

void start_reading(const ChildPtr& c, GInputStream* pipe, const char* event) {
    GDataInputStream* data = g_data_input_stream_new(pipe);
    // Lines end at "\n" only: a "\r" stays part of the line, as the program wrote it.
    g_data_input_stream_set_newline_type(data, G_DATA_STREAM_NEWLINE_TYPE_LF);
    read_next(new ReadJob{c, data, event});
}

// The wait carries a heap copy of the shared pointer through GLib's untyped data argument; the
// holder frees that copy on every way out.
void on_exit(GObject*, GAsyncResult* res, gpointer data) {
    std::unique_ptr<ChildPtr> holder(static_cast<ChildPtr*>(data));
    ChildPtr c = *holder;
    // Has to come before exit_status, which reads the result of the completed wait.
    g_subprocess_wait_finish(c->proc, res, nullptr);
    c->exited = true;
    c->status = exit_status(c->proc);
    finish_if_done(c);
    if (c->finished) return;
    // A pipe is still open, so the end waits up to 2000 ms. If the readers finish sooner, they
    // report it and the timer's call finds finished set and does nothing.
    g_timeout_add(kDrainAfterExitMs, [](gpointer data) -> gboolean {
        std::unique_ptr<ChildPtr> held(static_cast<ChildPtr*>(data));
        (*held)->drain_over = true;
        finish_if_done(*held);
        return G_SOURCE_REMOVE;
    }, new ChildPtr(c));
}

void write_next(const ChildPtr& c);

void on_written(GObject*, GAsyncResult* res, gpointer data) {
    std::unique_ptr<ChildPtr> holder(static_cast<ChildPtr*>(data));
    ChildPtr c = *holder;
    GError* error = nullptr;
    g_output_stream_write_all_finish(c->input, res, nullptr, &error);
    // Only now may the buffer go, since the write read straight from its memory.
    c->pending_input.pop_front();
    // Has to be cleared before write_next, which returns at once while it is set.
    c->writing = false;
    if (error) {
        // The program closed its input (or ended): what is still queued cannot reach it.
        c->pending_input.clear();
        g_clear_error(&error);
        return;
    }
    write_next(c);
}

// Starts the next write unless one is under way, as a GIO stream takes only one operation at a
// time. If "hello\n" is being written when "quit\n" is queued, this returns, and on_written sends
// the second when the first is through.
void write_next(const ChildPtr& c) {
    if (c->writing || c->pending_input.empty() || !c->input) return;
    c->writing = true;
    // stdin_write may append during the write; push_back on a deque leaves references to its
    // elements valid.
    const std::vector<std::uint8_t>& front = c->pending_input.front();
    g_output_stream_write_all_async(c->input, front.data(), front.size(), G_PRIORITY_DEFAULT, nullptr, &on_written, new ChildPtr(c));
}

// Returns a process whose reference the caller owns, or null with error_text filled in.
GSubprocess* launch(const std::string& file, const Command& cmd, GSubprocessFlags flags, std::string& error_text) {
    if (cmd.cwd) {
        struct stat st {};
        // Checked ahead of the start so that the message can name the folder. stat follows links,
        // so a link to a folder is accepted.
        if (::stat(cmd.cwd->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            error_text = "Could not start " + cmd.program + ": the working folder " + framework::quote_input(*cmd.cwd) + " does not exist.";
            return nullptr;
        }
    }
    GSubprocessLauncher* launcher = g_subprocess_launcher_new(flags);
    if (cmd.clear_env) {
        // An empty list means nothing is inherited. It replaces the whole environment, so it has
        // to come before the variables of cmd.env are set.
        gchar* empty[] = {nullptr};
        g_subprocess_launcher_set_environ(launcher, empty);
    }
    for (const auto& [k, v] : cmd.env) g_subprocess_launcher_setenv(launcher, k.c_str(), v.c_str(), TRUE);
    if (cmd.cwd) g_subprocess_launcher_set_cwd(launcher, cmd.cwd->c_str());
    std::vector<const gchar*> argv;
    // Each argument is an entry of its own, so "two words" stays one argument. The pointers borrow
    // from file and cmd, which outlive the call, and the list must end in a null.
    argv.push_back(file.c_str());
    for (const auto& a : cmd.args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    GError* error = nullptr;
    GSubprocess* proc = g_subprocess_launcher_spawnv(launcher, argv.data(), &error);
    g_object_unref(launcher);
    if (!proc) {
        error_text = "Could not start " + cmd.program + ": " + (error ? error->message : "unknown error") + ".";
        g_clear_error(&error);
    }
    return proc;
}

// The variables the page's own callers set for the companion: the tool server's settings and port,
// a chat's agent id and trace environment, and Claude Code's program path. A name ending in '*'
// stands for every name that begins with what comes before it.
constexpr std::array<std::string_view, 4> kPageVariables = {
    "PLOVIK_MCP_*", "PLOVIK_TRACE_ENVIRONMENT", "CLAUDE_CODE_EXECUTABLE", "PORT"};
// What changes how a program is loaded or how its C library behaves; never set by a page, even if
// a pattern above should ever cover it.
constexpr std::array<std::string_view, 14> kLoaderVariables = {
    "LD_*", "MALLOC_*", "GLIBC_TUNABLES", "GCONV_PATH", "GETCONF_DIR", "HOSTALIASES", "LOCALDOMAIN",
    "LOCPATH", "NIS_PATH", "NLSPATH", "RESOLV_HOST_CONF", "RES_OPTIONS", "TMPDIR", "TZDIR"};

// "PLOVIK_MCP_TCP" matches "PLOVIK_MCP_*" by its beginning, while "PORT" has to match in full, so
// "PORT2" is not listed. Case counts.
template <std::size_t N>
bool listed(const std::array<std::string_view, N>& names, std::string_view name) {
    for (std::string_view entry : names) {
        if (entry.ends_with('*') ? name.starts_with(entry.substr(0, entry.size() - 1)) : name == entry) return true;
    }
    return false;
}

// The loader list wins over the page list, and a name on neither is refused: "LD_PRELOAD" fails
// the first test, "A" the second.
bool page_may_set(std::string_view name) { return !listed(kLoaderVariables, name) && listed(kPageVariables, name); }

}  // namespace

// Stops at the first bad argument and returns its message. An absent value and a null are treated
// alike for args, cwd and env. Whether the program may run at all is not decided here but by the
// caller.
std::expected<Command, std::string> parse_command(const json& args) {
    Command c;
    auto program = string_arg(args, "program");
    if (!program) return std::unexpected(program.error());
    c.program = *program;
    if (args.contains("args") && !args["args"].is_null()) {
        const json& a = args["args"];
        if (a.is_string()) {
            // A single text is one argument and is not split at spaces.
            c.args.push_back(a.get<std::string>());
        } else if (a.is_array()) {
            for (const json& v : a) {
                if (!v.is_string()) return std::unexpected("The argument \"args\" must be a list of texts.");
                c.args.push_back(v.get<std::string>());
            }
        } else {
            return std::unexpected("The argument \"args\" must be a list of texts.");
        }
    }
    json opts = options_arg(args);
    if (opts.contains("cwd") && !opts["cwd"].is_null()) {
        if (!opts["cwd"].is_string()) return std::unexpected("The option \"cwd\" must be a path.");
        c.cwd = opts["cwd"].get<std::string>();
    }
    if (opts.contains("env") && !opts["env"].is_null()) {
        if (!opts["env"].is_object()) return std::unexpected("The option \"env\" must map names to texts.");
        for (const auto& [k, v] : opts["env"].items()) {
            // An environment entry is stored as name=value, so the name "A=B" with the value "1"
            // would be read as A holding "B=1".
            if (!v.is_string() || k.empty() || k.find('=') != std::string::npos)
                return std::unexpected("The option \"env\" must map names to texts.");
            if (!page_may_set(k))
                return std::unexpected("The variable " + framework::quote_input(k) + " may not be set for " +
                                       framework::quote_input(c.program) + ".");
            c.env[k] = v.get<std::string>();
        }
    }
    c.clear_env = bool_opt(opts, "clearEnv", false);
    // Only the exact text "raw" selects byte lists; another encoding is no error and gives text.
    c.raw = opts.contains("encoding") && opts["encoding"] == "raw";
    return c;
}

// The map sits behind a shared pointer so that each Child can keep a weak one to it.
Plugin::Plugin(std::filesystem::path companion_dir)
    : companion_dir_(std::move(companion_dir)), children_(std::make_shared<std::map<int, std::shared_ptr<Child>>>()) {}

// Ends no program: those still running go on, and their callbacks keep the Child they need.
Plugin::~Plugin() = default;

// Linux keeps a link to the running binary at /proc/self/exe; if it cannot be read, the current
// folder is used.
std::filesystem::path Plugin::running_executable_dir() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path(ec) : exe.parent_path();
}

std::expected<std::string, std::string> Plugin::resolve(const framework::acl::ShellEntry& entry) const {
    if (entry.sidecar) {
        // Only the last part of the name counts: "binaries/plovik-sidecars" looks for
        // "plovik-sidecars" directly in companion_dir_.
        std::string base = std::filesystem::path(entry.name).filename().string();
        auto file = companion_dir_ / base;
        // The test is for permission to execute, so a file without that right fails here as well.
        if (::access(file.c_str(), X_OK) != 0) return std::unexpected("Could not start " + entry.name + ": " + file.string() + " is missing.");
        return file.string();
    }
    if (entry.cmd) {
        gchar* found = g_find_program_in_path(entry.cmd->c_str());
        if (!found) return std::unexpected("Could not start " + entry.name + ": the program " + *entry.cmd + " is not on the search path.");
        std::string out = found;
        g_free(found);
        return out;
    }
    return std::unexpected("Could not start " + entry.name + ": the entry names no program.");
}

// The file comes from the scope entry; command.program only names the program in messages. The
// callbacks run when the main context next turns, so the Child is complete before the first of
// them.
Result Plugin::spawn(const Command& command, const framework::acl::ShellEntry& entry, Channel channel) {
    auto file = resolve(entry);
    if (!file) return std::unexpected(file.error());
    std::string error_text;
    GSubprocess* proc = launch(*file, command,
                               static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDIN_PIPE | G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_PIPE),
                               error_text);
    if (!proc) return std::unexpected(error_text);
    auto c = std::make_shared<Child>();
    c->proc = proc;
    c->name = command.program;
    // The system's process id is gone once a quick program has ended and been reaped, so the page
    // gets a number of this table's own, never reused while the host runs.
    c->pid = next_id_++;
    c->input = g_subprocess_get_stdin_pipe(proc);
    c->channel = std::move(channel);
    c->raw = command.raw;
    c->table = children_;
    (*children_)[c->pid] = c;
    // These two readers are the 2 that open_streams starts with; the numbers have to stay equal.
    start_reading(c, g_subprocess_get_stdout_pipe(proc), "stdout");
    start_reading(c, g_subprocess_get_stderr_pipe(proc), "stderr");
    g_subprocess_wait_async(proc, nullptr, &on_exit, new ChildPtr(c));
    return Reply(json(c->pid));
}

namespace {
// Holds the process reference and the answer function until on_communicated frees them.
struct ExecuteJob {
    GSubprocess* proc;
    std::function<void(Result)> done;
};

void on_communicated(GObject*, GAsyncResult* res, gpointer data) {
    std::unique_ptr<ExecuteJob> job(static_cast<ExecuteJob*>(data));
    GBytes* out = nullptr;
    GBytes* err = nullptr;
    GError* error = nullptr;
    // False means that talking to the process failed. A program that exits with 7 still counts as
    // success here and is answered with code 7.
    bool ok = g_subprocess_communicate_finish(job->proc, res, &out, &err, &error);
    // Output may come as no object at all, or as an empty one whose data pointer is null; both
    // become an empty text.
    auto text = [](GBytes* b) {
        if (!b) return std::string();
        gsize len = 0;
        const char* d = static_cast<const char*>(g_bytes_get_data(b, &len));
        return text_of(d ? d : "", len);
    };
    if (!ok) {
        std::string msg = std::string("The program failed while running: ") + (error ? error->message : "unknown error") + ".";
        g_clear_error(&error);
        job->done(std::unexpected(msg));
    } else {
        json status = exit_status(job->proc);
        status["stdout"] = text(out);
        status["stderr"] = text(err);
        job->done(Reply(std::move(status)));
    }
    if (out) g_bytes_unref(out);
    if (err) g_bytes_unref(err);
    g_object_unref(job->proc);
}
}  // namespace

// A failure to resolve or start calls done before this returns; otherwise done runs later from the
// main context.
void Plugin::execute(const Command& command, const framework::acl::ShellEntry& entry, std::function<void(Result)> done) {
    auto file = resolve(entry);
    if (!file) return done(std::unexpected(file.error()));
    std::string error_text;
    GSubprocess* proc = launch(*file, command,
                               static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDIN_PIPE | G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_PIPE),
                               error_text);
    if (!proc) return done(std::unexpected(error_text));
    // No input: the program sees its standard input closed at once.
    GBytes* no_input = g_bytes_new(nullptr, 0);
    g_subprocess_communicate_async(proc, no_input, nullptr, &on_communicated, new ExecuteJob{proc, std::move(done)});
    g_bytes_unref(no_input);
}

// Success means that the bytes are queued, not that the program has read them.
Result Plugin::stdin_write(const json& args) {
    auto pid = uint_arg(args, "pid");
    if (!pid) return std::unexpected(pid.error());
    auto bytes = bytes_arg(args, "buffer");
    if (!bytes) return std::unexpected(bytes.error());
    auto it = children_->find(static_cast<int>(*pid));
    // An ended program stays in the map while its pipes drain, so finding the entry is not enough.
    if (it == children_->end() || it->second->exited) return std::unexpected("There is no running process with the id " + std::to_string(*pid) + ".");
    auto c = it->second;
    c->pending_input.push_back(std::move(*bytes));
    write_next(c);
    return Reply(json(nullptr));
}

Result Plugin::kill(const json& args) {
    auto pid = uint_arg(args, "pid");
    if (!pid) return std::unexpected(pid.error());
    auto it = children_->find(static_cast<int>(*pid));
    if (it == children_->end() || it->second->exited) return std::unexpected("There is no running process with the id " + std::to_string(*pid) + ".");
    // Sends SIGKILL to this process alone. The entry stays until on_exit and the readers are
    // through, and the page then gets "terminated" with signal 9.
    g_subprocess_force_exit(it->second->proc);
    return Reply(json(nullptr));
}

// Includes programs that have exited but whose pipes still drain; those started by execute are not
// counted.
std::size_t Plugin::running() const { return children_->size(); }

}  // namespace framework::plugins::shell
