// Prints the page's module of command names (web/shell/host-commands.ts) from the command table, so that
// the page spells every command as the table does and a renamed row fails the page's type check.
// Usage: plovik-command-names > web/shell/host-commands.ts   (a test keeps the module current)
#include <cstdio>
#include <string>

#include "lib/commands.h"

namespace {

std::string camel(std::string_view name) {
    std::string out;
    bool upper = false;
    for (char c : name) {
        if (c == '_') {
            upper = true;
            continue;
        }
        out += upper ? static_cast<char>(c - 'a' + 'A') : c;
        upper = false;
    }
    return out;
}

std::string arguments(const lib::Command& row) {
    if (row.args.empty()) return "no arguments";
    std::string out = "arguments ";
    for (std::size_t i = 0; i < row.args.size(); ++i) {
        if (i) out += ", ";
        out += row.args[i].key;
        if (row.args[i].optional) out += "?";
    }
    return out;
}

}  // namespace

int main() {
    std::string out =
        "// Generated from the host's command table (src/lib/commands.cpp) by build/plovik-command-names;\n"
        "// edit the table, then run `build/plovik-command-names > web/shell/host-commands.ts`.\n\n"
        "/** The name of every command of the app the page may call. */\n"
        "export const HOST_COMMANDS = {\n";
    for (const auto& row : lib::command_table()) {
        out += "  /** " + std::string(row.runs == lib::Runs::Main ? "Main thread" : "Off the main thread") + ", " +
               arguments(row) + (row.answer == lib::Answer::Bytes ? "; answers bytes" : "") + ". */\n";
        out += "  " + camel(row.name) + ": \"" + std::string(row.name) + "\",\n";
    }
    out += "} as const;\n\nexport type HostCommandName = (typeof HOST_COMMANDS)[keyof typeof HOST_COMMANDS];\n";
    std::fputs(out.c_str(), stdout);
    return 0;
}
