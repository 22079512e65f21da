// Keeps the size and position of the editor window `main` across runs, in `.window-state.json`
// of the app's configuration folder. Other windows and other states (maximised, full screen) are not kept.
#pragma once

#include <filesystem>
#include <optional>

#include <gtk/gtk.h>

#include "common.h"

namespace framework {
class Window;
}

namespace framework::plugins::window_state {

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

// The label filter: only the first editor window is kept.
bool keeps(const std::string& label);

std::optional<Geometry> load(const std::filesystem::path& file, const std::string& label);
// Writes the entry of `label`, keeping the other entries of the file; the file is replaced whole.
std::expected<void, std::string> save(const std::filesystem::path& file, const std::string& label, const Geometry& g);

// Applies the saved geometry to `window` (the position only when it is on a connected monitor) and
// saves it again after every move or resize (after 400 ms of quiet) and when the window closes.
// Does nothing for windows `keeps` refuses.
void attach(GtkWindow* window, const std::string& label, const std::filesystem::path& file);
// The same for a framework window, under its own label (window_state_attach.cpp: it needs the
// framework's windows, which the plugin modules do without).
void attach(const framework::Window& window, const std::filesystem::path& file);

}  // namespace framework::plugins::window_state
