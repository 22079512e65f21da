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
using namespace table_words;

// Files the user chose in the open or save dialog are the page's to read and write; a folder picked
// for its location is not a grant of everything in it.
void allow_chosen_files(Services& s, const Result& result) {
    // A failed dialog or a reply that is not JSON grants nothing, and `take` below passes over
    // null and other values that are not strings.
    if (!result || !std::holds_alternative<json>(*result)) return;
    const json& chosen = std::get<json>(*result);
    auto take = [&](const json& path) {
        if (path.is_string()) s.picked.chose(path.get<std::string>());
    };
    // A reply may be one path or an array of them; with ["/a/x.html", "/a/y.html"] both files are
    // recorded one by one, and their folder /a is not.
    if (chosen.is_array())
        for (const auto& path : chosen) take(path);
    else
        take(chosen);
}
}  // namespace

// The three commands share one handler shape: `run` takes a pointer to a dialog method and returns
// a handler that finds the parent window, calls the method and answers from its callback. The
// handler itself sends no answer, so a dialog method that does not call its callback leaves the
// page waiting.
void add_dialog_commands(Commands& out, Services& s) {
    using Method = void (dialog::Plugin::*)(const json&, GtkWindow*, std::function<void(Result)>);
    // The returned handlers keep a reference to the services, which therefore have to outlive the
    // command table. `method` is copied, as the parameter is gone once `run` returns.
    auto run = [&s](Method method) {
        return [&s, method](framework::Invocation& inv, const framework::acl::Grant&) {
            // The calling window owns the dialog, so it stays above it.
            GtkWindow* parent = nullptr;
            if (auto w = framework::get_window(inv.window_label)) parent = static_cast<GtkWindow*>(w->native_window());
            // Only files picked to open or save become reachable; a picked folder widens nothing.
            const bool keep_picks = method != &dialog::Plugin::message && !bool_opt(options_arg(inv.args), "directory", false);
            (s.dialog.*method)(inv.args, parent, [&s, keep_picks, responder = inv.responder](Result r) {
                // Grants come before the answer, so the page can use a path as soon as it receives
                // it, and before std::move(r) gives the result away. The responder was copied out
                // of `inv` because the callback may run after the handler has returned.
                if (keep_picks) allow_chosen_files(s, r);
                answer(responder, std::move(r));
            });
        };
    };
    const PluginArgSpec options{"options", Object, opt};
    out.insert(out.end(), {
        {"plugin:dialog|open", Runs::Main, {options}, Answer::Json, run(&dialog::Plugin::open)},
        {"plugin:dialog|save", Runs::Main, {options}, Answer::Json, run(&dialog::Plugin::save)},
        {"plugin:dialog|message", Runs::Main,
         {{"message", Text}, {"kind", Text, opt}, {"buttons", Any, opt}, {"title", Text, opt}, {"okButtonLabel", Text, opt}, {"cancelButtonLabel", Text, opt}},
         Answer::Json, run(&dialog::Plugin::message)},
    });
}

void add_opener_commands(Commands& out, Services& s) {
    out.insert(out.end(), {
        {"plugin:opener|open_url", Runs::Main, {{"url", Text}}, Answer::Json,
         [&s](framework::Invocation& inv, const framework::acl::Grant& grant) {
             // The opener gets a check to ask about the URL it reads from the arguments. The grant
             // is copied into that check, so it does not depend on the handler's reference.
             answer(inv, s.opener.open_url(inv.args, [grant](const std::string& url) { return framework::acl::url_allowed(grant, url); }));
         }},
        {"plugin:opener|open_path", Runs::Main, {{"path", Text}}, Answer::Json,
         [&s](framework::Invocation& inv, const framework::acl::Grant& grant) {
             answer(inv, s.opener.open_path(inv.args, [grant](const std::string& p) { return framework::acl::path_allowed(grant, p).has_value(); }));
         }},
        // Waits for the file manager's answer, so it runs off the main thread.
        {"plugin:opener|reveal_item_in_dir", Runs::Blocking, {{"path", Text, opt}, {"paths", Array, opt}}, Answer::Json,
         [&s](framework::Invocation& inv, const framework::acl::Grant&) { answer(inv, s.opener.reveal_item_in_dir(inv.args)); }},
    });
}

