// Files dragged out of a web view through GTK drag and drop. The view is WebKit's own drag
// source as well, so the signals of a drag started here are answered here and go no further.
#include "framework/drag.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "framework/main_thread.h"

namespace framework {
namespace {

constexpr const char* kDragKey = "plovik-drag-out";
constexpr const char* kHookedKey = "plovik-drag-out-hooked";

struct Picture {
    GdkPixbuf* pixbuf = nullptr;  // null: the file is not a picture
    int width = kDragIconMax;
    int height = kDragIconMax;
};

struct Drag {
    std::vector<std::string> uris;
    cairo_surface_t* icon = nullptr;
    ~Drag() {
        if (icon) cairo_surface_destroy(icon);
    }
};

Picture picture_of(const std::filesystem::path& file) {
    Picture p;
    GdkPixbuf* full = gdk_pixbuf_new_from_file(file.c_str(), nullptr);
    if (!full) return p;
    int w = gdk_pixbuf_get_width(full);
    int h = gdk_pixbuf_get_height(full);
    int larger = std::max(w, h);
    if (larger <= 0) {
        g_object_unref(full);
        return p;
    }
    double scale = std::min(1.0, double(kDragIconMax) / larger);
    p.width = std::max(1, int(std::lround(w * scale)));
    p.height = std::max(1, int(std::lround(h * scale)));
    p.pixbuf = scale < 1.0 ? gdk_pixbuf_scale_simple(full, p.width, p.height, GDK_INTERP_BILINEAR) : full;
    if (p.pixbuf != full) g_object_unref(full);
    return p;
}

// One picture per file centred on the pointer, each next one 12 px right and up; the pointer is
// the surface's origin, as GTK takes a drag icon's hot spot from its device offset.
cairo_surface_t* fanned_icon(const std::vector<std::filesystem::path>& files) {
    std::vector<Picture> pictures;
    double left = 0, top = 0, right = 0, bottom = 0;
    for (std::size_t k = 0; k < files.size(); ++k) {
        pictures.push_back(picture_of(files[k]));
        const Picture& p = pictures.back();
        double x = -p.width / 2.0 + kDragIconFan * double(k);
        double y = -p.height / 2.0 - kDragIconFan * double(k);
        left = std::min(left, x), top = std::min(top, y);
        right = std::max(right, x + p.width), bottom = std::max(bottom, y + p.height);
    }
    int width = int(std::ceil(right - left)), height = int(std::ceil(bottom - top));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, width), std::max(1, height));
    cairo_surface_set_device_offset(surface, -left, -top);
    cairo_t* cr = cairo_create(surface);
    for (std::size_t k = 0; k < pictures.size(); ++k) {
        const Picture& p = pictures[k];
        double x = std::floor(-p.width / 2.0 + kDragIconFan * double(k));
        double y = std::floor(-p.height / 2.0 - kDragIconFan * double(k));
        if (p.pixbuf) {
            gdk_cairo_set_source_pixbuf(cr, p.pixbuf, x, y);
            cairo_paint(cr);
            g_object_unref(p.pixbuf);
        } else {
            // A file that is no picture still shows where it goes.
            cairo_rectangle(cr, x + 0.5, y + 0.5, p.width - 1, p.height - 1);
            cairo_set_source_rgba(cr, 0.55, 0.55, 0.58, 0.35);
            cairo_fill_preserve(cr);
            cairo_set_source_rgba(cr, 0.55, 0.55, 0.58, 0.9);
            cairo_stroke(cr);
        }
    }
    cairo_destroy(cr);
    return surface;
}

Drag* drag_of(GdkDragContext* context) {
    return context ? static_cast<Drag*>(g_object_get_data(G_OBJECT(context), kDragKey)) : nullptr;
}

// The drag being begun (main thread only): GTK emits drag-begin from inside gtk_drag_begin, before
// the context is returned, so the record waits here for the context to take it.
Drag* pending = nullptr;

void attach(GdkDragContext* context, Drag*& drag) {
    g_object_set_data_full(G_OBJECT(context), kDragKey, drag, [](gpointer d) { delete static_cast<Drag*>(d); });
    drag = nullptr;
}

