// The `app` plugin: the application's identity as the page asks for it.
#include <cstdlib>

#include "framework/application.h"
#include "framework/context.h"
#include "framework/core/args.h"
#include "framework/core/listeners.h"
#include "framework/plugin.h"

#ifndef PLOVIK_FRAMEWORK_VERSION
#define PLOVIK_FRAMEWORK_VERSION "0.0.0"
#endif

namespace framework::plugins {
namespace {

void answer_text(Invocation& invocation, const std::string& text) { invocation.responder.resolve(text); }

// App-level events of the page (there are none on this desktop yet) use the event listeners, under
// their own names so that no window event reaches them.
std::string app_event_name(const std::string& event) { return "plovik-app-event:" + event; }

void register_listener(Invocation& invocation, const acl::Grant&) {
    auto event = args::required<std::string>(invocation, "event");
    if (!event) return void(invocation.responder.reject(event.error()));
    auto handler = args::required<std::uint32_t>(invocation, "handler");
    if (!handler) return void(invocation.responder.reject(handler.error()));
    invocation.responder.resolve(
        detail::add_listener(invocation.view_id, app_event_name(*event), "", *handler, invocation.page));
}

void remove_listener(Invocation& invocation, const acl::Grant&) {
    auto id = args::required<std::uint64_t>(invocation, "id");
    if (!id) return void(invocation.responder.reject(id.error()));
    detail::remove_listener(invocation.view_id, *id);
    invocation.responder.resolve(nullptr);
}

}  // namespace

void add_app_commands(PluginCommandTable& out) {
    out.emplace_back("plugin:app|version", [](Invocation& i, const acl::Grant&) { answer_text(i, context().version); });
    out.emplace_back("plugin:app|name", [](Invocation& i, const acl::Grant&) { answer_text(i, context().product_name); });
    out.emplace_back("plugin:app|identifier", [](Invocation& i, const acl::Grant&) { answer_text(i, context().identifier); });
    out.emplace_back("plugin:app|framework_version",
                            [](Invocation& i, const acl::Grant&) { answer_text(i, PLOVIK_FRAMEWORK_VERSION); });
    // Only an AppImage says how it was packaged; a plain build is no bundle.
    out.emplace_back("plugin:app|bundle_type", [](Invocation& i, const acl::Grant&) {
        i.responder.resolve(std::getenv("APPIMAGE") ? nlohmann::json("appimage") : nlohmann::json());
    });
    out.emplace_back("plugin:app|supports_multiple_windows",
                            [](Invocation& i, const acl::Grant&) { i.responder.resolve(true); });
    out.emplace_back("plugin:app|register_listener", register_listener);
    out.emplace_back("plugin:app|remove_listener", remove_listener);
}

}  // namespace framework::plugins
