#include "fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <utility>

#include <gio/gio.h>
#include "framework/quote.h"

namespace plovik::plugins::fs {
namespace {

std::string cause(int err) { return std::strerror(err); }

std::string fail(const char* what, const std::string& path, int err) {
    return std::string("Could not ") + what + " " + framework::quote_input(path) + ": " + cause(err) + ".";
}

std::vector<std::string> split(const std::string& path) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : path) {
        if (c == '/') {
            if (!cur.empty()) parts.push_back(std::move(cur));
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) parts.push_back(std::move(cur));
    return parts;
}

std::string parent_of(const std::string& p) {
    auto pos = p.rfind('/');
    if (pos == std::string::npos || pos == 0) return "/";
    return p.substr(0, pos);
}

std::string join(const std::string& dir, const std::string& name) { return dir == "/" ? "/" + name : dir + "/" + name; }

double ms(const struct timespec& ts) { return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec / 1000000); }

json stat_json(const struct stat& st, bool is_link) {
    return json{
        {"isFile", S_ISREG(st.st_mode) != 0},
        {"isDirectory", S_ISDIR(st.st_mode) != 0},
        {"isSymlink", is_link},
        {"size", static_cast<std::uint64_t>(st.st_size)},
        {"mtime", ms(st.st_mtim)},
        {"atime", ms(st.st_atim)},
        {"ctime", ms(st.st_ctim)},
        {"birthtime", nullptr},
        {"readonly", (st.st_mode & 0222) == 0},
        {"mode", st.st_mode},
        {"uid", st.st_uid},
        {"gid", st.st_gid},
        {"dev", st.st_dev},
        {"ino", st.st_ino},
        {"nlink", st.st_nlink},
        {"rdev", st.st_rdev},
        {"blksize", st.st_blksize},
        {"blocks", st.st_blocks},
    };
}

// Writes every byte, retrying short writes.
bool write_all(int fd, const std::uint8_t* data, std::size_t len) {
    while (len > 0) {
        ssize_t n = ::write(fd, data, len);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        len -= static_cast<std::size_t>(n);
    }
    return true;
}

// A whole-file read: only a regular file (opened without waiting, so a pipe or device never blocks
// the reader), at most `limit` bytes, and given up when `cancelled` turns true between pieces.
std::expected<Bytes, std::string> slurp(const std::string& path, std::uint64_t limit, const std::atomic<bool>& cancelled) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::unexpected(fail("read", path, errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        int e = errno;
        ::close(fd);
        return std::unexpected(fail("read", path, e));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::unexpected(S_ISDIR(st.st_mode) ? fail("read", path, EISDIR) : "Could not read " + path + ": it is not a regular file.");
    }
    const std::string name = std::filesystem::path(path).filename().string();
    auto too_large = [&] { return name + " is larger than Plovik opens."; };
    if (static_cast<std::uint64_t>(st.st_size) > limit) {
        ::close(fd);
        return std::unexpected(too_large());
    }
    Bytes out;
    if (st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
    std::uint8_t buf[65536];
    for (;;) {
        if (cancelled.load()) {
            ::close(fd);
            return std::unexpected("Reading " + path + " was cancelled.");
        }
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            int e = errno;
            ::close(fd);
            return std::unexpected(fail("read", path, e));
        }
        if (n == 0) break;
        // The file may grow while it is read; the limit holds for what is read, not only what was announced.
        if (out.size() + static_cast<std::size_t>(n) > limit) {
            ::close(fd);
            return std::unexpected(too_large());
        }
        out.insert(out.end(), buf, buf + n);
    }
    ::close(fd);
    return out;
}

