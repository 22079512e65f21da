// Desktop notifications through the running application (GNotification). The mobile facilities
// (channels, pending and active lists, action types) answer as a desktop has them.
#pragma once

#include <functional>

#include <gio/gio.h>

#include "common.h"

namespace framework::plugins::notification {

class Plugin {
public:
    // `app` gives the registered application that sends the notifications.
    explicit Plugin(std::function<GApplication*()> app = [] { return g_application_get_default(); }) : app_(std::move(app)) {}

    // {title, body, id?} or the same inside `options`.
    Result notify(const json& args);
    // {notifications: [...]}: each as notify.
    Result batch(const json& args);
    // {notifications: [id, ...]}: withdraws those that are still shown.
    Result cancel(const json& args);

    Result is_permission_granted(const json&) { return Reply(json(true)); }
    Result request_permission(const json&) { return Reply(json("granted")); }
    Result permission_state(const json&) { return Reply(json("granted")); }
    Result check_permissions(const json&) { return Reply(json("granted")); }
    // Listeners for notification actions: the desktop notifications sent here carry no actions.
    Result register_listener(const json& args);
    Result remove_listener(const json&) { return Reply(json(nullptr)); }
    Result list_channels(const json&) { return Reply(json::array()); }
    Result create_channel(const json&) { return Reply(json(nullptr)); }
    Result delete_channel(const json&) { return Reply(json(nullptr)); }
    Result get_pending(const json&) { return Reply(json::array()); }
    Result get_active(const json&) { return Reply(json::array()); }
    Result remove_active(const json&) { return Reply(json(nullptr)); }
    Result register_action_types(const json&) { return Reply(json(nullptr)); }

private:
    std::function<GApplication*()> app_;
    unsigned next_id_ = 1;
    unsigned next_listener_ = 1;
};

}  // namespace framework::plugins::notification
