#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include <nlohmann/json.hpp>

#include "agents/child.h"
#include "agents/turns.h"

namespace sidecars::agents {

namespace {
// The page kills the companion 3000 ms after "cancel"; Codex gets a little less to end by itself.
constexpr auto kCancelGrace = std::chrono::milliseconds(2500);
}  // namespace

int codex_turn(std::span<const std::string> args, int in, const Write& out, const Write& err) {
    ::signal(SIGPIPE, SIG_IGN);
    LineReader input;
    std::optional<std::string> first;
    // The prompt comes first; nothing starts before it.
    while (!(first = input.next())) {
        if (!input.fill(in)) {
            first = input.rest();
            break;
        }
    }
    if (!first) {
        err("codex-turn needs a first input line {\"prompt\": …}\n");
        return 2;
    }
    nlohmann::json request = nlohmann::json::parse(*first, nullptr, false);
    if (!request.is_object() || !request.contains("prompt") || !request["prompt"].is_string()) {
        err("codex-turn: the first input line is not {\"prompt\": text}\n");
        return 2;
    }
    std::vector<std::string> argv = {"codex"};
    argv.insert(argv.end(), args.begin(), args.end());
    auto child = Child::start(argv);
    if (!child) {
        err("Plovik could not start Codex: " + child.error() + "\n");
        return 127;
    }
    // Codex reads the prompt to the end of its input ("-").
    child->write(request["prompt"].get<std::string>());
    child->close_stdin();

    LineReader events;
    bool input_open = true, output_open = true;
    // Set once asked to stop; the program is killed when it outlives it.
    std::chrono::steady_clock::time_point kill_at{};
    bool stopping = false, killed = false;
    while (output_open) {
        pollfd fds[2] = {{child->stdout_fd(), POLLIN, 0}, {in, POLLIN, 0}};
        int timeout = -1;
        if (stopping && !killed) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(kill_at - std::chrono::steady_clock::now());
            timeout = static_cast<int>(std::max<long long>(0, left.count()));
        }
        int ready = ::poll(fds, input_open ? 2 : 1, timeout);
        if (ready < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (ready == 0) {
            // Asked to stop and still running: it goes before the page's own deadline.
            child->signal(SIGKILL);
            killed = true;
            continue;
        }
        if (fds[0].revents) {
            output_open = events.fill(child->stdout_fd());
            std::optional<std::string> line;
            while ((line = events.next()) || (!output_open && (line = events.rest()))) {
                // Only whole JSON events go on; anything else is logged.
                if (nlohmann::json::accept(*line)) out(*line + "\n");
                else if (!line->empty()) err("codex: " + *line + "\n");
            }
        }
        if (input_open && fds[1].revents) {
            input_open = input.fill(in);
            bool stop = !input_open;  // our caller went away: the turn has no one to report to
            while (auto line = input.next()) stop = stop || *line == "cancel";
            if (stop && !stopping) {
                child->signal(SIGINT);
                stopping = true;
                kill_at = std::chrono::steady_clock::now() + kCancelGrace;
            }
        }
    }
    return child->wait();
}

int agent_trace(std::span<const std::string> args, int in, const Write& err) {
    if (args.size() != 2 || args[0] != "--environment" || args[1].empty()) {
        err("Usage: plovik-sidecars agent-trace --environment ENV\n");
        return 2;
    }
    LineReader records;
    while (records.fill(in))
        while (records.next()) {
        }
    return 0;
}

}  // namespace sidecars::agents