class FileHandle : public Resource {
public:
    FileHandle(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    ~FileHandle() override { close(); }
    void close() override {
        std::lock_guard lock(mutex_);
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    const char* kind() const override { return "file"; }
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    std::mutex mutex_;

private:
    int fd_;
    std::string path_;
};

// One watch: a monitor per watched file or folder (and per sub-folder when recursive), one debounce timer.
class Watcher : public Resource {
public:
    Watcher(Channel channel, unsigned delay_ms, bool recursive) : channel_(std::move(channel)), delay_ms_(delay_ms), recursive_(recursive) {}
    ~Watcher() override { close(); }
    const char* kind() const override { return "watcher"; }

    void close() override {
        if (closed_) return;
        closed_ = true;
        if (timer_) g_source_remove(timer_);
        timer_ = 0;
        for (auto& [path, mon] : monitors_) {
            g_signal_handlers_disconnect_by_data(mon, this);
            g_file_monitor_cancel(mon);
            g_object_unref(mon);
        }
        monitors_.clear();
        if (channel_.end) channel_.end();
    }

    // Adds monitors for a file or a folder (and, when recursive, every folder below it).
    std::expected<void, std::string> add_root(const std::string& path) {
        roots_.insert(path);
        return add(path);
    }

    std::expected<void, std::string> add(const std::string& path) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) return std::unexpected(fail("watch", path, errno));
        if (!S_ISDIR(st.st_mode)) return monitor(path, false);
        auto r = monitor(path, true);
        if (!r || !recursive_) return r;
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(path, std::filesystem::directory_options::skip_permission_denied, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_directory(ec) && !it->is_symlink(ec)) (void)monitor(it->path().string(), true);
        }
        return {};
    }

private:
    std::expected<void, std::string> monitor(const std::string& path, bool dir) {
        if (monitors_.contains(path)) return {};
        GFile* file = g_file_new_for_path(path.c_str());
        GError* error = nullptr;
        GFileMonitor* mon = dir ? g_file_monitor_directory(file, G_FILE_MONITOR_WATCH_MOVES, nullptr, &error)
                                : g_file_monitor_file(file, G_FILE_MONITOR_WATCH_MOVES, nullptr, &error);
        g_object_unref(file);
        if (!mon) {
            std::string msg = "Could not watch " + framework::quote_input(path) + ": " + (error ? error->message : "unknown error") + ".";
            g_clear_error(&error);
            return std::unexpected(msg);
        }
        g_signal_connect(mon, "changed", G_CALLBACK(&Watcher::on_changed), this);
        monitors_.emplace(path, mon);
        return {};
    }

    static void on_changed(GFileMonitor*, GFile* file, GFile* other, GFileMonitorEvent event, gpointer data) {
        auto* self = static_cast<Watcher*>(data);
        if (self->closed_) return;
        auto add_path = [&](GFile* f) {
            if (!f) return;
            char* p = g_file_get_path(f);
            if (p) self->pending_.insert(p);
            g_free(p);
        };
        add_path(file);
        add_path(other);
        if (self->recursive_ && file) {
            std::string path = path_of(file);
            if (event == G_FILE_MONITOR_EVENT_CREATED || event == G_FILE_MONITOR_EVENT_MOVED_IN) {
                self->add_if_folder(path);
            } else if (event == G_FILE_MONITOR_EVENT_DELETED || event == G_FILE_MONITOR_EVENT_MOVED_OUT) {
                self->drop(path);
            } else if (event == G_FILE_MONITOR_EVENT_RENAMED) {
                self->drop(path);
                if (other) self->add_if_folder(path_of(other));
            }
        }
        // Every event restarts the quiet spell; the page hears of the changes once it ends.
        if (self->timer_) g_source_remove(self->timer_);
        self->timer_ = g_timeout_add(self->delay_ms_, &Watcher::on_quiet, self);
    }

    static std::string path_of(GFile* f) {
        char* p = g_file_get_path(f);
        std::string out = p ? p : "";
        g_free(p);
        return out;
    }

    void add_if_folder(const std::string& path) {
        struct stat st {};
        if (!path.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) (void)add(path);
    }

    void drop(const std::string& path) {
        if (path.empty()) return;
        for (auto it = monitors_.begin(); it != monitors_.end();) {
            bool below = it->first == path || (it->first.size() > path.size() && it->first.compare(0, path.size(), path) == 0 && it->first[path.size()] == '/');
            // The watched roots keep their monitors: GIO reports a root that comes back.
            if (below && !roots_.contains(it->first)) {
                g_signal_handlers_disconnect_by_data(it->second, this);
                g_file_monitor_cancel(it->second);
                g_object_unref(it->second);
                it = monitors_.erase(it);
            } else {
                ++it;
            }
        }
    }

    static gboolean on_quiet(gpointer data) {
        auto* self = static_cast<Watcher*>(data);
        self->timer_ = 0;
        if (self->closed_ || self->pending_.empty()) return G_SOURCE_REMOVE;
        json paths = json::array();
        for (const auto& p : self->pending_) paths.push_back(p);
        self->pending_.clear();
        if (self->channel_.send) self->channel_.send(json{{"type", "any"}, {"paths", paths}});
        return G_SOURCE_REMOVE;
    }

    Channel channel_;
    unsigned delay_ms_;
    bool recursive_;
    bool closed_ = false;
    guint timer_ = 0;
    std::map<std::string, GFileMonitor*> monitors_;
    std::set<std::string> roots_;
    std::set<std::string> pending_;
};

