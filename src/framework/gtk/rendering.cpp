/*
 * Finds out which GL renderer the display offers and settles, for the whole run, whether web views
 * paint on the CPU. choose_rendering gathers the user's environment and the probed renderer name,
 * and decide_rendering turns them into one shared flag. paints_on_cpu and apply_rendering only
 * read that flag, which is false until the choice is made, so the choice has to come before the
 * first web view gets its settings.
 */
#include "framework/gtk/rendering.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include <epoxy/egl.h>
#include <epoxy/gl.h>
#include <gdk/gdkx.h>
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

namespace framework::detail {
namespace {
bool cpu_rendering = false;

std::string lower(std::string_view text) {
    std::string out(text);
    // The cast to unsigned char matters: std::tolower is undefined for the negative values a plain
    // char can hold.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// WebKit's own switches for its rendering; set by the user, they are left as they are.
bool user_chose_rendering() {
    // A variable set to an empty string counts as not set, while any other value, even "0", counts
    // as the user's choice.
    for (const char* name : {"WEBKIT_SKIA_ENABLE_CPU_RENDERING", "WEBKIT_DISABLE_COMPOSITING_MODE", "WEBKIT_FORCE_COMPOSITING_MODE"})
        if (const char* value = std::getenv(name); value && *value) return true;
    return false;
}

EGLDisplay egl_display_of(GdkDisplay* display) {
    if (GDK_IS_X11_DISPLAY(display))
        return eglGetDisplay(reinterpret_cast<EGLNativeDisplayType>(gdk_x11_display_get_xdisplay(display)));
#ifdef GDK_WINDOWING_WAYLAND
    if (GDK_IS_WAYLAND_DISPLAY(display))
        return eglGetDisplay(reinterpret_cast<EGLNativeDisplayType>(gdk_wayland_display_get_wl_display(display)));
#endif
    return eglGetDisplay(EGL_DEFAULT_DISPLAY);
}
}  // namespace

bool is_software_renderer(std::string_view renderer) {
    // Lowercased so that "LLVMPIPE (LLVM 19.1.7, 128 bits)" is found too. A bare "LLVM" is no
    // match, as hardware drivers also print it.
    std::string name = lower(renderer);
    for (const char* software : {"llvmpipe", "softpipe", "swrast"})
        if (name.find(software) != std::string::npos) return true;
    return false;
}

bool needs_cpu_rendering(const std::optional<std::string>& renderer, bool user_chose) {
    if (user_chose) return false;
    // No renderer at all counts like a software one; testing for it first also keeps the
    // dereference valid.
    return !renderer || is_software_renderer(*renderer);
}

std::optional<std::string> probe_gl_renderer(GdkDisplay* display) {
    if (!display) return std::nullopt;
    EGLDisplay egl = egl_display_of(display);
    if (egl == EGL_NO_DISPLAY || !eglInitialize(egl, nullptr, nullptr)) return std::nullopt;
    std::optional<std::string> renderer;
    const EGLint config_attribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configs = 0;
    if (eglBindAPI(EGL_OPENGL_ES_API) && eglChooseConfig(egl, config_attribs, &config, 1, &configs) && configs > 0) {
        const EGLint surface_attribs[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
        const EGLint context_attribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
        // glGetString needs a current context, and a 1x1 offscreen buffer is enough to make one
        // current without a window.
        EGLSurface surface = eglCreatePbufferSurface(egl, config, surface_attribs);
        EGLContext context = eglCreateContext(egl, config, EGL_NO_CONTEXT, context_attribs);
        if (surface != EGL_NO_SURFACE && context != EGL_NO_CONTEXT && eglMakeCurrent(egl, surface, surface, context)) {
            // Copied into the string now, because the text belongs to GL and the context is about
            // to go.
            if (const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER))) renderer = name;
            eglMakeCurrent(egl, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        }
        if (context != EGL_NO_CONTEXT) eglDestroyContext(egl, context);
        if (surface != EGL_NO_SURFACE) eglDestroySurface(egl, surface);
    }
    eglTerminate(egl);
    return renderer;
}

bool decide_rendering(const std::optional<std::string>& renderer, bool user_chose) {
    cpu_rendering = needs_cpu_rendering(renderer, user_chose);
    return cpu_rendering;
}

void choose_rendering() {
    static bool chosen = false;
    if (chosen) return;
    chosen = true;
    if (user_chose_rendering()) {
        // With the user's choice set, the renderer is not looked at, so the probe is skipped and
        // the flag stays false.
        decide_rendering(std::nullopt, true);
        return;
    }
    auto renderer = probe_gl_renderer(gdk_display_get_default());
    if (decide_rendering(renderer, false))
        std::fprintf(stderr, "[Rendering] %s; web views paint on the CPU\n",
                     renderer ? ("The GL renderer is a software one (" + *renderer + ")").c_str() : "No GL renderer is available");
}

bool paints_on_cpu() { return cpu_rendering; }

void apply_rendering(WebKitSettings* settings) {
    // Otherwise the policy is left untouched, so WebKit's default and the user's switches hold.
    if (cpu_rendering) webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

}  // namespace framework::detail
