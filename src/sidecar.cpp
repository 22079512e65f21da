/*
 * Locates the companion by building two possible paths and taking the first that is a regular
 * file. path() chains the steps: candidates() derives the folder from the running executable, then
 * first_file() tests the disk. An error from either step reaches the caller as text.
 */
#include "sidecar.h"

#include <sys/stat.h>

#include <system_error>

#ifndef PLOVIK_SIDECAR_DEV_DIR
#define PLOVIK_SIDECAR_DEV_DIR ""
#endif
#ifndef PLOVIK_TARGET_TRIPLE
#define PLOVIK_TARGET_TRIPLE "x86_64-unknown-linux-gnu"
#endif

namespace fs = std::filesystem;

namespace sidecar {

fs::path development_dir() { return fs::path(PLOVIK_SIDECAR_DEV_DIR); }
const char* target_triple() { return PLOVIK_TARGET_TRIPLE; }

Candidates candidates_for(const fs::path& exe_dir, const fs::path& dev_dir) {
    return {exe_dir / "plovik-sidecars", dev_dir / "binaries" / (std::string("plovik-sidecars-") + target_triple())};
}

std::expected<Candidates, std::string> candidates() {
    std::error_code ec;
    // The kernel's link names the running binary itself, whatever the working directory or
    // argv[0].
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return std::unexpected("current_exe: " + ec.message() + " (os error " + std::to_string(ec.value()) + ")");
    fs::path dir = exe.parent_path();
    if (dir.empty()) return std::unexpected(std::string("executable has no parent directory"));
    return candidates_for(dir, development_dir());
}

std::expected<fs::path, std::string> first_file(const Candidates& candidates) {
    for (const auto& candidate : candidates) {
        struct stat st {};
        // stat follows links, so a link to a regular file counts, while a folder of that name is
        // passed over.
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return candidate;
    }
    return std::unexpected("plovik-sidecars binary not found at " + candidates[0].string() + " or " +
                           candidates[1].string());
}

std::expected<fs::path, std::string> path() {
    auto found = candidates();
    if (!found) return std::unexpected(found.error());
    return first_file(*found);
}

}  // namespace sidecar