std::expected<std::uint32_t, std::string> rid_arg(const json& args) {
    auto rid = uint_arg(args, "rid");
    if (!rid) return std::unexpected(rid.error());
    if (*rid > UINT32_MAX) return std::unexpected("The argument \"rid\" is not a resource id.");
    return static_cast<std::uint32_t>(*rid);
}

}  // namespace

std::expected<std::string, std::string> normalize(const std::string& raw) {
    std::string path = raw;
    if (path.rfind("file://", 0) == 0) {
        char* p = g_filename_from_uri(raw.c_str(), nullptr, nullptr);
        if (!p) return std::unexpected("The link " + framework::quote_input(raw) + " is not a file path.");
        path = p;
        g_free(p);
    }
    if (path.empty()) return std::unexpected("The path is empty.");
    if (path.find('\0') != std::string::npos) return std::unexpected("The path " + framework::quote_input(raw) + " contains a zero byte.");
    if (path[0] != '/') return std::unexpected("The path " + framework::quote_input(raw) + " is not absolute.");
    std::vector<std::string> out;
    for (auto& part : split(path)) {
        if (part == ".") continue;
        if (part == "..") {
            if (!out.empty()) out.pop_back();
            continue;
        }
        out.push_back(part);
    }
    std::string result;
    for (auto& p : out) result += "/" + p;
    return result.empty() ? "/" : result;
}

std::expected<std::string, std::string> resolve_links(const std::string& normalized) {
    std::deque<std::string> todo;
    for (auto& p : split(normalized)) todo.push_back(p);
    std::string cur = "/";
    int hops = 0;
    while (!todo.empty()) {
        std::string part = std::move(todo.front());
        todo.pop_front();
        if (part == "." || part.empty()) continue;
        if (part == "..") {
            cur = parent_of(cur);
            continue;
        }
        std::string next = join(cur, part);
        struct stat st {};
        if (::lstat(next.c_str(), &st) != 0) {
            // Nothing there yet: the rest is taken as written.
            cur = next;
            for (auto& rest : todo) {
                if (rest == "..")
                    cur = parent_of(cur);
                else if (rest != "." && !rest.empty())
                    cur = join(cur, rest);
            }
            return cur;
        }
        if (S_ISLNK(st.st_mode)) {
            if (++hops > 40) return std::unexpected("The path " + framework::quote_input(normalized) + " has too many levels of symbolic links.");
            std::vector<char> buf(PATH_MAX + 1);
            ssize_t n = ::readlink(next.c_str(), buf.data(), PATH_MAX);
            if (n < 0) return std::unexpected(fail("follow the link", next, errno));
            std::string target(buf.data(), static_cast<std::size_t>(n));
            if (!target.empty() && target[0] == '/') cur = "/";
            auto parts = split(target);
            todo.insert(todo.begin(), parts.begin(), parts.end());
            continue;
        }
        cur = next;
    }
    return cur;
}

