/*
 * Writes and reads the tool server's record, and makes and compares the token kept in it.
 * write_discovery first checks the folder, then whatever stands at the path, fills a temporary
 * file and renames it into place, so a reader sees either the old record or the whole new one. The
 * two field readers go through read_discovery and treat a missing field or one of the wrong type
 * like a missing file. Writing reports failures as sentences; reading reports them as nothing.
 */
#include "discovery.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mcp {
namespace fs = std::filesystem;
namespace {

std::string failure(const fs::path& path, std::string_view what) {
    return "Could not write the tool server's discovery file " + path.string() + ": " + std::string(what);
}

std::string errno_text() { return std::strerror(errno); }

// The folder holding the file: created 0700 when missing, and then it must be this user's own folder.
std::expected<void, std::string> own_folder(const fs::path& folder, const fs::path& file) {
    // The error can be ignored: if a parent is still missing, mkdir below fails and gives the
    // reason.
    std::error_code ignored;
    fs::create_directories(folder.parent_path(), ignored);
    // Only the last folder is made with mode 0700. One that exists already goes on to the checks
    // below.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::unexpected(failure(file, errno_text()));
    struct stat info {};
    // lstat looks at the entry itself; stat would follow a link and hide it from the next check.
    if (::lstat(folder.c_str(), &info) != 0) return std::unexpected(failure(file, errno_text()));
    if (S_ISLNK(info.st_mode) || !S_ISDIR(info.st_mode))
        return std::unexpected(failure(file, "its folder is a symbolic link or not a folder"));
    if (info.st_uid != ::getuid()) return std::unexpected(failure(file, "its folder belongs to another user"));
    // A folder of this user's with a wider mode, such as 0755, is tightened and not refused. The
    // mask also covers the setuid, setgid and sticky bits.
    if ((info.st_mode & 07777) != 0700 && ::chmod(folder.c_str(), 0700) != 0)
        return std::unexpected(failure(file, errno_text()));
    return {};
}

// write may take fewer bytes than asked, so the view is advanced by what went out until it is
// empty. A signal before any byte was written only repeats the call.
bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(wrote));
    }
    return true;
}

}  // namespace

std::expected<fs::path, std::string> discovery_path() {
    const char* data = std::getenv("XDG_DATA_HOME");
    fs::path base;
    if (data && *data && fs::path(data).is_absolute()) {
        base = data;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) return std::unexpected(std::string("Neither XDG_DATA_HOME nor HOME is set, so the tool server has no place for mcp.json."));
        base = fs::path(home) / ".local" / "share";
    }
    return base / "Plovik" / "mcp.json";
}

std::expected<void, std::string> write_discovery(const fs::path& path, const nlohmann::json& record) {
    if (auto folder = own_folder(path.parent_path(), path); !folder) return folder;
    struct stat info {};
    // A failing lstat, as when no file exists yet, is no error here; the steps below report real
    // trouble.
    if (::lstat(path.c_str(), &info) == 0) {
        if (S_ISLNK(info.st_mode)) return std::unexpected(failure(path, "a symbolic link stands in its place"));
        if (!S_ISREG(info.st_mode)) return std::unexpected(failure(path, "something other than a file stands in its place"));
    }
    // The temporary file sits in the target's own folder because rename cannot cross file systems.
    std::string temporary = path.string() + ".XXXXXX";
    // mkstemp creates the file 0600 with O_EXCL, so no one else can open it before the rename.
    int fd = ::mkstemp(temporary.data());
    if (fd < 0) return std::unexpected(failure(path, errno_text()));
    const std::string text = record.dump(2) + "\n";
    // The data is synced before the rename, so that a crash does not leave the final name on an
    // incomplete file.
    bool written = ::fchmod(fd, 0600) == 0 && write_all(fd, text) && ::fsync(fd) == 0;
    // Kept now because close below may overwrite errno.
    std::string why = written ? std::string() : errno_text();
    if (::close(fd) != 0 && written) {
        written = false;
        why = errno_text();
    }
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        // Here the rename itself failed; its errno must be read before unlink can change it.
        if (written) why = errno_text();
        ::unlink(temporary.c_str());
        return std::unexpected(failure(path, why));
    }
    // Syncing the folder makes the rename itself last through a crash. A failure is not reported,
    // as the new file is already in place.
    if (int dir = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

std::optional<nlohmann::json> read_discovery(const fs::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    char buffer[4096];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
        // The size is checked after each piece of at most 4096 bytes, so text never exceeds 69632
        // bytes. An object cut off there fails to parse and yields nothing.
        if (text.size() > 65536) break;
    }
    ::close(fd);
    // With exceptions off, bad JSON gives a discarded value, which the object check turns away as
    // it does arrays and plain values.
    auto record = nlohmann::json::parse(text, nullptr, false);
    if (!record.is_object()) return std::nullopt;
    return record;
}

std::optional<std::string> read_discovery_token(const fs::path& path) {
    auto record = read_discovery(path);
    if (!record || !record->contains("authToken") || !(*record)["authToken"].is_string()) return std::nullopt;
    return (*record)["authToken"].get<std::string>();
}

std::optional<std::uint16_t> read_discovery_port(const fs::path& path) {
    auto record = read_discovery(path);
    if (!record || !record->contains("port") || !(*record)["port"].is_number_unsigned()) return std::nullopt;
    // Read as 64 bits and range-checked before narrowing, or 65537 would wrap round to port 1.
    auto port = (*record)["port"].get<std::uint64_t>();
    if (port == 0 || port > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(port);
}

std::string random_token() {
    // sodium_init returns 0 the first time and 1 when the library is already set up, so both count
    // as ready. The static runs it once.
    static const bool ready = sodium_init() >= 0;
    (void)ready;
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    // Two digits for each of the 32 bytes, plus the terminating zero that sodium_bin2hex writes.
    char hex[65];
    sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
    sodium_memzero(bytes, sizeof bytes);
    return std::string(hex, 64);
}

bool same_secret(std::string_view given, std::string_view expected) {
    // An empty expected secret matches nothing, not even an empty given one. sodium_memcmp takes
    // one length for both sides, so the sizes must agree first.
    if (expected.empty() || given.size() != expected.size()) return false;
    return sodium_memcmp(given.data(), expected.data(), expected.size()) == 0;
}

}  // namespace mcp