// The two writes answer straight from the method's return value. Reading takes a callback instead,
// so its answer can come after the handler has returned, which is why that handler captures a copy
// of the responder and not `inv`.
void add_clipboard_commands(Commands& out, Services& s) {
    out.insert(out.end(), {
        {"plugin:clipboard-manager|write_text", Runs::Main, {{"text", Text}}, Answer::Json,
         [&s](framework::Invocation& inv, const framework::acl::Grant&) { answer(inv, s.clipboard.write_text(inv.args)); }},
        {"plugin:clipboard-manager|write_html", Runs::Main, {{"html", Text}, {"altText", Text, opt}}, Answer::Json,
         [&s](framework::Invocation& inv, const framework::acl::Grant&) { answer(inv, s.clipboard.write_html(inv.args)); }},
        {"plugin:clipboard-manager|read_text", Runs::Main, {}, Answer::Json,
         [&s](framework::Invocation& inv, const framework::acl::Grant&) {
             s.clipboard.read_text([responder = inv.responder](Result r) { answer(responder, std::move(r)); });
         }},
    });
}

namespace {
// A row whose handler hands the whole argument object to one method of a plugin, which reads it by name.
template <class Plugin>
framework::PluginRow method_row(std::string key, std::vector<PluginArgSpec> args, Plugin& plugin, Result (Plugin::*method)(const json&),
                                Answer kind = Answer::Json) {
    // The row keeps a reference to the plugin, so the plugin has to outlive the table. Runs::Main
    // is fixed here, so a method that waits on the network or another program needs a row of its
    // own with Runs::Blocking, as the updater commands have. `kind` has to match what the method
    // returns; the image command `rgba` is the one that passes Answer::Bytes.
    return {std::move(key), Runs::Main, std::move(args), kind,
            [&plugin, method](framework::Invocation& inv, const framework::acl::Grant&) { answer(inv, (plugin.*method)(inv.args)); }};
}
}  // namespace

// `notify` and `show` are two names for one method, N::notify, so a change to it reaches both.
// `batch` and `cancel` likewise share one argument list, which requires a "notifications" array.
void add_notification_commands(Commands& out, Services& s) {
    using N = notification::Plugin;
    auto& n = s.notification;
    // A notification's fields come inside "options" or, from older pages, beside it.
    const std::vector<PluginArgSpec> notice{{"options", Object, opt}, {"title", Text, opt}, {"body", Text, opt}, {"id", Any, opt}};
    const std::vector<PluginArgSpec> list{{"notifications", Array}};
    out.insert(out.end(), {
        method_row("plugin:notification|notify", notice, n, &N::notify),
        method_row("plugin:notification|show", notice, n, &N::notify),
        method_row("plugin:notification|batch", list, n, &N::batch),
        method_row("plugin:notification|cancel", list, n, &N::cancel),
        method_row("plugin:notification|is_permission_granted", {}, n, &N::is_permission_granted),
        method_row("plugin:notification|request_permission", {}, n, &N::request_permission),
        method_row("plugin:notification|permission_state", {}, n, &N::permission_state),
        method_row("plugin:notification|check_permissions", {}, n, &N::check_permissions),
        method_row("plugin:notification|register_listener", {{"event", Text}}, n, &N::register_listener),
        method_row("plugin:notification|remove_listener", {}, n, &N::remove_listener),
        method_row("plugin:notification|list_channels", {}, n, &N::list_channels),
        method_row("plugin:notification|create_channel", {}, n, &N::create_channel),
        method_row("plugin:notification|delete_channel", {}, n, &N::delete_channel),
        method_row("plugin:notification|get_pending", {}, n, &N::get_pending),
        method_row("plugin:notification|get_active", {}, n, &N::get_active),
        method_row("plugin:notification|remove_active", {}, n, &N::remove_active),
        method_row("plugin:notification|register_action_types", {}, n, &N::register_action_types),
    });
}

// Both rows go through method_row, so they run on the main thread. `code` is optional, so
// process::Plugin::exit also has to handle a call without it.
void add_process_commands(Commands& out, Services& s) {
    out.push_back(method_row("plugin:process|exit", {{"code", Number, opt}}, s.process, &process::Plugin::exit));
    out.push_back(method_row("plugin:process|restart", {}, s.process, &process::Plugin::restart));
}

