/*
 * Makes and drives the GTK windows that each hold one WebKit web view. create_window builds the
 * widgets and registers one shared WindowState under both its label and its view id; Window
 * handles share that state and may outlive the widgets. GTK signals come back through handlers
 * that look the state up by view id and pass the event on to the application. The destroy handler
 * alone clears the widget pointers and empties both maps, which is why methods test the pointer
 * first. None of this is locked: it belongs to the main thread, and require_main_thread aborts
 * when a call breaks that rule.
 */
#include "framework/window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include "framework/application.h"
#include "framework/context.h"
#include "framework/events.h"
#include "framework/gtk/loop.h"
#include "framework/gtk/pinch.h"
#include "framework/gtk/rendering.h"
#include "framework/gtk/window_state.h"
#include "framework/main_thread.h"

namespace framework {
namespace {

using detail::WindowState;

// Both maps hold the same shared states and must change together: create_window adds to both,
// on_destroy removes from both. The std::less<> comparator lets get_window search with a
// string_view without building a string.
std::map<std::string, std::shared_ptr<WindowState>, std::less<>>& by_label() {
    static std::map<std::string, std::shared_ptr<WindowState>, std::less<>> windows;
    return windows;
}
std::map<std::uint64_t, std::shared_ptr<WindowState>>& by_view() {
    static std::map<std::uint64_t, std::shared_ptr<WindowState>> views;
    return views;
}
// Only ever counted up, so an id is not used again within a run. A late reply that carries the id
// of a closed window finds nothing, rather than a newer window with the same label.
std::uint64_t next_view_id = 1;

// `what` names the caller in the message. The process ends even in a release build, since going on
// would mean touching GTK and the unlocked maps from two threads.
void require_main_thread(const char* what) {
    if (is_main_thread()) return;
    std::fprintf(stderr, "programming error: %s called off the main thread\n", what);
    std::abort();
}

std::string page_url(const std::string& url) {
    if (url.find("://") != std::string::npos || url.starts_with("about:")) return url;
    std::string path = url;
    while (!path.empty() && path.front() == '/') path.erase(path.begin());
    return "plovik-app://localhost/" + path;
}

// Hexadecimal 0b is 11, so this is the same colour as the Rgba{11, 11, 11, 255} that create_window
// falls back to.
const char* kDarkCss = "window.plovik-window { background-color: #0b0b0b; }";

void paint_background(GtkWidget* window, WebKitWebView* view, const Rgba& colour) {
    // GDK wants channels from 0 to 1, so 51 becomes 0.2. The CSS below takes red, green and blue
    // as 0 to 255 and only alpha as a fraction, so there alpha alone is divided.
    GdkRGBA rgba{colour.r / 255.0, colour.g / 255.0, colour.b / 255.0, colour.a / 255.0};
    webkit_web_view_set_background_color(view, &rgba);
    char css[160];
    std::snprintf(css, sizeof css, "window.plovik-window { background-color: rgba(%u,%u,%u,%.3f); }", colour.r, colour.g,
                  colour.b, colour.a / 255.0);
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, colour == Rgba{11, 11, 11, 255} ? kDarkCss : css, -1, nullptr);
    GtkStyleContext* style = gtk_widget_get_style_context(window);
    // The class has to be on the window for the selector "window.plovik-window" to match it.
    gtk_style_context_add_class(style, "plovik-window");
    gtk_style_context_add_provider(style, GTK_STYLE_PROVIDER(provider), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // The style context holds its own reference to the provider, so ours can go.
    g_object_unref(provider);
}

Window handle(const std::shared_ptr<WindowState>& state) { return Window(state); }

// Runs when the user or the window manager asks to close the window. TRUE stops GTK's default
// answer, which is to destroy it; FALSE lets that happen. The application's answer is also kept in
// close_held.
gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* state = static_cast<WindowState*>(data);
    auto found = by_view().find(state->view_id);
    if (found == by_view().end()) return FALSE;
    const bool held = detail::on_window_close_requested(handle(found->second));
    state->close_held = held;
    return held ? TRUE : FALSE;
}

// The property changes on gaining and on losing the focus, so the current value is read and passed
// on for both.
void on_active(GObject* object, GParamSpec*, gpointer data) {
    auto* state = static_cast<WindowState*>(data);
    auto found = by_view().find(state->view_id);
    if (found == by_view().end()) return;
    detail::on_window_event_focus(handle(found->second), gtk_window_is_active(GTK_WINDOW(object)));
}

// Keeps the window's last ordinary position and size. Full-screen and minimised windows return
// early, so the frame from before stays in place to be restored or saved.
void remember_frame(WindowState* state) {
    if (!state->window || state->fullscreen) return;
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(state->window));
    // GDK is asked as well because the fullscreen flag changes only in on_window_state, and a
    // resize may be reported before that. A window not yet realised has no GDK window and passes
    // this test.
    if (gdk && (gdk_window_get_state(gdk) & (GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_ICONIFIED))) return;
    int x = 0, y = 0, width = 0, height = 0;
    gtk_window_get_position(state->window, &x, &y);
    gtk_window_get_size(state->window, &width, &height);
    state->has_frame = true;
    state->frame_x = x, state->frame_y = y, state->frame_width = width, state->frame_height = height;
}

