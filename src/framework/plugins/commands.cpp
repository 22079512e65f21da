/*
 * Connects the shared plugin state to the framework and gathers the rows of all plugin groups into
 * one table. The `Services` constructor supplies the callbacks through which plugins send menu
 * picks, end the app, reach the updater and make channels. Command handlers get that state by
 * reference, and the helpers here turn a plugin's result into an answer or a rejection.
 */
#include "commands.h"

#include "events/names.h"
#include "framework/application.h"
#include "framework/context.h"
#include "framework/events.h"

namespace framework::plugins {

namespace {
std::function<void(const std::string&)>& tray_pick() {
    // A local static exists from the first call on, whatever order other files initialise in. It
    // stays empty until `on_tray_pick` sets it.
    static std::function<void(const std::string&)> handler;
    return handler;
}
}  // namespace

void on_tray_pick(std::function<void(const std::string& id)> handler) { tray_pick() = std::move(handler); }

// `menu` is declared before `tray` in the struct, so it is already built when the tray takes it.
Services::Services()
    : menu([](const std::string& window, const std::string& id) {
          // A tray menu belongs to no window: the app's router decides, else every window hears its picks.
          if (window.empty() && tray_pick())
              tray_pick()(id);
          else if (window.empty())
              framework::emit_all(events::menu_event, id);
          else
              framework::emit_to(window, events::menu_event, id);
      }),
      tray(menu),
      process([](int code) { framework::exit(code); }),
      updater([]() -> updater::Plugin& {
          // One updater serves the whole process, and its settings are read once, on the first
          // call.
          static updater::Plugin plugin(updater::settings_from(framework::context()));
          return plugin;
      }),
      channel([](const json& arg, std::uint64_t view_id) -> std::optional<Channel> {
          auto c = framework::Channel::parse(arg, view_id);
          if (!c) return std::nullopt;
          return *c;
      }) {}

Services& services() {
    static Services shared;
    return shared;
}

void answer(const framework::Responder& responder, Result result) {
    if (!result) {
        responder.reject(result.error());
        return;
    }
    responder.answer(std::move(*result));
}

void answer(const framework::Invocation& invocation, Result result) { answer(invocation.responder, std::move(result)); }

std::optional<Channel> channel_arg(Services& s, const framework::Invocation& invocation, const char* name) {
    auto it = invocation.args.find(name);
    if (it == invocation.args.end()) return std::nullopt;
    // Empty for a missing argument as well as for one the factory does not recognise, so callers
    // cannot tell the two apart.
    return s.channel(*it, invocation.view_id);
}

Commands all_commands(Services& s) {
    Commands out;
    add_fs_commands(out, s);
    add_shell_commands(out, s);
    add_dialog_commands(out, s);
    add_opener_commands(out, s);
    add_clipboard_commands(out, s);
    add_notification_commands(out, s);
    add_process_commands(out, s);
    add_updater_commands(out, s);
    add_resources_commands(out, s);
    add_menu_commands(out, s);
    add_window_ext_commands(out, s);
    add_webview_commands(out, s);
    add_deep_link_commands(out, s);
    add_image_commands(out, s);
    add_tray_commands(out, s);
    return out;
}

}  // namespace framework::plugins
