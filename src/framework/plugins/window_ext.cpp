/*
 * Answers window commands by name: run takes a command name, a GTK window and JSON arguments,
 * compares the name with one branch after another, and returns from the first that matches. GTK
 * and GDK work in logical pixels while the JSON answers carry physical ones, so geometry is
 * multiplied by a scale factor on the way out and divided by it on the way in. Queries read the
 * toolkit's current state, since nothing about a window is stored here. Commands with nothing to
 * report answer JSON null, and unusable arguments come back as an error sentence.
 */
#include "window_ext.h"
#include "framework/quote.h"

namespace framework::plugins::window_ext {
namespace {

// A window that is not yet realised has no GdkWindow. Zero flags then make every bit test in run
// answer false instead of reading through a null pointer.
GdkWindowState state_of(GtkWindow* w) {
    GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(w));
    return g ? gdk_window_get_state(g) : GdkWindowState(0);
}

int scale_of(GtkWindow* w) { return gtk_widget_get_scale_factor(GTK_WIDGET(w)); }

// Logical to physical: the point 100, 50 at scale 2 becomes 200, 100.
json physical_point(int x, int y, int scale) { return json{{"x", x * scale}, {"y", y * scale}}; }
json physical_size(int w, int h, int scale) { return json{{"width", w * scale}, {"height", h * scale}}; }

// Strict on purpose of type: a missing value, a number such as 1 or the string "true" is an error,
// not a conversion.
std::expected<bool, std::string> bool_value(const json& args) {
    if (!args.contains("value") || !args["value"].is_boolean()) return std::unexpected(std::string("The argument \"value\" must be true or false."));
    return args["value"].get<bool>();
}

// A display may name no primary monitor, so the first one stands in. With no monitors at all the
// result is null, which monitor_json turns into JSON null.
GdkMonitor* fallback_monitor(GdkDisplay* d) {
    GdkMonitor* m = gdk_display_get_primary_monitor(d);
    return m ? m : gdk_display_get_monitor(d, 0);
}

}  // namespace

std::expected<std::pair<double, double>, std::string> logical_pair(const json& value, const char* a, const char* b, int scale) {
    // A working copy, because unwrapping replaces it with its inner object.
    json v = value;
    double factor = 1;
    // The wrappers are tried before the "type" tag, and a value with neither counts as logical.
    // For example {"Physical": {"width": 1600, "height": 1200}} at scale 2 gets the factor 0.5 and
    // yields 800 and 600.
    if (v.is_object() && v.contains("Logical"))
        v = v["Logical"];
    else if (v.is_object() && v.contains("Physical"))
        v = v["Physical"], factor = 1.0 / scale;
    else if (v.is_object() && v.value("type", std::string()) == "Physical")
        factor = 1.0 / scale;
    // Checked after unwrapping, so a wrapper around null or around a single number ends here too.
    if (!v.is_object() || !v.contains(a) || !v.contains(b) || !v[a].is_number() || !v[b].is_number())
        return std::unexpected(std::string("The value must carry the numbers \"") + a + "\" and \"" + b + "\".");
    return std::pair{v[a].get<double>() * factor, v[b].get<double>() * factor};
}

json monitor_json(GdkMonitor* m) {
    if (!m) return nullptr;
    GdkRectangle geo, work;
    gdk_monitor_get_geometry(m, &geo);
    gdk_monitor_get_workarea(m, &work);
    // The monitor's own factor, not that of any window: a monitor at logical x 1920 with factor 2
    // reports x 3840.
    int scale = gdk_monitor_get_scale_factor(m);
    const char* model = gdk_monitor_get_model(m);
    return json{{"name", model ? json(model) : json(nullptr)},
                {"position", physical_point(geo.x, geo.y, scale)},
                {"size", physical_size(geo.width, geo.height, scale)},
                {"workArea", {{"position", physical_point(work.x, work.y, scale)}, {"size", physical_size(work.width, work.height, scale)}}},
                {"scaleFactor", scale}};
}

const std::vector<std::string>& commands() {
    // Built on the first call and kept, so the returned reference stays valid. A command added to
    // run needs its name here as well.
    static const std::vector<std::string> names = {
        "activity_name", "available_monitors", "current_monitor", "cursor_position", "inner_position", "internal_toggle_maximize",
        "is_always_on_top", "is_closable", "is_decorated", "is_enabled", "is_fullscreen", "is_maximizable", "is_maximized",
        "is_minimizable", "is_minimized", "is_resizable", "monitor_from_point", "outer_position", "outer_size", "primary_monitor",
        "scene_identifier", "set_badge_count", "set_fullscreen", "set_position", "set_size", "start_dragging", "theme"};
    return names;
}