// Most menu commands pass their arguments directly to one method. `popup` is written out because
// it also needs the widget of a window, and the four set_as_* names call no menu method but answer
// with a fixed reply.
void add_menu_commands(Commands& out, Services& s) {
    using M = menu::Plugin;
    auto& m = s.menu;
    const PluginArgSpec rid{"rid", Number}, id{"id", Text}, items{"items", Array}, position{"position", Number};
    out.insert(out.end(), {
        method_row("plugin:menu|new", {{"items", Array, opt}}, m, &M::create),
        method_row("plugin:menu|create_default", {}, m, &M::create_default),
        method_row("plugin:menu|append", {rid, items}, m, &M::append),
        method_row("plugin:menu|prepend", {rid, items}, m, &M::prepend),
        method_row("plugin:menu|insert", {rid, items, position}, m, &M::insert),
        method_row("plugin:menu|remove", {rid, id}, m, &M::remove),
        method_row("plugin:menu|remove_at", {rid, position}, m, &M::remove_at),
        method_row("plugin:menu|items", {rid}, m, &M::items),
        method_row("plugin:menu|get", {rid, id}, m, &M::get),
        method_row("plugin:menu|text", {rid, id}, m, &M::text),
        method_row("plugin:menu|set_text", {rid, id, {"text", Text}}, m, &M::set_text),
        method_row("plugin:menu|is_enabled", {rid, id}, m, &M::is_enabled),
        method_row("plugin:menu|set_enabled", {rid, id, {"enabled", Boolean}}, m, &M::set_enabled),
        method_row("plugin:menu|is_checked", {rid, id}, m, &M::is_checked),
        method_row("plugin:menu|set_checked", {rid, id, {"checked", Boolean}}, m, &M::set_checked),
        method_row("plugin:menu|set_accelerator", {rid, id, {"accelerator", Text, opt}}, m, &M::set_accelerator),
        method_row("plugin:menu|set_icon", {rid, id, {"icon", Any, opt}}, m, &M::set_icon),
        {"plugin:menu|popup", Runs::Main, {rid, {"at", Any, opt}, {"window", Text, opt}}, Answer::Json,
         [&s](framework::Invocation& inv, const framework::acl::Grant&) {
             // The menu shows in the named window, or in the caller's when "window" is left out.
             // The label is settled once here so that the lookup, the error text and popup use the
             // same one.
             std::string label = inv.args.value("window", inv.window_label);
             auto w = framework::get_window(label);
             if (!w) return answer(inv, std::unexpected("There is no window " + framework::quote_input(label) + " to show the menu in."));
             answer(inv, s.menu.popup(inv.args, static_cast<GtkWidget*>(w->native_web_view()), label));
         }},
    });
    // The app builds its own menu bar on Linux; a page menu does not replace it.
    for (const char* name : {"set_as_app_menu", "set_as_window_menu"})
        out.push_back({std::string("plugin:menu|") + name, Runs::Main, {}, Answer::Json, [](framework::Invocation& inv, const framework::acl::Grant&) {
                           // A failure, unlike the null reply of the two commands below, so a page
                           // learns that its menu was not put in place. std::string is spelled out
                           // because std::unexpected on a bare literal would hold a char pointer.
                           answer(inv, std::unexpected(std::string("On Linux the app's menu bar is made by the app itself; a page menu cannot replace it.")));
                       }});
    // Menus of the Mac's application menu bar: nothing to set on Linux.
    for (const char* name : {"set_as_help_menu_for_nsapp", "set_as_windows_menu_for_nsapp"})
        out.push_back({std::string("plugin:menu|") + name, Runs::Main, {}, Answer::Json,
                       [](framework::Invocation& inv, const framework::acl::Grant&) { answer(inv, Reply(json(nullptr))); }});
}

namespace {
// The window named by `label`, or the caller's own.
std::optional<framework::Window> target_window(const framework::Invocation& inv, std::string& label) {
    // Writes the label it settled on back to the caller, which needs it for the error text when no
    // window is found. A label that is not a string counts as left out: {"label": 5} means the
    // caller's own window. `contains` comes first because operator[] on a const json must not be
    // given a missing key.
    label = inv.args.contains("label") && inv.args["label"].is_string() ? inv.args["label"].get<std::string>() : inv.window_label;
    return framework::get_window(label);
}

// What a window command reads besides the window's label.
std::vector<PluginArgSpec> window_args(const std::string& name) {
    // A command not named below reads just the optional label. The additions are required
    // arguments: monitor_from_point ends up with label, x and y, and set_size with label and an
    // object `value`, where set_fullscreen takes a boolean.
    std::vector<PluginArgSpec> args{{"label", Text, opt}};
    if (name == "monitor_from_point") args.insert(args.end(), {{"x", Number}, {"y", Number}});
    if (name == "set_fullscreen") args.push_back({"value", Boolean});
    if (name == "set_position" || name == "set_size") args.push_back({"value", Object});
    return args;
}
}  // namespace

