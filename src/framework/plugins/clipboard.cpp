/*
 * Puts text or HTML on the desktop clipboard through GTK and reads text back. Writes return JSON
 * null or an error at once, while a read answers through a callback. HTML stays in a heap record,
 * from which GTK fetches the form a pasting program asks for.
 */
#include "clipboard.h"

#include <gtk/gtk.h>

namespace framework::plugins::clipboard {
namespace {

GtkClipboard* board() { return gtk_clipboard_get(GDK_SELECTION_CLIPBOARD); }

struct HtmlData {
    std::string html;
    std::string text;
};

enum Target : guint { kHtml = 1,
                      kText = 2 };

// Runs for each request; `info` is the number write_html registered the target with, so every text
// target takes the else branch, where GTK converts the UTF-8 text to the encoding requested.
void give(GtkClipboard*, GtkSelectionData* selection, guint info, gpointer data) {
    auto* d = static_cast<HtmlData*>(data);
    if (info == kHtml) {
        gtk_selection_data_set(selection, gtk_selection_data_get_target(selection), 8, reinterpret_cast<const guchar*>(d->html.data()),
                               static_cast<gint>(d->html.size()));
    } else {
        gtk_selection_data_set_text(selection, d->text.c_str(), static_cast<gint>(d->text.size()));
    }
}

// GTK calls this once the content is replaced or cleared.
void drop(GtkClipboard*, gpointer data) { delete static_cast<HtmlData*>(data); }

}  // namespace

Result Plugin::write_text(const json& args) {
    auto text = string_arg(args, "text");
    if (!text) return std::unexpected(text.error());
    gtk_clipboard_set_text(board(), text->c_str(), static_cast<gint>(text->size()));
    // Lets a clipboard manager keep the text after the process exits.
    gtk_clipboard_store(board());
    return Reply(json(nullptr));
}

Result Plugin::write_html(const json& args) {
    auto html = string_arg(args, "html");
    if (!html) return std::unexpected(html.error());
    // Without a string `altText`, plain-text targets receive the markup itself.
    auto* data = new HtmlData{*html, args.contains("altText") && args["altText"].is_string() ? args["altText"].get<std::string>() : *html};
    GtkTargetList* list = gtk_target_list_new(nullptr, 0);
    gtk_target_list_add(list, gdk_atom_intern_static_string("text/html"), 0, kHtml);
    gtk_target_list_add_text_targets(list, kText);
    gint count = 0;
    GtkTargetEntry* targets = gtk_target_table_new_from_list(list, &count);
    bool ok = gtk_clipboard_set_with_data(board(), targets, static_cast<guint>(count), &give, &drop, data);
    gtk_target_table_free(targets, count);
    gtk_target_list_unref(list);
    if (!ok) {
        // After a failed set GTK ignores both callbacks, so `drop` will not free the record.
        delete data;
        return std::unexpected(std::string("Could not put the HTML on the clipboard."));
    }
    gtk_clipboard_set_can_store(board(), nullptr, 0);
    return Reply(json(nullptr));
}

void Plugin::read_text(std::function<void(Result)> done) {
    // GTK takes a plain function pointer, so `done` travels as a heap pointer that the callback
    // owns and frees.
    auto* job = new std::function<void(Result)>(std::move(done));
    gtk_clipboard_request_text(
        board(),
        [](GtkClipboard*, const gchar* text, gpointer data) {
            std::unique_ptr<std::function<void(Result)>> job(static_cast<std::function<void(Result)>*>(data));
            if (!text)
                (*job)(std::unexpected(std::string("The clipboard holds no text.")));
            else
                (*job)(Reply(json(std::string(text))));
        },
        job);
}

}  // namespace framework::plugins::clipboard
