// The CLIPBOARD selection read through GTK's asynchronous requests, one after the other: its
// targets, the file lists, the HTML, the text and, when no file came, the image.
#include <algorithm>
#include <memory>

#include <gtk/gtk.h>

#include "clipboard/mod.h"

namespace clipboard {
namespace {

constexpr const char* kUriList = "text/uri-list";
constexpr const char* kGnomeFiles = "x-special/gnome-copied-files";
constexpr const char* kHtml = "text/html";
// The UTF-8 text targets, asked for directly: GTK's own text request never asks for the second,
// which bridged Wayland clipboards may offer alone.
constexpr const char* kTextTargets[] = {"UTF8_STRING", "text/plain;charset=utf-8"};

// One reading under way; each answered request takes the next step until the record is whole.
struct Reading {
    // Owned by one step or one pending request at a time, handed over by moving the pointer; the
    // one holding it last answers and frees it.
    Reading(framework::Responder r, GtkClipboard* b) : responder(std::move(r)), board(b) {}

    framework::Responder responder;
    GtkClipboard* board;
    // Each flag means that a target is offered and not yet asked for; step clears it, which is how
    // the chain comes to an end.
    bool uri_list = false;
    bool gnome_files = false;
    bool html = false;
    bool text = false;
    // The preferred text target, or null when neither is offered and GTK's own text request has to
    // do.
    const char* text_target = nullptr;
    bool image = false;
    std::vector<std::string> paths;
    Contents contents;
};

void step(std::unique_ptr<Reading> reading);

// Atoms are interned, so equal names give the same atom and no strings are compared. Without
// targets the loop does not run.
bool offers(GdkAtom* targets, gint count, const char* name) {
    const GdkAtom atom = gdk_atom_intern_static_string(name);
    for (gint i = 0; i < count; ++i)
        if (targets[i] == atom) return true;
    return false;
}

// The view points into GTK's data and holds only during the callback, so a caller must copy what
// it keeps.
std::string_view bytes_of(GtkSelectionData* data) {
    const gint length = data ? gtk_selection_data_get_length(data) : -1;
    if (length <= 0) return {};
    return {reinterpret_cast<const char*>(gtk_selection_data_get_data(data)), static_cast<std::size_t>(length)};
}

// Asks for one target; `use` reads its answer (null or of length -1 when the owner gave none).
template <class Use>
void request(std::unique_ptr<Reading> reading, const char* target, Use use) {
    // Carries the reading and its handler through GTK's single untyped pointer.
    struct Job {
        std::unique_ptr<Reading> reading;
        Use use;
    };
    // Fetched first, because the reading is moved into the job within the same call.
    GtkClipboard* board = reading->board;
    gtk_clipboard_request_contents(
        board, gdk_atom_intern_static_string(target),
        [](GtkClipboard*, GtkSelectionData* data, gpointer pointer) {
            // Takes ownership back, so the job is freed when the callback returns; the reading
            // moves on to the next step.
            std::unique_ptr<Job> job(static_cast<Job*>(pointer));
            job->use(*job->reading, data);
            step(std::move(job->reading));
        },
        new Job{std::move(reading), std::move(use)});
}

// The two file lists often name the same files, so a path already present is skipped and the first
// order is kept.
void add_paths(Reading& reading, std::string_view list) {
    for (auto& path : local_paths(list))
        if (std::find(reading.paths.begin(), reading.paths.end(), path) == reading.paths.end()) reading.paths.push_back(std::move(path));
}

std::optional<std::string> image_of(GdkPixbuf* pixbuf) {
    if (!pixbuf || gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8) return std::nullopt;
    // Takes a new reference or makes a copy, so that the single unref below is right in both
    // cases.
    GdkPixbuf* rgba = gdk_pixbuf_get_has_alpha(pixbuf) ? GDK_PIXBUF(g_object_ref(pixbuf)) : gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0);
    if (!rgba) return std::nullopt;
    std::optional<std::string> png;
    // The encoder gets four bytes per pixel; the row stride goes along because rows may be padded.
    if (gdk_pixbuf_get_n_channels(rgba) == 4)
        png = png_base64({gdk_pixbuf_get_width(rgba), gdk_pixbuf_get_height(rgba), gdk_pixbuf_get_rowstride(rgba),
                          gdk_pixbuf_read_pixels(rgba), gdk_pixbuf_get_byte_length(rgba)});
    g_object_unref(rgba);
    return png;
}

// Takes the next step the reading still needs; the last one answers.
void step(std::unique_ptr<Reading> reading) {
    // Refers to the object on the heap, not to the pointer, so it stays valid after the reading is
    // moved.
    Reading& r = *reading;
    if (r.uri_list) {
        // Cleared before asking: the answer calls step again, which would otherwise request the
        // same target without end.
        r.uri_list = false;
        return request(std::move(reading), kUriList, [](Reading& r, GtkSelectionData* data) { add_paths(r, bytes_of(data)); });
    }
    if (r.gnome_files) {
        r.gnome_files = false;
        return request(std::move(reading), kGnomeFiles, [](Reading& r, GtkSelectionData* data) { add_paths(r, bytes_of(data)); });
    }
    // Reached once both lists are in, so a file named by both is read once. A path that read_file
    // gives nothing for is left out.
    if (!r.paths.empty()) {
        for (const auto& path : r.paths)
            if (auto file = read_file(path)) r.contents.files.push_back(std::move(*file));
        // Later steps pass through here again and would add the same files a second time.
        r.paths.clear();
    }
    if (r.html) {
        r.html = false;
        return request(std::move(reading), kHtml, [](Reading& r, GtkSelectionData* data) { r.contents.html = html_text(bytes_of(data)); });
    }
    if (r.text_target) {
        const char* target = r.text_target;
        r.text_target = nullptr;
        // The direct target replaces GTK's general text request, so that one is dropped even if
        // this answer is empty.
        r.text = false;
        return request(std::move(reading), target, [](Reading& r, GtkSelectionData* data) {
            // GTK returns a newly allocated UTF-8 string, which must be freed here; g_free accepts
            // null.
            guchar* text = data ? gtk_selection_data_get_text(data) : nullptr;
            if (text && *text) r.contents.text = reinterpret_cast<const char*>(text);
            g_free(text);
        });
    }
    if (r.text) {
        r.text = false;
        GtkClipboard* board = r.board;
        gtk_clipboard_request_text(
            board,
            [](GtkClipboard*, const gchar* text, gpointer pointer) {
                std::unique_ptr<Reading> reading(static_cast<Reading*>(pointer));
                if (text && *text) reading->contents.text = text;
                step(std::move(reading));
            },
            reading.release());
        return;
    }
    // Judged by the files read, not the paths listed: one readable file skips the image, while a
    // list with no readable file still lets it through.
    if (r.image && r.contents.files.empty()) {
        r.image = false;
        GtkClipboard* board = r.board;
        gtk_clipboard_request_image(
            board,
            [](GtkClipboard*, GdkPixbuf* pixbuf, gpointer pointer) {
                std::unique_ptr<Reading> reading(static_cast<Reading*>(pointer));
                reading->contents.image_png = image_of(pixbuf);
                step(std::move(reading));
            },
            reading.release());
        return;
    }
    // No flag is left that needs a request. Whatever was not offered or came back empty simply
    // stays unset in the record.
    r.responder.resolve(r.contents.to_json());
}

}  // namespace

