/*
 * Ends the process through the caller's exit function and can have it replaced by a fresh run of
 * the same executable. A restart is only a flag plus an exit handler: arming sets the flag, and
 * the handler acts on it during a normal exit.
 */
#include "process.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace framework::plugins::process {
namespace {

std::atomic<bool> armed{false};

// Does nothing on an ordinary exit. Taking the flag with exchange also means one arming leads to
// one attempt at most.
void reexec() {
    if (!armed.exchange(false)) return;
    auto args = own_arguments();
    if (args.empty()) return;
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // execv drops unwritten stdio buffers along with the old program, so they are flushed first.
    std::fflush(nullptr);
    ::execv("/proc/self/exe", argv.data());
    std::perror("Could not start the app again");
}

}  // namespace

// Splits at the NUL after each argument, so "app", NUL, "-x", NUL gives two entries; empty
// arguments are kept.
std::vector<std::string> own_arguments() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::vector<std::string> out;
    std::string cur;
    char c;
    while (in.get(c)) {
        if (c == '\0')
            out.push_back(std::move(cur)), cur.clear();
        else
            cur += c;
    }
    if (!cur.empty()) out.push_back(std::move(cur));
    return out;
}

void arm_restart() {
    // The static registers the handler once however often this is called. Exit handlers run in
    // reverse order, so those registered later finish before it.
    static const bool registered = std::atexit(&reexec) == 0;
    (void)registered;
    armed = true;
}

bool restart_armed() { return armed; }

Result Plugin::exit(const json& args) {
    int code = 0;
    if (args.contains("code") && !args["code"].is_null()) {
        // The text "3" and the number 3.5 are refused; null counts as absent and gives 0.
        if (!args["code"].is_number_integer()) return std::unexpected(std::string("The argument \"code\" must be a whole number."));
        code = args["code"].get<int>();
    }
    request_exit_(code);
    return Reply(json(nullptr));
}

Result Plugin::restart(const json&) {
    // The new process starts only after the exit handlers of this one have run.
    arm_restart();
    // Must come after arming, since the exit function may end the process without returning.
    request_exit_(0);
    return Reply(json(nullptr));
}

}  // namespace framework::plugins::process
