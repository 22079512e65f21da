// Ending the app with an exit code, and starting it again.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common.h"

namespace framework::plugins::process {

// The arguments this process was started with, program path first.
std::vector<std::string> own_arguments();

// Makes the process start its own executable again, with the same arguments, as it ends.
// Once armed, the next normal exit becomes a restart.
void arm_restart();
bool restart_armed();

class Plugin {
public:
    // `request_exit` ends the event loop with a code, so the exit handlers run.
    explicit Plugin(std::function<void(int)> request_exit) : request_exit_(std::move(request_exit)) {}

    // `code`: the exit status (0 when absent).
    Result exit(const json& args);
    Result restart(const json& args);

private:
    std::function<void(int)> request_exit_;
};

}  // namespace framework::plugins::process
