// The `dialog`, `opener`, `clipboard-manager`, `notification`, `process` and `updater` commands.
#include "commands.h"

#include "framework/application.h"
#include "framework/context.h"
#include "framework/events.h"
#include "framework/main_thread.h"
#include "framework/window.h"

#include <webkit2/webkit2.h>
#include "framework/quote.h"

namespace framework::plugins {

namespace {
// Files the user chose in the open or save dialog are the page's to read and write; a folder picked
// for its location is not a grant of everything in it.
void allow_chosen_files(Services& s, const Result& result) {
    if (!result || !std::holds_alternative<json>(*result)) return;
    const json& chosen = std::get<json>(*result);
    auto take = [&](const json& path) {
        if (path.is_string()) s.picked.chose(path.get<std::string>());
    };
    if (chosen.is_array())
        for (const auto& path : chosen) take(path);
    else
        take(chosen);
}
}  // namespace

void add_dialog_commands(Unformed& out, Services& s) {
    using Method = void (dialog::Plugin::*)(const json&, GtkWindow*, std::function<void(Result)>);
    const std::pair<const char*, Method> methods[] = {
        {"open", &dialog::Plugin::open}, {"save", &dialog::Plugin::save}, {"message", &dialog::Plugin::message}};
    for (auto [name, method] : methods)
        out.push_back({std::string("plugin:dialog|") + name, [&s, method](framework::Invocation& inv, const framework::acl::Grant&) {
                           // The calling window owns the dialog, so it stays above it.
                           GtkWindow* parent = nullptr;
                           if (auto w = framework::get_window(inv.window_label)) parent = static_cast<GtkWindow*>(w->native_window());
                           // Only files picked to open or save become reachable; a picked folder widens nothing.
                           const bool keep_picks = method != &dialog::Plugin::message && !bool_opt(options_arg(inv.args), "directory", false);
                           (s.dialog.*method)(inv.args, parent, [&s, keep_picks, responder = inv.responder](Result r) {
                               if (keep_picks) allow_chosen_files(s, r);
                               answer(responder, std::move(r));
                           });
                       }});
}

void add_opener_commands(Unformed& out, Services& s) {
    out.push_back({"plugin:opener|open_url", [&s](framework::Invocation& inv, const framework::acl::Grant& grant) {
                       answer(inv, s.opener.open_url(inv.args, [grant](const std::string& url) { return framework::acl::url_allowed(grant, url); }));
                   }});
    out.push_back({"plugin:opener|open_path", [&s](framework::Invocation& inv, const framework::acl::Grant& grant) {
                       answer(inv, s.opener.open_path(inv.args, [grant](const std::string& p) { return framework::acl::path_allowed(grant, p).has_value(); }));
                   }});
    out.push_back({"plugin:opener|reveal_item_in_dir", [&s](framework::Invocation& inv, const framework::acl::Grant&) {
                       // Waits for the file manager's answer, so it runs off the main thread.
                       s.blocking([&s, inv = std::move(inv)] { answer(inv, s.opener.reveal_item_in_dir(inv.args)); });
                   }});
}

void add_clipboard_commands(Unformed& out, Services& s) {
    out.push_back({"plugin:clipboard-manager|write_text",
                   [&s](framework::Invocation& inv, const framework::acl::Grant&) { answer(inv, s.clipboard.write_text(inv.args)); }});
    out.push_back({"plugin:clipboard-manager|write_html",
                   [&s](framework::Invocation& inv, const framework::acl::Grant&) { answer(inv, s.clipboard.write_html(inv.args)); }});
    out.push_back({"plugin:clipboard-manager|read_text", [&s](framework::Invocation& inv, const framework::acl::Grant&) {
                       s.clipboard.read_text([responder = inv.responder](Result r) { answer(responder, std::move(r)); });
                   }});
}

void add_notification_commands(Unformed& out, Services& s) {
    using Method = Result (notification::Plugin::*)(const json&);
    const std::pair<const char*, Method> methods[] = {
        {"notify", &notification::Plugin::notify},
        {"show", &notification::Plugin::notify},
        {"batch", &notification::Plugin::batch},
        {"cancel", &notification::Plugin::cancel},
        {"is_permission_granted", &notification::Plugin::is_permission_granted},
        {"request_permission", &notification::Plugin::request_permission},
        {"permission_state", &notification::Plugin::permission_state},
        {"check_permissions", &notification::Plugin::check_permissions},
        {"register_listener", &notification::Plugin::register_listener},
        {"remove_listener", &notification::Plugin::remove_listener},
        {"list_channels", &notification::Plugin::list_channels},
        {"create_channel", &notification::Plugin::create_channel},
        {"delete_channel", &notification::Plugin::delete_channel},
        {"get_pending", &notification::Plugin::get_pending},
        {"get_active", &notification::Plugin::get_active},
        {"remove_active", &notification::Plugin::remove_active},
        {"register_action_types", &notification::Plugin::register_action_types},
    };
    for (auto [name, method] : methods)
        out.push_back({std::string("plugin:notification|") + name,
                       [&s, method](framework::Invocation& inv, const framework::acl::Grant&) { answer(inv, (s.notification.*method)(inv.args)); }});
}

void add_process_commands(Unformed& out, Services& s) {
    out.push_back({"plugin:process|exit", [&s](framework::Invocation& inv, const framework::acl::Grant&) { answer(inv, s.process.exit(inv.args)); }});
    out.push_back({"plugin:process|restart", [&s](framework::Invocation& inv, const framework::acl::Grant&) { answer(inv, s.process.restart(inv.args)); }});
}

void add_menu_commands(Unformed& out, Services& s) {
    using Method = Result (menu::Plugin::*)(const json&);
    const std::pair<const char*, Method> methods[] = {
        {"new", &menu::Plugin::create},
        {"create_default", &menu::Plugin::create_default},
        {"append", &menu::Plugin::append},
        {"prepend", &menu::Plugin::prepend},
        {"insert", &menu::Plugin::insert},
        {"remove", &menu::Plugin::remove},
        {"remove_at", &menu::Plugin::remove_at},
        {"items", &menu::Plugin::items},
        {"get", &menu::Plugin::get},
        {"text", &menu::Plugin::text},
        {"set_text", &menu::Plugin::set_text},
        {"is_enabled", &menu::Plugin::is_enabled},
        {"set_enabled", &menu::Plugin::set_enabled},
        {"is_checked", &menu::Plugin::is_checked},
        {"set_checked", &menu::Plugin::set_checked},
        {"set_accelerator", &menu::Plugin::set_accelerator},
        {"set_icon", &menu::Plugin::set_icon},
    };
    for (auto [name, method] : methods)
        out.push_back({std::string("plugin:menu|") + name,
                       [&s, method](framework::Invocation& inv, const framework::acl::Grant&) { answer(inv, (s.menu.*method)(inv.args)); }});
    out.push_back({"plugin:menu|popup", [&s](framework::Invocation& inv, const framework::acl::Grant&) {
                       std::string label = inv.args.value("window", inv.window_label);
                       auto w = framework::get_window(label);
                       if (!w) return answer(inv, std::unexpected("There is no window " + framework::quote_input(label) + " to show the menu in."));
                       answer(inv, s.menu.popup(inv.args, static_cast<GtkWidget*>(w->native_web_view()), label));
                   }});
    // The app builds its own menu bar on Linux; a page menu does not replace it.
    for (const char* name : {"set_as_app_menu", "set_as_window_menu"})
        out.push_back({std::string("plugin:menu|") + name, [](framework::Invocation& inv, const framework::acl::Grant&) {
                           answer(inv, std::unexpected(std::string("On Linux the app's menu bar is made by the app itself; a page menu cannot replace it.")));
                       }});
    // Menus of the Mac's application menu bar: nothing to set on Linux.
    for (const char* name : {"set_as_help_menu_for_nsapp", "set_as_windows_menu_for_nsapp"})
        out.push_back({std::string("plugin:menu|") + name, [](framework::Invocation& inv, const framework::acl::Grant&) { answer(inv, Reply(json(nullptr))); }});
}

namespace {
// The window named by `label`, or the caller's own.
std::optional<framework::Window> target_window(const framework::Invocation& inv, std::string& label) {
    label = inv.args.contains("label") && inv.args["label"].is_string() ? inv.args["label"].get<std::string>() : inv.window_label;
    return framework::get_window(label);
}
}  // namespace

void add_window_ext_commands(Unformed& out, Services&) {
    for (const auto& name : window_ext::commands())
        out.push_back({"plugin:window|" + name, [name](framework::Invocation& inv, const framework::acl::Grant&) {
                           std::string label;
                           auto w = target_window(inv, label);
                           if (!w || !w->native_window()) return answer(inv, std::unexpected("There is no window labelled " + framework::quote_input(label) + "."));
                           answer(inv, window_ext::run(name, static_cast<GtkWindow*>(w->native_window()), inv.args));
                       }});
}

void add_webview_commands(Unformed& out, Services&) {
    out.push_back({"plugin:webview|get_all_webviews", [](framework::Invocation& inv, const framework::acl::Grant&) {
                       json list = json::array();
                       for (const auto& label : framework::window_labels()) list.push_back(json{{"label", label}, {"windowLabel", label}});
                       answer(inv, Reply(list));
                   }});
    auto geometry = [](bool size) {
        return [size](framework::Invocation& inv, const framework::acl::Grant&) {
            std::string label;
            auto w = target_window(inv, label);
            auto* view = w ? static_cast<GtkWidget*>(w->native_web_view()) : nullptr;
            if (!view) return answer(inv, std::unexpected("There is no web view labelled " + framework::quote_input(label) + "."));
            GtkAllocation box;
            gtk_widget_get_allocation(view, &box);
            int scale = gtk_widget_get_scale_factor(view);
            answer(inv, Reply(size ? json{{"width", box.width * scale}, {"height", box.height * scale}} : json{{"x", box.x * scale}, {"y", box.y * scale}}));
        };
    };
    out.push_back({"plugin:webview|webview_size", geometry(true)});
    out.push_back({"plugin:webview|webview_position", geometry(false)});
    out.push_back({"plugin:webview|internal_toggle_devtools", [](framework::Invocation& inv, const framework::acl::Grant&) {
                       std::string label;
                       auto w = target_window(inv, label);
                       auto* view = w ? static_cast<WebKitWebView*>(w->native_web_view()) : nullptr;
                       if (!view) return answer(inv, std::unexpected("There is no web view labelled " + framework::quote_input(label) + "."));
                       if (!webkit_settings_get_enable_developer_extras(webkit_web_view_get_settings(view)))
                           return answer(inv, std::unexpected(std::string("The developer tools are off in this build.")));
                       WebKitWebInspector* inspector = webkit_web_view_get_inspector(view);
                       if (webkit_web_inspector_get_web_view(inspector))
                           webkit_web_inspector_close(inspector);
                       else
                           webkit_web_inspector_show(inspector);
                       answer(inv, Reply(json(nullptr)));
                   }});
}

void add_image_commands(Unformed& out, Services& s) {
    using Method = Result (image::Plugin::*)(const json&);
    const std::pair<const char*, Method> methods[] = {{"new", &image::Plugin::create}, {"from_bytes", &image::Plugin::from_bytes}, {"from_path", &image::Plugin::from_path}, {"rgba", &image::Plugin::rgba}, {"size", &image::Plugin::size}};
    for (auto [name, method] : methods)
        out.push_back({std::string("plugin:image|") + name,
                       [&s, method](framework::Invocation& inv, const framework::acl::Grant&) { answer(inv, (s.image.*method)(inv.args)); }});
}

void add_tray_commands(Unformed& out, Services& s) {
    using Method = Result (tray::Plugin::*)(const json&);
    const std::pair<const char*, Method> methods[] = {
        {"new", &tray::Plugin::create},
        {"get_by_id", &tray::Plugin::get_by_id},
        {"remove_by_id", &tray::Plugin::remove_by_id},
        {"set_icon", &tray::Plugin::set_icon},
        {"set_icon_as_template", &tray::Plugin::set_icon_as_template},
        {"set_icon_with_as_template", &tray::Plugin::set_icon_with_as_template},
        {"set_menu", &tray::Plugin::set_menu},
        {"set_show_menu_on_left_click", &tray::Plugin::set_show_menu_on_left_click},
        {"set_temp_dir_path", &tray::Plugin::set_temp_dir_path},
        {"set_title", &tray::Plugin::set_title},
        {"set_tooltip", &tray::Plugin::set_tooltip},
        {"set_visible", &tray::Plugin::set_visible},
    };
    for (auto [name, method] : methods)
        out.push_back({std::string("plugin:tray|") + name,
                       [&s, method](framework::Invocation& inv, const framework::acl::Grant&) { answer(inv, (s.tray.*method)(inv.args)); }});
}

void add_deep_link_commands(Unformed& out, Services& s) {
    out.push_back({"plugin:deep-link|get_current", [&s](framework::Invocation& inv, const framework::acl::Grant&) { answer(inv, s.deep_link.get_current(inv.args)); }});
}

void add_resources_commands(Unformed& out, Services&) {
    out.push_back({"plugin:resources|close", [](framework::Invocation& inv, const framework::acl::Grant&) {
                       auto rid = uint_arg(inv.args, "rid");
                       if (!rid) return answer(inv, std::unexpected(rid.error()));
                       if (*rid > UINT32_MAX || !ResourceTable::shared().close(static_cast<std::uint32_t>(*rid)))
                           return answer(inv, std::unexpected("There is no resource with the id " + std::to_string(*rid) + "."));
                       answer(inv, Reply(json(nullptr)));
                   }});
}

void add_updater_commands(Unformed& out, Services& s) {
    // Network work never runs on the main thread.
    out.push_back({"plugin:updater|check", [&s](framework::Invocation& inv, const framework::acl::Grant&) {
                       s.blocking([&s, inv = std::move(inv)] { answer(inv, s.updater().check(inv.args)); });
                   }});
    out.push_back({"plugin:updater|download", [&s](framework::Invocation& inv, const framework::acl::Grant&) {
                       auto progress = channel_arg(s, inv, "onEvent");
                       s.blocking([&s, inv = std::move(inv), progress] { answer(inv, s.updater().download(inv.args, progress)); });
                   }});
    out.push_back({"plugin:updater|install", [&s](framework::Invocation& inv, const framework::acl::Grant&) {
                       s.blocking([&s, inv = std::move(inv)] { answer(inv, s.updater().install(inv.args)); });
                   }});
    out.push_back({"plugin:updater|download_and_install", [&s](framework::Invocation& inv, const framework::acl::Grant&) {
                       auto progress = channel_arg(s, inv, "onEvent");
                       s.blocking([&s, inv = std::move(inv), progress] { answer(inv, s.updater().download_and_install(inv.args, progress)); });
                   }});
}

}  // namespace framework::plugins
