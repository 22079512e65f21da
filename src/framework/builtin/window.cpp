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
    // Failures are answered here: a label of the wrong type or one without a window rejects the
    // call, and `then` doesn't run. Otherwise `then` runs before this returns and must answer the
    // call itself.
    auto label = args::optional<std::string>(invocation, "label");
    if (!label) return void(invocation.responder.reject(label.error()));
    auto name = label->value_or(invocation.window_label);
    auto window = get_window(name);
    if (!window) return void(invocation.responder.reject("There is no window labelled " + quote_input(name) + "."));
    then(*window);
}

// The final true makes the label optional, matching on_window, which falls back to the caller's
// window.
const PluginArgSpec kLabel{"label", PluginArg::Text, true};

// Adds a read-only command around one getter. `read` is a plain function pointer, so lambdas
// without captures and inner_size both fit, and the row keeps its own copy because it outlives
// this call.
void query(PluginTable& out, const char* name, nlohmann::json (*read)(Window&)) {
    add_main_row(out, std::string("plugin:window|") + name, {kLabel}, [read](Invocation& i, const acl::Grant&) {
        on_window(i, [&](Window& w) { i.responder.resolve(read(w)); });
    });
}

nlohmann::json inner_size(Window& window) {
    auto* view = static_cast<GtkWidget*>(window.native_web_view());
    if (!view) return {{"width", 0}, {"height", 0}};
    // GTK reports allocated sizes in logical pixels; multiplying by the scale factor gives device
    // pixels. A view of 800 by 600 at scale 2 answers 1600 by 1200.
    int scale = gtk_widget_get_scale_factor(view);
    return {{"width", gtk_widget_get_allocated_width(view) * scale}, {"height", gtk_widget_get_allocated_height(view) * scale}};
}

}  // namespace

void add_window_commands(PluginTable& out) {
    add_main_row(out, "plugin:window|get_all_windows", {}, [](Invocation& i, const acl::Grant&) { i.responder.resolve(window_labels()); });
    query(out, "title", [](Window& w) -> nlohmann::json { return w.title(); });
    query(out, "is_visible", [](Window& w) -> nlohmann::json { return w.is_visible(); });
    query(out, "is_focused", [](Window& w) -> nlohmann::json { return w.is_focused(); });
    query(out, "inner_size", inner_size);
    query(out, "scale_factor", [](Window& w) -> nlohmann::json {
        auto* widget = static_cast<GtkWidget*>(w.native_window());
        // Without a native window the answer is 1, the factor that leaves sizes unchanged.
        return widget ? gtk_widget_get_scale_factor(widget) : 1;
    });
    add_main_row(out, "plugin:window|set_title", {kLabel, {"value", PluginArg::Text}}, [](Invocation& i, const acl::Grant&) {
        // Checked before the window is looked up, so a call without a usable value changes
        // nothing. The lambda may hold it by reference because on_window runs it at once.
        auto value = args::required<std::string>(i, "value");
        if (!value) return void(i.responder.reject(value.error()));
        on_window(i, [&](Window& w) {
            w.set_title(*value);
            i.responder.resolve(nullptr);
        });
    });
    add_main_row(out, "plugin:window|set_focus", {kLabel}, [](Invocation& i, const acl::Grant&) {
        on_window(i, [&](Window& w) {
            w.focus();
            i.responder.resolve(nullptr);
        });
    });
    add_main_row(out, "plugin:window|close", {kLabel}, [](Invocation& i, const acl::Grant&) {
        on_window(i, [&](Window& w) {
            // Answered before closing, since without a label this is the caller's own window and
            // its page may be gone afterwards.
            i.responder.resolve(nullptr);
            w.close();
        });
    });
    add_main_row(out, "plugin:window|destroy", {kLabel}, [](Invocation& i, const acl::Grant&) {
        on_window(i, [&](Window& w) {
            // The answer has to come first here too: after destroy there may be no page left to
            // receive it.
            i.responder.resolve(nullptr);
            w.destroy();
        });
    });
}

}  // namespace framework::plugins
