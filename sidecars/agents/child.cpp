/*
 * Runs another program with its input and output on pipes and cuts what it prints into lines.
 * Child::start spawns the program and returns an object that owns both pipe ends and the process;
 * moving hands them over, and destroying it closes the pipes and kills a program not yet
 * collected. The exit status is stored when poll_exit or wait collects it, and from then on the
 * process number is no longer used. LineReader is separate: fill adds bytes from a descriptor,
 * next takes out complete lines, and rest gives up what remains at the end.
 */
#include "agents/child.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace sidecars::agents {

namespace {
// Folds both ways of ending into one number, as shells do: an exit code stays as it is, and signal
// 15 becomes 143.
int decode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }
}  // namespace

std::expected<Child, std::string> Child::start(const std::vector<std::string>& argv,
                                               const std::map<std::string, std::string>& env, const std::string& cwd) {
    if (argv.empty()) return std::unexpected("no program to start");
    int in[2], out[2];
    // Close-on-exec keeps these ends out of the started program and of others spawned later; a
    // stray copy of the writing end would keep the program from seeing its input end.
    if (::pipe2(in, O_CLOEXEC) != 0) return std::unexpected(std::string("pipe: ") + std::strerror(errno));
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return std::unexpected(std::string("pipe: ") + std::strerror(errno));
    }
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        std::string_view entry = *e;
        auto eq = entry.find('=');
        // Inherited entries that `env` replaces are skipped, so the program does not find two
        // values for one name.
        if (eq != std::string_view::npos && env.contains(std::string(entry.substr(0, eq)))) continue;
        environment.emplace_back(entry);
    }
    for (const auto& [key, value] : env) environment.push_back(key + "=" + value);
    std::vector<char*> envp, args;
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> copy = argv;
    for (auto& a : copy) args.push_back(a.data());
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // The change of folder happens in the new process; this one's working directory stays as it
    // is.
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    // The PATH searched is the one the program gets, which is ours unless `env` replaces it.
    std::string saved_path = ::getenv("PATH") ? ::getenv("PATH") : "";
    bool replaced_path = env.contains("PATH");
    // posix_spawnp searches the PATH of the calling process and not the one in envp, so ours is
    // swapped for the length of the call.
    if (replaced_path) ::setenv("PATH", env.at("PATH").c_str(), 1);
    pid_t pid = -1;
    int rc = ::posix_spawnp(&pid, copy[0].c_str(), &actions, nullptr, args.data(), envp.data());
    if (replaced_path) ::setenv("PATH", saved_path.c_str(), 1);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    // posix_spawnp returns the error number itself and need not set errno, so the message is made
    // from rc.
    if (rc != 0) {
        ::close(in[1]);
        ::close(out[0]);
        return std::unexpected("could not start " + argv[0] + ": " + std::strerror(rc));
    }
    Child child;
    child.pid_ = pid;
    child.in_ = in[1];
    child.out_ = out[0];
    return child;
}

// The source is left with -1 throughout, so its destructor neither closes the descriptors nor
// kills the process that now belong to this object.
Child::Child(Child&& o) noexcept : pid_(o.pid_), in_(o.in_), out_(o.out_), status_(o.status_) {
    o.pid_ = -1;
    o.in_ = o.out_ = -1;
}

Child& Child::operator=(Child&& o) noexcept {
    if (this != &o) {
        this->~Child();
        pid_ = o.pid_;
        in_ = o.in_;
        out_ = o.out_;
        status_ = o.status_;
        o.pid_ = -1;
        o.in_ = o.out_ = -1;
    }
    return *this;
}

Child::~Child() {
    if (in_ >= 0) ::close(in_);
    if (out_ >= 0) ::close(out_);
    // A program still running when its driver lets go is stopped, never left behind.
    if (pid_ > 0 && !status_) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    in_ = out_ = -1;
    pid_ = -1;
}

// A pipe may take part of the text, so it goes on with the remainder until nothing is left. False
// means that the input was closed or a write failed, possibly after some of the text had gone out.
bool Child::write(std::string_view text) {
    while (!text.empty()) {
        if (in_ < 0) return false;
        ssize_t n = ::write(in_, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

void Child::close_stdin() {
    if (in_ >= 0) ::close(in_);
    in_ = -1;
}

// Does nothing once the exit has been collected, because the number may then belong to another
// process.
void Child::signal(int sig) {
    if (pid_ > 0 && !status_) ::kill(pid_, sig);
}

std::optional<int> Child::poll_exit() {
    if (status_ || pid_ <= 0) return status_;
    int status = 0;
    // WNOHANG makes waitpid return 0 while the program runs, so status_ stays empty and the caller
    // can ask again.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) status_ = decode(status);
    return status_;
}

int Child::wait() {
    // -1 stands for an object that has no process, such as one that was moved from.
    if (status_ || pid_ <= 0) return status_.value_or(-1);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    status_ = decode(status);
    return *status_;
}

// Does a single successful read, which blocks when nothing is there, so callers that must not hang
// poll first. False covers both the end of the stream and an error.
bool LineReader::fill(int fd) {
    char buf[65536];
    while (true) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        buffer_.append(buf, static_cast<std::size_t>(n));
        return true;
    }
}

// Takes one line without its "\n" or "\r\n": from "a\r\nb" it returns "a" and leaves "b" until its
// newline arrives.
std::optional<std::string> LineReader::next() {
    auto nl = buffer_.find('\n');
    if (nl == std::string::npos) return std::nullopt;
    std::string line = buffer_.substr(0, nl);
    buffer_.erase(0, nl + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// For the end of the stream: called earlier, it would hand out the first half of a line still
// arriving.
std::optional<std::string> LineReader::rest() {
    if (buffer_.empty()) return std::nullopt;
    std::string line = std::move(buffer_);
    buffer_.clear();
    return line;
}

}  // namespace sidecars::agents
