// The `fs` commands: paths checked against the scopes of the grant, file work off the main thread.
#include "commands.h"

namespace framework::plugins {
namespace {

using namespace table_words;

// The grant is captured by value, so the returned check stays usable after the reference passed in
// is gone. Only whether `path_allowed` found something counts here; what it found is dropped.
fs::PathCheck scope_check(const framework::acl::Grant& grant) {
    return [grant](const std::string& path) { return framework::acl::path_allowed(grant, path).has_value(); };
}

using Scoped = Result (fs::Plugin::*)(const json&, const fs::PathCheck&);
using Handle = Result (fs::Plugin::*)(const json&);

// Turns a path-taking method into a command. The check is built anew on each call from that call's
// grant, while `s` is held by reference, so the services must outlive the command table.
framework::PluginCommand scoped(Services& s, Scoped method) {
    return [&s, method](framework::Invocation& inv, const framework::acl::Grant& grant) { answer(inv, (s.fs.*method)(inv.args, scope_check(grant))); };
}
// The grant is ignored on purpose: these methods get a resource id and no path, and the path
// behind the id was checked when `open` or `watch` handed the id out.
framework::PluginCommand handle(Services& s, Handle method) {
    return [&s, method](framework::Invocation& inv, const framework::acl::Grant&) { answer(inv, (s.fs.*method)(inv.args)); };
}

}  // namespace

// Appends one row per command: name, thread, arguments, answer form and the function that runs.
// The argument specs used by several rows are named once below.
void add_fs_commands(Commands& out, Services& s) {
    // Disk work can take long on big files or slow mounts; the window stays responsive.
    const PluginArgSpec path{"path", Text}, options{"options", Object, opt}, rid{"rid", Number}, data{"data", Bytes};
    // The answer form has to match what the method returns: `read` replies with `Bytes`, while
    // `write`, `seek` and `fstat` reply with `json`. A row changed on one side only would no
    // longer fit its method.
    out.insert(out.end(), {
        {"plugin:fs|read_file", Runs::Blocking, {path, options}, Answer::Bytes, scoped(s, &fs::Plugin::read_file)},
        {"plugin:fs|read_text_file", Runs::Blocking, {path, options}, Answer::Json, scoped(s, &fs::Plugin::read_text_file)},
        {"plugin:fs|write_file", Runs::Blocking, {path, data, options}, Answer::Json, scoped(s, &fs::Plugin::write_file)},
        {"plugin:fs|exists", Runs::Blocking, {path}, Answer::Json, scoped(s, &fs::Plugin::exists)},
        {"plugin:fs|stat", Runs::Blocking, {path}, Answer::Json, scoped(s, &fs::Plugin::stat)},
        {"plugin:fs|read_dir", Runs::Blocking, {path}, Answer::Json, scoped(s, &fs::Plugin::read_dir)},
        {"plugin:fs|mkdir", Runs::Blocking, {path, options}, Answer::Json, scoped(s, &fs::Plugin::mkdir)},
        {"plugin:fs|remove", Runs::Blocking, {path, options}, Answer::Json, scoped(s, &fs::Plugin::remove)},
        {"plugin:fs|rename", Runs::Blocking, {{"oldPath", Text}, {"newPath", Text}, options}, Answer::Json, scoped(s, &fs::Plugin::rename)},
        {"plugin:fs|copy_file", Runs::Blocking, {{"fromPath", Text}, {"toPath", Text}}, Answer::Json, scoped(s, &fs::Plugin::copy_file)},
        {"plugin:fs|open", Runs::Blocking, {path, options}, Answer::Json, scoped(s, &fs::Plugin::open)},
        {"plugin:fs|read", Runs::Blocking, {rid, {"len", Number}}, Answer::Bytes, handle(s, &fs::Plugin::read)},
        {"plugin:fs|write", Runs::Blocking, {rid, data}, Answer::Json, handle(s, &fs::Plugin::write)},
        {"plugin:fs|seek", Runs::Blocking, {rid, {"offset", Number}, {"whence", Any, opt}}, Answer::Json, handle(s, &fs::Plugin::seek)},
        {"plugin:fs|fstat", Runs::Blocking, {rid}, Answer::Json, handle(s, &fs::Plugin::fstat)},
        // The watcher lives on the main loop, where its monitors report.
        {"plugin:fs|watch", Runs::Main, {{"paths", Any}, {"onEvent", Channel}, options}, Answer::Json,
         [&s](framework::Invocation& inv, const framework::acl::Grant& grant) {
             // The view id is copied out first so that the channel factory holds a plain number
             // and not a reference to the invocation. Events then go to the view that asked for
             // the watch.
             std::uint64_t view = inv.view_id;
             answer(inv, s.fs.watch(inv.args, scope_check(grant), [&s, view](const json& arg) { return s.channel(arg, view); }));
         }},
        {"plugin:fs|unwatch", Runs::Main, {rid}, Answer::Json, handle(s, &fs::Plugin::unwatch)},
    });
}

}  // namespace framework::plugins
