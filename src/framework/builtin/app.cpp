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

void add_app_commands(PluginTable& out) {
    using enum PluginArg;
    add_main_row(out, "plugin:app|version", {}, [](Invocation& i, const acl::Grant&) { answer_text(i, context().version); });
    add_main_row(out, "plugin:app|name", {}, [](Invocation& i, const acl::Grant&) { answer_text(i, context().product_name); });
    add_main_row(out, "plugin:app|identifier", {}, [](Invocation& i, const acl::Grant&) { answer_text(i, context().identifier); });
    add_main_row(out, "plugin:app|framework_version", {},
                            [](Invocation& i, const acl::Grant&) { answer_text(i, PLOVIK_FRAMEWORK_VERSION); });
    // Only an AppImage says how it was packaged; a plain build is no bundle.
    add_main_row(out, "plugin:app|bundle_type", {}, [](Invocation& i, const acl::Grant&) {
        i.responder.resolve(std::getenv("APPIMAGE") ? nlohmann::json("appimage") : nlohmann::json());
    });
    add_main_row(out, "plugin:app|supports_multiple_windows", {},
                            [](Invocation& i, const acl::Grant&) { i.responder.resolve(true); });
    add_main_row(out, "plugin:app|register_listener", {{"event", Text}, {"handler", Number}}, register_listener);
    add_main_row(out, "plugin:app|remove_listener", {{"id", Number}}, remove_listener);
}

}  // namespace framework::plugins
