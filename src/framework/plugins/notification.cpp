/*
 * Turns JSON requests into GNotification calls on the application that the plugin's getter
 * returns. Sending and withdrawing meet only in the id text: both derive it through the same
 * helper, so a notification is taken back by the id it was sent with. The getter is asked again on
 * each call, and sending needs an application that is already registered.
 */
#include "notification.h"

namespace framework::plugins::notification {
namespace {

std::string id_text(const json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number_integer()) return std::to_string(v.get<std::int64_t>());
    return "";
}

}  // namespace

Result Plugin::notify(const json& args) {
    const json& o = args.contains("options") && args["options"].is_object() ? args["options"] : args;
    auto title = string_arg(o, "title");
    if (!title) return std::unexpected(title.error());
    GApplication* app = app_();
    if (!app || !g_application_get_is_registered(app)) return std::unexpected(std::string("Notifications need the running application."));
    GNotification* n = g_notification_new(title->c_str());
    if (o.contains("body") && o["body"].is_string()) g_notification_set_body(n, o["body"].get<std::string>().c_str());
    std::string id = o.contains("id") ? id_text(o["id"]) : "";
    // A missing, empty or unusable id gets a generated one, "plovik-1" first and then "plovik-2";
    // the reply does not carry it.
    if (id.empty()) id = "plovik-" + std::to_string(next_id_++);
    g_application_send_notification(app, id.c_str(), n);
    g_object_unref(n);
    return Reply(json(nullptr));
}

Result Plugin::batch(const json& args) {
    if (!args.contains("notifications") || !args["notifications"].is_array()) return std::unexpected(std::string("The argument \"notifications\" must be a list."));
    for (const json& n : args["notifications"]) {
        // Items go out one by one, so when the third fails its error is returned with the first
        // two already sent.
        auto r = notify(n);
        if (!r) return r;
    }
    return Reply(json(nullptr));
}

Result Plugin::cancel(const json& args) {
    if (!args.contains("notifications") || !args["notifications"].is_array()) return std::unexpected(std::string("The argument \"notifications\" must be a list."));
    GApplication* app = app_();
    // Unlike notify, a missing application is a success here, as there is nothing to withdraw
    // from.
    if (!app) return Reply(json(nullptr));
    for (const json& id : args["notifications"]) {
        std::string text = id_text(id);
        if (!text.empty()) g_application_withdraw_notification(app, text.c_str());
    }
    return Reply(json(nullptr));
}

Result Plugin::register_listener(const json& args) {
    if (!args.contains("event") || !args["event"].is_string()) return std::unexpected(std::string("The argument \"event\" is missing."));
    return Reply(json(next_listener_++));
}

}  // namespace framework::plugins::notification
