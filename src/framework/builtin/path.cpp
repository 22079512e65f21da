// The `path` plugin.
#include <filesystem>

#include "framework/application.h"
#include "framework/context.h"
#include "framework/core/args.h"
#include "framework/plugin.h"
#include "framework/builtin/path_ops.h"

namespace framework::plugins {
namespace {

// Turns the result of a path operation that can fail into the call's one answer: the value
// resolves it, the message rejects it.
template <class T>
void answer(Invocation& invocation, const std::expected<T, std::string>& result) {
    if (result) invocation.responder.resolve(*result);
    else invocation.responder.reject(result.error());
}

std::expected<std::vector<std::string>, std::string> paths_arg(const Invocation& invocation) {
    return args::required<std::vector<std::string>>(invocation, "paths");
}

// Rejects the call itself when the path is missing or has the wrong type, and then doesn't run
// `then`. Otherwise `then` runs before this returns and has to give the answer, which is why the
// callers' lambdas may capture by reference.
void with_path(Invocation& invocation, auto then) {
    auto path = args::required<std::string>(invocation, "path");
    if (!path) return void(invocation.responder.reject(path.error()));
    then(*path);
}

}  // namespace

void add_path_commands(PluginTable& out) {
    using enum PluginArg;
    constexpr bool opt = true;
    const PluginArgSpec path{"path", Text}, paths{"paths", Array};
    add_main_row(out, "plugin:path|basename", {path, {"ext", Text, opt}}, [](Invocation& i, const acl::Grant&) {
        with_path(i, [&](const std::string& path) {
            // There are two layers: the outer one holds an error when the argument is unusable,
            // the inner one is empty when it was left out. Hence *ext is the optional and **ext
            // the string. The view made from it stays valid because ext lives until the answer is
            // given.
            auto ext = args::optional<std::string>(i, "ext");
            if (!ext) return void(i.responder.reject(ext.error()));
            answer(i, path_ops::basename(path, *ext ? std::optional<std::string_view>(**ext) : std::nullopt));
        });
    });
    add_main_row(out, "plugin:path|dirname", {path}, [](Invocation& i, const acl::Grant&) {
        with_path(i, [&](const std::string& path) { answer(i, path_ops::dirname(path)); });
    });
    // extname, is_absolute and normalize have no error result, so these commands resolve directly
    // without going through answer.
    add_main_row(out, "plugin:path|extname", {path}, [](Invocation& i, const acl::Grant&) {
        with_path(i, [&](const std::string& path) { i.responder.resolve(path_ops::extname(path)); });
    });
    add_main_row(out, "plugin:path|is_absolute", {path}, [](Invocation& i, const acl::Grant&) {
        with_path(i, [&](const std::string& path) { i.responder.resolve(path_ops::is_absolute(path)); });
    });
    add_main_row(out, "plugin:path|normalize", {path}, [](Invocation& i, const acl::Grant&) {
        with_path(i, [&](const std::string& path) { i.responder.resolve(path_ops::normalize(path)); });
    });
    add_main_row(out, "plugin:path|join", {paths}, [](Invocation& i, const acl::Grant&) {
        auto paths = paths_arg(i);
        if (!paths) return void(i.responder.reject(paths.error()));
        i.responder.resolve(path_ops::join(*paths));
    });
    add_main_row(out, "plugin:path|resolve", {paths}, [](Invocation& i, const acl::Grant&) {
        auto paths = paths_arg(i);
        if (!paths) return void(i.responder.reject(paths.error()));
        std::error_code error;
        // The overload with an error code doesn't throw when the working directory can't be read,
        // for instance because it was deleted. The paths are then resolved from "/", so ["x"]
        // gives "/x".
        auto cwd = std::filesystem::current_path(error);
        i.responder.resolve(path_ops::resolve(*paths, error ? "/" : cwd.string()));
    });
    // The page chooses the folder name and the relative path, while the identifier that names the
    // application's own folders comes from the context.
    add_main_row(out, "plugin:path|resolve_directory", {{"directory", Text}, {"path", Text, opt}}, [](Invocation& i, const acl::Grant&) {
        auto directory = args::required<std::string>(i, "directory");
        if (!directory) return void(i.responder.reject(directory.error()));
        auto path = args::optional<std::string>(i, "path");
        if (!path) return void(i.responder.reject(path.error()));
        // A path that was left out becomes the empty string, for which resolve_directory returns
        // the base folder itself.
        answer(i, path_ops::resolve_directory(*directory, context().identifier, path->value_or("")));
    });
}

}  // namespace framework::plugins
