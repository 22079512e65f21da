// The plugin commands as the framework registers them: each key with its thread, the arguments its
// handler reads by name, its answer kind, and the handler, which applies the scopes of its grant
// and answers through the responder.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/plugin.h"
#include "clipboard.h"
#include "deep_link.h"
#include "dialog.h"
#include "fs.h"
#include "fs_picked.h"
#include "image.h"
#include "menu.h"
#include "notification.h"
#include "opener.h"
#include "process.h"
#include "shell.h"
#include "tray.h"
#include "updater.h"
#include "window_ext.h"

namespace framework::plugins {

// Rows in the host's one form (key, thread, arguments, answer kind, handler).
using Commands = framework::PluginTable;
using framework::PluginArgSpec;
// The words the plugin tables are written in.
namespace table_words {
using enum framework::PluginArg;
using framework::Answer;
using framework::Runs;
inline constexpr bool opt = true;
}  // namespace table_words


// The plugin state one process shares between its windows.
struct Services {
    fs::Plugin fs;
    fs::Picked picked{fs};
    shell::Plugin shell;
    opener::Plugin opener;
    clipboard::Plugin clipboard;
    dialog::Plugin dialog;
    menu::Plugin menu;
    deep_link::Plugin deep_link;
    image::Plugin image;
    tray::Plugin tray;
    notification::Plugin notification;
    process::Plugin process;
    // Made on first use: its settings come from the application context, which exists once `run` started.
    std::function<updater::Plugin&()> updater;
    // Makes the channel for an argument sent by the web view `view_id`; the framework's bridge channel
    // unless a test puts its own here.
    std::function<std::optional<Channel>(const json& arg, std::uint64_t view_id)> channel;

    Services();
};

Services& services();

// Where picks in a tray menu go: the app's one menu router when it sets one, else every window
// hears them as "menu-event". Main thread, before the loop runs.
void on_tray_pick(std::function<void(const std::string& id)> handler);

// Answers an invocation with a plugin result; a later callback keeps only the responder, not the
// invocation and its arguments.
void answer(const framework::Responder& responder, Result result);
void answer(const framework::Invocation& invocation, Result result);
// The channel of argument `name`, or empty.
std::optional<Channel> channel_arg(Services& s, const framework::Invocation& invocation, const char* name);

void add_fs_commands(Commands& out, Services& s);
void add_shell_commands(Commands& out, Services& s);
void add_dialog_commands(Commands& out, Services& s);
void add_opener_commands(Commands& out, Services& s);
void add_clipboard_commands(Commands& out, Services& s);
void add_notification_commands(Commands& out, Services& s);
void add_process_commands(Commands& out, Services& s);
void add_updater_commands(Commands& out, Services& s);
void add_resources_commands(Commands& out, Services& s);
void add_menu_commands(Commands& out, Services& s);
// The window commands beyond the framework's own `add_window_commands` (monitors, positions …).
void add_window_ext_commands(Commands& out, Services& s);
void add_webview_commands(Commands& out, Services& s);
void add_deep_link_commands(Commands& out, Services& s);
void add_image_commands(Commands& out, Services& s);
void add_tray_commands(Commands& out, Services& s);

// Every command of this folder's plugins: the table the host installs.
Commands all_commands(Services& s);

}  // namespace framework::plugins