Result run(const std::string& name, GtkWindow* w, const json& args) {
    GtkWidget* widget = GTK_WIDGET(w);
    GdkDisplay* display = gtk_widget_get_display(widget);
    int scale = scale_of(w);
    GdkWindow* gdk = gtk_widget_get_window(widget);
    // Names of macOS scenes and activities: a Linux window has none.
    if (name == "activity_name" || name == "scene_identifier") return Reply(json(nullptr));
    // The launcher badge: Linux desktops offer no common one.
    if (name == "set_badge_count") return Reply(json(nullptr));
    if (name == "available_monitors") {
        json list = json::array();
        for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) list.push_back(monitor_json(gdk_display_get_monitor(display, i)));
        return Reply(list);
    }
    if (name == "current_monitor") return Reply(gdk ? monitor_json(gdk_display_get_monitor_at_window(display, gdk)) : json(nullptr));
    if (name == "primary_monitor") return Reply(monitor_json(fallback_monitor(display)));
    if (name == "monitor_from_point") {
        if (!args.contains("x") || !args.contains("y") || !args["x"].is_number() || !args["y"].is_number())
            return std::unexpected(std::string("The arguments \"x\" and \"y\" must be numbers."));
        // The point arrives in physical pixels, while monitor geometry is logical. At window scale
        // 2, x 3840 becomes 1920.
        int x = static_cast<int>(args["x"].get<double>() / scale), y = static_cast<int>(args["y"].get<double>() / scale);
        for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
            GdkMonitor* m = gdk_display_get_monitor(display, i);
            GdkRectangle geo;
            gdk_monitor_get_geometry(m, &geo);
            // The right and bottom edges are exclusive, so neighbouring monitors never both claim
            // a point: x 1920 lies outside a monitor spanning 0 to 1920 and inside the one
            // starting there. Where monitors overlap, the first in display order wins.
            if (x >= geo.x && y >= geo.y && x < geo.x + geo.width && y < geo.y + geo.height) return Reply(monitor_json(m));
        }
        return Reply(json(nullptr));
    }
    if (name == "cursor_position") {
        GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
        int x = 0, y = 0;
        gdk_device_get_position(pointer, nullptr, &x, &y);
        return Reply(physical_point(x, y, scale));
    }
    if (name == "inner_position") {
        int x = 0, y = 0;
        if (gdk) gdk_window_get_origin(gdk, &x, &y);
        return Reply(physical_point(x, y, scale));
    }
    if (name == "outer_position" || name == "outer_size") {
        // Without a GdkWindow there is no frame to measure: the position stays 0, 0 and the size
        // is the one GTK holds for the window.
        GdkRectangle frame{0, 0, 0, 0};
        if (gdk)
            gdk_window_get_frame_extents(gdk, &frame);
        else
            gtk_window_get_size(w, &frame.width, &frame.height);
        return Reply(name == "outer_position" ? physical_point(frame.x, frame.y, scale) : physical_size(frame.width, frame.height, scale));
    }
    if (name == "internal_toggle_maximize") {
        // A window of fixed size is left as it is, and the command still succeeds.
        if (!gtk_window_get_resizable(w)) return Reply(json(nullptr));
        if (gtk_window_is_maximized(w))
            gtk_window_unmaximize(w);
        else
            gtk_window_maximize(w);
        return Reply(json(nullptr));
    }
    if (name == "is_always_on_top") return Reply(json((state_of(w) & GDK_WINDOW_STATE_ABOVE) != 0));
    if (name == "is_closable") return Reply(json(gtk_window_get_deletable(w) != FALSE));
    if (name == "is_decorated") return Reply(json(gtk_window_get_decorated(w) != FALSE));
    if (name == "is_enabled") return Reply(json(gtk_widget_get_sensitive(widget) != FALSE));
    // Reads the state GDK last received, so a query right after set_fullscreen may still give the
    // old answer.
    if (name == "is_fullscreen") return Reply(json((state_of(w) & GDK_WINDOW_STATE_FULLSCREEN) != 0));
    // GTK ties maximising to resizing; every window can be minimised.
    if (name == "is_maximizable" || name == "is_resizable") return Reply(json(gtk_window_get_resizable(w) != FALSE));
    if (name == "is_maximized") return Reply(json(gtk_window_is_maximized(w) != FALSE));
    if (name == "is_minimizable") return Reply(json(true));
    if (name == "is_minimized") return Reply(json((state_of(w) & GDK_WINDOW_STATE_ICONIFIED) != 0));
    if (name == "set_fullscreen") {
        auto on = bool_value(args);
        if (!on) return std::unexpected(on.error());
        if (*on)
            gtk_window_fullscreen(w);
        else
            gtk_window_unfullscreen(w);
        return Reply(json(nullptr));
    }
    if (name == "set_position") {
        auto p = logical_pair(args.value("value", json(nullptr)), "x", "y", scale);
        if (!p) return std::unexpected(p.error());
        gtk_window_move(w, static_cast<int>(p->first), static_cast<int>(p->second));
        return Reply(json(nullptr));
    }
    if (name == "set_size") {
        auto s = logical_pair(args.value("value", json(nullptr)), "width", "height", scale);
        if (!s) return std::unexpected(s.error());
        // Tested before the cast drops the fraction: a physical width of 1 at scale 2 is 0.5,
        // which would become 0, a size GTK does not accept.
        if (s->first < 1 || s->second < 1) return std::unexpected(std::string("A window size must be at least 1 × 1."));
        gtk_window_resize(w, static_cast<int>(s->first), static_cast<int>(s->second));
        return Reply(json(nullptr));
    }
    if (name == "start_dragging") {
        GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
        int x = 0, y = 0;
        gdk_device_get_position(pointer, nullptr, &x, &y);
        // Hands the move to the window manager, as a drag with button 1 from the pointer's current
        // root position.
        gtk_window_begin_move_drag(w, 1, x, y, GDK_CURRENT_TIME);
        return Reply(json(nullptr));
    }
    if (name == "theme") {
        GtkSettings* settings = gtk_widget_get_settings(widget);
        gboolean prefer_dark = FALSE;
        gchar* theme = nullptr;
        // The string property comes back as a newly allocated copy, freed below once the suffix
        // has been tested; g_free accepts null. The closing nullptr ends the argument list.
        g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &theme, nullptr);
        // Either sign is enough: the preference flag, or a theme name such as "Adwaita-dark".
        bool dark = prefer_dark || (theme && g_str_has_suffix(theme, "-dark"));
        g_free(theme);
        return Reply(json(dark ? "dark" : "light"));
    }
    // The name comes from the caller, so it is quoted to keep the sentence short and on one line.
    return std::unexpected("The window command " + framework::quote_input(name) + " is not known.");
}

}  // namespace framework::plugins::window_ext
