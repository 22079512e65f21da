// The GTK font and colour chooser dialogs behind the system panels. Each is made once, kept for
// the process's life and only hidden between uses, so that its state (the custom colours, the
// preview text) stays where the user left it.
#include "framework/system_panels.h"

#include <gtk/gtk.h>

#include <utility>

namespace framework {
namespace {

struct Chooser {
    GtkWidget* dialog = nullptr;
    gulong notify = 0;
    std::function<void()> changed;
};

Chooser& font_chooser() {
    static Chooser chooser;
    return chooser;
}
Chooser& colour_chooser() {
    static Chooser chooser;
    return chooser;
}

void on_notify(GObject*, GParamSpec*, gpointer data) {
    auto* chooser = static_cast<Chooser*>(data);
    if (chooser->changed) chooser->changed();
}

// Any answer, the close button or Escape hides the dialog; it is never destroyed.
void on_response(GtkDialog* dialog, gint, gpointer) { gtk_widget_hide(GTK_WIDGET(dialog)); }

void make(Chooser& chooser, GtkWidget* dialog, const char* property) {
    chooser.dialog = dialog;
    g_object_ref_sink(dialog);
    gtk_window_set_modal(GTK_WINDOW(dialog), FALSE);
    gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), FALSE);
    g_signal_connect(dialog, "response", G_CALLBACK(on_response), nullptr);
    g_signal_connect(dialog, "delete-event", G_CALLBACK(gtk_widget_hide_on_delete), nullptr);
    std::string signal = std::string("notify::") + property;
    chooser.notify = g_signal_connect(dialog, signal.c_str(), G_CALLBACK(on_notify), &chooser);
}

// Shows the dialog over `parent`; the parent may be gone later, and a transient dialog would then
// be closed with it, so the link is set anew on every opening.
void present_over(Chooser& chooser, const Window& parent) {
    auto* window = static_cast<GtkWindow*>(parent.native_window());
    gtk_window_set_transient_for(GTK_WINDOW(chooser.dialog), window);
    gtk_window_present(GTK_WINDOW(chooser.dialog));
}

bool family_installed(const std::string& family) {
    if (family.empty()) return false;
    PangoFontFamily** families = nullptr;
    int count = 0;
    pango_font_map_list_families(pango_cairo_font_map_get_default(), &families, &count);
    bool found = false;
    for (int i = 0; i < count && !found; ++i)
        found = g_ascii_strcasecmp(pango_font_family_get_name(families[i]), family.c_str()) == 0;
    g_free(families);
    return found;
}

std::string desktop_family() {
    gchar* name = nullptr;
    g_object_get(gtk_settings_get_default(), "gtk-font-name", &name, nullptr);
    PangoFontDescription* desc = pango_font_description_from_string(name ? name : "Sans");
    g_free(name);
    const char* family = pango_font_description_get_family(desc);
    std::string out = family ? family : "Sans";
    pango_font_description_free(desc);
    return out;
}

// The font the chooser opens on: the asked one, or the desktop's font of that size.
ChosenFont installed_font_or_default(const ChosenFont& font) {
    if (family_installed(font.family)) return font;
    return {desktop_family(), font.size};
}

}  // namespace

ChosenFont show_font_chooser(const Window& parent, const ChosenFont& font, std::function<void(const ChosenFont&)> on_change) {
    auto& chooser = font_chooser();
    if (!chooser.dialog) make(chooser, gtk_font_chooser_dialog_new(nullptr, nullptr), "font-desc");
    auto shown = installed_font_or_default(font);
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, shown.family.c_str());
    pango_font_description_set_weight(desc, PANGO_WEIGHT_NORMAL);
    if (shown.size > 0) pango_font_description_set_size(desc, gint(shown.size * PANGO_SCALE + 0.5));
    // Our own starting font is no change of the user's.
    g_signal_handler_block(chooser.dialog, chooser.notify);
    gtk_font_chooser_set_font_desc(GTK_FONT_CHOOSER(chooser.dialog), desc);
    g_signal_handler_unblock(chooser.dialog, chooser.notify);
    pango_font_description_free(desc);
    GtkWidget* dialog = chooser.dialog;
    chooser.changed = [dialog, on_change = std::move(on_change)] {
        PangoFontDescription* now = gtk_font_chooser_get_font_desc(GTK_FONT_CHOOSER(dialog));
        if (!now) return;
        ChosenFont chosen;
        if (const char* family = pango_font_description_get_family(now)) chosen.family = family;
        chosen.size = double(pango_font_description_get_size(now)) / PANGO_SCALE;
        pango_font_description_free(now);
        on_change(chosen);
    };
    present_over(chooser, parent);
    return shown;
}

void show_colour_chooser(const Window& parent, const PanelRgba& colour, std::function<void(const PanelRgba&)> on_change) {
    auto& chooser = colour_chooser();
    if (!chooser.dialog) make(chooser, gtk_color_chooser_dialog_new(nullptr, nullptr), "rgba");
    GdkRGBA start {colour.red, colour.green, colour.blue, colour.alpha};
    g_signal_handler_block(chooser.dialog, chooser.notify);
    gtk_color_chooser_set_use_alpha(GTK_COLOR_CHOOSER(chooser.dialog), TRUE);
    gtk_color_chooser_set_rgba(GTK_COLOR_CHOOSER(chooser.dialog), &start);
    g_signal_handler_unblock(chooser.dialog, chooser.notify);
    GtkWidget* dialog = chooser.dialog;
    chooser.changed = [dialog, on_change = std::move(on_change)] {
        GdkRGBA now;
        gtk_color_chooser_get_rgba(GTK_COLOR_CHOOSER(dialog), &now);
        on_change({now.red, now.green, now.blue, now.alpha});
    };
    present_over(chooser, parent);
}

PointerStep current_pointer_step() {
    GdkEvent* event = gtk_get_current_event();
    if (!event) return PointerStep::None;
    PointerStep step = PointerStep::Other;
    guint button = 0;
    GdkModifierType state {};
    switch (gdk_event_get_event_type(event)) {
    case GDK_BUTTON_PRESS:
        if (gdk_event_get_button(event, &button) && button == GDK_BUTTON_PRIMARY) step = PointerStep::Press;
        break;
    case GDK_BUTTON_RELEASE:
        if (gdk_event_get_button(event, &button) && button == GDK_BUTTON_PRIMARY) step = PointerStep::Release;
        break;
    case GDK_MOTION_NOTIFY:
        if (gdk_event_get_state(event, &state) && (state & GDK_BUTTON1_MASK)) step = PointerStep::Drag;
        break;
    default:
        break;
    }
    gdk_event_free(event);
    return step;
}

}  // namespace framework
