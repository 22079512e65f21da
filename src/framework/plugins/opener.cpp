/*
 * Opens links and paths through GIO's default handlers and shows files through the file manager's
 * D-Bus interface. Each request is first validated, then turned into a URI, and only then handed
 * to the desktop. Links and opened paths must pass the caller's check before the launch; revealed
 * paths are normalised and must exist. Errors travel back as finished sentences that the plugin
 * methods pass on unchanged.
 */
#include "opener.h"

#include <sys/stat.h>

#include <gio/gio.h>
#include "framework/quote.h"

namespace framework::plugins::opener {
namespace {

// The second argument is only for the message, so that a failed path is named as the user knows it
// and not as its escaped URI.
std::expected<void, std::string> launch_uri(const std::string& uri, const std::string& shown) {
    GError* error = nullptr;
    if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) return {};
    std::string msg = "Could not open " + framework::quote_input(shown) + ": " + (error ? error->message : "no application handles it") + ".";
    g_clear_error(&error);
    return std::unexpected(msg);
}

std::string file_uri(const std::string& path) {
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    std::string out = uri ? uri : "";
    g_free(uri);
    return out;
}

// The file manager's ShowItems over D-Bus; false when no file manager answers.
bool show_items(const std::vector<std::string>& uris, std::string& why) {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        why = error ? error->message : "no session bus";
        g_clear_error(&error);
        return false;
    }
    GVariantBuilder list;
    g_variant_builder_init(&list, G_VARIANT_TYPE("as"));
    for (const auto& u : uris) g_variant_builder_add(&list, "s", u.c_str());
    // The "as" in the format consumes the builder, and the call takes over the floating arguments,
    // so neither is freed here. This blocks the calling thread for up to 5000 ms.
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                  "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(ass)", &list, ""), nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    g_object_unref(bus);
    if (!reply) {
        why = error ? error->message : "no answer";
        g_clear_error(&error);
        return false;
    }
    g_variant_unref(reply);
    return true;
}

}  // namespace

std::expected<void, std::string> show_in_file_manager(const std::vector<std::string>& paths) {
    if (paths.empty()) return std::unexpected(std::string("There is nothing to show."));
    std::vector<std::string> uris;
    for (const auto& p : paths) uris.push_back(file_uri(p));
    std::string why;
    if (show_items(uris, why)) return {};
    // No file manager offers ShowItems: open the folder that holds the first item instead.
    const std::string& first = paths.front();
    // Cuts at the last slash but keeps at least one character: "/a/b.txt" gives "/a", while
    // "/b.txt" has its slash at 0 and gives "/" instead of an empty string.
    std::string folder = first == "/" ? "/" : first.substr(0, std::max<std::size_t>(1, first.rfind('/')));
    return launch_uri(file_uri(folder), folder);
}

Result Plugin::open_url(const json& args, const UrlCheck& check) {
    auto url = string_arg(args, "url");
    if (!url) return std::unexpected(url.error());
    if (auto ok = check(*url); !ok) return std::unexpected(ok.error());
    if (auto r = launch_uri(*url, *url); !r) return std::unexpected(r.error());
    return Reply(json(nullptr));
}

Result Plugin::open_path(const json& args, const fs::PathCheck& check) {
    auto raw = string_arg(args, "path");
    if (!raw) return std::unexpected(raw.error());
    // The scope check comes before the existence check, so a refused path gets the same error
    // whether or not it exists.
    auto path = paths_.checked(*raw, check);
    if (!path) return std::unexpected(path.error());
    struct stat st {};
    // stat follows links, so a link whose target is gone counts as missing.
    if (::stat(path->c_str(), &st) != 0) return std::unexpected("Could not open " + framework::quote_input(*path) + ": it does not exist.");
    if (auto r = launch_uri(file_uri(*path), *path); !r) return std::unexpected(r.error());
    return Reply(json(nullptr));
}

Result Plugin::reveal_item_in_dir(const json& args) {
    std::vector<std::string> raw;
    // A "paths" list wins over "path". Entries that are not strings are dropped, so a list can end
    // up empty.
    if (args.contains("paths") && args["paths"].is_array()) {
        for (const json& p : args["paths"])
            if (p.is_string()) raw.push_back(p.get<std::string>());
    } else {
        auto p = string_arg(args, "path");
        if (!p) return std::unexpected(p.error());
        raw.push_back(*p);
    }
    if (raw.empty()) return std::unexpected("The argument \"paths\" names no file to show.");
    std::vector<std::string> paths;
    for (const auto& r : raw) {
        auto path = fs::normalize(r);
        if (!path) return std::unexpected(path.error());
        struct stat st {};
        // lstat looks at the link itself, so a dangling link can still be shown. One missing item
        // fails the whole request before anything is shown.
        if (::lstat(path->c_str(), &st) != 0) return std::unexpected("Could not show " + framework::quote_input(*path) + ": it does not exist.");
        paths.push_back(*path);
    }
    if (auto shown = show_in_file_manager(paths); !shown) return std::unexpected(shown.error());
    return Reply(json(nullptr));
}

}  // namespace framework::plugins::opener
