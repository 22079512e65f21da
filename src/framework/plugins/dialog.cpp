/*
 * Shows GTK file choosers and message boxes without blocking: a call builds its dialog, shows it
 * and returns, and the answer comes later through the caller's function. A heap-allocated Job
 * travels with the dialog's "response" signal; the handler takes it back, turns the response id
 * into JSON and passes that on. Open and save share one routine and differ by a flag, while a
 * message box builds a button list first and looks the answer up in it. Dismissing a dialog is a
 * normal answer of null, not an error.
 */
#include "dialog.h"

#include <sys/stat.h>

namespace framework::plugins::dialog {
namespace {

// State that outlives the call that shows the dialog. The response handler takes ownership and
// frees it, so it must run once per Job. File choosers leave buttons empty.
struct Job {
    std::function<void(Result)> done;
    bool multiple = false;
    std::vector<std::pair<int, std::string>> buttons;  // response id → the label answered
};

// A malformed filter or extension is skipped rather than failing the call. Extensions "svg" and
// "png" give one filter with the patterns *.svg, *.SVG, *.png and *.PNG.
void add_filters(GtkFileChooser* chooser, const json& options) {
    if (!options.contains("filters") || !options["filters"].is_array()) return;
    for (const json& f : options["filters"]) {
        if (!f.is_object() || !f.contains("extensions") || !f["extensions"].is_array()) continue;
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, f.value("name", std::string("Files")).c_str());
        for (const json& e : f["extensions"]) {
            if (!e.is_string()) continue;
            std::string ext = e.get<std::string>();
            // Through the code below, a star would become "*.*", which misses names without a dot.
            if (ext == "*") {
                gtk_file_filter_add_pattern(filter, "*");
                continue;
            }
            // Patterns are case-sensitive; "PNG" files match a "png" filter too.
            std::string lower = ext, upper = ext;
            for (auto& c : lower) c = static_cast<char>(g_ascii_tolower(c));
            for (auto& c : upper) c = static_cast<char>(g_ascii_toupper(c));
            gtk_file_filter_add_pattern(filter, ("*." + lower).c_str());
            // An extension without letters, such as "001", is the same in both cases and needs one
            // pattern.
            if (upper != lower) gtk_file_filter_add_pattern(filter, ("*." + upper).c_str());
        }
        // The chooser takes ownership of the filter, so it is not released here.
        gtk_file_chooser_add_filter(chooser, filter);
    }
}

// Where a save starts when the page names no folder: the user's documents folder, else the home
// folder (GTK would start in the process's working folder).
void start_in_documents(GtkFileChooser* chooser) {
    // The string belongs to GLib and must not be freed. It is null when no such folder is
    // configured, and a configured one may be gone, hence the stat.
    const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
    struct stat st {};
    if (documents && ::stat(documents, &st) == 0 && S_ISDIR(st.st_mode))
        gtk_file_chooser_set_current_folder(chooser, documents);
    else
        gtk_file_chooser_set_current_folder(chooser, g_get_home_dir());
}

// Starts in the default path's folder; a file part becomes the proposed name (save) or the selection (open).
void apply_default_path(GtkFileChooser* chooser, const json& options, bool saving) {
    std::string path = options.contains("defaultPath") && options["defaultPath"].is_string() ? options["defaultPath"].get<std::string>() : "";
    // An empty path is not absolute either, so a save without a default path also starts in
    // documents. This comes before the early return for that reason.
    if (saving && !g_path_is_absolute(path.c_str())) start_in_documents(chooser);
    if (path.empty()) return;
    struct stat st {};
    bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
        gtk_file_chooser_set_current_folder(chooser, path.c_str());
        return;
    }
    gchar* dir = g_path_get_dirname(path.c_str());
    gchar* base = g_path_get_basename(path.c_str());
    // For "/a/b.txt" the folder is "/a"; for a bare "b.txt" it would be ".", the working folder,
    // so a relative path leaves the folder alone.
    if (g_path_is_absolute(path.c_str())) gtk_file_chooser_set_current_folder(chooser, dir);
    // A save may propose a name that does not exist yet; a selection needs a file that does.
    if (saving)
        gtk_file_chooser_set_current_name(chooser, base);
    else if (exists)
        gtk_file_chooser_set_filename(chooser, path.c_str());
    g_free(dir);
    g_free(base);
}

// Any response but ACCEPT leaves the answer null. With `multiple` an accepted answer is a list
// even for one file.
void on_file_response(GtkNativeDialog* native, gint response, gpointer data) {
    std::unique_ptr<Job> job(static_cast<Job*>(data));
    json answer = nullptr;
    if (response == GTK_RESPONSE_ACCEPT) {
        GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(native));
        json list = json::array();
        // The list and its strings are ours to free; each path is copied into the JSON first.
        for (GSList* f = files; f; f = f->next) {
            list.push_back(static_cast<const char*>(f->data));
            g_free(f->data);
        }
        g_slist_free(files);
        if (job->multiple)
            answer = list;
        else if (!list.empty())
            answer = list[0];
    }
    job->done(Reply(std::move(answer)));
    // Drops the reference run_chooser got when it created the dialog; GTK does not destroy native
    // dialogs itself.
    g_object_unref(native);
}

