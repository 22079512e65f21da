#pragma once
// A program the companion drives: started from an argument list (never through a shell), its
// standard input and output on pipes, its standard error shared with ours.

#include <sys/types.h>

#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sidecars::agents {

class Child {
public:
    // `program` is looked up on PATH when it has no slash; `env` is added to our environment.
    static std::expected<Child, std::string> start(const std::vector<std::string>& argv,
                                                   const std::map<std::string, std::string>& env = {},
                                                   const std::string& cwd = {});
    Child(Child&& other) noexcept;
    Child& operator=(Child&& other) noexcept;
    Child(const Child&) = delete;
    ~Child();

    int stdout_fd() const { return out_; }
    // False when the program no longer reads its input.
    bool write(std::string_view text);
    void close_stdin();
    void signal(int sig);
    // The exit status once the program ended: its code, or 128 + the signal that stopped it.
    std::optional<int> poll_exit();
    int wait();
    pid_t pid() const { return pid_; }

private:
    Child() = default;
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    std::optional<int> status_;
};

// Whole lines out of a descriptor's bytes, without the line break.
class LineReader {
public:
    // Reads what is there; false at the end of input (lines still buffered stay available).
    bool fill(int fd);
    std::optional<std::string> next();
    // The last line when the input ended without a line break.
    std::optional<std::string> rest();

private:
    std::string buffer_;
};

}  // namespace sidecars::agents