// Builds one row for each name window_ext::commands() lists, so a name added there gets a row
// without a change here, though arguments of its own have to be added to window_args. The handler
// copies the name, since the loop's reference is gone when the command runs.
void add_window_ext_commands(Commands& out, Services&) {
    for (const auto& name : window_ext::commands())
        out.push_back({"plugin:window|" + name, Runs::Main, window_args(name), Answer::Json, [name](framework::Invocation& inv, const framework::acl::Grant&) {
                           std::string label;
                           auto w = target_window(inv, label);
                           if (!w || !w->native_window()) return answer(inv, std::unexpected("There is no window labelled " + framework::quote_input(label) + "."));
                           answer(inv, window_ext::run(name, static_cast<GtkWindow*>(w->native_window()), inv.args));
                       }});
}

void add_webview_commands(Commands& out, Services&) {
    auto geometry = [](bool size) {
        return [size](framework::Invocation& inv, const framework::acl::Grant&) {
            std::string label;
            auto w = target_window(inv, label);
            // Null both when the window is missing and when it has no web view, so the one check
            // below covers the two cases.
            auto* view = w ? static_cast<GtkWidget*>(w->native_web_view()) : nullptr;
            if (!view) return answer(inv, std::unexpected("There is no web view labelled " + framework::quote_input(label) + "."));
            GtkAllocation box;
            gtk_widget_get_allocation(view, &box);
            // GTK measures in logical pixels and the page is answered in device pixels: a view of
            // 800 by 600 at scale 2 gives 1600 by 1200.
            int scale = gtk_widget_get_scale_factor(view);
            answer(inv, Reply(size ? json{{"width", box.width * scale}, {"height", box.height * scale}} : json{{"x", box.x * scale}, {"y", box.y * scale}}));
        };
    };
    const PluginArgSpec label{"label", Text, opt};
    out.insert(out.end(), {
        {"plugin:webview|get_all_webviews", Runs::Main, {}, Answer::Json,
         [](framework::Invocation& inv, const framework::acl::Grant&) {
             // Starts as an array so that having no windows gives [] rather than null.
             json list = json::array();
             // The window's label serves as the web view's label too. This matches target_window,
             // through which the other web view commands look up a window by label and then take
             // its view.
             for (const auto& label : framework::window_labels()) list.push_back(json{{"label", label}, {"windowLabel", label}});
             answer(inv, Reply(list));
         }},
        {"plugin:webview|webview_size", Runs::Main, {label}, Answer::Json, geometry(true)},
        {"plugin:webview|webview_position", Runs::Main, {label}, Answer::Json, geometry(false)},
        {"plugin:webview|internal_toggle_devtools", Runs::Main, {label}, Answer::Json,
         [](framework::Invocation& inv, const framework::acl::Grant&) {
             std::string label;
             auto w = target_window(inv, label);
             auto* view = w ? static_cast<WebKitWebView*>(w->native_web_view()) : nullptr;
             if (!view) return answer(inv, std::unexpected("There is no web view labelled " + framework::quote_input(label) + "."));
             if (!webkit_settings_get_enable_developer_extras(webkit_web_view_get_settings(view)))
                 return answer(inv, std::unexpected(std::string("The developer tools are off in this build.")));
             WebKitWebInspector* inspector = webkit_web_view_get_inspector(view);
             // The inspector has a web view of its own just while it is open, so null here means
             // closed. That makes the command a toggle without a stored flag.
             if (webkit_web_inspector_get_web_view(inspector))
                 webkit_web_inspector_close(inspector);
             else
                 webkit_web_inspector_show(inspector);
             answer(inv, Reply(json(nullptr)));
         }},
    });
}

void add_image_commands(Commands& out, Services& s) {
    using I = image::Plugin;
    auto& i = s.image;
    // `rid` is Any here, while the menu, tray and updater rows ask for a Number, so the image
    // methods have to check its type themselves.
    const PluginArgSpec rid{"rid", Any};
    // `new` marks its three arguments optional, so I::create has to deal with a missing buffer or
    // size. `rgba` answers with raw bytes, the others with JSON.
    out.insert(out.end(), {
        method_row("plugin:image|new", {{"rgba", Bytes, opt}, {"width", Number, opt}, {"height", Number, opt}}, i, &I::create),
        method_row("plugin:image|from_bytes", {{"bytes", Bytes}}, i, &I::from_bytes),
        method_row("plugin:image|from_path", {{"path", Text}}, i, &I::from_path),
        method_row("plugin:image|rgba", {rid}, i, &I::rgba, Answer::Bytes),
        method_row("plugin:image|size", {rid}, i, &I::size),
    });
}

