// The plugin's numbered file handles: open, read, write, seek and status of one open file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>

#include "framework/quote.h"
#include "fs.h"
#include "fs_internal.h"

namespace framework::plugins::fs {
using namespace detail;

namespace {
// Owns one descriptor, with -1 meaning closed. The mutex is public because the plugin's methods
// hold it across both the closed test and the system call. `close` takes the same mutex, so a
// descriptor cannot be closed, and its number reused, in the middle of a read. The mutex is not
// recursive: do not call `close` while holding it.
class FileHandle : public Resource {
public:
    FileHandle(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    ~FileHandle() override { close(); }
    void close() override {
        std::lock_guard lock(mutex_);
        // Resetting to -1 makes a second close, such as the destructor's after an explicit one, do
        // nothing. Closing the old number again could hit an unrelated file that got it since.
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    const char* kind() const override { return "file"; }
    // Takes no lock itself; callers hold `mutex_` while they use the result.
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }
    std::mutex mutex_;

private:
    int fd_;
    std::string path_;
};
}  // namespace

// Turns the options into open(2) flags, opens the checked path and stores the descriptor in the
// resource table. The answer is the id the other handle methods take as `rid`.
Result Plugin::open(const json& args, const PathCheck& check) {
    auto path = checked_arg(*this, args, "path", check);
    if (!path) return std::unexpected(path.error());
    json opts = options_arg(args);
    bool append = bool_opt(opts, "append", false);
    bool truncate = bool_opt(opts, "truncate", false);
    bool create = bool_opt(opts, "create", false);
    bool create_new = bool_opt(opts, "createNew", false);
    // `append` alone is enough to open for writing.
    bool write = bool_opt(opts, "write", false) || append;
    // Reading is the default only when writing was not asked for: no options give read-only,
    // `{write: true}` gives write-only, and both must be named to get O_RDWR.
    bool read = bool_opt(opts, "read", !write);
    int flags = O_CLOEXEC;
    flags |= read && write ? O_RDWR : write ? O_WRONLY
                                            : O_RDONLY;
    // Reached only when the caller sets `read` to false and asks for no writing either.
    if (!read && !write) return std::unexpected("The file " + framework::quote_input(*path) + " must be opened for reading, writing or both.");
    // Checked before the open because O_CREAT works on a read-only open too and would leave an
    // empty file behind, and O_TRUNC without write access has no defined result.
    if ((create || create_new || truncate) && !write) return std::unexpected("The file " + framework::quote_input(*path) + " can only be created or truncated when opened for writing.");
    if (append) flags |= O_APPEND;
    if (truncate) flags |= O_TRUNC;
    // `createNew` wins over `create`: with O_EXCL the system refuses an existing name in the same
    // step that creates the file, so no other process can slip in between.
    if (create_new)
        flags |= O_CREAT | O_EXCL;
    else if (create)
        flags |= O_CREAT;
    // Matters only when the open creates a file, and the process umask still takes bits away. JSON
    // numbers are decimal, so 0644 arrives as 420; a negative or non-numeric mode falls back to
    // 0666.
    mode_t mode = opts.contains("mode") && opts["mode"].is_number_unsigned() ? static_cast<mode_t>(opts["mode"].get<unsigned>()) : 0666;
    // Opening a pipe waits for its other end; the handle opens at once and then blocks as usual.
    int fd = ::open(path->c_str(), flags | O_NONBLOCK | O_NOCTTY, mode);
    if (fd < 0) return std::unexpected(fail("open", *path, errno));
    // Only O_NONBLOCK is cleared; the flags are read back first so that O_APPEND survives. Left
    // set, a read from an empty pipe would fail with EAGAIN instead of waiting.
    if (int fl = ::fcntl(fd, F_GETFL); fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && write) {
        ::close(fd);
        // The descriptor is closed by hand just above because no `FileHandle` owns it yet.
        return std::unexpected(fail("open", *path, EISDIR));
    }
    return Reply(json(resources_.add(std::make_shared<FileHandle>(fd, *path))));
}

// Makes one read from the current position, so the answer may be shorter than `len`; an empty one
// means the end of the file, or a `len` of 0.
Result Plugin::read(const json& args) {
    auto rid = rid_arg(args);
    if (!rid) return std::unexpected(rid.error());
    auto len = uint_arg(args, "len");
    if (!len) return std::unexpected(len.error());
    auto h = resources_.get_as<FileHandle>(*rid, "open file");
    if (!h) return std::unexpected(h.error());
    std::lock_guard lock((*h)->mutex_);
    if ((*h)->fd() < 0) return std::unexpected("The file " + (*h)->path() + " is closed.");
    // The buffer is allocated before anything is read, so its size is capped at 64 MiB whatever
    // the page asks for. A caller wanting 100 MiB has to call at least twice.
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(std::min<std::uint64_t>(*len, 64ull << 20)));
    ssize_t n;
    do n = ::read((*h)->fd(), buf.data(), buf.size());
    while (n < 0 && errno == EINTR);
    if (n < 0) return std::unexpected(fail("read", (*h)->path(), errno));
    buf.resize(static_cast<std::size_t>(n));
    return Reply(Bytes{std::move(buf)});
}

// Writes from the current position, or at the end for an append handle, and answers with the full
// size. On failure some of the bytes may already be in the file.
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
    // Presence is tested first because `[]` on a const json object must not be given a missing
    // key. Negative offsets are accepted: -4 from the end of a 10-byte file gives 6.
    if (!args.contains("offset") || !args["offset"].is_number_integer()) return std::unexpected("The argument \"offset\" must be a whole number.");
    std::int64_t offset = args["offset"].get<std::int64_t>();
    int whence = SEEK_SET;
    if (args.contains("whence")) {
        const json& w = args["whence"];
        // A json value compared with another type is simply unequal, so numbers and names can be
        // tried in turn. An explicit null matches none of them and is refused, while a missing
        // `whence` means the start.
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
    // A closed handle needs no test of its own: lseek on -1 fails with EBADF, which the next line
    // reports.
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
    // `isSymlink` is false because the open already followed any link; the status is that of the
    // open file itself, even if it was renamed or removed since.
    return Reply(stat_json(st, false));
}

}  // namespace framework::plugins::fs