// Returns once the chooser is shown. A save ignores `directory` and `multiple`.
void run_chooser(const json& args, GtkWindow* parent, bool saving, std::function<void(Result)> done) {
    json options = options_arg(args);
    bool directory = !saving && bool_opt(options, "directory", false);
    GtkFileChooserAction action = saving ? GTK_FILE_CHOOSER_ACTION_SAVE : directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                                                    : GTK_FILE_CHOOSER_ACTION_OPEN;
    std::string title = options.value("title", std::string(saving ? "Save" : directory ? "Choose a Folder"
                                                                                       : "Open"));
    GtkFileChooserNative* native = gtk_file_chooser_native_new(title.c_str(), parent, action, nullptr, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
    auto* job = new Job{std::move(done), !saving && bool_opt(options, "multiple", false), {}};
    gtk_file_chooser_set_select_multiple(chooser, job->multiple);
    // GTK itself asks before a save accepts the name of an existing file.
    if (saving) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_file_chooser_set_create_folders(chooser, bool_opt(options, "canCreateDirectories", true));
    gtk_file_chooser_set_local_only(chooser, TRUE);
    if (!directory) add_filters(chooser, options);
    apply_default_path(chooser, options, saving);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), parent != nullptr);
    // From here the handler owns the job. It is connected before the dialog is shown, so no
    // response can be missed.
    g_signal_connect(native, "response", G_CALLBACK(&on_file_response), job);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
}

}  // namespace

void Plugin::open(const json& args, GtkWindow* parent, std::function<void(Result)> done) { run_chooser(args, parent, false, std::move(done)); }

void Plugin::save(const json& args, GtkWindow* parent, std::function<void(Result)> done) { run_chooser(args, parent, true, std::move(done)); }

void Plugin::message(const json& args, GtkWindow* parent, std::function<void(Result)> done) {
    auto text = string_arg(args, "message");
    // This error is delivered inside the call, before a Job or dialog exists; the other answers
    // arrive after it has returned.
    if (!text) return done(std::unexpected(text.error()));
    std::string kind = args.value("kind", std::string("info"));
    GtkMessageType type = kind == "warning" ? GTK_MESSAGE_WARNING : kind == "error" ? GTK_MESSAGE_ERROR
                                                                                    : GTK_MESSAGE_INFO;
    auto* job = new Job{std::move(done), false, {}};
    const json buttons = args.contains("buttons") ? args["buttons"] : json("Ok");
    // With okButtonLabel "Discard", the key "ok" gives "Discard", which is then both the button's
    // text and the answer. A missing or empty label gives the fallback.
    auto label_of = [&](const char* key, const char* fallback) {
        std::string from_args = args.value(std::string(key) + "ButtonLabel", std::string());
        return from_args.empty() ? std::string(fallback) : from_args;
    };
    // Order matters in these lists: the last button becomes the default. {ok: "Replace", cancel:
    // "Keep"} shows Keep, then Replace, and Return chooses Replace.
    if (buttons.is_object()) {
        // Custom labels: answered as given.
        if (buttons.contains("cancel") && buttons["cancel"].is_string()) job->buttons.emplace_back(GTK_RESPONSE_CANCEL, buttons["cancel"].get<std::string>());
        if (buttons.contains("no") && buttons["no"].is_string()) job->buttons.emplace_back(GTK_RESPONSE_NO, buttons["no"].get<std::string>());
        if (buttons.contains("ok") && buttons["ok"].is_string()) job->buttons.emplace_back(GTK_RESPONSE_OK, buttons["ok"].get<std::string>());
    } else {
        std::string set = buttons.is_string() ? buttons.get<std::string>() : "Ok";
        if (set == "OkCancel") {
            job->buttons = {{GTK_RESPONSE_CANCEL, label_of("cancel", "Cancel")}, {GTK_RESPONSE_OK, label_of("ok", "Ok")}};
        } else if (set == "YesNo") {
            job->buttons = {{GTK_RESPONSE_NO, "No"}, {GTK_RESPONSE_YES, "Yes"}};
        } else if (set == "YesNoCancel") {
            job->buttons = {{GTK_RESPONSE_CANCEL, "Cancel"}, {GTK_RESPONSE_NO, "No"}, {GTK_RESPONSE_YES, "Yes"}};
        } else {
            // Unknown set names and values that are not strings end here too.
            job->buttons = {{GTK_RESPONSE_OK, label_of("ok", "Ok")}};
        }
    }
    // An object without a usable label would otherwise give a dialog with no buttons.
    if (job->buttons.empty()) job->buttons = {{GTK_RESPONSE_OK, "Ok"}};
    // The function takes a printf format, so the text goes in through "%s"; a percent sign in it
    // would otherwise be read as a conversion.
    GtkWidget* dialog = gtk_message_dialog_new(parent, parent ? GTK_DIALOG_MODAL : GtkDialogFlags(0), type, GTK_BUTTONS_NONE, "%s", text->c_str());
    if (args.contains("title") && args["title"].is_string()) gtk_window_set_title(GTK_WINDOW(dialog), args["title"].get<std::string>().c_str());
    for (const auto& [id, label] : job->buttons) gtk_dialog_add_button(GTK_DIALOG(dialog), label.c_str(), id);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), job->buttons.back().first);
    // Escape and closing the window respond with GTK_RESPONSE_DELETE_EVENT, which belongs to no
    // button, so the answer is null even when a Cancel button is shown.
    g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer data) {
                         std::unique_ptr<Job> job(static_cast<Job*>(data));
                         json answer = nullptr;
                         for (const auto& [id, label] : job->buttons)
                             if (id == response) answer = label;
                         // Destroyed before `done` runs, so a dialog opened from there does not
                         // overlap this one.
                         gtk_widget_destroy(GTK_WIDGET(d));
                         job->done(Reply(std::move(answer)));
                     }),
                     job);
    gtk_widget_show_all(dialog);
}

}  // namespace framework::plugins::dialog
