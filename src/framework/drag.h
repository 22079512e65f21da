// Dragging files out of a window to other applications, as the desktop's drag and drop carries
// them. Main thread only.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/window.h"

namespace framework {

// The drag carries the files as a list of file URIs and offers only a copy.
inline constexpr int kDragIconMax = 160;   // largest side of a file's picture in the drag icon
inline constexpr int kDragIconFan = 12;    // each further file's picture sits this far right and up

// Starts a drag of `files` from the window's web view while a mouse button is held, each shown by
// its picture (at most 160 px, fanned out). False, with nothing started, when no button is down.
// Fails with "The window has no content." when the view is not on screen, and with "Could not
// start the drag." when the desktop refuses it.
std::expected<bool, std::string> drag_files_out(const Window& window, const std::vector<std::filesystem::path>& files);

}  // namespace framework
