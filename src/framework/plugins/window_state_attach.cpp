// Keeps the geometry of a framework window: the cast to its GtkWindow stays on the GTK side.
#include "framework/window.h"
#include "window_state.h"

namespace framework::plugins::window_state {

void attach(const framework::Window& window, const std::filesystem::path& file) {
    if (auto* native = static_cast<GtkWindow*>(window.native_window())) attach(native, window.label(), file);
}

}  // namespace framework::plugins::window_state
