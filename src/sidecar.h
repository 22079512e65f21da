#pragma once
// Finds the companion executable plovik-sidecars that ships beside the host.

#include <array>
#include <expected>
#include <filesystem>
#include <string>

namespace sidecar {

using Candidates = std::array<std::filesystem::path, 2>;

// Beside the running executable first, then the development build's copy.
std::expected<Candidates, std::string> candidates();
// The same pair for a given executable path and development folder.
Candidates candidates_for(const std::filesystem::path& exe_dir, const std::filesystem::path& dev_dir);
std::expected<std::filesystem::path, std::string> first_file(const Candidates& candidates);
// Looked up on every call; nothing is cached.
std::expected<std::filesystem::path, std::string> path();

// The development fallback: "<dev dir>/binaries/plovik-sidecars-<target triple>".
std::filesystem::path development_dir();
const char* target_triple();

}  // namespace sidecar
