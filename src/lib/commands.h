#pragma once
// The program's 65 commands: the table (name, thread, argument keys and types, what the host
// supplies, handler) and the dispatcher that carries a page's invocation to a row.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/command_form.h"
#include "framework/invoke.h"
#include "lib/arguments.h"

namespace lib {

using framework::Runs;
using ArgSpec = framework::ArgSpecOf<ArgType>;

// Parameters the host supplies itself, never read from the page's JSON.
enum Supplies : unsigned {
    kNone = 0,
    kApp = 1,
    kWindow = 2,
    kPending = 4,    // open::Pending
    kRestored = 8,   // restore::Restored
    kRemote = 16,    // background::Remote
};

// A successful answer is JSON, or the raw bytes of `render_frames`.
using framework::Answer;
// How a failure travels: a text, or the `CredentialError` record {code, message}.
enum class Failure { Text, Credential };

// What a handler gets: the row's name, the arguments read by their keys (absent optional ones are
// std::monostate), and the calling window.
struct Call {
    std::string_view command;
    std::span<const ArgSpec> specs;
    std::vector<Value> args;  // in the order of `specs`
    std::string window_label;
    std::uint64_t view_id = 0;
    const framework::Responder* responder = nullptr;  // the invocation's
    mutable bool later = false;                       // set by answer_later

    // For a handler whose work ends later (a main-thread row waiting on the main loop): the
    // invocation's responder, which the dispatcher then leaves to the handler to answer.
    framework::Responder answer_later() const {
        later = true;
        return *responder;
    }

    // The argument `key`; a key the row does not declare is a fault of the handler and stops the process.
    template <class T>
    const T& arg(std::string_view key) const { return std::get<T>(args.at(index_of(key))); }
    template <class T>
    const T* optional_arg(std::string_view key) const { return std::get_if<T>(&args.at(index_of(key))); }

private:
    std::size_t index_of(std::string_view key) const;
};

using Handler = framework::Reply (*)(const Call&);

struct Command {
    std::string_view name;
    Runs runs;
    std::vector<ArgSpec> args;
    unsigned supplies;
    Answer answer;
    Failure failure;
    Handler handler;
};

std::span<const Command> command_table();
const Command* find_command(std::string_view name);

// Reads the arguments in table order; the failure is the whole invalid-args sentence.
std::expected<std::vector<Value>, std::string> read_arguments(const Command& command, const nlohmann::json& args,
                                                              std::uint64_t view_id);

// The command hook: false when the name is none of the 65 (the framework then answers
// "Command {} not found"). Main commands answer before it returns; async ones run on the runtime.
bool dispatch(framework::Invocation& invocation);

// Installs every host command, in this one place: the app's table above as the command hook (unless
// a test host installed its own first), the framework's built-in plugin table and the plugins'
// table. Main thread, before `run`.
void install_commands();

// Runs one row on the calling thread (arguments read first) and answers the invocation with its
// reply, unless the handler took the responder to answer later.
void answer_command(const Command& command, const framework::Invocation& invocation);

// What a handler that took the responder (`Call::answer_later`) returns; it is never sent.
inline framework::Reply answered_later() { return nlohmann::json(nullptr); }

// The rejection of a command whose feature is not built in this version.
framework::Reply not_available(const Call& call);

namespace testing {
// Replaces a row's handler; nullptr puts the row's own back.
void override_handler(std::string_view name, Handler handler);
}

}  // namespace lib
