// The `fs` commands: paths checked against the scopes of the grant, file work off the main thread.
#include "commands.h"

namespace framework::plugins {
namespace {

fs::PathCheck scope_check(const framework::acl::Grant& grant) {
    return [grant](const std::string& path) { return framework::acl::path_allowed(grant, path).has_value(); };
}

}  // namespace

void add_fs_commands(Commands& out, Services& s) {
    using Scoped = Result (fs::Plugin::*)(const json&, const fs::PathCheck&);
    using Handle = Result (fs::Plugin::*)(const json&);
    const std::pair<const char*, Scoped> scoped[] = {
        {"read_file", &fs::Plugin::read_file},
        {"read_text_file", &fs::Plugin::read_text_file},
        {"write_file", &fs::Plugin::write_file},
        {"exists", &fs::Plugin::exists},
        {"stat", &fs::Plugin::stat},
        {"read_dir", &fs::Plugin::read_dir},
        {"mkdir", &fs::Plugin::mkdir},
        {"remove", &fs::Plugin::remove},
        {"rename", &fs::Plugin::rename},
        {"copy_file", &fs::Plugin::copy_file},
        {"open", &fs::Plugin::open},
    };
    for (auto [name, method] : scoped) {
        out.push_back({std::string("plugin:fs|") + name, [&s, method](framework::Invocation& inv, const framework::acl::Grant& grant) {
                           // Disk work can take long on big files or slow mounts; the window stays responsive.
                           s.blocking([&s, method, inv = std::move(inv), check = scope_check(grant)] { answer(inv, (s.fs.*method)(inv.args, check)); });
                       }});
    }
    const std::pair<const char*, Handle> handles[] = {
        {"read", &fs::Plugin::read}, {"write", &fs::Plugin::write}, {"seek", &fs::Plugin::seek}, {"fstat", &fs::Plugin::fstat}};
    for (auto [name, method] : handles) {
        out.push_back({std::string("plugin:fs|") + name, [&s, method](framework::Invocation& inv, const framework::acl::Grant&) {
                           s.blocking([&s, method, inv = std::move(inv)] { answer(inv, (s.fs.*method)(inv.args)); });
                       }});
    }
    // The watcher lives on the main loop, where its monitors report.
    out.push_back({"plugin:fs|watch", [&s](framework::Invocation& inv, const framework::acl::Grant& grant) {
                       std::uint64_t view = inv.view_id;
                       answer(inv, s.fs.watch(inv.args, scope_check(grant), [&s, view](const json& arg) { return s.channel(arg, view); }));
                   }});
    out.push_back({"plugin:fs|unwatch", [&s](framework::Invocation& inv, const framework::acl::Grant&) { answer(inv, s.fs.unwatch(inv.args)); }});
}

}  // namespace framework::plugins
