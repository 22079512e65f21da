/*
 * Turns launch arguments and URLs into design paths and links, queues them for the page and brings
 * up the main window. Arguments from a later launch enter through second_instance and URLs from
 * the system through received; both sort them with classify and pass the two groups to open_files
 * and open_links. Those fill the shared Pending queues before they send an event, so a page that
 * starts late can still drain what it missed. A separate set-up step registers the app with the
 * desktop.
 */
#include "open.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include <glib.h>

#include "background/mod.h"
#include "events/names.h"
#include "framework/application.h"
#include "framework/context.h"
#include "framework/dirs.h"
#include "framework/plugins/commands.h"
#include "framework/state.h"
#include "framework/plugins/deep_link.h"
#include "window.h"

namespace opening {
namespace {

// The value of a hexadecimal digit, or -1 for any other character, which opened uses to recognise
// a valid escape.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string lower(std::string text) {
    // The lambda takes unsigned char because tolower is undefined for negative values, which bytes
    // of non-ASCII names can be.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

bool is_url(const std::string& text) {
    // GLib answers null when the text does not start with a scheme, and g_free accepts that null.
    gchar* scheme = g_uri_parse_scheme(text.c_str());
    bool yes = scheme != nullptr;
    g_free(scheme);
    return yes;
}

}  // namespace

void to_json(nlohmann::json& out, const PendingOpenFile& file) { out = nlohmann::json{{"path", file.path}}; }

void Pending::add_files(const std::vector<std::string>& paths) {
    std::lock_guard lock(files_mutex);
    for (const auto& p : paths) files.push_back({p});
}

void Pending::add_links(const std::vector<std::string>& urls) {
    std::lock_guard lock(links_mutex);
    deep_links.insert(deep_links.end(), urls.begin(), urls.end());
}

std::vector<PendingOpenFile> Pending::take_files() {
    std::lock_guard lock(files_mutex);
    // Reading and emptying happen under one lock, so a file added meanwhile is either in this
    // answer or in the next, never lost or handed out twice.
    return std::exchange(files, {});
}

std::vector<std::string> Pending::take_links() {
    std::lock_guard lock(links_mutex);
    return std::exchange(deep_links, {});
}

std::optional<std::string> file_association_path(const std::filesystem::path& path) {
    std::error_code ec;
    // Fails for a path that does not exist. Symbolic links are resolved here, so the extension
    // checked below is the target's: a link named a.html to notes.txt is refused.
    auto canonical = std::filesystem::canonical(path, ec);
    if (ec) return std::nullopt;
    if (!std::filesystem::is_regular_file(canonical, ec) || ec) return std::nullopt;
    std::string ext = lower(canonical.extension().string());
    if (ext != ".html" && ext != ".htm" && ext != ".fig" && ext != ".pen") return std::nullopt;
    return canonical.string();
}

std::vector<std::string> paths_from_args(const std::vector<std::string>& args, const std::filesystem::path& working_folder) {
    std::vector<std::string> out;
    for (const auto& arg : args) {
        // Anything with a leading dash counts as a switch, so a design named "-a.html" has to be
        // given as "./-a.html".
        if (arg.empty() || arg.starts_with("-")) continue;
        std::filesystem::path candidate;
        if (is_url(arg)) {
            auto path = opened(arg);
            // Any other URL names no local file.
            if (!path) continue;
            candidate = *path;
        } else {
            candidate = arg;
            // "../a/X.html" from /home/b becomes /home/b/../a/X.html; file_association_path then
            // reduces it to /home/a/X.html.
            if (candidate.is_relative()) candidate = working_folder / candidate;
        }
        if (auto accepted = file_association_path(candidate)) out.push_back(*accepted);
    }
    return out;
}

Classified classify(const std::vector<std::string>& args, const std::filesystem::path& working_folder) {
    Classified out;
    std::vector<std::string> rest;
    for (const auto& arg : args) {
        // Arguments are tested one at a time, so a link goes to its own list and the others keep
        // their order for paths_from_args.
        if (!framework::plugins::deep_link::links_in({arg}).empty())
            out.links.push_back(arg);
        else
            rest.push_back(arg);
    }
    out.paths = paths_from_args(rest, working_folder);
    return out;
}

bool wants_desktop_entry(const std::filesystem::path& applications_dir, const std::string& identifier, bool automation, bool test_commands) {
    if (automation || test_commands) return false;
    std::error_code ec;
    // exists has to run before ec is read. When the folder cannot be examined the answer is no, so
    // an entry that may be there is not overwritten.
    return !std::filesystem::exists(applications_dir / (identifier + ".desktop"), ec) && !ec;
}

void setup(const std::vector<std::string>& args) {
    const bool automation = std::find(args.begin(), args.end(), "--automation") != args.end();
    // The variable's presence counts, whatever its value.
    const bool test_commands = std::getenv("PLOVIK_TEST_COMMANDS") != nullptr;
    const std::string& identifier = framework::context().identifier;
    // Files chosen in an earlier run that are still among the recent designs open again.
    framework::plugins::services().picked.load(framework::dirs::app_data_dir(identifier) / "chosen-files.json");
    const auto applications = framework::dirs::local_data_dir() / "applications";
    if (!wants_desktop_entry(applications, identifier, automation, test_commands)) return;
    std::error_code ec;
    // On Linux this link names the running program's file, so the entry starts the same executable
    // wherever it is installed.
    auto executable = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return;
    // A failure is printed and set-up goes on, so the file types are still tried.
    if (auto written = framework::plugins::deep_link::install_desktop_entry(applications, identifier, executable); !written)
        std::fprintf(stderr, "%s\n", written.error().c_str());
    // .fig and .pen files have no standard type: the app brings its own, so the entry can name them.
    if (auto types = framework::plugins::deep_link::install_mime_types(framework::dirs::local_data_dir(), identifier); !types)
        std::fprintf(stderr, "%s\n", types.error().c_str());
}

std::optional<std::string> opened(std::string_view url) {
    constexpr std::string_view scheme = "file://";
    // The loop below indexes the first seven characters, so shorter text must leave here.
    if (url.size() < scheme.size()) return std::nullopt;
    for (size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return std::nullopt;
    std::string_view rest = url.substr(scheme.size());
    // "file://localhost/x" and "file:///x" name the same local file; other hosts are not local.
    if (rest.starts_with("localhost/")) rest.remove_prefix(9);
    if (!rest.starts_with("/")) return std::nullopt;
    std::string path;
    for (size_t i = 0; i < rest.size(); ++i) {
        // "%20" gives 2 * 16 + 0 = 32, a blank. An incomplete or invalid escape is kept as
        // written. A decoded character is not looked at again, so "%23" puts a "#" into the path
        // while a bare "#" ends it.
        if (rest[i] == '%' && i + 2 < rest.size() && hex_digit(rest[i + 1]) >= 0 && hex_digit(rest[i + 2]) >= 0) {
            path += static_cast<char>(hex_digit(rest[i + 1]) * 16 + hex_digit(rest[i + 2]));
            i += 2;
        } else if (rest[i] == '?' || rest[i] == '#') {
            break;
        } else {
            path += rest[i];
        }
    }
    return path;
}

void open_files(const std::vector<std::string>& paths) {
    if (paths.empty()) return;
    auto& picked = framework::plugins::services().picked;
    // Paths are marked as chosen before they are queued, so the page cannot drain one that is not
    // yet registered.
    for (const auto& p : paths) picked.chose(p);
    framework::state<Pending>().add_files(paths);
    // When the window cannot be shown the files stay queued for the page's next drain.
    if (auto main = window::show_main()) window::emit_to(main->label(), events::open_associated_files, nullptr);
}

void open_links(const std::vector<std::string>& urls) {
    if (urls.empty()) return;
    framework::state<Pending>().add_links(urls);
    // Keeps this batch as the current links, replacing what an earlier call set; the queue instead
    // accumulates.
    framework::plugins::services().deep_link.set_current(urls);
    if (auto main = window::show_main()) window::emit_to(main->label(), events::deep_link, nlohmann::json(urls));
}

void second_instance(const std::vector<std::string>& argv, const std::filesystem::path& working_folder) {
    // Drops the program name; an empty argv must not be advanced past its end.
    std::vector<std::string> args(argv.begin() + (argv.empty() ? 0 : 1), argv.end());
    // A background start while the app already runs: only the Remote service may need starting.
    if (std::find(args.begin(), args.end(), "--background") != args.end()) {
        background::start_if_enabled();
        return;
    }
    Classified found = classify(args, working_folder);
    // A plain launch, or one whose arguments were all turned down, still brings the window
    // forward.
    if (found.links.empty() && found.paths.empty()) {
        (void)window::show_main();
        return;
    }
    // Both calls are made without a check, since an empty list returns at once.
    open_files(found.paths);
    open_links(found.links);
}

void received(const std::vector<std::string>& urls) {
    // URLs need no working folder; a relative path, should one arrive, is taken from the process's
    // current folder.
    Classified found = classify(urls, ".");
    open_files(found.paths);
    open_links(found.links);
}

}  // namespace opening
