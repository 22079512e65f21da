/*
 * Carries answers from commands back to whoever asked. A Responder delivers one reply and drops
 * later ones; a Channel delivers a run of numbered messages followed by an end mark. Both are
 * handles on shared state, so copies of a responder share its single answer and copies of a
 * channel share its numbering and its closing.
 */
#include "framework/invoke.h"

#include <atomic>
#include <charconv>
#include <mutex>

#include "framework/core/bridge_internal.h"
#include "framework/quote.h"

namespace framework {

struct Responder::Shared {
    Deliver deliver;
    std::atomic<bool> done{false};

    bool give(Reply reply) {
        // The exchange reads and sets the flag in one step, so when two threads answer at once
        // only the first delivers and the other gets false.
        if (done.exchange(true)) return false;
        if (deliver) deliver(std::move(reply));
        return true;
    }
    // Runs when the last copy goes away. A handler that drops its responder without answering
    // still gives the caller an outcome.
    ~Shared() {
        if (!done.load() && deliver) deliver(Rejection{kNoAnswer});
    }
};

Responder::Responder(Deliver deliver) : shared_(std::make_shared<Shared>()) { shared_->deliver = std::move(deliver); }

bool Responder::answer(Reply reply) const { return shared_ && shared_->give(std::move(reply)); }
bool Responder::resolve(nlohmann::json value) const { return answer(std::move(value)); }
bool Responder::resolve_bytes(std::vector<std::uint8_t> bytes) const { return answer(Bytes{std::move(bytes)}); }
bool Responder::reject(nlohmann::json error) const { return answer(Rejection{std::move(error)}); }
// A responder without shared state counts as answered, since nothing can be delivered through it.
bool Responder::answered() const { return !shared_ || shared_->done.load(); }

struct Channel::Shared {
    std::uint64_t view_id = 0;
    std::uint64_t page = 0;
    std::uint32_t id = 0;
    // Guards `next` and `closed`; the other fields are set before the channel is handed out and do
    // not change afterwards.
    std::mutex mutex;
    std::uint64_t next = 0;
    bool closed = false;
    // Set for a channel made by `to`: messages go to these instead of the bridge.
    bool local = false;
    std::function<void(const nlohmann::json&)> on_message;
    std::function<void()> on_end;
};

std::expected<Channel, std::string> Channel::parse(const nlohmann::json& value, std::uint64_t view_id,
                                                   std::uint64_t page) {
    if (!value.is_string()) return std::unexpected(std::string("A channel must be passed as its text \"__CHANNEL__:{id}\"."));
    const auto& text = value.get_ref<const std::string&>();
    if (!std::string_view(text).starts_with(kPrefix))
        return std::unexpected("\"" + quote_input(text) + "\" is not a channel.");
    auto digits = std::string_view(text).substr(kPrefix.size());
    std::uint32_t id = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
    // "7" gives id 7. "7x" stops before the end and "4294967296" does not fit 32 bits, so both are
    // refused.
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size())
        return std::unexpected("\"" + quote_input(text) + "\" does not name a channel by a number.");
    auto shared = std::make_shared<Shared>();
    shared->view_id = view_id;
    shared->page = page;
    shared->id = id;
    return Channel(std::move(shared));
}

std::expected<Channel, std::string> Channel::from_arg(const Invocation& invocation, std::string_view key) {
    auto found = invocation.args.find(key);
    if (found == invocation.args.end()) return std::unexpected("missing channel argument `" + std::string(key) + "`");
    // The view and page come from the invocation, not from the argument, which ties the channel to
    // the page that made the call.
    return parse(*found, invocation.view_id, invocation.page);
}

Channel Channel::to(std::function<void(const nlohmann::json&)> on_message, std::function<void()> on_end) {
    auto shared = std::make_shared<Shared>();
    shared->local = true;
    shared->on_message = std::move(on_message);
    shared->on_end = std::move(on_end);
    return Channel(std::move(shared));
}

std::uint32_t Channel::id() const { return shared_->id; }

void Channel::send(nlohmann::json message) const {
    // Numbering and delivery share the lock so the page sees the indexes it was promised.
    std::lock_guard lock(shared_->mutex);
    if (shared_->closed) return;
    if (shared_->local) {
        // Runs with the lock held, so the function must not send on or close this same channel:
        // the mutex is not recursive and would deadlock.
        if (shared_->on_message) shared_->on_message(message);
        return;
    }
    detail::run_callback(shared_->view_id, shared_->id, {{"index", shared_->next++}, {"message", std::move(message)}},
                         shared_->page);
}

void Channel::close() const {
    std::lock_guard lock(shared_->mutex);
    // A second close does nothing, so the end is delivered once.
    if (shared_->closed) return;
    shared_->closed = true;
    if (shared_->local) {
        if (shared_->on_end) shared_->on_end();
        return;
    }
    // The end carries the number of messages sent: after indexes 0, 1 and 2 it is 3, so the
    // receiver can tell whether any are still outstanding.
    detail::run_callback(shared_->view_id, shared_->id, {{"index", shared_->next}, {"end", true}}, shared_->page);
}

}  // namespace framework
