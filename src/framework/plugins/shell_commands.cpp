// The `shell` commands: the program and its arguments checked against the shell scope first.
#include "commands.h"

namespace framework::plugins {
namespace {
using namespace table_words;
}  // namespace

// Registers the four commands. The handlers keep a reference to s, so s has to outlive them. All
// run on the main thread, where the plugin's unlocked state and its GLib callbacks live.
void add_shell_commands(Commands& out, Services& s) {
    const std::vector<PluginArgSpec> command{{"program", Text}, {"args", Any, opt}, {"options", Object, opt}};
    std::vector<PluginArgSpec> spawn = command;
    spawn.push_back({"onEvent", Channel});
    // Shared by spawn and execute: parses first, then asks the grant about the program name and
    // its arguments. The entry it returns, not the page's text, decides which file is started.
    auto admitted = [](const framework::Invocation& inv, const framework::acl::Grant& grant)
        -> std::expected<std::pair<shell::Command, framework::acl::ShellEntry>, std::string> {
        auto command = shell::parse_command(inv.args);
        if (!command) return std::unexpected(command.error());
        auto entry = framework::acl::shell_program_allowed(grant, command->program, command->args);
        if (!entry) return std::unexpected(entry.error());
        return std::pair{std::move(*command), std::move(*entry)};
    };
    out.push_back({"plugin:shell|spawn", Runs::Main, spawn, Answer::Json, [&s, admitted](framework::Invocation& inv, const framework::acl::Grant& grant) {
                       auto ok = admitted(inv, grant);
                       if (!ok) return answer(inv, std::unexpected(ok.error()));
                       // Looked up only after the command was admitted and before anything starts,
                       // so a bad channel leaves no process behind.
                       auto channel = channel_arg(s, inv, "onEvent");
                       if (!channel) return answer(inv, std::unexpected(std::string("The argument \"onEvent\" is not a channel.")));
                       answer(inv, s.shell.spawn(ok->first, ok->second, std::move(*channel)));
                   }});
    out.push_back({"plugin:shell|execute", Runs::Main, command, Answer::Json, [&s, admitted](framework::Invocation& inv, const framework::acl::Grant& grant) {
                       auto ok = admitted(inv, grant);
                       if (!ok) return answer(inv, std::unexpected(ok.error()));
                       // The answer comes after this handler has returned, so the responder is
                       // copied instead of keeping the reference to inv.
                       s.shell.execute(ok->first, ok->second, [responder = inv.responder](Result r) { answer(responder, std::move(r)); });
                   }});
    // The grant is not consulted for stdin_write and kill: an id finds only programs that
    // Plugin::spawn has put into its map.
    out.push_back({"plugin:shell|stdin_write", Runs::Main, {{"pid", Number}, {"buffer", Bytes}}, Answer::Json, [&s](framework::Invocation& inv, const framework::acl::Grant&) { answer(inv, s.shell.stdin_write(inv.args)); }});
    out.push_back({"plugin:shell|kill", Runs::Main, {{"pid", Number}}, Answer::Json, [&s](framework::Invocation& inv, const framework::acl::Grant&) { answer(inv, s.shell.kill(inv.args)); }});
}

}  // namespace framework::plugins
