// The file-system plugin: whole-file reads and writes, folders, renames and copies, and the allowed
// folders every path is checked against. File handles, the watcher and path handling have files of
// their own.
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
#include <filesystem>
#include <utility>

#include <gio/gio.h>
#include "framework/quote.h"
#include "fs_internal.h"

namespace framework::plugins::fs {
using namespace detail;
namespace {

// A whole-file read: only a regular file (opened without waiting, so a pipe or device never blocks
// the reader), at most `limit` bytes, and given up when `cancelled` turns true between pieces.
std::expected<std::vector<std::uint8_t>, std::string> slurp(const std::string& path, std::uint64_t limit, const std::atomic<bool>& cancelled) {
    // O_NOCTTY keeps a terminal opened by mistake from becoming the process's controlling
    // terminal.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::unexpected(fail("read", path, errno));
    struct stat st {};
    // Type and size come from the open descriptor, not the path, so what is tested is what is
    // read, even if the name is replaced meanwhile.
    if (::fstat(fd, &st) != 0) {
        // Saved first, because close may change errno.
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
    // Refuses early on the announced size. A file of exactly `limit` bytes passes here and in the
    // loop.
    if (static_cast<std::uint64_t>(st.st_size) > limit) {
        ::close(fd);
        return std::unexpected(too_large());
    }
    std::vector<std::uint8_t> out;
    // The size is only a hint: files under /proc report 0 and still have content, so the loop
    // reads until the end.
    if (st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
    std::uint8_t buf[65536];
    for (;;) {
        // Looked at before each piece of at most 64 KiB, so a cancel takes effect after the read
        // in progress.
        if (cancelled.load()) {
            ::close(fd);
            return std::unexpected("Reading " + path + " was cancelled.");
        }
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            // A signal interrupted the read before it got any bytes; trying again loses nothing.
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

}  // namespace

// Recognises the temporary names write_file makes for `base`. For "a.txt", ".a.txt.x7Kp2Q" fits:
// 13 characters are 5 for the name, 2 dots and 6 random ones. The length is compared first, which
// keeps the indexes after it in range.
bool is_partial_of(std::string_view entry, std::string_view base) {
    // ".{base}." and the six letters or digits mkostemp puts in place of XXXXXX.
    if (entry.size() != base.size() + 8 || entry[0] != '.' || entry.substr(1, base.size()) != base || entry[base.size() + 1] != '.') return false;
    // The cast matters: bytes of UTF-8 names can be negative as char, and isalnum is undefined for
    // those.
    for (char c : entry.substr(base.size() + 2))
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

// Clears away temporary files left by writes that ended before their rename or clean-up. It is
// best effort: a folder that cannot be listed or a file that cannot be deleted is passed over, as
// the caller's own write has already succeeded.
void remove_stale_partials(const std::string& dir, const std::string& base, std::chrono::seconds min_age) {
    DIR* listing = ::opendir(dir.c_str());
    if (!listing) return;
    // Owned by `listing`, so closedir closes it. Looking entries up relative to it keeps to this
    // folder even if its path changes meanwhile.
    int dir_fd = ::dirfd(listing);
    const auto now = std::chrono::system_clock::now();
    while (struct dirent* e = ::readdir(listing)) {
        if (!is_partial_of(e->d_name, base)) continue;
        struct stat st {};
        // Never through a link, and only regular files: a link of that name, or a folder, is not ours.
        if (::fstatat(dir_fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        // A young one may be another write of the same file that is still running.
        auto modified = std::chrono::system_clock::time_point(std::chrono::seconds(st.st_mtim.tv_sec));
        // With a min_age of 60 seconds, a file changed 30 seconds ago stays and one changed 90
        // seconds ago goes. A time in the future gives a negative age and stays.
        if (now - modified < min_age) continue;
        ::unlinkat(dir_fd, e->d_name, 0);
    }
    ::closedir(listing);
}

// Paths are stored normalized because runtime_allowed compares them as text. One that normalize
// rejects is dropped without a report.
void Plugin::allow(const std::string& path) {
    auto n = normalize(path);
    if (!n) return;
    std::lock_guard lock(allowed_mutex_);
    allowed_.insert(*n);
}

// True for an allowed path itself and for what lies below it. The argument must already be
// normalized.
bool Plugin::runtime_allowed(const std::string& path) const {
    std::lock_guard lock(allowed_mutex_);
    for (const auto& a : allowed_) {
        if (path == a) return true;
        // The slash test keeps "/home/a" from also allowing "/home/ab". The root needs its own
        // case: it ends in the slash, so in "/etc" the character after it is "e".
        if (path.size() > a.size() && path.compare(0, a.size(), a) == 0 && (a == "/" || path[a.size()] == '/')) return true;
    }
    return false;
}

// Both the path as written and the place its links lead to must be allowed. With only /work
// allowed, /work/link leading to /etc/hosts passes the first test and fails the second. The result
// is the normalized path, not the resolved one, so remove and rename can still act on the link
// itself.
std::expected<std::string, std::string> Plugin::checked(const std::string& raw, const PathCheck& check) const {
    auto path = normalize(raw);
    if (!path) return path;
    // Either source is enough: the caller's check or the folders added through allow. Without a
    // check only the latter count.
    auto allowed = [&](const std::string& p) { return (check && check(p)) || runtime_allowed(p); };
    if (!allowed(*path)) return std::unexpected(framework::quote_input(raw) + " is outside the allowed folders.");
    auto real = resolve_links(*path);
    if (!real) return std::unexpected(real.error());
    if (*real != *path && !allowed(*real))
        return std::unexpected(framework::quote_input(raw) + " leads through a symbolic link to " + framework::quote_input(*real) + ", which is outside the allowed folders.");
    return path;
}

namespace {

// The size limit of one whole-file read: the caller's `options.maxBytes` when smaller, else the default.
std::uint64_t read_limit(const json& args) {
    // A caller can lower the limit but not raise it. Negative, fractional and non-numeric values
    // are ignored; 0 is accepted and refuses a file with content.
    const json opts = options_arg(args);
    if (opts.contains("maxBytes") && opts["maxBytes"].is_number_integer() && opts["maxBytes"].get<std::int64_t>() >= 0)
        return std::min(opts["maxBytes"].get<std::uint64_t>(), kReadLimit);
    return kReadLimit;
}

}  // namespace

// Answers raw bytes. The flag handed to slurp is a member, so setting it stops the reads in
// progress on this plugin, not just one.
Result Plugin::read_file(const json& args, const PathCheck& check) {
    auto path = checked_arg(*this, args, "path", check);
    if (!path) return std::unexpected(path.error());
    auto bytes = slurp(*path, read_limit(args), cancelled_);
    if (!bytes) return std::unexpected(bytes.error());
    return Reply(Bytes{std::move(*bytes)});
}

// Takes the same route as read_file but answers a JSON string, which has to be valid UTF-8.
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

// Appending adds to the target in place. Otherwise the data goes to a temporary file that is
// written, synced, closed and then renamed over the target, so a reader finds the old content or
// the new, not a mix. The sync must come before the rename, or a crash could leave the new name
// with incomplete data.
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
    // Applies only to a file that is created now; an existing one keeps its permissions. JSON has
    // no octal numbers, so 0644 arrives as 420.
    mode_t mode = opts.contains("mode") && opts["mode"].is_number_unsigned() ? static_cast<mode_t>(opts["mode"].get<unsigned>()) : 0666;

    // A link is written through to where it leads (that place passed the check), keeping the link itself.
    auto real = resolve_links(*path);
    std::string target = real ? *real : *path;
    struct stat st {};
    bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) return std::unexpected(fail("write", *path, EISDIR));
    if (create_new && exists) return std::unexpected(fail("write", *path, EEXIST));
    // createNew outweighs `create`: with create false and createNew true, a missing file is still
    // made.
    if (!create && !create_new && !exists) return std::unexpected(fail("write", *path, ENOENT));

    if (append) {
        // O_APPEND puts each write at the file's current end, even when another process has added
        // to it. What was written before a failure stays.
        int fd = ::open(target.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, mode);
        if (fd < 0) return std::unexpected(fail("write", *path, errno));
        bool ok = write_all(fd, data->data(), data->size());
        int e = errno;
        // close can report a late write error, so it counts as well, but only if the write
        // succeeded; otherwise the first cause is kept.
        if (::close(fd) != 0 && ok) ok = false, e = errno;
        if (!ok) return std::unexpected(fail("write", *path, e));
        return Reply(json(nullptr));
    }

    // A whole-file write goes to a temporary file beside the target first, so a failed write never leaves half a file.
    std::string dir = parent_of(target);
    // It has to be in the target's folder, since rename cannot cross file systems. For
    // "/docs/a.txt" the folder has 5 characters, so the name starts at 6 and gives
    // "/docs/.a.txt.XXXXXX". In the root, whose path is itself the slash, it starts at 1.
    std::string tmpl = join(dir, "." + target.substr(dir == "/" ? 1 : dir.size() + 1) + ".XXXXXX");
    // mkostemp fills in the X's in place, so it needs a writable, null-terminated copy. Afterwards
    // `name` holds the real path.
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return std::unexpected(fail("write", *path, errno));
    // mkostemp makes the file readable and writable by its owner alone, so permissions are set
    // separately: those of the file being replaced, or for a new one the mode less the umask, as
    // in 0666 with umask 022 giving 0644.
    mode_t final_mode = exists ? (st.st_mode & 07777) : (mode & ~[] { mode_t m = ::umask(0); ::umask(m); return m; }());
    ::fchmod(fd, final_mode);
    bool ok = write_all(fd, data->data(), data->size()) && ::fsync(fd) == 0;
    int e = errno;
    if (::close(fd) != 0 && ok) ok = false, e = errno;
    if (ok && ::rename(name.data(), target.c_str()) != 0) ok = false, e = errno;
    // The target is untouched until the rename succeeds, so removing the temporary file is all the
    // clean-up needed.
    if (!ok) {
        ::unlink(name.data());
        return std::unexpected(fail("write", *path, e));
    }
    // Only after a success, and for this file name alone.
    remove_stale_partials(dir, target.substr(dir == "/" ? 1 : dir.size() + 1));
    return Reply(json(nullptr));
}

Result Plugin::exists(const json& args, const PathCheck& check) {
    auto path = checked_arg(*this, args, "path", check);
    if (!path) return std::unexpected(path.error());
    struct stat st {};
    // stat follows links, and any failure counts as absent, such as a link that leads nowhere or a
    // folder that may not be searched.
    return Reply(json(::stat(path->c_str(), &st) == 0));
}

Result Plugin::stat(const json& args, const PathCheck& check) {
    auto path = checked_arg(*this, args, "path", check);
    if (!path) return std::unexpected(path.error());
    struct stat lst {
    }, st{};
    if (::lstat(path->c_str(), &lst) != 0) return std::unexpected(fail("read the status of", *path, errno));
    bool link = S_ISLNK(lst.st_mode);
    // The reply describes what a link leads to, with the link noted separately. If that cannot be
    // reached, the link's own data stands in.
    if (::stat(path->c_str(), &st) != 0) st = lst;
    return Reply(stat_json(st, link));
}

// For a link, isDirectory and isFile describe its destination. Both are false for a link that
// leads nowhere and for an entry that vanished after it was listed.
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
            // For anything but a link the comma expression reuses the lstat result and yields
            // true, saving a second system call.
            if (link ? ::stat(full.c_str(), &st) == 0 : (st = lst, true)) {
                is_dir = S_ISDIR(st.st_mode);
                is_file = S_ISREG(st.st_mode);
            }
        }
        // File names on Linux can hold almost any bytes, while JSON text must be UTF-8.
        gchar* valid = g_utf8_make_valid(name.c_str(), -1);
        entries.push_back(json{{"name", valid}, {"isDirectory", is_dir}, {"isFile", is_file}, {"isSymlink", link}});
        g_free(valid);
    }
    ::closedir(dir);
    // readdir promises no order. Names compare byte by byte, so "Zoo" comes before "apple".
    std::sort(entries.begin(), entries.end(), [](const json& a, const json& b) { return a["name"].get<std::string>() < b["name"].get<std::string>(); });
    return Reply(json(std::move(entries)));
}

Result Plugin::mkdir(const json& args, const PathCheck& check) {
    auto path = checked_arg(*this, args, "path", check);
    if (!path) return std::unexpected(path.error());
    json opts = options_arg(args);
    // The umask still applies: 0777 with umask 022 makes a folder with 0755.
    int mode = opts.contains("mode") && opts["mode"].is_number_unsigned() ? opts["mode"].get<int>() : 0777;
    // With `recursive` missing parents are made too and a folder that already exists is a success;
    // without it that is an error.
    if (bool_opt(opts, "recursive", false)) {
        if (g_mkdir_with_parents(path->c_str(), mode) != 0) return std::unexpected(fail("create the folder", *path, errno));
        struct stat st {};
        // Success is answered only if a folder is really there, not something else of that name.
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
    // lstat looks at the name itself, so a link to a folder is unlinked as a link and the folder
    // stays.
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

// Renames without replacing where the kernel call for it is not available. A hard link fails with
// EEXIST if the new name is taken, so the test and the creation are one step; the old name is
// removed after it. Returns 0 or an errno value.
int rename_by_link(const std::string& from, const std::string& to) {
    struct stat st {};
    if (::lstat(from.c_str(), &st) != 0) return errno;
    if (S_ISDIR(st.st_mode)) {
        // Folders cannot be hard-linked; what is left is to look first, which another program can race.
        if (::lstat(to.c_str(), &st) == 0) return EEXIST;
        // ENOENT is the result hoped for: the new name is free. Any other error leaves that
        // unknown, so the rename is not tried.
        if (errno != ENOENT) return errno;
        return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
    }
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    // If the old name cannot be removed, the new one is taken back, leaving the file under its old
    // name only.
    if (::unlink(from.c_str()) != 0) {
        int e = errno;
        ::unlink(to.c_str());
        return e;
    }
    return 0;
}

// The kernel tests and renames in one step here, so no other program can take the name in between.
// The error is the return value; callers need not read errno.
int rename_no_replace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    int e = errno;
    // EINVAL and ENOSYS: this file system (or kernel) has no exclusive rename.
    if (e == EINVAL || e == ENOSYS) return rename_by_link(from, to);
    return e;
}

// A plain rename replaces an existing file without asking; `noReplace` reports it instead, with a
// fixed text for that case. Neither way moves between file systems: that fails with EXDEV.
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
        // Saved before the message is built, since building it may change errno.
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
    // This error code is not examined: if `from` cannot be looked at, the test is false and
    // copy_file below reports the cause.
    if (std::filesystem::is_directory(from, ec)) return std::unexpected(fail("copy", from, EISDIR));
    // An existing target is overwritten. Passing `ec` makes failures come back as a code instead
    // of an exception.
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) return std::unexpected("Could not copy " + framework::quote_input(from) + " to " + framework::quote_input(to) + ": " + ec.message() + ".");
    return Reply(json(nullptr));
}

}  // namespace framework::plugins::fs
