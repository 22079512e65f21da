// Invocations from a page: the command, its arguments, the calling window and the one answer.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace framework {

// Raw bytes answered as application/octet-stream (an ArrayBuffer in the page).
struct Bytes {
    std::vector<std::uint8_t> data;
    bool operator==(const Bytes&) const = default;
};
// A failed command: the page's promise rejects with this JSON value (a text or a record).
struct Rejection {
    nlohmann::json error;
};
using Reply = std::variant<nlohmann::json, Bytes, Rejection>;

// Answers one invocation exactly once, from any thread: the first answer wins and later ones
// are ignored. When the last copy goes away unanswered the page gets a rejection, so that no
// promise waits forever. An answer for a page that went away is dropped.
class Responder {
public:
    using Deliver = std::function<void(Reply)>;
    explicit Responder(Deliver deliver);

    bool resolve(nlohmann::json value) const;
    bool resolve_bytes(std::vector<std::uint8_t> bytes) const;
    bool reject(nlohmann::json error) const;
    bool answer(Reply reply) const;
    bool answered() const;

    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
};

inline constexpr const char* kNoAnswer = "The command ended without an answer.";

struct Invocation {
    std::string command;
    nlohmann::json args = nlohmann::json::object();  // always an object
    std::string window_label;                        // the web view that sent it, never the page's word
    std::uint64_t view_id = 0;                       // that web view, for channels
    Responder responder;
    // The page in that web view that sent it; a reply or channel message for an earlier page is
    // dropped, so a reloaded page never gets what was meant for the one before.
    std::uint64_t page = 0;
};

// A streaming channel the page passed as the argument "__CHANNEL__:{id}". Messages go out
// numbered from 0; close() sends the end marker. Any thread; copies share the numbering.
class Channel {
public:
    static constexpr std::string_view kPrefix = "__CHANNEL__:";

    // Reads the channel argument `key` of the invocation.
    static std::expected<Channel, std::string> from_arg(const Invocation& invocation, std::string_view key);
    // Reads a channel value sent by the web view `view_id` (from its page `page`; 0: whichever page
    // it shows when a message goes out).
    static std::expected<Channel, std::string> parse(const nlohmann::json& value, std::uint64_t view_id,
                                                     std::uint64_t page = 0);
    // A channel whose messages go to functions in this process rather than to a page: what a test
    // records, or work that reports to other host code. Either function may be empty.
    static Channel to(std::function<void(const nlohmann::json&)> on_message, std::function<void()> on_end);

    std::uint32_t id() const;
    void send(nlohmann::json message) const;
    void close() const;  // once; sends after it are dropped

    struct Shared;

private:
    explicit Channel(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
    std::shared_ptr<Shared> shared_;
};

// The app's own commands (no "plugin:" prefix) go to one hook. It returns true when it took the
// invocation (and answers through the responder), false when the name is not one of its commands.
using CommandHook = std::function<bool(Invocation&)>;
void set_command_hook(CommandHook hook);
bool has_command_hook();

// Delivers an invocation on the main thread: plugin commands through the access check to their
// plugin, every other name to the command hook; unknown names reject with "Command {} not found".
void dispatch(Invocation invocation);

}  // namespace framework