// Follows every move and resize; FALSE leaves the event to GTK's own handling.
gboolean on_configure(GtkWidget*, GdkEvent*, gpointer data) {
    remember_frame(static_cast<WindowState*>(data));
    return FALSE;
}

gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    auto* state = static_cast<WindowState*>(data);
    // The event also reports other changes, such as maximising or focus; only a change of the
    // full-screen bit matters here.
    if (!(event->changed_mask & GDK_WINDOW_STATE_FULLSCREEN)) return FALSE;
    const bool on = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    // The application is told once per real change. The flag is set before it is told, so
    // is_fullscreen already agrees when the listener asks.
    if (on == state->fullscreen) return FALSE;
    state->fullscreen = on;
    auto found = by_view().find(state->view_id);
    if (found != by_view().end()) detail::on_window_event_full_screen(handle(found->second), on);
    return FALSE;
}

// The one place where a window leaves the maps, whether it was closed by the user, by close or by
// destroy. A repeated call finds no entry and does nothing.
void on_destroy(GtkWidget*, gpointer data) {
    auto* raw = static_cast<WindowState*>(data);
    auto found = by_view().find(raw->view_id);
    if (found == by_view().end()) return;
    // This copy keeps the state alive: the maps may hold the last references, and both entries are
    // erased below while the state is still in use.
    auto state = found->second;
    // Cleared before the application hears of it, so any handle it still holds reports a dead
    // window and its methods do nothing to freed widgets.
    state->alive = false;
    state->window = nullptr;
    state->view = nullptr;
    by_view().erase(found);
    auto named = by_label().find(state->label);
    // The label's entry goes only if it is this very state, compared by pointer and not by name.
    if (named != by_label().end() && named->second == state) by_label().erase(named);
    detail::on_window_destroyed(handle(state));
}

}  // namespace

namespace detail {
// The maps are keyed by id and label, not by widget, so this walks the open windows. The scheme
// handler uses it to learn which window sent a request.
std::shared_ptr<WindowState> window_of_view(WebKitWebView* view) {
    if (!view) return nullptr;
    for (auto& [id, state] : by_view())
        if (state->view == view) return state;
    return nullptr;
}
std::shared_ptr<WindowState> window_state_by_view_id(std::uint64_t view_id) {
    auto found = by_view().find(view_id);
    return found == by_view().end() ? nullptr : found->second;
}
// An empty string stands for an id that belongs to no open window.
std::string label_of_view(std::uint64_t view_id) {
    auto state = window_state_by_view_id(view_id);
    return state ? state->label : std::string();
}
// Destroys without asking the application whether each window may close.
void destroy_all_windows() {
    // Copied first, because on_destroy erases from by_view and would invalidate the iterator of a
    // loop over the map itself. The pointer is tested on each turn since destroying one window may
    // have taken another with it.
    std::vector<std::shared_ptr<WindowState>> all;
    for (auto& [id, state] : by_view()) all.push_back(state);
    for (auto& state : all)
        if (state->window) gtk_widget_destroy(GTK_WIDGET(state->window));
}
// Hidden windows do not count here but do in any_window_left; offscreen ones count in neither.
bool any_visible_window() {
    for (auto& [id, state] : by_view())
        if (!state->offscreen && state->window && gtk_widget_get_visible(GTK_WIDGET(state->window))) return true;
    return false;
}
bool any_window_left() {
    for (auto& [id, state] : by_view())
        if (!state->offscreen) return true;
    return false;
}
}  // namespace detail

