// Rendered frames as files for other applications: the app's private share folder under the
// temporary folder, the checks of the file names and paths the page sends, and the two commands
// that write frames there and drag files out of a window.
#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "snapshot/mod.h"

namespace share {

inline constexpr std::string_view kShareFolder = "plovik-share";
inline constexpr std::string_view kRenderFolder = "plovik-render";
// Files handed to other applications are kept this long, then pruned.
inline constexpr std::chrono::hours kKeepFor{24};

// The app's folder `name` under the temporary folder, made 0700 when missing. Refused ("Could not
// make {}: {}") when a symbolic link or anything but a folder stands in its place, or when it
// belongs to another user; an own folder open to others is closed to 0700.
std::expected<std::filesystem::path, std::string> private_temp_folder(std::string_view name);

// Removes every entry of `folder` last modified more than 24 hours before `now`, with all inside
// it; errors of any kind are ignored entry by entry.
void prune_render_dir(const std::filesystem::path& folder,
                      std::filesystem::file_time_type now = std::filesystem::file_time_type::clock::now());

// A new empty sub-folder of the share folder, named by the time in nanoseconds, after pruning.
std::expected<std::filesystem::path, std::string> share_dir();

// "There is nothing to share." for no paths, "{} is not a file." for the first that is not an
// existing regular file.
std::expected<void, std::string> check_files(const std::vector<std::string>& paths);

// "Each frame needs one file name." or "{} is not a file name." for the first name that is not a
// plain file name (empty, beginning with ".", or with a "/" in it).
std::expected<void, std::string> check_names(const snapshot::RenderRequest& request, const std::vector<std::string>& names);

// Writes the first rendered file of each route under its name in `folder`; the written paths in
// order ("Frame {} did not render.", "Could not write {}: {}").
std::expected<std::vector<std::string>, std::string> write_frames(const std::filesystem::path& folder,
                                                                  const std::vector<snapshot::RenderedFile>& files,
                                                                  const std::vector<std::string>& routes,
                                                                  const std::vector<std::string>& names);

// The command: checks the names, renders through the export view, writes into a new share folder.
std::expected<std::vector<std::string>, std::string> render_frames_to_files(const snapshot::RenderRequest& request,
                                                                            const std::vector<std::string>& names);

// The command: checks the paths, makes sure the window with this label is there, and shows the
// files selected in the file manager (its folder when no file manager answers on the session bus).
std::expected<void, std::string> share_files(const std::string& window_label, const std::vector<std::string>& paths);

// The command: checks the paths, then on the main thread starts a drag of them out of the window
// with this label; false when no mouse button is down.
std::expected<bool, std::string> drag_files_out(const std::string& window_label, const std::vector<std::string>& paths);

}  // namespace share
