// Paths as the file-system plugin takes them: made absolute and plain, and followed through links.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <deque>

#include <gio/gio.h>

#include "framework/quote.h"
#include "fs.h"
#include "fs_internal.h"

namespace framework::plugins::fs {
using namespace detail;

// Works on the text alone: `..` drops the piece before it by name, even where that piece is a link
// on disk. Doubled and trailing slashes vanish because `split` drops empty pieces.
std::expected<std::string, std::string> normalize(const std::string& raw) {
    std::string path = raw;
    if (path.rfind("file://", 0) == 0) {
        // Also decodes escapes, so `%20` becomes a space. The result is allocated by GLib and has
        // to be released with `g_free`.
        char* p = g_filename_from_uri(raw.c_str(), nullptr, nullptr);
        if (!p) return std::unexpected("The link " + framework::quote_input(raw) + " is not a file path.");
        path = p;
        g_free(p);
    }
    if (path.empty()) return std::unexpected("The path is empty.");
    // System calls stop at a zero byte, so the path they open would be shorter than the one the
    // scope check saw.
    if (path.find('\0') != std::string::npos) return std::unexpected("The path " + framework::quote_input(raw) + " contains a zero byte.");
    if (path[0] != '/') return std::unexpected("The path " + framework::quote_input(raw) + " is not absolute.");
    std::vector<std::string> out;
    for (auto& part : split(path)) {
        if (part == ".") continue;
        if (part == "..") {
            // `..` at the root stays at the root: `/a/../../etc` pushes `a`, pops it, pops
            // nothing, and ends as `/etc`.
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
            // Links in `cur` are already followed, so its parent by name is also its parent on
            // disk.
            cur = parent_of(cur);
            continue;
        }
        std::string next = join(cur, part);
        struct stat st {};
        // lstat looks at the link itself, so a dangling link counts as present and its target is
        // followed, not its own name.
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
            // Counts links over the whole path; without a limit, two links naming each other would
            // loop for ever.
            if (++hops > 40) return std::unexpected("The path " + framework::quote_input(normalized) + " has too many levels of symbolic links.");
            std::vector<char> buf(PATH_MAX + 1);
            ssize_t n = ::readlink(next.c_str(), buf.data(), PATH_MAX);
            if (n < 0) return std::unexpected(fail("follow the link", next, errno));
            std::string target(buf.data(), static_cast<std::size_t>(n));
            // An absolute target starts again at the root; a relative one goes on from `cur`, the
            // folder holding the link.
            if (!target.empty() && target[0] == '/') cur = "/";
            auto parts = split(target);
            todo.insert(todo.begin(), parts.begin(), parts.end());
            continue;
        }
        cur = next;
    }
    return cur;
}

}  // namespace framework::plugins::fs
