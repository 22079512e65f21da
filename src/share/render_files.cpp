/*
 * Saves a job's rendered files in a folder of its own under the private render folder, and reports
 * route, path and media type for each. Folder and file names are built from the job id and the
 * routes through safe_name. save does not prune; that is a separate call.
 */
#include "share/render_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "share/mod.h"

namespace snapshot {
namespace fs = std::filesystem;

// "#/A/Home Hero" becomes "__A_Home_Hero" and then "A_Home_Hero"; ".." leaves only underscores and
// becomes "frame".
std::string safe_name(std::string_view text) {
    std::string out;
    for (unsigned char c : text) {
        bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        // A character beyond ASCII is one "_", however many bytes it takes.
        if (c >= 0x80 && c < 0xC0) continue;
        out.push_back(keep ? char(c) : '_');
    }
    auto first = out.find_first_not_of('_');
    if (first == std::string::npos) return "frame";
    out = out.substr(first, out.find_last_not_of('_') - first + 1);
    if (out.size() > 64) out.resize(64);
    return out;
}

std::expected<std::vector<SavedFile>, std::string> save(std::string_view job_id, const std::vector<RenderedFile>& files) {
    auto root = share::private_temp_folder(share::kRenderFolder);
    if (!root) return std::unexpected(root.error());
    // Ids that reduce to the same name, such as "a/b" and "a_b", share one folder.
    fs::path folder = *root / safe_name(job_id);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return std::unexpected("Could not make " + folder.string() + ": " + std::generic_category().message(errno));
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::unexpected("Could not make " + folder.string() + ": something other than a folder stands in its place");
    std::vector<SavedFile> saved;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto& file = files[i];
        // The index keeps two files apart when their routes reduce to the same name.
        fs::path path = folder / (std::to_string(i) + "-" + safe_name(file.route) + "." + std::string(extension(file.format)));
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
        int error = fd < 0 ? errno : 0;
        std::size_t done = 0;
        while (fd >= 0 && done < file.bytes.size()) {
            ssize_t n = ::write(fd, file.bytes.data() + done, file.bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                error = errno;
                break;
            }
            done += std::size_t(n);
        }
        // An opened file is closed even after a failed write, and the first error is the one
        // reported.
        if (fd >= 0 && ::close(fd) != 0 && error == 0) error = errno;
        if (error != 0) return std::unexpected("Could not write " + path.string() + ": " + std::generic_category().message(error));
        saved.push_back({file.route, path.string(), std::string(mime_type(file.format))});
    }
    return saved;
}

void prune_render_dir(const fs::path& folder) { share::prune_render_dir(folder); }

}  // namespace snapshot
