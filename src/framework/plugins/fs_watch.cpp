// The plugin's change watcher: GIO monitors on the watched files and folders, told to the page once
// a quiet spell has passed.
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <set>

#include <gio/gio.h>

#include "framework/quote.h"
#include "fs.h"
#include "fs_internal.h"

namespace framework::plugins::fs {
using namespace detail;

namespace {
// One watch: a monitor per watched file or folder (and per sub-folder when recursive), one debounce timer.
class Watcher : public Resource {
public:
    // The delay and the recursive flag are fixed here; no monitor exists until add_root is called.
    Watcher(Channel channel, unsigned delay_ms, bool recursive) : channel_(std::move(channel)), delay_ms_(delay_ms), recursive_(recursive) {}
    ~Watcher() override { close(); }
    const char* kind() const override { return "watcher"; }

    // The destructor, a failed watch and the resource table can each end up here, so closed_ makes
    // a second call do nothing. The timer and the signal handlers both hold a raw pointer to this
    // object, so they must be gone before it is freed.
    void close() override {
        if (closed_) return;
        closed_ = true;
        if (timer_) g_source_remove(timer_);
        timer_ = 0;
        for (auto& [path, mon] : monitors_) {
            // Disconnect before cancel and unref: GIO may hold its own reference to the monitor,
            // and a late "changed" signal would then reach a dead Watcher.
            g_signal_handlers_disconnect_by_data(mon, this);
            g_file_monitor_cancel(mon);
            g_object_unref(mon);
        }
        monitors_.clear();
        channel_.close();
    }

    // Adds monitors for a file or a folder (and, when recursive, every folder below it).
    std::expected<void, std::string> add_root(const std::string& path) {
        // The root is recorded before its monitor is made, so drop already knows to spare it.
        roots_.insert(path);
        return add(path);
    }

    // Uses stat, which follows links, so a root that is a link to a folder is watched as a folder.
    // A path that does not exist is an error. Also called by add_if_folder for folders that turn
    // up later.
    std::expected<void, std::string> add(const std::string& path) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) return std::unexpected(fail("watch", path, errno));
        if (!S_ISDIR(st.st_mode)) return monitor(path, false);
        auto r = monitor(path, true);
        // Only the monitor on the path itself decides success. Without recursion the work ends
        // here.
        if (!r || !recursive_) return r;
        std::error_code ec;
        // The error_code form keeps the walk from throwing. If the walk breaks off, say because a
        // folder vanished, the monitors made so far stay and the call still succeeds.
        for (auto it = std::filesystem::recursive_directory_iterator(path, std::filesystem::directory_options::skip_permission_denied, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            // is_directory follows links, so the is_symlink test is what keeps linked folders out.
            // A sub-folder that cannot be watched is passed over rather than failing the whole
            // watch.
            if (it->is_directory(ec) && !it->is_symlink(ec)) (void)monitor(it->path().string(), true);
        }
        return {};
    }

private:
    std::expected<void, std::string> monitor(const std::string& path, bool dir) {
        // A path that already has a monitor counts as success. Overlapping roots such as /a and
        // /a/b, or a folder reported twice, therefore share one monitor and send no doubled
        // signals.
        if (monitors_.contains(path)) return {};
        GFile* file = g_file_new_for_path(path.c_str());
        GError* error = nullptr;
        // WATCH_MOVES makes GIO report RENAMED, MOVED_IN and MOVED_OUT, the events on_changed uses
        // to keep the recursive set of monitors current.
        GFileMonitor* mon = dir ? g_file_monitor_directory(file, G_FILE_MONITOR_WATCH_MOVES, nullptr, &error)
                                : g_file_monitor_file(file, G_FILE_MONITOR_WATCH_MOVES, nullptr, &error);
        g_object_unref(file);
        if (!mon) {
            std::string msg = "Could not watch " + framework::quote_input(path) + ": " + (error ? error->message : "unknown error") + ".";
            g_clear_error(&error);
            return std::unexpected(msg);
        }
        g_signal_connect(mon, "changed", G_CALLBACK(&Watcher::on_changed), this);
        // The map now owns the reference; close and drop are the two places that give it back.
        monitors_.emplace(path, mon);
        return {};
    }

    // Runs on each GIO event: notes the paths, adjusts the monitors of a recursive watch, then
    // restarts the timer. Nothing is sent from here; on_quiet does that.
    static void on_changed(GFileMonitor*, GFile* file, GFile* other, GFileMonitorEvent event, gpointer data) {
        auto* self = static_cast<Watcher*>(data);
        if (self->closed_) return;
        auto add_path = [&](GFile* f) {
            if (!f) return;
            char* p = g_file_get_path(f);
            // A GFile with no local path yields null and is left out; g_free accepts null.
            if (p) self->pending_.insert(p);
            g_free(p);
        };
        add_path(file);
        add_path(other);
        if (self->recursive_ && file) {
            std::string path = path_of(file);
            if (event == G_FILE_MONITOR_EVENT_CREATED || event == G_FILE_MONITOR_EVENT_MOVED_IN) {
                // A folder that is moved in can already hold sub-folders, so it goes through add,
                // which walks the whole tree.
                self->add_if_folder(path);
            } else if (event == G_FILE_MONITOR_EVENT_DELETED || event == G_FILE_MONITOR_EVENT_MOVED_OUT) {
                self->drop(path);
            } else if (event == G_FILE_MONITOR_EVENT_RENAMED) {
                // Monitors are keyed by path, so a rename from /r/a to /r/b drops /r/a and /r/a/x,
                // then adds /r/b and /r/b/x.
                self->drop(path);
                if (other) self->add_if_folder(path_of(other));
            }
        }
        // Every event restarts the quiet spell; the page hears of the changes once it ends.
        if (self->timer_) g_source_remove(self->timer_);
        // With a delay of 500, events at 0, 300 and 600 ms give one message at about 1100 ms. A
        // steady stream of events keeps pushing the message back.
        self->timer_ = g_timeout_add(self->delay_ms_, &Watcher::on_quiet, self);
    }

