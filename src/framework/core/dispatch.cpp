/*
 * Routes each invocation from a page to the code that answers it. Names starting with "plugin:"
 * pass the access check and are then looked up in the plugin table; other names go to the single
 * application hook. Plugin rows are wrapped on installation so that they run on their declared
 * thread and answer with their declared kind. The table has no lock, so rows must be registered
 * before other threads dispatch.
 */
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <mutex>

#include "framework/application.h"
#include "framework/context.h"
#include "framework/invoke.h"
#include "framework/plugin.h"
#include "framework/quote.h"
#include "framework/runtime.h"

namespace framework {
namespace {
// Guards `command_hook` while it is set, tested or copied, not while the hook runs.
std::mutex hook_mutex;
CommandHook command_hook;

std::map<std::string, PluginCommand, std::less<>>& plugin_commands() {
    static std::map<std::string, PluginCommand, std::less<>> commands;
    return commands;
}

std::string not_found(const std::string& name) { return "Command " + quote_input(name) + " not found"; }

// Covers only what happens before `run` returns; a job handed to another thread runs outside this
// try. If the command had already answered when it threw, the rejection is dropped.
template <class F>
void guarded(Invocation& invocation, F run) {
    // A command that throws answers with its message rather than taking the host down.
    try {
        run();
    } catch (const std::exception& e) {
        invocation.responder.reject(std::string(e.what()));
    } catch (...) {
        invocation.responder.reject("The command " + quote_input(invocation.command) + " failed.");
    }
}
}  // namespace

void set_command_hook(CommandHook hook) {
    std::lock_guard lock(hook_mutex);
    command_hook = std::move(hook);
}

bool has_command_hook() {
    std::lock_guard lock(hook_mutex);
    return static_cast<bool>(command_hook);
}

void register_plugin_command(std::string key, PluginCommand command) {
    if (!plugin_commands().emplace(key, std::move(command)).second) {
        std::fprintf(stderr, "programming error: plugin command %s registered twice\n", key.c_str());
        std::abort();
    }
}

void install_plugin_commands(PluginTable table) {
    for (auto& row : table) {
        // The key is copied first because the order in which arguments are evaluated is not fixed:
        // the row could be moved from before its key was read.
        std::string key = row.key;
        register_plugin_command(std::move(key), prepared(std::move(row)));
    }
}

PluginCommand prepared(PluginRow row, Offload offload) {
    return [key = row.key, runs = row.runs, answer = row.answer, run = std::move(row.run), offload = std::move(offload)](
               Invocation& invocation, const acl::Grant& grant) {
        // A success of the wrong kind is a fault of the handler; the page gets a sentence, not a stray value.
        invocation.responder = Responder([outer = invocation.responder, key, answer](Reply reply) {
            const bool wrong = (answer == Answer::Json && std::holds_alternative<Bytes>(reply)) ||
                               (answer == Answer::Bytes && std::holds_alternative<nlohmann::json>(reply));
            if (wrong) outer.reject(key + " gave an answer of the wrong kind.");
            else outer.answer(std::move(reply));
        });
        if (runs == Runs::Main) return run(invocation, grant);
        // The job owns the invocation, since the caller's reference may be gone when it runs.
        // `run` is copied because the row can be called again.
        auto job = [run, invocation = std::move(invocation), grant]() mutable { run(invocation, grant); };
        // A given `offload` takes both Async and Blocking work.
        if (offload) offload(std::move(job));
        else if (runs == Runs::Blocking) spawn_blocking(std::move(job));
        else spawn(std::move(job));
    };
}

void dispatch(Invocation invocation) {
    if (invocation.command.starts_with("plugin:")) {
        // Every page that reaches the bridge is of the app's own origin, so the call is local.
        auto grant = acl::check(authority(), invocation.command, invocation.window_label, true);
        if (!grant) {
            invocation.responder.reject(grant.error());
            return;
        }
        auto found = plugin_commands().find(invocation.command);
        if (found == plugin_commands().end()) {
            invocation.responder.reject(not_found(invocation.command));
            return;
        }
        guarded(invocation, [&] { found->second(invocation, *grant); });
        return;
    }
    // Copying the hook lets it run without the lock, so it may call set_command_hook itself, and
    // it stays alive if replaced meanwhile.
    CommandHook hook;
    {
        std::lock_guard lock(hook_mutex);
        hook = command_hook;
    }
    guarded(invocation, [&] {
        // A hook returns false for a name it does not know.
        if (!hook || !hook(invocation)) invocation.responder.reject(not_found(invocation.command));
    });
}

}  // namespace framework
