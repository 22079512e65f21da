// What the file-system plugin's files share: its sentences, path pieces, the status record and the
// reading of resource ids and checked paths. Private to the plugin.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <expected>
#include <string>
#include <utility>
#include <vector>

#include "framework/quote.h"
#include "fs.h"

namespace framework::plugins::fs::detail {

inline std::string cause(int err) { return std::strerror(err); }

inline std::string fail(const char* what, const std::string& path, int err) {
    return std::string("Could not ") + what + " " + framework::quote_input(path) + ": " + cause(err) + ".";
}

inline std::vector<std::string> split(const std::string& path) {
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

inline std::string parent_of(const std::string& p) {
    auto pos = p.rfind('/');
    if (pos == std::string::npos || pos == 0) return "/";
    return p.substr(0, pos);
}

inline std::string join(const std::string& dir, const std::string& name) { return dir == "/" ? "/" + name : dir + "/" + name; }

inline double ms(const struct timespec& ts) { return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec / 1000000); }

inline json stat_json(const struct stat& st, bool is_link) {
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
inline bool write_all(int fd, const std::uint8_t* data, std::size_t len) {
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

inline std::expected<std::uint32_t, std::string> rid_arg(const json& args) {
    auto rid = uint_arg(args, "rid");
    if (!rid) return std::unexpected(rid.error());
    if (*rid > UINT32_MAX) return std::unexpected("The argument \"rid\" is not a resource id.");
    return static_cast<std::uint32_t>(*rid);
}

// A path argument, checked against the allowed folders before any call touches it.
inline std::expected<std::string, std::string> checked_arg(const Plugin& fs, const json& args, const char* name, const PathCheck& check) {
    auto raw = string_arg(args, name);
    if (!raw) return std::unexpected(raw.error());
    return fs.checked(*raw, check);
}

// The two paths of a call from one place to another. Both arguments are read before either is
// checked, so a missing argument is reported ahead of a path outside the allowed folders.
inline std::expected<std::pair<std::string, std::string>, std::string> checked_pair(const Plugin& fs, const json& args, const char* from_name, const char* to_name,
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

}  // namespace framework::plugins::fs::detail