    static std::string path_of(GFile* f) {
        char* p = g_file_get_path(f);
        std::string out = p ? p : "";
        g_free(p);
        return out;
    }

    // Uses lstat, so a new link to a folder is not followed, matching the walk in add. If the
    // entry is already gone, nothing happens.
    void add_if_folder(const std::string& path) {
        struct stat st {};
        if (!path.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) (void)add(path);
    }

    void drop(const std::string& path) {
        if (path.empty()) return;
        for (auto it = monitors_.begin(); it != monitors_.end();) {
            // The slash test keeps siblings apart: dropping /a/b matches /a/b and /a/b/c, but not
            // /a/bc.
            bool below = it->first == path || (it->first.size() > path.size() && it->first.compare(0, path.size(), path) == 0 && it->first[path.size()] == '/');
            // The watched roots keep their monitors: GIO reports a root that comes back.
            if (below && !roots_.contains(it->first)) {
                g_signal_handlers_disconnect_by_data(it->second, this);
                g_file_monitor_cancel(it->second);
                g_object_unref(it->second);
                // erase returns the next entry, so the loop must not also advance the iterator
                // here.
                it = monitors_.erase(it);
            } else {
                ++it;
            }
        }
    }

    static gboolean on_quiet(gpointer data) {
        auto* self = static_cast<Watcher*>(data);
        // Returning G_SOURCE_REMOVE destroys this source, so the id is cleared first; otherwise
        // close or the next event would try to remove a timer that no longer exists.
        self->timer_ = 0;
        if (self->closed_ || self->pending_.empty()) return G_SOURCE_REMOVE;
        json paths = json::array();
        for (const auto& p : self->pending_) paths.push_back(p);
        self->pending_.clear();
        // The type is "any" whatever the events were. The paths come from a set, so each appears
        // once, in sorted order.
        self->channel_.send(json{{"type", "any"}, {"paths", paths}});
        return G_SOURCE_REMOVE;
    }

    Channel channel_;
    unsigned delay_ms_;
    bool recursive_;
    bool closed_ = false;
    guint timer_ = 0;
    std::map<std::string, GFileMonitor*> monitors_;
    // Filled by add_root alone; sub-folders found by the walk are not roots and can be dropped.
    std::set<std::string> roots_;
    std::set<std::string> pending_;
};
}  // namespace

// Accepts one path or a list, and replies with the resource id that unwatch takes.
Result Plugin::watch(const json& args, const PathCheck& check, const ChannelFactory& channels) {
    std::vector<std::string> raw_paths;
    if (args.contains("paths") && args["paths"].is_array()) {
        for (const json& p : args["paths"]) {
            if (!p.is_string()) return std::unexpected("The argument \"paths\" must be a list of paths.");
            raw_paths.push_back(p.get<std::string>());
        }
    } else if (args.contains("paths") && args["paths"].is_string()) {
        raw_paths.push_back(args["paths"].get<std::string>());
    } else {
        return std::unexpected("The argument \"paths\" is missing.");
    }
    if (raw_paths.empty()) return std::unexpected("The argument \"paths\" names no path to watch.");
    std::vector<std::string> paths;
    for (const auto& raw : raw_paths) {
        // Every path is checked before the first monitor is made, so one refused path leaves
        // nothing to undo.
        auto p = checked(raw, check);
        if (!p) return std::unexpected(p.error());
        paths.push_back(*p);
    }
    json opts = options_arg(args);
    unsigned delay = 500;
    if (opts.contains("delayMs") && !opts["delayMs"].is_null()) {
        if (!opts["delayMs"].is_number() || opts["delayMs"].get<double>() < 0 || opts["delayMs"].get<double>() > 3600000)
            return std::unexpected("The option \"delayMs\" must be a number of milliseconds from 0 to 3600000.");
        // The range was tested above, so the cast fits; a fraction is cut off, 250.7 becoming 250.
        delay = static_cast<unsigned>(opts["delayMs"].get<double>());
    }
    if (!args.contains("onEvent")) return std::unexpected("The argument \"onEvent\" is missing.");
    std::optional<Channel> channel = channels ? channels(args["onEvent"]) : std::nullopt;
    if (!channel) return std::unexpected("The argument \"onEvent\" is not a channel.");
    auto watcher = std::make_shared<Watcher>(std::move(*channel), delay, bool_opt(opts, "recursive", false));
    for (const auto& p : paths) {
        auto r = watcher->add_root(p);
        if (!r) {
            // All or nothing: if one root fails, the monitors already made for earlier ones are
            // released.
            watcher->close();
            return std::unexpected(r.error());
        }
    }
    return Reply(json(resources_.add(watcher)));
}

Result Plugin::unwatch(const json& args) {
    auto rid = rid_arg(args);
    if (!rid) return std::unexpected(rid.error());
    // Asking for the kind "watcher" keeps this call from closing a resource of another kind that
    // happens to have the given id.
    auto w = resources_.get_as<Watcher>(*rid, "watcher");
    if (!w) return std::unexpected(w.error());
    resources_.close(*rid);
    return Reply(json(nullptr));
}

}  // namespace framework::plugins::fs
