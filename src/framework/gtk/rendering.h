// How web views paint: on the GPU through GL, or on the CPU when the GL renderer of this display
// is a software rasterizer (whose painting threads can crash WebKit's web process and leave
// blank windows) or cannot be had at all.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace framework::detail {

/** True when a GL_RENDERER string names a software rasterizer (llvmpipe, softpipe, swrast). */
bool is_software_renderer(std::string_view renderer);

/**
 * Whether web views must paint on the CPU, given the GL renderer of the display (none when GL
 * could not be had there) and the environment: a user's own WebKit rendering switches win.
 */
bool needs_cpu_rendering(const std::optional<std::string>& renderer, bool user_chose);

/** The GL_RENDERER of an OpenGL ES context on `display` through EGL, or none when that fails. */
std::optional<std::string> probe_gl_renderer(GdkDisplay* display);

/** Keeps the choice for this run, given what `needs_cpu_rendering` reads; answers it. */
bool decide_rendering(const std::optional<std::string>& renderer, bool user_chose);

/** Decides once, after GTK is up, how web views paint; logs the choice of CPU rendering. */
void choose_rendering();

/** Whether this run's web views paint on the CPU; the page is told so when a window opens. */
bool paints_on_cpu();

/** Applies the choice to the settings of a new web view. */
void apply_rendering(WebKitSettings* settings);

}  // namespace framework::detail
