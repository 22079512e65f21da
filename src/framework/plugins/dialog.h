// File open and save pickers (GtkFileChooserNative) and message boxes (GtkMessageDialog).
// Main thread; answers arrive through `done` when the user closes the dialog, null when cancelled.
#pragma once

#include <functional>

#include <gtk/gtk.h>

#include "common.h"

namespace framework::plugins::dialog {

class Plugin {
public:
    // options: title, directory, multiple, defaultPath, filters [{name, extensions}]. Answers a path,
    // a list of paths when `multiple`, or null.
    void open(const json& args, GtkWindow* parent, std::function<void(Result)> done);
    // options: title, defaultPath, filters. Answers the chosen path or null.
    void save(const json& args, GtkWindow* parent, std::function<void(Result)> done);
    // message, title, kind ("info", "warning", "error"), buttons ("Ok", "OkCancel", "YesNo",
    // "YesNoCancel" or {ok, cancel, no} labels). Answers the label of the chosen button, or null.
    void message(const json& args, GtkWindow* parent, std::function<void(Result)> done);
};

}  // namespace framework::plugins::dialog