void read(framework::Responder responder) {
    GdkDisplay* display = gdk_display_get_default();
    GtkClipboard* board = display ? gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD) : nullptr;
    // Without a board no callback would ever come, so the responder has to be answered here.
    if (!board) {
        responder.reject("The clipboard cannot be opened: there is no display.");
        return;
    }
    auto reading = std::make_unique<Reading>(std::move(responder), board);
    gtk_clipboard_request_targets(
        board,
        [](GtkClipboard*, GdkAtom* targets, gint count, gpointer pointer) {
            // Takes back what release() gave up below; from here the reading is owned again and
            // freed on every path.
            std::unique_ptr<Reading> reading(static_cast<Reading*>(pointer));
            reading->uri_list = offers(targets, count, kUriList);
            reading->gnome_files = offers(targets, count, kGnomeFiles);
            reading->html = offers(targets, count, kHtml);
            reading->text = targets && gtk_targets_include_text(targets, count);
            // The order of kTextTargets decides: the first one offered is kept.
            for (const char* target : kTextTargets)
                if (!reading->text_target && offers(targets, count, target)) reading->text_target = target;
            reading->image = targets && gtk_targets_include_image(targets, count, FALSE);
            step(std::move(reading));
        },
        reading.release());
}

}  // namespace clipboard
