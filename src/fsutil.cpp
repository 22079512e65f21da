/*
 * Replaces files whole and reads text files that may be absent. Writes from bytes, text or JSON
 * all end in write_replacing, which follows symlinks to the real file, fills a temporary sibling,
 * flushes it and renames it over the target, so the old contents stay in place until that last
 * step. Failures come back as strings, with the path and the system's error text where a file is
 * involved. The only state kept between calls is the hook that tests run just before the rename.
 */
#include "fsutil.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace fsutil {
namespace {

void (*before_rename_hook)(const fs::path&) = nullptr;

std::string os_error(int err) { return std::string(std::strerror(err)) + " (os error " + std::to_string(err) + ")"; }

// A symlinked target is written through to the file it names, so that the link survives.
fs::path write_destination(const fs::path& target) {
    fs::path current = target;
    // The bound ends a loop of links, such as a to b to a, after 40 hops.
    for (int hops = 0; hops < 40; ++hops) {
        // lstat sees the link itself, where stat would follow it. A missing path ends the walk
        // too, so a dangling link yields the file it names, which the write then creates.
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        std::error_code ec;
        fs::path link = fs::read_symlink(current, ec);
        if (ec) return current;
        // A relative link counts from the folder that holds it: /d/settings.json naming
        // real/settings.json becomes /d/real/settings.json.
        current = link.is_absolute() ? link : current.parent_path() / link;
    }
    return current;
}

// write may take fewer bytes than asked: if it takes 4 of 10, the next round starts at offset 4
// with 6 left. err is set only when the answer is false.
bool write_all(int fd, const std::byte* data, size_t size, int& err) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The lead byte gives the length and the top bits, and each following byte adds six more. E2 9C 93
// goes 0x2, 0x9C, 0x2713, a valid three-byte character. Empty text is valid.
bool valid_utf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t len;
        char32_t cp;
        if (c < 0x80) { ++i; continue; }
        if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; }
        else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; }
        else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; }
        else return false;
        // Must come before the loop, which would otherwise read past the end on a cut-off
        // sequence.
        if (i + len > s.size()) return false;
        for (size_t k = 1; k < len; ++k) {
            unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Refuses overlong forms, surrogates and values past Unicode's end. C0 AF decodes to 0x2F,
        // which fits in one byte, so its two-byte form fails.
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
            cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

}  // namespace

// Stays in the target's folder because rename cannot cross file systems.
fs::path temporary_sibling(const fs::path& target) {
    fs::path sibling = target;
    sibling += ".plovik-tmp";
    return sibling;
}

namespace {
// True means replaced, false that unchanged declined; a null unchanged skips the question.
std::expected<bool, std::string> write_replacing(const fs::path& path, std::span<const std::byte> contents,
                                                 const std::function<bool()>* unchanged) {
    if (!path.has_filename() || path == path.root_path())
        return std::unexpected(path.string() + " has no parent directory");
    const fs::path target = write_destination(path);
    fs::path parent = target.parent_path();
    // A bare name such as notes.txt has an empty parent, which could be neither created nor
    // opened.
    if (parent.empty()) parent = ".";

    std::error_code ec;
    fs::create_directories(parent, ec);
    if (ec) return std::unexpected("failed to create " + parent.string() + ": " + os_error(ec.value()));

    struct stat st {};
    const bool existed = ::stat(target.c_str(), &st) == 0;
    // Zero when stat failed, and then unused because existed is false.
    const mode_t kept_mode = st.st_mode & 07777;

    const fs::path sibling = temporary_sibling(target);
    // An earlier sibling (even a symlink planted there) is removed, never followed.
    ::unlink(sibling.c_str());
    // O_EXCL fails if the name reappeared after the unlink. The umask trims 0666, so 022 gives a
    // new file 0644.
    int fd = ::open(sibling.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return std::unexpected("failed to write " + sibling.string() + ": " + os_error(errno));
    int err = 0;
    bool ok = write_all(fd, contents.data(), contents.size(), err);
    // Flushing before the rename means a power cut leaves the old file or the new one, never an empty one.
    if (ok && ::fsync(fd) != 0) { ok = false; err = errno; }
    // Unlike the mode given to open, this one is not trimmed by the umask.
    if (ok && existed) (void)::fchmod(fd, kept_mode);
    // Closes even after a failure, but keeps the first error.
    if (::close(fd) != 0 && ok) { ok = false; err = errno; }
    if (!ok) return std::unexpected("failed to write " + sibling.string() + ": " + os_error(err));

    if (before_rename_hook) before_rename_hook(sibling);
    if (unchanged && !(*unchanged)()) {
        ::unlink(sibling.c_str());
        return false;
    }

    if (::rename(sibling.c_str(), target.c_str()) != 0) {
        // Saved first, since unlink may overwrite errno.
        int rename_err = errno;
        ::unlink(sibling.c_str());
        return std::unexpected("failed to replace " + target.string() + ": " + os_error(rename_err));
    }
    // The rename itself lives in the folder; flush it too.
    int dir = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The new file is already in place, so trouble with the folder is not reported as a failed
    // write.
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
    return true;
}
}  // namespace

Result atomic_write(const fs::path& path, std::span<const std::byte> contents) {
    auto written = write_replacing(path, contents, nullptr);
    if (!written) return std::unexpected(written.error());
    return {};
}

std::expected<bool, std::string> atomic_write_if(const fs::path& path, std::string_view contents,
                                                 const std::function<bool()>& unchanged) {
    return write_replacing(path, std::as_bytes(std::span(contents.data(), contents.size())), &unchanged);
}

Result atomic_write(const fs::path& path, std::string_view contents) {
    return atomic_write(path, std::as_bytes(std::span(contents.data(), contents.size())));
}

Result atomic_write(const fs::path& path, const std::vector<unsigned char>& contents) {
    return atomic_write(path, std::as_bytes(std::span(contents.data(), contents.size())));
}

std::expected<std::string, std::string> pretty_json(const nlohmann::ordered_json& record) {
    try {
        return record.dump(2);
    } catch (const nlohmann::json::exception& e) {
        return std::unexpected(std::string(e.what()));
    }
}

// The text is complete before the disk is touched, so a failed serialisation leaves an existing
// file alone.
Result write_json(const fs::path& path, const nlohmann::ordered_json& record) {
    auto text = pretty_json(record);
    if (!text) return std::unexpected(text.error());
    return atomic_write(path, *text);
}

std::expected<std::optional<std::string>, std::string> read_optional(const fs::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Only a missing path counts as absent; an empty file gives an empty string instead.
        if (errno == ENOENT) return std::optional<std::string>{};
        return std::unexpected("failed to read " + path.string() + ": " + os_error(errno));
    }
    std::string text;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            return std::unexpected("failed to read " + path.string() + ": " + os_error(err));
        }
        if (n == 0) break;
        text.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    // Checked over the whole text because a character may straddle two reads.
    if (!valid_utf8(text))
        return std::unexpected("failed to read " + path.string() + ": stream did not contain valid UTF-8");
    return std::optional<std::string>(std::move(text));
}

namespace testing {
void set_before_rename_hook(void (*hook)(const fs::path&)) { before_rename_hook = hook; }
}

}  // namespace fsutil
