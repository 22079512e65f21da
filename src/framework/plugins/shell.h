// Starting the programs of the shell scope: never through a shell, arguments as a list, output
// line by line over a channel, then the exit status.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common.h"
#include "framework/acl.h"

namespace framework::plugins::shell {

// What the page asks to run.
struct Command {
    std::string program;  // the name of a scope entry
    std::vector<std::string> args;
    std::optional<std::string> cwd;
    std::map<std::string, std::string> env;
    bool clear_env = false;
    bool raw = false;  // output as byte lists instead of text
};

std::expected<Command, std::string> parse_command(const json& args);

class Plugin {
public:
    // `companion_dir` is where the companion executables live: the running executable's folder.
    explicit Plugin(std::filesystem::path companion_dir = running_executable_dir());
    ~Plugin();

    static std::filesystem::path running_executable_dir();

    // The file to start for an admitted scope entry: the companion beside the executable, or the
    // entry's program on the search path.
    std::expected<std::string, std::string> resolve(const framework::acl::ShellEntry& entry) const;

    // Starts the program; the channel gets {event: "stdout"|"stderr", data: line} in order, then
    // {event: "terminated", code, signal}, then its end. Answers the number by which stdin_write and kill name the process.
    // Runs on the calling thread's GLib main context.
    Result spawn(const Command& command, const framework::acl::ShellEntry& entry, Channel channel);

    // Runs the program to its end and answers {code, signal, stdout, stderr} through `done`.
    void execute(const Command& command, const framework::acl::ShellEntry& entry, std::function<void(Result)> done);

    // Queues text or bytes (`buffer`) for the standard input of the process `pid`.
    Result stdin_write(const json& args);
    // Ends the process `pid` at once.
    Result kill(const json& args);

    std::size_t running() const;

    struct Child;

private:
    std::filesystem::path companion_dir_;
    int next_id_ = 1;
    std::shared_ptr<std::map<int, std::shared_ptr<Child>>> children_;
};

}  // namespace framework::plugins::shell
