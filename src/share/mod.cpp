/*
 * Writes rendered frames into files under a temporary folder closed to other users, and hands
 * existing files to the file manager or to a drag. render_frames_to_files checks the names,
 * renders, and only then makes a folder, so a bad name or a failed render leaves none behind.
 * share_dir gets its root from private_temp_folder and prunes it before adding a new sub-folder.
 * share_files and drag_files_out check their paths first and look the window up on the main
 * thread. Errors travel up as finished sentences, except from write_file, whose bare errno the
 * caller words.
 */
#include "share/mod.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "framework/dirs.h"
#include "framework/drag.h"
#include "framework/main_thread.h"
#include "framework/plugins/opener.h"

namespace share {
namespace fs = std::filesystem;

namespace {

std::string system_error(int error) { return std::generic_category().message(error); }

std::string could_not_make(const fs::path& folder, std::string_view why) {
    return "Could not make " + folder.string() + ": " + std::string(why);
}

// Writes the whole of `bytes` to a new or emptied file; never through a symbolic link.
std::expected<void, int> write_file(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
    // O_NOFOLLOW makes the open fail when the last part of the path is a link. The 0600 counts
    // only for a file made here; one already there keeps its mode.
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return std::unexpected(errno);
    std::size_t done = 0;
    while (done < bytes.size()) {
        // A write may take fewer bytes than asked: if 4 of 10 go out, `done` is 4 and the next
        // turn offers the other 6.
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Saved before the close, which may set errno anew.
            int error = errno;
            ::close(fd);
            return std::unexpected(error);
        }
        done += std::size_t(n);
    }
    // Some file systems report a failed write only at close, so its result counts too.
    if (::close(fd) != 0) return std::unexpected(errno);
    return {};
}

// Invalid UTF-8 in a path becomes U+FFFD, so the answer is always text the page can read.
std::string as_text(const fs::path& path) {
    gchar* valid = g_utf8_make_valid(path.c_str(), gssize(path.native().size()));
    std::string out(valid);
    g_free(valid);
    return out;
}

// Refusing a leading "." covers "." and ".." as well. A "/" must not pass because joining an
// absolute name to a folder drops the folder.
bool plain_file_name(const std::string& name) {
    return !name.empty() && name.front() != '.' && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos && fs::path(name).filename() == name;
}

}  // namespace

std::expected<fs::path, std::string> private_temp_folder(std::string_view name) {
    fs::path folder = framework::dirs::temp_dir() / name;
    // Making the folder first and accepting EEXIST leaves no gap between a test and the creation;
    // what already stands there is judged below.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::unexpected(could_not_make(folder, system_error(errno)));
    struct stat st {};
    // lstat describes a link itself; stat would report the folder behind it, and the link would
    // pass.
    if (::lstat(folder.c_str(), &st) != 0) return std::unexpected(could_not_make(folder, system_error(errno)));
    // Anyone may put a link or a folder of their own under a shared temporary folder: using it
    // would write the user's files where another user can read or replace them.
    if (S_ISLNK(st.st_mode)) return std::unexpected(could_not_make(folder, "a symbolic link stands in its place"));
    if (!S_ISDIR(st.st_mode)) return std::unexpected(could_not_make(folder, "something other than a folder stands in its place"));
    if (st.st_uid != ::geteuid()) return std::unexpected(could_not_make(folder, "it belongs to another user"));
    // A mode of 0755 gives 0055 here and is closed; 0700 gives 0 and is left alone. chmod follows
    // links, so this has to come after the link check.
    if ((st.st_mode & 0077) != 0 && ::chmod(folder.c_str(), 0700) != 0)
        return std::unexpected(could_not_make(folder, system_error(errno)));
    return folder;
}

void prune_render_dir(const fs::path& folder, fs::file_time_type now) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return;
        std::error_code entry_ec;
        // The entry's own time: a link is judged by itself, and removing it never follows it.
        struct stat st {};
        // An entry that vanished since it was listed is skipped.
        if (::lstat(it->path().c_str(), &st) != 0) continue;
        auto modified = fs::file_time_type::clock::from_sys(std::chrono::system_clock::from_time_t(st.st_mtim.tv_sec) +
                                                            std::chrono::nanoseconds(st.st_mtim.tv_nsec));
        // Exactly 24 hours is still kept, and so is a time in the future, whose age is negative. A
        // folder goes by its own time, not by that of the files in it. The separate error code
        // keeps a failed removal from ending the loop.
        if (now - modified > kKeepFor) fs::remove_all(it->path(), entry_ec);
    }
}