void add_tray_commands(Commands& out, Services& s) {
    using T = tray::Plugin;
    auto& t = s.tray;
    // `icon` and `value` are optional even for the commands that set them, so set_icon, set_title
    // and set_tooltip can be called without one and the method decides what that means.
    const PluginArgSpec rid{"rid", Number}, id{"id", Text}, icon{"icon", Any, opt}, value{"value", Text, opt};
    out.insert(out.end(), {
        method_row("plugin:tray|new",
                   {{"id", Text, opt}, {"tempDirPath", Text, opt}, icon, {"menu", Any, opt}, {"title", Text, opt}, {"tooltip", Text, opt}, {"menuOnLeftClick", Boolean, opt}},
                   t, &T::create),
        method_row("plugin:tray|get_by_id", {id}, t, &T::get_by_id),
        method_row("plugin:tray|remove_by_id", {id}, t, &T::remove_by_id),
        method_row("plugin:tray|set_icon", {rid, icon}, t, &T::set_icon),
        method_row("plugin:tray|set_icon_as_template", {rid}, t, &T::set_icon_as_template),
        method_row("plugin:tray|set_icon_with_as_template", {rid, icon}, t, &T::set_icon_with_as_template),
        method_row("plugin:tray|set_menu", {rid, {"menu", Any, opt}}, t, &T::set_menu),
        method_row("plugin:tray|set_show_menu_on_left_click", {rid, {"onLeft", Boolean, opt}}, t, &T::set_show_menu_on_left_click),
        method_row("plugin:tray|set_temp_dir_path", {rid, {"path", Text, opt}}, t, &T::set_temp_dir_path),
        method_row("plugin:tray|set_title", {rid, value}, t, &T::set_title),
        method_row("plugin:tray|set_tooltip", {rid, value}, t, &T::set_tooltip),
        method_row("plugin:tray|set_visible", {rid, {"visible", Boolean}}, t, &T::set_visible),
    });
}

void add_deep_link_commands(Commands& out, Services& s) {
    // No row is added for set_current, so a page can read the links through here but not replace
    // them.
    out.push_back(method_row("plugin:deep-link|get_current", {}, s.deep_link, &deep_link::Plugin::get_current));
}

void add_resources_commands(Commands& out, Services&) {
    out.push_back({"plugin:resources|close", Runs::Main, {{"rid", Number}}, Answer::Json, [](framework::Invocation& inv, const framework::acl::Grant&) {
                       auto rid = uint_arg(inv.args, "rid");
                       if (!rid) return answer(inv, std::unexpected(rid.error()));
                       // The range check comes before the cast and keeps it from wrapping:
                       // 4294967296 would become 0 and close the resource with id 0. An id that is
                       // too large and one that `close` refuses get the same answer.
                       if (*rid > UINT32_MAX || !ResourceTable::shared().close(static_cast<std::uint32_t>(*rid)))
                           return answer(inv, std::unexpected("There is no resource with the id " + std::to_string(*rid) + "."));
                       answer(inv, Reply(json(nullptr)));
                   }});
}

// The rows are written out because method_row would run them on the main thread. The updater is
// fetched with s.updater() inside the handlers, when a command is called, and not while the table
// is built.
void add_updater_commands(Commands& out, Services& s) {
    // Network work never runs on the main thread.
    const PluginArgSpec headers{"headers", Object, opt}, timeout{"timeout", Number, opt}, rid{"rid", Number}, progress{"onEvent", Channel, opt};
    out.insert(out.end(), {
        {"plugin:updater|check", Runs::Blocking, {headers, timeout, {"target", Text, opt}}, Answer::Json,
         [&s](framework::Invocation& inv, const framework::acl::Grant&) { answer(inv, s.updater().check(inv.args)); }},
        {"plugin:updater|download", Runs::Blocking, {rid, headers, timeout, progress}, Answer::Json,
         [&s](framework::Invocation& inv, const framework::acl::Grant&) { answer(inv, s.updater().download(inv.args, channel_arg(s, inv, "onEvent"))); }},
        {"plugin:updater|install", Runs::Blocking, {rid}, Answer::Json,
         [&s](framework::Invocation& inv, const framework::acl::Grant&) { answer(inv, s.updater().install(inv.args)); }},
        {"plugin:updater|download_and_install", Runs::Blocking, {rid, headers, timeout, progress}, Answer::Json,
         [&s](framework::Invocation& inv, const framework::acl::Grant&) {
             // The progress channel is taken from "onEvent" before the work starts. That argument
             // is optional, so the method has to accept a call without a channel, as `download`
             // does.
             answer(inv, s.updater().download_and_install(inv.args, channel_arg(s, inv, "onEvent")));
         }},
    });
}

}  // namespace framework::plugins
