// The `event` plugin: the page's listeners, and events from one page to one window or to all.
#include "framework/core/args.h"
#include "framework/core/listeners.h"
#include "framework/plugin.h"
#include "framework/quote.h"

namespace framework::plugins {
namespace {

// {kind: "Any"} listens to every source; {kind: "WebviewWindow" | "Window" | "Webview", label} one window.
std::expected<std::string, std::string> target_label(const Invocation& invocation, bool required) {
    // An absent key and an explicit null are treated alike: an error when the target is required,
    // otherwise the empty label, which stands for no particular window.
    auto found = invocation.args.find("target");
    if (found == invocation.args.end() || found->is_null()) {
        if (!required) return std::string();
        return std::unexpected(args::invalid("target", invocation.command, "missing required key target"));
    }
    // A plain string is taken as the label itself; the object form is unpacked below.
    if (found->is_string()) return found->get<std::string>();
    // The order of the tests matters. Reading a missing key with [] on a const JSON object is
    // undefined, so contains() has to come first.
    if (!found->is_object() || !found->contains("kind") || !(*found)["kind"].is_string())
        return std::unexpected(args::invalid("target", invocation.command, "a target is {kind, label}"));
    auto kind = (*found)["kind"].get<std::string>();
    // Both kinds become the empty label, the same value that emit passes to reach every window.
    if (kind == "Any" || kind == "App") return std::string();
    // The three kinds aren't told apart any further; only the label goes on to the listeners.
    if (kind == "WebviewWindow" || kind == "Window" || kind == "Webview") {
        auto label = found->find("label");
        // An empty label is refused here because the empty string already means "no particular
        // window", and a target meant for one window would turn into one for all.
        if (label == found->end() || !label->is_string() || label->get<std::string>().empty())
            return std::unexpected(args::invalid("target", invocation.command, "the target names no window label"));
        return label->get<std::string>();
    }
    return std::unexpected(args::invalid("target", invocation.command, "unknown target kind " + quote_input(kind)));
}

// Reads and checks the name for all four commands. The error is ready to show, so the callers pass
// it to reject as it is.
std::expected<std::string, std::string> event_name(const Invocation& invocation) {
    auto event = args::required<std::string>(invocation, "event");
    if (!event) return event;
    if (!detail::valid_event_name(*event))
        return std::unexpected(std::string(
            "Event names may only contain letters, digits, '-', '/', ':' and '_', and must not be empty."));
    return event;
}

// Each failed check rejects and returns, so a call is answered once and nothing is registered
// until all arguments have passed. The page receives the value that add_listener returns.
void listen(Invocation& invocation, const acl::Grant&) {
    auto event = event_name(invocation);
    if (!event) return void(invocation.responder.reject(event.error()));
    // With false, a missing target gives the empty label instead of an error.
    auto target = target_label(invocation, false);
    if (!target) return void(invocation.responder.reject(target.error()));
    auto handler = args::required<std::uint32_t>(invocation, "handler");
    if (!handler) return void(invocation.responder.reject(handler.error()));
    invocation.responder.resolve(detail::add_listener(invocation.view_id, *event, *target, *handler, invocation.page));
}

// The event name is only checked. The listener to remove is picked by the caller's view id and the
// given id.
void unlisten(Invocation& invocation, const acl::Grant&) {
    auto event = event_name(invocation);
    if (!event) return void(invocation.responder.reject(event.error()));
    auto id = args::required<std::uint64_t>(invocation, "eventId");
    if (!id) return void(invocation.responder.reject(id.error()));
    detail::remove_listener(invocation.view_id, *id);
    invocation.responder.resolve(nullptr);
}

// Returns a reference, so the null used for a missing payload is static and outlives the call.
// Otherwise the reference points into the invocation's own arguments and is valid only as long as
// they are.
const nlohmann::json& payload_of(const Invocation& invocation) {
    static const nlohmann::json none;
    auto found = invocation.args.find("payload");
    return found == invocation.args.end() ? none : *found;
}

void emit(Invocation& invocation, const acl::Grant&) {
    auto event = event_name(invocation);
    if (!event) return void(invocation.responder.reject(event.error()));
    detail::deliver_event("", *event, payload_of(invocation));
    invocation.responder.resolve(nullptr);
}

void emit_to(Invocation& invocation, const acl::Grant&) {
    auto event = event_name(invocation);
    if (!event) return void(invocation.responder.reject(event.error()));
    // With true, leaving the target out is an error and doesn't silently become a broadcast. An
    // explicit {kind: "Any"} still yields the empty label and then delivers just as emit does.
    auto target = target_label(invocation, true);
    if (!target) return void(invocation.responder.reject(target.error()));
    detail::deliver_event(*target, *event, payload_of(invocation));
    invocation.responder.resolve(nullptr);
}

}  // namespace

void add_event_commands(PluginTable& out) {
    using enum PluginArg;
    constexpr bool opt = true;
    // The handlers above read these keys by name themselves, so renaming a key means changing it
    // in both places. The payload is optional because payload_of supplies null for it.
    const PluginArgSpec event{"event", Text}, target{"target", Object}, payload{"payload", Any, opt};
    out.insert(out.end(), {
        {"plugin:event|listen", Runs::Main, {event, target, {"handler", Number}}, Answer::Json, listen},
        {"plugin:event|unlisten", Runs::Main, {event, {"eventId", Number}}, Answer::Json, unlisten},
        {"plugin:event|emit", Runs::Main, {event, payload}, Answer::Json, emit},
        {"plugin:event|emit_to", Runs::Main, {target, event, payload}, Answer::Json, emit_to},
    });
}

}  // namespace framework::plugins