std::expected<fs::path, std::string> share_dir() {
    auto root = private_temp_folder(kShareFolder);
    if (!root) return std::unexpected(root.error());
    prune_render_dir(*root);
    auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    // Two calls within one clock tick take the next free number.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        // With 1000 and 1001 taken, a clock reading of 1000 ends at 1002. mkdir tests and claims
        // the name in one step, so two processes cannot get the same folder.
        fs::path folder = *root / std::to_string(nanos + attempt);
        if (::mkdir(folder.c_str(), 0700) == 0) return folder;
        if (errno != EEXIST) return std::unexpected(could_not_make(folder, system_error(errno)));
    }
    return std::unexpected(could_not_make(*root / std::to_string(nanos), system_error(EEXIST)));
}

std::expected<void, std::string> check_files(const std::vector<std::string>& paths) {
    if (paths.empty()) return std::unexpected(std::string("There is nothing to share."));
    for (const auto& path : paths) {
        std::error_code ec;
        // Links are followed, so a link to a regular file passes. With the error code, a path that
        // cannot be examined counts as no file instead of throwing.
        if (path.empty() || !fs::is_regular_file(fs::path(path), ec)) return std::unexpected(path + " is not a file.");
    }
    return {};
}

std::expected<void, std::string> check_names(const snapshot::RenderRequest& request, const std::vector<std::string>& names) {
    // write_frames pairs routes and names by index, so the counts must agree before anything else
    // is looked at.
    if (names.size() != request.frames.size()) return std::unexpected(std::string("Each frame needs one file name."));
    for (const auto& name : names)
        if (!plain_file_name(name)) return std::unexpected(name + " is not a file name.");
    return {};
}

// Goes by the order of `routes`, not of `files`. The first failure ends the call with an error,
// and the files written before it stay in the folder.
std::expected<std::vector<std::string>, std::string> write_frames(const fs::path& folder,
                                                                  const std::vector<snapshot::RenderedFile>& files,
                                                                  const std::vector<std::string>& routes,
                                                                  const std::vector<std::string>& names) {
    std::vector<std::string> written;
    for (std::size_t i = 0; i < routes.size() && i < names.size(); ++i) {
        const snapshot::RenderedFile* found = nullptr;
        for (const auto& f : files)
            if (f.route == routes[i]) {
                found = &f;
                break;
            }
        if (!found) return std::unexpected("Frame " + routes[i] + " did not render.");
        // The names were checked to be plain file names: the file lands in the folder itself.
        fs::path file = folder / names[i];
        if (auto ok = write_file(file, found->bytes); !ok)
            return std::unexpected("Could not write " + file.string() + ": " + system_error(ok.error()));
        // Only the answer is made valid text; the file itself was opened under the path's raw
        // bytes.
        written.push_back(as_text(file));
    }
    return written;
}

std::expected<std::vector<std::string>, std::string> render_frames_to_files(const snapshot::RenderRequest& request,
                                                                            const std::vector<std::string>& names) {
    if (auto ok = check_names(request, names); !ok) return std::unexpected(ok.error());
    auto files = snapshot::render(request);
    if (!files) return std::unexpected(files.error());
    auto folder = share_dir();
    if (!folder) return std::unexpected(folder.error());
    return write_frames(*folder, *files, request.frames, names);
}

std::expected<void, std::string> share_files(const std::string& window_label, const std::vector<std::string>& paths) {
    if (auto ok = check_files(paths); !ok) return std::unexpected(ok.error());
    // Two results are nested: the outer one tells whether the main thread answered at all, the
    // inner one whether the window was found.
    auto ready = framework::run_on_main([&]() -> std::expected<void, std::string> {
        if (!framework::get_window(window_label)) return std::unexpected(std::string("The window is not ready."));
        return {};
    });
    if (!ready) return std::unexpected(std::string("The window closed."));
    if (!*ready) return std::unexpected(ready->error());
    std::vector<std::string> absolute;
    // Relative paths are taken from the current directory, then "." and ".." are folded by text
    // alone: /tmp/a/../b.png becomes /tmp/b.png.
    for (const auto& p : paths) absolute.push_back(fs::absolute(p).lexically_normal().string());
    return framework::plugins::opener::show_in_file_manager(absolute);
}

std::expected<bool, std::string> drag_files_out(const std::string& window_label, const std::vector<std::string>& paths) {
    if (auto ok = check_files(paths); !ok) return std::unexpected(ok.error());
    std::vector<fs::path> files(paths.begin(), paths.end());
    auto answer = framework::run_on_main([&]() -> std::expected<bool, std::string> {
        auto window = framework::get_window(window_label);
        if (!window) return std::unexpected(std::string("The window is not ready."));
        // Runs in the same main-thread call as the lookup, so the window is used right where it
        // was found.
        return framework::drag_files_out(*window, files);
    });
    // The main loop went away before it answered: the window with it.
    if (!answer) return std::unexpected(std::string("The window closed."));
    return *answer;
}

}  // namespace share
