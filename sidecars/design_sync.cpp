/*
 * Checks a design-sync command line and answers every well-formed one with a refusal. run hands
 * the arguments to parse, which returns either a complete Call or nullopt with one sentence in
 * error; that sentence goes to standard error with status 2. A complete Call has its announced
 * bytes drained from the input first, then ends with status 1 and a message naming the app.
 * Nothing goes to standard output.
 */
#include "design_sync.h"

#include <charconv>

namespace sidecars::design_sync {
namespace {

bool starts_with(const std::string& s, std::string_view prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// Reads and drops the n bytes a push sends, so that the writer is not cut off before the answer.
void drain(std::FILE* in, unsigned long long n) {
    // A fixed 64 KiB buffer keeps memory flat whatever count the caller announces: 70000 bytes are
    // read as 65536 and then 4464.
    char buffer[65536];
    while (n > 0 && in) {
        size_t want = n < sizeof buffer ? static_cast<size_t>(n) : sizeof buffer;
        size_t got = std::fread(buffer, 1, want, in);
        // Input shorter than announced ends here. Without this, n would stop shrinking and the
        // loop would spin.
        if (got == 0) break;
        n -= got;
    }
}

}  // namespace

std::string app_name(const std::string& app) { return app == "paper" ? "Paper" : "Pencil"; }

std::optional<Call> parse(std::span<const std::string> args, std::string& error) {
    if (args.empty()) {
        error = "design-sync needs one of list, pull, hash or push.";
        return std::nullopt;
    }
    Call call;
    call.action = args[0];
    if (call.action != "list" && call.action != "pull" && call.action != "hash" && call.action != "push") {
        error = "design-sync does not know \"" + call.action + "\".";
        return std::nullopt;
    }
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--app" && i + 1 < args.size()) {
            call.app = args[++i];
        } else if (starts_with(a, "--app=")) {
            call.app = a.substr(6);
        } else if (starts_with(a, "--file=")) {
            call.file = a.substr(7);
        } else if (starts_with(a, "--node=")) {
            call.node = a.substr(7);
        } else if (a == "--bytes" && i + 1 < args.size()) {
            const std::string& n = args[++i];
            unsigned long long value = 0;
            auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), value);
            // The whole word must be digits: "12x" stops before the x, so end misses the end of
            // the text. An empty word or a number beyond 64 bits sets ec instead.
            if (ec != std::errc() || end != n.data() + n.size()) {
                error = "design-sync needs a byte count after --bytes.";
                return std::nullopt;
            }
            call.bytes = value;
        } else {
            error = "design-sync does not take \"" + a + "\".";
            return std::nullopt;
        }
    }
    // Checked after the loop so that options may come in any order. A missing --app leaves the
    // field empty and fails here too.
    if (call.app != "paper" && call.app != "pencil") {
        error = "design-sync needs --app paper or --app pencil.";
        return std::nullopt;
    }
    if (call.action != "list" && (call.file.empty() || call.node.empty())) {
        error = "design-sync " + call.action + " needs --file=FILE and --node=NODE.";
        return std::nullopt;
    }
    if (call.action == "push" && !call.bytes) {
        error = "design-sync push needs --bytes N.";
        return std::nullopt;
    }
    return call;
}

int run(std::span<const std::string> args, Io& io, std::FILE* in) {
    std::string error;
    auto call = parse(args, error);
    if (!call) {
        io.err(error + "\n");
        return 2;
    }
    // parse takes --bytes with any action, so the count decides whether to drain, not the action's
    // name.
    if (call->bytes) drain(in, *call->bytes);
    io.err("Linking frames with " + app_name(call->app) + " is not available on Linux.\n");
    return 1;
}

}  // namespace sidecars::design_sync
