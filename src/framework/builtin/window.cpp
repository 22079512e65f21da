// The `window` plugin: queries and the few changes the capability set grants.
#include <gtk/gtk.h>

#include "framework/core/args.h"
#include "framework/plugin.h"
#include "framework/window.h"
#include "framework/quote.h"

namespace framework::plugins {
namespace {

// The window named by `label`, or the caller's own when none is named.
void on_window(Invocation& invocation, auto then) {
    auto label = args::optional<std::string>(invocation, "label");
    if (!label) return void(invocation.responder.reject(label.error()));
    auto name = label->value_or(invocation.window_label);
    auto window = get_window(name);
    if (!window) return void(invocation.responder.reject("There is no window labelled " + quote_input(name) + "."));
    then(*window);
}

void query(PluginCommandTable& out, const char* name, nlohmann::json (*read)(Window&)) {
    out.emplace_back(std::string("plugin:window|") + name, [read](Invocation& i, const acl::Grant&) {
        on_window(i, [&](Window& w) { i.responder.resolve(read(w)); });
    });
}

nlohmann::json inner_size(Window& window) {
    auto* view = static_cast<GtkWidget*>(window.native_web_view());
    if (!view) return {{"width", 0}, {"height", 0}};
    int scale = gtk_widget_get_scale_factor(view);
    return {{"width", gtk_widget_get_allocated_width(view) * scale}, {"height", gtk_widget_get_allocated_height(view) * scale}};
}

}  // namespace

void add_window_commands(PluginCommandTable& out) {
    out.emplace_back("plugin:window|get_all_windows",
                            [](Invocation& i, const acl::Grant&) { i.responder.resolve(window_labels()); });
    query(out, "title", [](Window& w) -> nlohmann::json { return w.title(); });
    query(out, "is_visible", [](Window& w) -> nlohmann::json { return w.is_visible(); });
    query(out, "is_focused", [](Window& w) -> nlohmann::json { return w.is_focused(); });
    query(out, "inner_size", inner_size);
    query(out, "scale_factor", [](Window& w) -> nlohmann::json {
        auto* widget = static_cast<GtkWidget*>(w.native_window());
        return widget ? gtk_widget_get_scale_factor(widget) : 1;
    });
    out.emplace_back("plugin:window|set_title", [](Invocation& i, const acl::Grant&) {
        auto value = args::required<std::string>(i, "value");
        if (!value) return void(i.responder.reject(value.error()));
        on_window(i, [&](Window& w) {
            w.set_title(*value);
            i.responder.resolve(nullptr);
        });
    });
    out.emplace_back("plugin:window|set_focus", [](Invocation& i, const acl::Grant&) {
        on_window(i, [&](Window& w) {
            w.focus();
            i.responder.resolve(nullptr);
        });
    });
    out.emplace_back("plugin:window|close", [](Invocation& i, const acl::Grant&) {
        on_window(i, [&](Window& w) {
            i.responder.resolve(nullptr);
            w.close();
        });
    });
    out.emplace_back("plugin:window|destroy", [](Invocation& i, const acl::Grant&) {
        on_window(i, [&](Window& w) {
            i.responder.resolve(nullptr);
            w.destroy();
        });
    });
}

}  // namespace framework::plugins
