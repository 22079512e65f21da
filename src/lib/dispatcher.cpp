/*
 * Takes a command call from the page to its handler and sends the reply back. dispatch finds the
 * command's row by name and runs answer_command at once or on a spawned task. answer_command turns
 * the JSON arguments into values, picks the handler, and checks the kind of its reply before
 * answering. The map of overrides is state shared between threads, so it is reached under its
 * mutex.
 */
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

#include "framework/runtime.h"
#include "lib/commands.h"

namespace lib {
namespace {

std::mutex overrides_mutex;
// Callers hold overrides_mutex. The transparent std::less<> lets a lookup use a key that is not a
// std::string.
std::map<std::string, Handler, std::less<>>& overrides() {
    static std::map<std::string, Handler, std::less<>> map;
    return map;
}

// An override wins over the table's own handler. The handler is returned by value, so the lock is
// gone before it runs and a slow handler does not hold up other calls.
Handler handler_of(const Command& command) {
    std::lock_guard lock(overrides_mutex);
    auto found = overrides().find(command.name);
    return found == overrides().end() ? command.handler : found->second;
}

framework::Reply text_rejection(std::string text) { return framework::Rejection{nlohmann::json(std::move(text))}; }

}  // namespace

// The index found in specs also fits the values, because read_arguments pushes exactly one value
// per spec, in order. An unknown key ends the process.
std::size_t Call::index_of(std::string_view key) const {
    for (std::size_t i = 0; i < specs.size(); ++i)
        if (specs[i].key == key) return i;
    std::fprintf(stderr, "The command %.*s has no argument %.*s.\n", int(command.size()), command.data(), int(key.size()), key.data());
    std::abort();
}

const Command* find_command(std::string_view name) {
    for (const auto& row : command_table())
        if (row.name == name) return &row;
    return nullptr;
}

// Stops at the first bad argument. Keys in args that no spec names are ignored.
std::expected<std::vector<Value>, std::string> read_arguments(const Command& command, const nlohmann::json& args,
                                                              std::uint64_t view_id) {
    std::vector<Value> values;
    values.reserve(command.args.size());
    for (const auto& spec : command.args) {
        const std::string key(spec.key);
        auto invalid = [&](const std::string& reason) {
            return std::unexpected("invalid args `" + key + "` for command `" + std::string(command.name) + "`: " + reason);
        };
        // Arguments that are not an object count as having no keys, so a command with only
        // optional arguments still runs.
        auto found = args.is_object() ? args.find(key) : args.end();
        // A null for an optional key counts as absent; a null for a required key goes on to
        // read_value.
        if (found == args.end() || (found->is_null() && spec.optional)) {
            if (spec.optional) {
                values.emplace_back(std::monostate{});
                continue;
            }
            return invalid("the required key `" + key + "` is missing");
        }
        auto value = read_value(spec.type, *found, view_id);
        if (!value) return invalid(value.error());
        values.push_back(std::move(*value));
    }
    return values;
}

framework::Reply not_available(const Call& call) {
    std::string message = std::string(call.command) + " is not available yet.";
    const Command* row = find_command(call.command);
    if (row && row->failure == Failure::Credential)
        return framework::Rejection{{{"code", "unavailable"}, {"message", message}}};
    return text_rejection(std::move(message));
}

void answer_command(const Command& command, const framework::Invocation& invocation) {
    auto values = read_arguments(command, invocation.args, invocation.view_id);
    if (!values) {
        invocation.responder.answer(text_rejection(values.error()));
        return;
    }
    Call call{command.name, command.args, std::move(*values), invocation.window_label, invocation.view_id, &invocation.responder};
    framework::Reply reply = handler_of(command)(call);
    // With later set, the returned reply is discarded and nothing is answered from here.
    if (call.later) return;
    // A success of the wrong kind is a fault of the handler; the page gets a sentence, not a stray value.
    const bool bytes = std::holds_alternative<framework::Bytes>(reply);
    const bool json = std::holds_alternative<nlohmann::json>(reply);
    // A Rejection is neither bytes nor JSON, so it passes through unchanged.
    if ((command.answer == Answer::Bytes && json) || (command.answer == Answer::Json && bytes))
        reply = text_rejection(std::string(command.name) + " gave an answer of the wrong kind.");
    invocation.responder.answer(std::move(reply));
}

// On false the invocation is untouched; on true it may have been moved from.
bool dispatch(framework::Invocation& invocation) {
    const Command* command = find_command(invocation.command);
    if (!command) return false;
    if (command->runs == Runs::Main) {
        answer_command(*command, invocation);
        return true;
    }
    // The task takes the invocation over; an answer for a page that went away is dropped by the responder.
    auto task = [command, invocation = std::move(invocation)]() { answer_command(*command, invocation); };
    if (command->runs == Runs::Blocking)
        framework::spawn_blocking(std::move(task));
    else
        framework::spawn(std::move(task));
    return true;
}

namespace testing {
void override_handler(std::string_view name, Handler handler) {
    std::lock_guard lock(overrides_mutex);
    if (handler) overrides()[std::string(name)] = handler;
    else overrides().erase(std::string(name));
}
}  // namespace testing

}  // namespace lib