void on_begin(GtkWidget* widget, GdkDragContext* context, gpointer) {
    if (pending && !drag_of(context)) attach(context, pending);
    Drag* drag = drag_of(context);
    if (!drag) return;
    gtk_drag_set_icon_surface(context, drag->icon);
    g_signal_stop_emission_by_name(widget, "drag-begin");
}

void on_data_get(GtkWidget* widget, GdkDragContext* context, GtkSelectionData* data, guint, guint, gpointer) {
    Drag* drag = drag_of(context);
    if (!drag) return;
    std::vector<gchar*> uris;
    for (auto& uri : drag->uris) uris.push_back(uri.data());
    uris.push_back(nullptr);
    gtk_selection_data_set_uris(data, uris.data());
    g_signal_stop_emission_by_name(widget, "drag-data-get");
}

void on_end(GtkWidget* widget, GdkDragContext* context, gpointer) {
    if (!drag_of(context)) return;
    g_signal_stop_emission_by_name(widget, "drag-end");
    g_object_set_data(G_OBJECT(context), kDragKey, nullptr);
}

gboolean on_failed(GtkWidget* widget, GdkDragContext* context, GtkDragResult, gpointer) {
    if (!drag_of(context)) return FALSE;
    g_signal_stop_emission_by_name(widget, "drag-failed");
    // Let the icon slide back as GTK does for a drag nobody took.
    return FALSE;
}

void hook(GtkWidget* view) {
    if (g_object_get_data(G_OBJECT(view), kHookedKey)) return;
    g_object_set_data(G_OBJECT(view), kHookedKey, GINT_TO_POINTER(1));
    g_signal_connect(view, "drag-begin", G_CALLBACK(on_begin), nullptr);
    g_signal_connect(view, "drag-data-get", G_CALLBACK(on_data_get), nullptr);
    g_signal_connect(view, "drag-end", G_CALLBACK(on_end), nullptr);
    g_signal_connect(view, "drag-failed", G_CALLBACK(on_failed), nullptr);
}

}  // namespace

std::expected<bool, std::string> drag_files_out(const Window& window, const std::vector<std::filesystem::path>& files) {
    if (!is_main_thread() || !window.alive() || !window.native_window())
        return std::unexpected(std::string("The window is not ready."));
    auto* view = static_cast<GtkWidget*>(window.native_web_view());
    GdkWindow* surface = view ? gtk_widget_get_window(view) : nullptr;
    if (!surface || !gtk_widget_get_mapped(view)) return std::unexpected(std::string("The window has no content."));
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(view));
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return std::unexpected(std::string("Could not start the drag."));
    GdkModifierType mask{};
    gdk_device_get_state(pointer, surface, nullptr, &mask);
    int button = (mask & GDK_BUTTON1_MASK) ? 1 : (mask & GDK_BUTTON2_MASK) ? 2 : (mask & GDK_BUTTON3_MASK) ? 3 : 0;
    if (button == 0) return false;
    double x = 0, y = 0;
    gdk_window_get_device_position_double(surface, pointer, &x, &y, nullptr);

    auto drag = std::make_unique<Drag>();
    for (const auto& file : files) {
        gchar* uri = g_filename_to_uri(std::filesystem::absolute(file).c_str(), nullptr, nullptr);
        if (!uri) return std::unexpected(std::string("Could not start the drag."));
        drag->uris.emplace_back(uri);
        g_free(uri);
    }
    drag->icon = fanned_icon(files);

    hook(view);
    GtkTargetList* targets = gtk_target_list_new(nullptr, 0);
    gtk_target_list_add_uri_targets(targets, 0);
    pending = drag.release();
    GdkDragContext* context = gtk_drag_begin_with_coordinates(view, targets, GDK_ACTION_COPY, button, nullptr,
                                                              int(x), int(y));
    gtk_target_list_unref(targets);
    if (context && pending) attach(context, pending);
    delete pending;  // only when no drag took it
    pending = nullptr;
    if (!context) return std::unexpected(std::string("Could not start the drag."));
    return true;
}

}  // namespace framework