// Decides which windows get the bridge script and may send commands. "main", "main-2" and
// "settings" pass; "mainframe" and "settings-2" do not, as the hyphen is part of the prefix and
// "settings" must match whole.
bool bridge_allowed(std::string_view label) {
    return label == "main" || label.starts_with("main-") || label == "settings";
}

// Gives the lowest free label, so numbers come back into use after a window closes. With "main"
// and "main-3" open the answer is "main-2"; with only "main-2" open it is "main". Each result
// passes bridge_allowed.
std::string next_editor_label() {
    if (!by_label().contains("main")) return "main";
    for (int n = 2;; ++n) {
        std::string label = "main-" + std::to_string(n);
        if (!by_label().contains(label)) return label;
    }
}

std::expected<Window, std::string> create_window(const WindowEntry& entry, std::string label, WindowOptions options) {
    // All the checks that can fail come before the first GTK object is made, so an early return
    // leaves nothing to clean up or unregister.
    require_main_thread("create_window");
    if (label.empty()) return std::unexpected(std::string("A window needs a label."));
    if (by_label().contains(label)) return std::unexpected("A window labelled " + label + " already exists.");
    // Null until configure_web_context has run.
    WebKitWebContext* web_context = detail::shared_web_context();
    if (!web_context) return std::unexpected(std::string("Windows can be made only while the application runs."));

    auto state = std::make_shared<WindowState>();
    state->label = label;
    state->view_id = next_view_id++;
    state->offscreen = options.offscreen;
    // An offscreen window never gets the bridge, even under a label such as "main".
    state->bridge = !options.offscreen && bridge_allowed(label);

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    if (state->bridge) {
        // The rendering choice is written into the script text here, so choose_rendering must have
        // run before the first window is made. The script goes into the top frame only, before the
        // page's own scripts run; embedded frames do not get it.
        auto source = detail::bridge_script(label, context().version, detail::paints_on_cpu());
        WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(content, script);
        webkit_user_script_unref(script);
    }
    // These are added for offscreen windows too, and come after the bridge script when there is
    // one.
    for (auto& init : options.init_scripts) {
        WebKitUserScript* script = webkit_user_script_new(init.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(content, script);
        webkit_user_script_unref(script);
    }

    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
    // Only the presence of the variable counts, so an empty PLOVIK_DEVTOOLS turns the tools on as
    // well. The same goes for PLOVIK_CONSOLE.
    if (entry.devtools.value_or(false) || std::getenv("PLOVIK_DEVTOOLS")) webkit_settings_set_enable_developer_extras(settings, TRUE);
    if (std::getenv("PLOVIK_CONSOLE")) webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
    if (entry.user_agent) webkit_settings_set_user_agent(settings, entry.user_agent->c_str());
    detail::apply_rendering(settings);

    // The web context, the content manager and the automation flag can be set only while the
    // object is constructed, hence g_object_new with properties rather than setters afterwards.
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "user-content-manager",
                                              content, "settings", settings, "is-controlled-by-automation",
                                              options.controlled_by_automation ? TRUE : FALSE, nullptr));
    // The view took its own references to both, so these drop the ones from creation.
    g_object_unref(content);
    g_object_unref(settings);
    if (detail::forwards_pinch(label, options.offscreen)) detail::forward_pinch(view);

    // An application window belongs to the GtkApplication, which keeps running while it has one;
    // an offscreen window is not attached to it.
    GtkWidget* window = options.offscreen ? gtk_offscreen_window_new() : gtk_application_window_new(detail::gtk_app());
    gtk_window_set_title(GTK_WINDOW(window), entry.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window), static_cast<int>(entry.width), static_cast<int>(entry.height));
    if (options.offscreen) gtk_widget_set_size_request(window, static_cast<int>(entry.width), static_cast<int>(entry.height));
    // The mask tells GTK which fields of the hints to read, so a pair with no value given stays
    // out of it.
    if (entry.min_width || entry.min_height || entry.max_width || entry.max_height) {
        GdkGeometry hints{};
        int mask = 0;
        if (entry.min_width || entry.min_height) {
            // With only one minimum given, the other becomes 0, which is no limit.
            hints.min_width = static_cast<int>(entry.min_width.value_or(0));
            hints.min_height = static_cast<int>(entry.min_height.value_or(0));
            mask |= GDK_HINT_MIN_SIZE;
        }
        if (entry.max_width || entry.max_height) {
            // With only one maximum given, the other side is left practically open: a maximum
            // width of 800 alone becomes 800 by 32767.
            hints.max_width = static_cast<int>(entry.max_width.value_or(G_MAXSHORT));
            hints.max_height = static_cast<int>(entry.max_height.value_or(G_MAXSHORT));
            mask |= GDK_HINT_MAX_SIZE;
        }
        gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, static_cast<GdkWindowHints>(mask));
    }
    gtk_window_set_resizable(GTK_WINDOW(window), entry.resizable);
    gtk_window_set_decorated(GTK_WINDOW(window), entry.decorations);
    gtk_window_set_deletable(GTK_WINDOW(window), entry.closable);
    gtk_window_set_keep_above(GTK_WINDOW(window), entry.always_on_top);
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window), entry.skip_taskbar || options.offscreen);
    gtk_window_set_accept_focus(GTK_WINDOW(window), entry.focusable);
    // A position needs both coordinates. With x alone it is ignored, and the window is centred if
    // the entry asks for that.
    if (entry.x && entry.y) gtk_window_move(GTK_WINDOW(window), static_cast<int>(*entry.x), static_cast<int>(*entry.y));
    else if (entry.center) gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    if (auto icon = detail::default_icon()) gtk_window_set_icon(GTK_WINDOW(window), icon);
    // The window and the web view carry the same opaque colour, so nothing light shows before the page paints.
    paint_background(window, view, entry.background_color.value_or(Rgba{11, 11, 11, 255}));

    // The view was created with a floating reference, which the container takes over. The window
    // now owns the view and they are destroyed together, which is why on_destroy clears both
    // pointers.
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_widget_show(GTK_WIDGET(view));
    state->window = GTK_WINDOW(window);
    state->view = view;
    // Registered before any signal is connected and before the page loads: the handlers ignore a
    // view id they cannot find, and the page's first command is refused unless window_of_view
    // knows its view.
    by_label().emplace(label, state);
    by_view().emplace(state->view_id, state);

    // The handlers get a plain pointer that holds no reference. It stays valid because the maps
    // keep the state until on_destroy takes it out.
    g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), state.get());
    g_signal_connect(window, "notify::is-active", G_CALLBACK(on_active), state.get());
    g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), state.get());
    g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), state.get());
    g_signal_connect(window, "window-state-event", G_CALLBACK(on_window_state), state.get());
    detail::watch_page_loads(view, state->view_id);
    // WebKit's own context menu never shows: the page offers its menus through the host's.
    g_signal_connect(view, "context-menu", G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) -> gboolean { return TRUE; }), nullptr);

    // Loading starts only after the load watcher is connected, so it sees the first load too. An
    // address in the options wins over the one in the entry.
    webkit_web_view_load_uri(view, page_url(options.url.value_or(entry.url)).c_str());
    if (options.offscreen) gtk_widget_show(window);  // an offscreen window renders but is never on screen
    else if (entry.visible) gtk_window_present(GTK_WINDOW(window));
    if (entry.maximized) gtk_window_maximize(GTK_WINDOW(window));
    if (entry.fullscreen) gtk_window_fullscreen(GTK_WINDOW(window));
    return Window(state);
}