bool is_partial_of(std::string_view entry, std::string_view base) {
    // ".{base}." and the six letters or digits mkostemp puts in place of XXXXXX.
    if (entry.size() != base.size() + 8 || entry[0] != '.' || entry.substr(1, base.size()) != base || entry[base.size() + 1] != '.') return false;
    for (char c : entry.substr(base.size() + 2))
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

void remove_stale_partials(const std::string& dir, const std::string& base, std::chrono::seconds min_age) {
    DIR* listing = ::opendir(dir.c_str());
    if (!listing) return;
    int dir_fd = ::dirfd(listing);
    const auto now = std::chrono::system_clock::now();
    while (struct dirent* e = ::readdir(listing)) {
        if (!is_partial_of(e->d_name, base)) continue;
        struct stat st {};
        // Never through a link, and only regular files: a link of that name, or a folder, is not ours.
        if (::fstatat(dir_fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        // A young one may be another write of the same file that is still running.
        auto modified = std::chrono::system_clock::time_point(std::chrono::seconds(st.st_mtim.tv_sec));
        if (now - modified < min_age) continue;
        ::unlinkat(dir_fd, e->d_name, 0);
    }
    ::closedir(listing);
}

void Plugin::allow(const std::string& path) {
    auto n = normalize(path);
    if (!n) return;
    std::lock_guard lock(allowed_mutex_);
    allowed_.insert(*n);
}

bool Plugin::runtime_allowed(const std::string& path) const {
    std::lock_guard lock(allowed_mutex_);
    for (const auto& a : allowed_) {
        if (path == a) return true;
        if (path.size() > a.size() && path.compare(0, a.size(), a) == 0 && (a == "/" || path[a.size()] == '/')) return true;
    }
    return false;
}

std::expected<std::string, std::string> Plugin::checked(const std::string& raw, const PathCheck& check) const {
    auto path = normalize(raw);
    if (!path) return path;
    auto allowed = [&](const std::string& p) { return (check && check(p)) || runtime_allowed(p); };
    if (!allowed(*path)) return std::unexpected(framework::quote_input(raw) + " is outside the allowed folders.");
    auto real = resolve_links(*path);
    if (!real) return std::unexpected(real.error());
    if (*real != *path && !allowed(*real))
        return std::unexpected(framework::quote_input(raw) + " leads through a symbolic link to " + framework::quote_input(*real) + ", which is outside the allowed folders.");
    return path;
}

namespace {

// A path argument, checked against the allowed folders before any call touches it.
std::expected<std::string, std::string> checked_arg(const Plugin& fs, const json& args, const char* name, const PathCheck& check) {
    auto raw = string_arg(args, name);
    if (!raw) return std::unexpected(raw.error());
    return fs.checked(*raw, check);
}

// The two paths of a call from one place to another. Both arguments are read before either is
// checked, so a missing argument is reported ahead of a path outside the allowed folders.
std::expected<std::pair<std::string, std::string>, std::string> checked_pair(const Plugin& fs, const json& args, const char* from_name, const char* to_name,
                                                                             const PathCheck& check) {
    auto from_raw = string_arg(args, from_name);
    if (!from_raw) return std::unexpected(from_raw.error());
    auto to_raw = string_arg(args, to_name);
    if (!to_raw) return std::unexpected(to_raw.error());
    auto from = fs.checked(*from_raw, check);
    if (!from) return std::unexpected(from.error());
    auto to = fs.checked(*to_raw, check);
    if (!to) return std::unexpected(to.error());
    return std::pair{std::move(*from), std::move(*to)};
}

}  // namespace

namespace {

// The size limit of one whole-file read: the caller's `options.maxBytes` when smaller, else the default.
std::uint64_t read_limit(const json& args) {
    const json opts = options_arg(args);
    if (opts.contains("maxBytes") && opts["maxBytes"].is_number_integer() && opts["maxBytes"].get<std::int64_t>() >= 0)
        return std::min(opts["maxBytes"].get<std::uint64_t>(), kReadLimit);
    return kReadLimit;
}

}  // namespace

Result Plugin::read_file(const json& args, const PathCheck& check) {
    auto path = checked_arg(*this, args, "path", check);
    if (!path) return std::unexpected(path.error());
    auto bytes = slurp(*path, read_limit(args), cancelled_);
    if (!bytes) return std::unexpected(bytes.error());
    return Reply(std::move(*bytes));
}

Result Plugin::read_text_file(const json& args, const PathCheck& check) {
    auto path = checked_arg(*this, args, "path", check);
    if (!path) return std::unexpected(path.error());
    auto bytes = slurp(*path, read_limit(args), cancelled_);
    if (!bytes) return std::unexpected(bytes.error());
    // Bytes that are not UTF-8 become replacement characters rather than breaking the reply.
    gchar* valid = g_utf8_make_valid(reinterpret_cast<const gchar*>(bytes->data()), static_cast<gssize>(bytes->size()));
    std::string text(valid);
    g_free(valid);
    return Reply(json(std::move(text)));
}

Result Plugin::write_file(const json& args, const PathCheck& check) {
    auto raw = string_arg(args, "path");
    if (!raw) return std::unexpected(raw.error());
    auto data = bytes_arg(args, "data");
    if (!data) return std::unexpected(data.error());
    auto path = checked(*raw, check);
    if (!path) return std::unexpected(path.error());
    json opts = options_arg(args);
    bool append = bool_opt(opts, "append", false);
    bool create = bool_opt(opts, "create", true);
    bool create_new = bool_opt(opts, "createNew", false);
    mode_t mode = opts.contains("mode") && opts["mode"].is_number_unsigned() ? static_cast<mode_t>(opts["mode"].get<unsigned>()) : 0666;

    // A link is written through to where it leads (that place passed the check), keeping the link itself.
    auto real = resolve_links(*path);
    std::string target = real ? *real : *path;
    struct stat st {};
    bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) return std::unexpected(fail("write", *path, EISDIR));
    if (create_new && exists) return std::unexpected(fail("write", *path, EEXIST));
    if (!create && !create_new && !exists) return std::unexpected(fail("write", *path, ENOENT));

    if (append) {
        int fd = ::open(target.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, mode);
        if (fd < 0) return std::unexpected(fail("write", *path, errno));
        bool ok = write_all(fd, data->data(), data->size());
        int e = errno;
        if (::close(fd) != 0 && ok) ok = false, e = errno;
        if (!ok) return std::unexpected(fail("write", *path, e));
        return Reply(json(nullptr));
    }

    // A whole-file write goes to a temporary file beside the target first, so a failed write never leaves half a file.
    std::string dir = parent_of(target);
    std::string tmpl = join(dir, "." + target.substr(dir == "/" ? 1 : dir.size() + 1) + ".XXXXXX");
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return std::unexpected(fail("write", *path, errno));
    mode_t final_mode = exists ? (st.st_mode & 07777) : (mode & ~[] { mode_t m = ::umask(0); ::umask(m); return m; }());
    ::fchmod(fd, final_mode);
    bool ok = write_all(fd, data->data(), data->size()) && ::fsync(fd) == 0;
    int e = errno;
    if (::close(fd) != 0 && ok) ok = false, e = errno;
    if (ok && ::rename(name.data(), target.c_str()) != 0) ok = false, e = errno;
    if (!ok) {
        ::unlink(name.data());
        return std::unexpected(fail("write", *path, e));
    }
    remove_stale_partials(dir, target.substr(dir == "/" ? 1 : dir.size() + 1));
    return Reply(json(nullptr));
}

Result Plugin::exists(const json& args, const PathCheck& check) {
    auto path = checked_arg(*this, args, "path", check);
    if (!path) return std::unexpected(path.error());
    struct stat st {};
    return Reply(json(::stat(path->c_str(), &st) == 0));
}

Result Plugin::stat(const json& args, const PathCheck& check) {
    auto path = checked_arg(*this, args, "path", check);
    if (!path) return std::unexpected(path.error());
    struct stat lst {
    }, st{};
    if (::lstat(path->c_str(), &lst) != 0) return std::unexpected(fail("read the status of", *path, errno));
    bool link = S_ISLNK(lst.st_mode);
    if (::stat(path->c_str(), &st) != 0) st = lst;
    return Reply(stat_json(st, link));
}

Result Plugin::read_dir(const json& args, const PathCheck& check) {
    auto path = checked_arg(*this, args, "path", check);
    if (!path) return std::unexpected(path.error());
    DIR* dir = ::opendir(path->c_str());
    if (!dir) return std::unexpected(fail("list the folder", *path, errno));
    std::vector<json> entries;
    while (struct dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        std::string full = join(*path, name);
        struct stat lst {
        }, st{};
        bool link = false, is_dir = false, is_file = false;
        if (::lstat(full.c_str(), &lst) == 0) {
            link = S_ISLNK(lst.st_mode);
            if (link ? ::stat(full.c_str(), &st) == 0 : (st = lst, true)) {
                is_dir = S_ISDIR(st.st_mode);
                is_file = S_ISREG(st.st_mode);
            }
        }
        gchar* valid = g_utf8_make_valid(name.c_str(), -1);
        entries.push_back(json{{"name", valid}, {"isDirectory", is_dir}, {"isFile", is_file}, {"isSymlink", link}});
        g_free(valid);
    }
    ::closedir(dir);
    std::sort(entries.begin(), entries.end(), [](const json& a, const json& b) { return a["name"].get<std::string>() < b["name"].get<std::string>(); });
    return Reply(json(std::move(entries)));
}

Result Plugin::mkdir(const json& args, const PathCheck& check) {
    auto path = checked_arg(*this, args, "path", check);
    if (!path) return std::unexpected(path.error());
    json opts = options_arg(args);
    int mode = opts.contains("mode") && opts["mode"].is_number_unsigned() ? opts["mode"].get<int>() : 0777;
    if (bool_opt(opts, "recursive", false)) {
        if (g_mkdir_with_parents(path->c_str(), mode) != 0) return std::unexpected(fail("create the folder", *path, errno));
        struct stat st {};
        if (::stat(path->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::unexpected(fail("create the folder", *path, EEXIST));
    } else if (::mkdir(path->c_str(), static_cast<mode_t>(mode)) != 0) {
        return std::unexpected(fail("create the folder", *path, errno));
    }
    return Reply(json(nullptr));
}

Result Plugin::remove(const json& args, const PathCheck& check) {
    auto path = checked_arg(*this, args, "path", check);
    if (!path) return std::unexpected(path.error());
    if (*path == "/") return std::unexpected("The root folder cannot be removed.");
    struct stat st {};
    if (::lstat(path->c_str(), &st) != 0) return std::unexpected(fail("remove", *path, errno));
    if (S_ISDIR(st.st_mode)) {
        if (bool_opt(options_arg(args), "recursive", false)) {
            // remove_all does not follow links inside the folder, so nothing outside it is touched.
            std::error_code ec;
            std::filesystem::remove_all(*path, ec);
            if (ec) return std::unexpected("Could not remove " + framework::quote_input(*path) + ": " + ec.message() + ".");
        } else if (::rmdir(path->c_str()) != 0) {
            return std::unexpected(fail("remove", *path, errno));
        }
    } else if (::unlink(path->c_str()) != 0) {
        return std::unexpected(fail("remove", *path, errno));
    }
    return Reply(json(nullptr));
}

int rename_by_link(const std::string& from, const std::string& to) {
    struct stat st {};
    if (::lstat(from.c_str(), &st) != 0) return errno;
    if (S_ISDIR(st.st_mode)) {
        // Folders cannot be hard-linked; what is left is to look first, which another program can race.
        if (::lstat(to.c_str(), &st) == 0) return EEXIST;
        if (errno != ENOENT) return errno;
        return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
    }
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    if (::unlink(from.c_str()) != 0) {
        int e = errno;
        ::unlink(to.c_str());
        return e;
    }
    return 0;
}

int rename_no_replace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    int e = errno;
    // EINVAL and ENOSYS: this file system (or kernel) has no exclusive rename.
    if (e == EINVAL || e == ENOSYS) return rename_by_link(from, to);
    return e;
}

Result Plugin::rename(const json& args, const PathCheck& check) {
    auto paths = checked_pair(*this, args, "oldPath", "newPath", check);
    if (!paths) return std::unexpected(paths.error());
    const auto& [from, to] = *paths;
    if (bool_opt(options_arg(args), "noReplace", false)) {
        int e = rename_no_replace(from, to);
        if (e == EEXIST) return std::unexpected("Could not rename " + framework::quote_input(from) + " to " + framework::quote_input(to) + ": " + kTargetExists);
        if (e != 0) return std::unexpected("Could not rename " + framework::quote_input(from) + " to " + framework::quote_input(to) + ": " + cause(e) + ".");
        return Reply(json(nullptr));
    }
    if (::rename(from.c_str(), to.c_str()) != 0) {
        int e = errno;
        return std::unexpected("Could not rename " + framework::quote_input(from) + " to " + framework::quote_input(to) + ": " + cause(e) + ".");
    }
    return Reply(json(nullptr));
}

Result Plugin::copy_file(const json& args, const PathCheck& check) {
    auto paths = checked_pair(*this, args, "fromPath", "toPath", check);
    if (!paths) return std::unexpected(paths.error());
    const auto& [from, to] = *paths;
    std::error_code ec;
    if (std::filesystem::is_directory(from, ec)) return std::unexpected(fail("copy", from, EISDIR));
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) return std::unexpected("Could not copy " + framework::quote_input(from) + " to " + framework::quote_input(to) + ": " + ec.message() + ".");
    return Reply(json(nullptr));
}

Result Plugin::open(const json& args, const PathCheck& check) {
    auto path = checked_arg(*this, args, "path", check);
    if (!path) return std::unexpected(path.error());
    json opts = options_arg(args);
    bool append = bool_opt(opts, "append", false);
    bool truncate = bool_opt(opts, "truncate", false);
    bool create = bool_opt(opts, "create", false);
    bool create_new = bool_opt(opts, "createNew", false);
    bool write = bool_opt(opts, "write", false) || append;
    bool read = bool_opt(opts, "read", !write);
    int flags = O_CLOEXEC;
    flags |= read && write ? O_RDWR : write ? O_WRONLY
                                            : O_RDONLY;
    if (!read && !write) return std::unexpected("The file " + framework::quote_input(*path) + " must be opened for reading, writing or both.");
    if ((create || create_new || truncate) && !write) return std::unexpected("The file " + framework::quote_input(*path) + " can only be created or truncated when opened for writing.");
    if (append) flags |= O_APPEND;
    if (truncate) flags |= O_TRUNC;
    if (create_new)
        flags |= O_CREAT | O_EXCL;
    else if (create)
        flags |= O_CREAT;
    mode_t mode = opts.contains("mode") && opts["mode"].is_number_unsigned() ? static_cast<mode_t>(opts["mode"].get<unsigned>()) : 0666;
    // Opening a pipe waits for its other end; the handle opens at once and then blocks as usual.
    int fd = ::open(path->c_str(), flags | O_NONBLOCK | O_NOCTTY, mode);
    if (fd < 0) return std::unexpected(fail("open", *path, errno));
    if (int fl = ::fcntl(fd, F_GETFL); fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && write) {
        ::close(fd);
        return std::unexpected(fail("open", *path, EISDIR));
    }
    return Reply(json(resources_.add(std::make_shared<FileHandle>(fd, *path))));
}

Result Plugin::read(const json& args) {
    auto rid = rid_arg(args);
    if (!rid) return std::unexpected(rid.error());
    auto len = uint_arg(args, "len");
    if (!len) return std::unexpected(len.error());
    auto h = resources_.get_as<FileHandle>(*rid, "open file");
    if (!h) return std::unexpected(h.error());
    std::lock_guard lock((*h)->mutex_);
    if ((*h)->fd() < 0) return std::unexpected("The file " + (*h)->path() + " is closed.");
    Bytes buf(static_cast<std::size_t>(std::min<std::uint64_t>(*len, 64ull << 20)));
    ssize_t n;
    do n = ::read((*h)->fd(), buf.data(), buf.size());
    while (n < 0 && errno == EINTR);
    if (n < 0) return std::unexpected(fail("read", (*h)->path(), errno));
    buf.resize(static_cast<std::size_t>(n));
    return Reply(std::move(buf));
}

Result Plugin::write(const json& args) {
    auto rid = rid_arg(args);
    if (!rid) return std::unexpected(rid.error());
    auto data = bytes_arg(args, "data");
    if (!data) return std::unexpected(data.error());
    auto h = resources_.get_as<FileHandle>(*rid, "open file");
    if (!h) return std::unexpected(h.error());
    std::lock_guard lock((*h)->mutex_);
    if ((*h)->fd() < 0) return std::unexpected("The file " + (*h)->path() + " is closed.");
    if (!write_all((*h)->fd(), data->data(), data->size())) return std::unexpected(fail("write", (*h)->path(), errno));
    return Reply(json(data->size()));
}

Result Plugin::seek(const json& args) {
    auto rid = rid_arg(args);
    if (!rid) return std::unexpected(rid.error());
    if (!args.contains("offset") || !args["offset"].is_number_integer()) return std::unexpected("The argument \"offset\" must be a whole number.");
    std::int64_t offset = args["offset"].get<std::int64_t>();
    int whence = SEEK_SET;
    if (args.contains("whence")) {
        const json& w = args["whence"];
        if (w == 0 || w == "Start")
            whence = SEEK_SET;
        else if (w == 1 || w == "Current")
            whence = SEEK_CUR;
        else if (w == 2 || w == "End")
            whence = SEEK_END;
        else
            return std::unexpected("The argument \"whence\" must be 0 (start), 1 (current) or 2 (end).");
    }
    auto h = resources_.get_as<FileHandle>(*rid, "open file");
    if (!h) return std::unexpected(h.error());
    std::lock_guard lock((*h)->mutex_);
    off_t pos = ::lseek((*h)->fd(), static_cast<off_t>(offset), whence);
    if (pos < 0) return std::unexpected(fail("move within", (*h)->path(), errno));
    return Reply(json(static_cast<std::uint64_t>(pos)));
}

Result Plugin::fstat(const json& args) {
    auto rid = rid_arg(args);
    if (!rid) return std::unexpected(rid.error());
    auto h = resources_.get_as<FileHandle>(*rid, "open file");
    if (!h) return std::unexpected(h.error());
    std::lock_guard lock((*h)->mutex_);
    struct stat st {};
    if (::fstat((*h)->fd(), &st) != 0) return std::unexpected(fail("read the status of", (*h)->path(), errno));
    return Reply(stat_json(st, false));
}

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
        auto p = checked(raw, check);
        if (!p) return std::unexpected(p.error());
        paths.push_back(*p);
    }
    json opts = options_arg(args);
    unsigned delay = 500;
    if (opts.contains("delayMs") && !opts["delayMs"].is_null()) {
        if (!opts["delayMs"].is_number() || opts["delayMs"].get<double>() < 0 || opts["delayMs"].get<double>() > 3600000)
            return std::unexpected("The option \"delayMs\" must be a number of milliseconds from 0 to 3600000.");
        delay = static_cast<unsigned>(opts["delayMs"].get<double>());
    }
    if (!args.contains("onEvent")) return std::unexpected("The argument \"onEvent\" is missing.");
    std::optional<Channel> channel = channels ? channels(args["onEvent"]) : std::nullopt;
    if (!channel) return std::unexpected("The argument \"onEvent\" is not a channel.");
    auto watcher = std::make_shared<Watcher>(std::move(*channel), delay, bool_opt(opts, "recursive", false));
    for (const auto& p : paths) {
        auto r = watcher->add_root(p);
        if (!r) {
            watcher->close();
            return std::unexpected(r.error());
        }
    }
    return Reply(json(resources_.add(watcher)));
}

Result Plugin::unwatch(const json& args) {
    auto rid = rid_arg(args);
    if (!rid) return std::unexpected(rid.error());
    auto w = resources_.get_as<Watcher>(*rid, "watcher");
    if (!w) return std::unexpected(w.error());
    resources_.close(*rid);
    return Reply(json(nullptr));
}

}  // namespace plovik::plugins::fs