// The handle shares the state and keeps it in memory after the window is gone; alive() then
// answers false.
std::optional<Window> get_window(std::string_view label) {
    require_main_thread("get_window");
    auto found = by_label().find(label);
    if (found == by_label().end()) return std::nullopt;
    return Window(found->second);
}

std::optional<Window> get_window_by_view_id(std::uint64_t view_id) {
    require_main_thread("get_window_by_view_id");
    auto state = detail::window_state_by_view_id(view_id);
    if (!state) return std::nullopt;
    return Window(state);
}

// Labels come in the map's text order, not in order of creation: "main", "main-10", "main-2".
std::vector<std::string> window_labels() {
    require_main_thread("window_labels");
    std::vector<std::string> labels;
    for (auto& [label, state] : by_label()) labels.push_back(label);
    return labels;
}

// These three read the shared state and touch no widget, so they still answer after the window has
// been destroyed.
const std::string& Window::label() const { return state_->label; }
std::uint64_t Window::view_id() const { return state_->view_id; }
bool Window::alive() const { return state_->alive; }

// Like the methods below, this does nothing for a window that is destroyed or offscreen.
void Window::show() {
    require_main_thread("Window::show");
    if (!state_->window || state_->offscreen) return;
    gtk_widget_show(GTK_WIDGET(state_->window));
}
void Window::hide() {
    require_main_thread("Window::hide");
    if (!state_->window || state_->offscreen) return;
    gtk_widget_hide(GTK_WIDGET(state_->window));
}
void Window::focus() {
    require_main_thread("Window::focus");
    if (!state_->window || state_->offscreen) return;
    gtk_window_present(state_->window);
}
void Window::present() {
    require_main_thread("Window::present");
    if (!state_->window || state_->offscreen) return;
    // Brought back from being minimised and made visible first, so that raising it has something
    // on screen to raise.
    gtk_window_deiconify(state_->window);
    gtk_widget_show(GTK_WIDGET(state_->window));
    gtk_window_present(state_->window);
}
void Window::close() {
    require_main_thread("Window::close");
    // Asked directly rather than through a delete event, which GTK drops for a window never shown.
    if (!state_->window) return;
    // True means the application holds the window open, for instance to ask about something first;
    // nothing is destroyed then.
    if (detail::on_window_close_requested(*this)) return;
    // Tested again because the application may have destroyed the window itself while it was being
    // asked.
    if (state_->window) gtk_widget_destroy(GTK_WIDGET(state_->window));
}
// Unlike close, this asks nobody and cannot be held back.
void Window::destroy() {
    require_main_thread("Window::destroy");
    if (state_->window) gtk_widget_destroy(GTK_WIDGET(state_->window));
}
bool Window::is_visible() const {
    require_main_thread("Window::is_visible");
    return state_->window && !state_->offscreen && gtk_widget_get_visible(GTK_WIDGET(state_->window));
}
bool Window::is_focused() const {
    require_main_thread("Window::is_focused");
    return state_->window && gtk_window_is_active(state_->window);
}
std::string Window::title() const {
    require_main_thread("Window::title");
    const char* title = state_->window ? gtk_window_get_title(state_->window) : nullptr;
    return title ? title : "";
}
void Window::set_title(std::string_view title) {
    require_main_thread("Window::set_title");
    // A string_view need not end in a null byte, which GTK expects, so the title is copied into a
    // string first.
    if (state_->window) gtk_window_set_title(state_->window, std::string(title).c_str());
}
void Window::navigate(std::string_view url) {
    require_main_thread("Window::navigate");
    if (state_->view) webkit_web_view_load_uri(state_->view, page_url(std::string(url)).c_str());
}
void Window::evaluate_script(std::string_view script) {
    require_main_thread("Window::evaluate_script");
    // The length is passed along, so the text needs no terminator. There is no callback: the
    // script's result and any error in it are dropped.
    if (state_->view)
        webkit_web_view_evaluate_javascript(state_->view, script.data(), static_cast<gssize>(script.size()), nullptr,
                                            nullptr, nullptr, nullptr, nullptr);
}
// Only asks the window manager. The fullscreen flag changes when on_window_state hears the result,
// so is_fullscreen may still give the old answer right after this call.
void Window::set_fullscreen(bool on) {
    require_main_thread("Window::set_fullscreen");
    if (!state_->window || state_->offscreen) return;
    if (on) {
        // The frame from before full screen is taken now, before the manager resizes the window.
        remember_frame(state_.get());
        gtk_window_fullscreen(state_->window);
    } else {
        gtk_window_unfullscreen(state_->window);
    }
}
bool Window::is_fullscreen() const {
    require_main_thread("Window::is_fullscreen");
    return state_->window && state_->fullscreen;
}
std::optional<ScreenRect> Window::frame() const {
    require_main_thread("Window::frame");
    if (!state_->window || state_->offscreen) return std::nullopt;
    // Refreshes the kept frame if the window is in an ordinary state. When it is full screen or
    // minimised this changes nothing, and the frame from before is returned.
    remember_frame(state_.get());
    if (!state_->has_frame) return std::nullopt;
    return ScreenRect{state_->frame_x, state_->frame_y, state_->frame_width, state_->frame_height};
}
void Window::set_frame(const ScreenRect& frame) {
    require_main_thread("Window::set_frame");
    if (!state_->window || state_->offscreen) return;
    // GTK accepts no size below 1, so a width of 0 becomes 1; fractions are cut, so 800.7 becomes
    // 800.
    gtk_window_resize(state_->window, std::max(1, static_cast<int>(frame.width)), std::max(1, static_cast<int>(frame.height)));
    if (windows_can_move()) gtk_window_move(state_->window, static_cast<int>(frame.x), static_cast<int>(frame.y));
    // Known at once, so that a frame asked for before the window is shown is the one kept.
    if (!state_->fullscreen) {
        // Where windows cannot be moved, only the size is kept and the position stays as it was.
        state_->has_frame = true;
        state_->frame_width = std::max(1.0, std::floor(frame.width));
        state_->frame_height = std::max(1.0, std::floor(frame.height));
        if (windows_can_move()) state_->frame_x = std::floor(frame.x), state_->frame_y = std::floor(frame.y);
    }
}
void Window::title_bar_double_click() {
    require_main_thread("Window::title_bar_double_click");
    if (!state_->window || state_->offscreen) return;
    gchar* action = nullptr;
    g_object_get(gtk_widget_get_settings(GTK_WIDGET(state_->window)), "gtk-titlebar-double-click", &action, nullptr);
    // Without a setting, a double click maximises or restores the window.
    std::string chosen = action ? action : "toggle-maximize";
    g_free(action);
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(state_->window));
    if (chosen == "toggle-maximize" || chosen == "toggle-maximize-horizontally" || chosen == "toggle-maximize-vertically") {
        // GTK 3 offers one maximise for windows of its own; the half-way settings do the same.
        if (gtk_window_is_maximized(state_->window)) gtk_window_unmaximize(state_->window);
        else gtk_window_maximize(state_->window);
    } else if (chosen == "minimize") {
        gtk_window_iconify(state_->window);
    } else if (chosen == "lower") {
        // There is no GDK window until the widget has been realised.
        if (gdk) gdk_window_lower(gdk);
    }
    // "menu" needs the pointer event that opened it, which the page keeps; "none" does nothing.
}

// One rectangle per monitor, in the shared desktop coordinates: a monitor to the right of one 1920
// wide starts at x 1920. Without a display the list is empty.
std::vector<ScreenRect> monitor_frames() {
    require_main_thread("monitor_frames");
    std::vector<ScreenRect> frames;
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return frames;
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
        GdkRectangle geometry;
        gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &geometry);
        frames.push_back({double(geometry.x), double(geometry.y), double(geometry.width), double(geometry.height)});
    }
    return frames;
}

// Compares the type's name, so this works without the Wayland headers. With no display the answer
// is true.
bool windows_can_move() {
    GdkDisplay* display = gdk_display_get_default();
    // Wayland keeps window positions to the compositor.
    return !display || std::string_view(G_OBJECT_TYPE_NAME(display)) != "GdkWaylandDisplay";
}

// Both pointers are borrowed, and null once the window is destroyed. The caller casts them back to
// GtkWindow and WebKitWebView and should not keep them past the window's life.
void* Window::native_window() const { return state_->window; }
void* Window::native_web_view() const { return state_->view; }

}  // namespace framework
