/*
 * Drives an offscreen WebKitGTK window that loads HTML, runs scripts in it and captures the result
 * as pixels or as a PDF. A typical step posts a lambda to the main thread through call(), which
 * blocks the caller until a Reply is answered or time runs out; where WebKit works asynchronously,
 * the Reply travels in a heap record that the GLib callback takes back and frees. The GTK and
 * WebKit objects are reached through NativeView on the main thread, while LoadCounter is shared
 * between signal handlers and waiting callers under its mutex. A view is opened first, then loaded
 * and sized; the scale stored by resize() is what snapshot() later uses to cut its rectangle.
 */
#include "snapshot/webkit.h"

#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "framework/application.h"
#include "framework/assets.h"
#include "framework/context.h"
#include "framework/dirs.h"
#include "framework/window.h"

namespace snapshot::webkit {

std::string step_failed(std::string_view step, std::string_view error) {
    return std::string(step) + " failed: " + std::string(error);
}
std::string step_timed_out(std::string_view step, unsigned seconds) {
    return std::string(step) + " took longer than " + std::to_string(seconds) + " s.";
}
std::string step_stopped(std::string_view step) { return std::string(step) + " stopped before it finished."; }

// An empty identity is a prefix of every address, so it is tested first; without that test a view
// with no identity would let every navigation through. "about:blank" has to match as a whole, the
// identity only as a prefix.
bool navigation_allowed(std::string_view identity, std::string_view address) {
    return address == "about:blank" || (!identity.empty() && address.starts_with(identity));
}

// This is a plain substring search, not HTML parsing, so a mention in a comment or a longer word
// also counts. Such a match only costs an extra script in the page.
bool names_shader_element(std::string_view html) {
    constexpr std::string_view tag = kShaderTag;
    const auto lower = [](unsigned char c) { return char(std::tolower(c)); };
    // Only the page's characters are lowered, so kShaderTag itself has to stay in lower case:
    // "<Plovik-Shader>" matches, but a tag constant with a capital never would. The cast to
    // unsigned char matters because std::tolower is undefined for negative values, which bytes of
    // UTF-8 text can be.
    const auto found = std::search(html.begin(), html.end(), tag.begin(), tag.end(),
                                   [&](char a, char b) { return lower(static_cast<unsigned char>(a)) == b; });
    return found != html.end();
}

// An offscreen view gets its first animation frames late or not at all, so a page waiting for
// frames would wait out any cap; the timer stands in for the display at its usual rate.
const char* const kAnimationFrameScript = R"JS((() => {
  const FRAME_MS = 16;
  const realRequest = window.requestAnimationFrame.bind(window);
  const realCancel = window.cancelAnimationFrame.bind(window);
  const pending = new Map();
  let nextId = 0;
  window.requestAnimationFrame = (callback) => {
    const id = ++nextId;
    const run = (time) => {
      const entry = pending.get(id);
      if (!entry) return;
      pending.delete(id);
      realCancel(entry.frame);
      clearTimeout(entry.timer);
      callback(time);
    };
    pending.set(id, { frame: realRequest(run), timer: setTimeout(() => run(performance.now()), FRAME_MS) });
    return id;
  };
  window.cancelAnimationFrame = (id) => {
    const entry = pending.get(id);
    if (!entry) return;
    pending.delete(id);
    realCancel(entry.frame);
    clearTimeout(entry.timer);
  };
})();)JS";

// Main-thread state of the open view; only the main thread reads or writes it.
struct NativeView {
    // Empty until open() has created the window, and emptied again by the lambda the destructor
    // posts.
    std::optional<framework::Window> window;
    // Written by resize() and copied by snapshot(), which needs it to turn a rectangle in CSS
    // pixels into device pixels.
    double device_per_css = 1;
    // Mirrors whether the shader script is in the view's content manager at the moment;
    // give_shader_pack() compares against it so the script is not added twice.
    bool shaders_given = false;
};

namespace {

// What a signal handler needs to know about its view. Each connected signal gets a Watch of its
// own, which forget_watch deletes with the closure, so no handler depends on another's lifetime or
// on the ExportView still existing.
struct Watch {
    std::string identity;
    std::shared_ptr<LoadCounter> loads;
};

// Returning TRUE tells WebKit the decision has been made here; returning FALSE leaves it to
// WebKit's default handling. Each TRUE path therefore has to call ignore first, or the request
// would stay undecided.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
    auto* watch = static_cast<Watch*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    // Response decisions take the default path, since only navigations are filtered by address.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
    auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    // A navigation without a readable address falls through to the refusal below.
    if (uri && navigation_allowed(watch->identity, uri)) return FALSE;
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

// A null answer makes WebKit open no new view, so window.open() in a page yields nothing.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

// Turns a finished load into a count that load() can wait on.
void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    auto* watch = static_cast<Watch*>(data);
    const char* uri = webkit_web_view_get_uri(view);
    // The comparison is exact, so the initial "about:blank" page does not raise the count. load()
    // passes the identity as the base address, which is what the view then reports as its URI.
    if (!uri || watch->identity != uri) return;
    std::lock_guard lock(watch->loads->mutex);
    ++watch->loads->loads;
    watch->loads->changed.notify_all();
}

// Marks the counter closed and wakes its waiters, so a load() in progress ends at once instead of
// sitting out its 30 seconds. The flag is not cleared again.
void on_window_gone(GtkWidget*, gpointer data) {
    auto* watch = static_cast<Watch*>(data);
    std::lock_guard lock(watch->loads->mutex);
    watch->loads->closed = true;
    watch->loads->changed.notify_all();
}

// GLib calls this when the closure is finalized, which is the one place a Watch is freed.
void forget_watch(gpointer data, GClosure*) { delete static_cast<Watch*>(data); }

// Returns null when the window was never opened or is already gone. The window can close between
// two steps, so each lambda asks again on the main thread rather than keeping a pointer.
WebKitWebView* web_view(const std::shared_ptr<NativeView>& native) {
    if (!native->window || !native->window->alive()) return nullptr;
    return static_cast<WebKitWebView*>(native->window->native_web_view());
}
GtkWidget* gtk_window(const std::shared_ptr<NativeView>& native) {
    if (!native->window || !native->window->alive()) return nullptr;
    return static_cast<GtkWidget*>(native->window->native_window());
}

constexpr const char* kViewClosed = "the export view is closed";

std::unexpected<std::string> closed(std::string_view step) { return std::unexpected(step_failed(step, "The export view closed.")); }

// A pack as a script run at document start in every export view's design page, made once.
WebKitUserScript* pack_script(const char* path) {
    // The lookup gives nothing when no such file is embedded; the null result is then kept by the
    // callers' static variables, and the pack is left out for the rest of the process.
    const auto pack = framework::lookup_exact(path);
    if (!pack) return nullptr;
    const std::string pattern = "https://" + std::string(kIdentityHost) + "/*";
    const char* allow[] = {pattern.c_str(), nullptr};
    return webkit_user_script_new(pack->bytes.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                  WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
}

// Design pages get the runtime and Tailwind before their own scripts run, so a page that names
// them at their pinned addresses renders without the network; the page's own copies, in a
// single-file page, then leave the ones they find in place.
void give_runtime_pack(WebKitWebView* view) {
    // The static is filled on the first call and held for the life of the process; later views
    // reuse the same script object.
    static WebKitUserScript* const pack = pack_script(kRuntimePackPath);
    if (pack) webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view), pack);
}

// The shader element with its library, given only to pages that name the element.
void give_shader_pack(NativeView& native, WebKitWebView* view, bool wanted) {
    // Removal identifies the script by its object, so the same pointer must serve for adding and
    // removing; the static guarantees that.
    static WebKitUserScript* const pack = pack_script(kShaderPackPath);
    // Nothing to do when the view is already in the wanted state. Two shader pages in a row add
    // the script once, and a plain page after them takes it out.
    if (!pack || native.shaders_given == wanted) return;
    auto* manager = webkit_web_view_get_user_content_manager(view);
    if (wanted) webkit_user_content_manager_add_script(manager, pack);
    else webkit_user_content_manager_remove_script(manager, pack);
    native.shaders_given = wanted;
}

// The compiled rules that refuse the runtime's pinned addresses, made once per process.
WebKitUserContentFilter* pinned_runtime_filter = nullptr;

// Completes the compilation started in refuse_pinned_runtime() and answers its Reply on both the
// failed and the successful path.
void filter_saved(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Reply<bool>> reply(static_cast<Reply<bool>*>(data));
    GError* error = nullptr;
    WebKitUserContentFilter* filter =
        webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(source), result, &error);
    // Drops the reference that webkit_user_content_filter_store_new returned; the store had to
    // stay alive until the save finished.
    g_object_unref(source);
    if (error) {
        std::string message = error->message ? error->message : "";
        g_error_free(error);
        return (*reply)(std::unexpected("the pinned runtime addresses could not be refused: " + message));
    }
    // Two views opened close together may both start compiling before either is done. The first
    // result is kept and the later one released, so a pointer already handed to a view stays the
    // same.
    if (!pinned_runtime_filter) pinned_runtime_filter = filter;
    else webkit_user_content_filter_unref(filter);
    (*reply)(true);
}

}  // namespace

// Builds a JSON array with one blocking rule per pinned address. The pattern is anchored at the
// start and open at the end, so anything below an address is blocked as well.
std::string pinned_runtime_rules() {
    nlohmann::json rules = nlohmann::json::array();
    for (const char* prefix : kPinnedRuntimeAddresses) {
        std::string pattern = "^";
        for (const char* c = prefix; *c; ++c) {
            if (std::strchr(".*+?^$()[]{}|\\", *c)) pattern += '\\';
            pattern += *c;
        }
        rules.push_back({{"trigger", {{"url-filter", pattern}}}, {"action", {{"type", "block"}}}});
    }
    return rules.dump();
}

std::expected<std::unique_ptr<ExportView>, std::string> ExportView::open(std::string identity) {
    // The constructor is private, so std::make_unique cannot be used. From here on every early
    // return destroys the view, and its destructor disposes of a window that was already made.
    std::unique_ptr<ExportView> view(new ExportView());
    view->identity_ = identity;
    view->native_ = std::make_shared<NativeView>();
    view->loads_ = std::make_shared<LoadCounter>();
    // Captures the shared state and not the view itself, since the signal handlers connected here
    // can outlive the ExportView.
    auto opened = framework::run_on_main([native = view->native_, loads = view->loads_, identity]() -> std::expected<void, std::string> {
        framework::WindowEntry entry;
        entry.label = kExportLabel;
        entry.url = "about:blank";
        entry.title = "Plovik export";
        entry.width = 1280;
        entry.height = 800;
        entry.x = -30000;
        entry.y = -30000;
        entry.visible = false;
        entry.focusable = false;
        entry.background_color = framework::Rgba{0, 0, 0, 0};
        framework::WindowOptions options;
        options.offscreen = true;
        options.url = "about:blank";
        options.init_scripts.push_back(kAnimationFrameScript);
        auto window = framework::create_window(entry, kExportLabel, std::move(options));
        if (!window) return std::unexpected(window.error());
        native->window = *window;
        auto* view = static_cast<WebKitWebView*>(window->native_web_view());
        auto* widget = static_cast<GtkWidget*>(window->native_window());
        // The policy filter is connected before open() returns, so it is in place before the first
        // load() can start.
        g_signal_connect_data(view, "decide-policy", G_CALLBACK(on_decide_policy), new Watch{identity, loads}, forget_watch, GConnectFlags(0));
        g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
        g_signal_connect_data(view, "load-changed", G_CALLBACK(on_load_changed), new Watch{identity, loads}, forget_watch, GConnectFlags(0));
        g_signal_connect_data(widget, "destroy", G_CALLBACK(on_window_gone), new Watch{identity, loads}, forget_watch, GConnectFlags(0));
        // User scripts apply to pages loaded after they are added, so the runtime has to be
        // registered before any design is loaded.
        give_runtime_pack(view);
        return {};
    });
    // There are two layers of failure: the outer one means the lambda could not be run on the main
    // thread, the inner one that the window could not be created.
    if (!opened) return std::unexpected("Could not open the export view: " + opened.error());
    if (!*opened) return std::unexpected("Could not open the export view: " + opened->error());
    if (auto refused = view->refuse_pinned_runtime(); !refused) return std::unexpected("Could not open the export view: " + refused.error());
    return view;
}

// Works in two steps: compile the rules, which is asynchronous and answers through filter_saved,
// then attach the compiled filter to this view. Only the first step is skipped when an earlier
// view has already done it.
std::expected<void, std::string> ExportView::refuse_pinned_runtime() {
    auto compiled = call<bool>("Opening the export view", 10, [](Reply<bool> reply) {
        // Reuses the filter compiled earlier in this process and answers at once.
        if (pinned_runtime_filter) return reply(true);
        const auto folder = framework::dirs::cache_dir() / framework::context().identifier / "export-filters";
        auto* store = webkit_user_content_filter_store_new(folder.c_str());
        const std::string rules = pinned_runtime_rules();
        GBytes* source = g_bytes_new(rules.data(), rules.size());
        // The Reply moves to the heap because the lambda returns long before the save is done.
        // filter_saved takes ownership of it and of the store.
        webkit_user_content_filter_store_save(store, "pinned-runtime", source, nullptr, filter_saved, new Reply<bool>(std::move(reply)));
        g_bytes_unref(source);
    });
    if (!compiled) return std::unexpected(compiled.error());
    auto added = framework::run_on_main([native = native_]() -> bool {
        WebKitWebView* view = web_view(native);
        // The window may have closed while the rules were being compiled.
        if (!view || !pinned_runtime_filter) return false;
        webkit_user_content_manager_add_filter(webkit_web_view_get_user_content_manager(view), pinned_runtime_filter);
        return true;
    });
    if (!added) return std::unexpected(added.error());
    if (!*added) return std::unexpected(std::string("the view closed"));
    return {};
}

// Reads the flag set by the window's "destroy" handler, so it can be called from any thread. The
// answer may be outdated by the next step, which is why the steps check for themselves.
bool ExportView::is_open() const {
    std::lock_guard lock(loads_->mutex);
    return !loads_->closed;
}

// The lambda holds its own share of NativeView, so the state lives on until the main thread has
// dealt with it, even though this object is gone by then.
ExportView::~ExportView() {
    // Fire and forget: the next export waits for a leftover window to go.
    framework::detail::post_to_main_if_running([native = native_] {
        if (native->window && native->window->alive()) native->window->destroy();
        native->window.reset();
    });
}

// Readies the open window for capture without showing it. The lambda captures by value because it
// may still run after the caller has timed out and left.
std::expected<void, std::string> ExportView::place() {
    auto placed = call<bool>("Placing the export view", 10, [native = native_](Reply<bool> reply) {
               WebKitWebView* view = web_view(native);
               GtkWidget* window = gtk_window(native);
               if (!view || !window) return reply(closed("Placing the export view"));
               // Pages without a background of their own come out transparent.
               GdkRGBA clear{0, 0, 0, 0};
               // Works together with the transparent background option in snapshot(): without a
               // clear view colour, empty areas of a design would be painted over.
               webkit_web_view_set_background_color(view, &clear);
               gtk_widget_set_sensitive(GTK_WIDGET(view), FALSE);  // no pointer or key input reaches the page
               // The two hints ask the window manager to leave the window out of its taskbar and
               // pager.
               gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window), TRUE);
               gtk_window_set_skip_pager_hint(GTK_WINDOW(window), TRUE);
               gtk_window_move(GTK_WINDOW(window), -30000, -30000);
               reply(true);
           });
    if (!placed) return std::unexpected(placed.error());
    return {};
}

// Starts a load and then waits for the counter to move, since WebKit reports the end of a load
// only by signal. The start has a limit of 10 seconds and the load itself one of 30.
std::expected<void, std::string> ExportView::load(const std::string& html) {
    shown_.reset();
    std::uint64_t before;
    {
        // The count is read before the load starts, so a fast finish is not missed. With a count
        // of 2 here, a load that ends before the wait begins has already made it 3, and the wait
        // returns immediately.
        std::lock_guard lock(loads_->mutex);
        before = loads_->loads;
    }
    const bool shaders = names_shader_element(html);
    auto started = call<bool>("Loading the design", 10, [native = native_, html, identity = identity_, shaders](Reply<bool> reply) {
        WebKitWebView* view = web_view(native);
        if (!view) return reply(closed("Loading the design"));
        // Has to come before the HTML is handed over, because the script is injected at the start
        // of the document.
        give_shader_pack(*native, view, shaders);
        // The identity serves as base address. It makes the page match the pattern of the packs
        // and lets on_load_changed recognize the finished load.
        webkit_web_view_load_html(view, html.c_str(), identity.c_str());
        reply(true);
    });
    if (!started) return std::unexpected(started.error());
    std::unique_lock lock(loads_->mutex);
    const bool done = loads_->changed.wait_for(lock, std::chrono::seconds(30), [&] { return loads_->loads > before || loads_->closed; });
    // Tested before the failures, so a load that finished counts as a success even if the window
    // closed right after it.
    if (loads_->loads > before) return {};
    // A false result from the wait means that neither a load nor a close happened in time; what
    // remains after this line is the closed window.
    if (!done) return std::unexpected(std::string("The design did not load within 30 s."));
    return std::unexpected(std::string("The export view closed while the design loaded."));
}

// GTK scale factors are whole numbers, so a screen at double density gives 2.0.
std::expected<double, std::string> ExportView::backing_scale() {
    return call<double>("Reading the screen scale", 10, [native = native_](Reply<double> reply) {
        GtkWidget* window = gtk_window(native);
        if (!window) return reply(closed("Reading the screen scale"));
        reply(double(gtk_widget_get_scale_factor(window)));
    });
}

namespace {

// Carries the Reply from eval() to script_finished, which owns and deletes the record. The step
// name keeps its own copy of the text.
struct ScriptCall {
    std::string step;
    Reply<std::string> reply;
};

// Turns the script's result into text, an empty string or an error, and releases the JavaScript
// value on every path.
void script_finished(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<ScriptCall> call(static_cast<ScriptCall*>(data));
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
    if (error) {
        std::string message = error->message ? error->message : "the script failed";
        g_error_free(error);
        if (value) g_object_unref(value);
        return call->reply(std::unexpected(message));
    }
    // A script that returns nothing still succeeds and answers with an empty string, so scripts
    // run only for their effect need no return.
    if (!value || jsc_value_is_undefined(value) || jsc_value_is_null(value)) {
        if (value) g_object_unref(value);
        return call->reply(std::string());
    }
    // Values are not converted: "return 5" is an error, and a script has to turn numbers or
    // objects into a string itself.
    if (!jsc_value_is_string(value)) {
        g_object_unref(value);
        return call->reply(std::unexpected(std::string("The page answered with something other than text.")));
    }
    char* text = jsc_value_to_string(value);
    std::string answer = text ? text : "";
    g_free(text);
    g_object_unref(value);
    call->reply(std::move(answer));
}

}  // namespace

// Wraps the script in a try block and runs it as an async function body, so a returned promise is
// awaited before the answer arrives. The line breaks around the script keep a trailing line
// comment from swallowing the closing brace.
std::expected<std::string, std::string> ExportView::eval(std::string_view step, unsigned seconds, std::string script) {
    // The step arrives as a view of the caller's text, but the lambda can run after a time-out has
    // let the caller go on, so it needs a copy.
    std::string name(step);
    // WebKitGTK reports an exception as "Name: message"; the step's failure is the message alone.
    script = "try {\n" + script + "\n} catch (error) { throw error instanceof Error ? error.message : error; }";
    return call<std::string>(step, seconds, [native = native_, name, script = std::move(script)](Reply<std::string> reply) {
        if (!framework::is_main_thread()) return reply(std::unexpected(name + " ran off the main thread."));
        WebKitWebView* view = web_view(native);
        if (!view) return reply(closed(name));
        // No world name is given, so the script shares the page's own globals. No cancellable is
        // given either: after a time-out the script keeps running, and its late answer goes to a
        // Reply that nobody waits on.
        webkit_web_view_call_async_javascript_function(view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                                       nullptr, nullptr, nullptr, script_finished,
                                                       new ScriptCall{name, std::move(reply)});
    });
}

// Sets zoom and window size so that the page sees the wanted CSS size while being drawn at the
// wanted density. Success means GTK has taken the request, not that the page has laid itself out
// again; shows_size() stays false until showed_size() is called.
std::expected<void, std::string> ExportView::resize(std::uint32_t width, std::uint32_t height, double device_per_css) {
    shown_.reset();
    auto sized = framework::run_on_main([native = native_, width, height, device_per_css]() -> std::expected<void, std::string> {
        WebKitWebView* view = web_view(native);
        GtkWidget* window = gtk_window(native);
        if (!view || !window) return std::unexpected(std::string(kViewClosed));
        // The page zoom turns CSS pixels into the wanted number of device pixels; the window's
        // logical size is the CSS size times that zoom.
        const int factor = std::max(1, gtk_widget_get_scale_factor(window));
        // GTK already multiplies by the screen's factor, so only the rest becomes zoom. For a
        // width of 800 at 3 device pixels per CSS pixel on a screen of factor 2, the zoom is 1.5
        // and the window 1200 wide, which gives 2400 device pixels, or 800 times 3.
        const double zoom = device_per_css / factor;
        const double logical_w = std::round(width * zoom);
        const double logical_h = std::round(height * zoom);
        // Checked before anything is applied, so a refused size leaves the view with its former
        // zoom and dimensions.
        if (logical_w > 32767 || logical_h > 32767)
            return std::unexpected("a view of " + std::to_string(int(logical_w)) + " x " + std::to_string(int(logical_h)) +
                                   " points is larger than the display allows");
        webkit_web_view_set_zoom_level(view, zoom);
        // An offscreen window takes the larger of its default and requested sizes.
        gtk_window_set_default_size(GTK_WINDOW(window), int(logical_w), int(logical_h));
        gtk_widget_set_size_request(window, int(logical_w), int(logical_h));
        gtk_window_resize(GTK_WINDOW(window), int(logical_w), int(logical_h));
        gtk_widget_queue_resize(window);
        // Stored only once the size was accepted, so snapshot() crops by the scale the view was
        // really given.
        native->device_per_css = device_per_css;
        return {};
    });
    if (!sized) return std::unexpected("Could not size the export view: " + sized.error());
    if (!*sized) return std::unexpected("Could not size the export view: " + sized->error());
    return {};
}

namespace {

// Holds what snapshot_finished needs. The scale is copied when the capture starts, so a later
// resize does not alter how this one is cut.
struct SnapshotCall {
    Rect rect;
    double device_per_css;
    Reply<raster::Picture> reply;
};

// Cuts the rectangle out of the surface and returns it as a picture. Parts of the rectangle
// outside the surface are dropped, not filled.
std::expected<raster::Picture, std::string> surface_pixels(cairo_surface_t* surface, const Rect& rect, double device_per_css) {
    if (cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE)
        return std::unexpected(std::string("The snapshot has no bitmap."));
    // Cairo requires a flush before the pixel memory is read directly, so that pending drawing has
    // reached it.
    cairo_surface_flush(surface);
    const cairo_format_t format = cairo_image_surface_get_format(surface);
    // Both accepted formats use four bytes per pixel, which the offset calculation below relies
    // on.
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24)
        return std::unexpected(std::string("Could not read the snapshot pixels."));
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    if (!data) return std::unexpected(std::string("Could not read the snapshot pixels."));
    // The rectangle is in CSS pixels; the surface is in device pixels.
    const long x0 = std::clamp(std::lround(rect.x * device_per_css), 0L, long(width));
    const long y0 = std::clamp(std::lround(rect.y * device_per_css), 0L, long(height));
    // Edges are rounded, not the width: x 10.3 and width 20 at scale 2 give 21 and 61, so 40
    // pixels. On a surface 50 wide the right edge is cut to 50, leaving 29. The lower bound x0
    // keeps the difference from going negative and wrapping in the unsigned cast.
    const long x1 = std::clamp(std::lround((rect.x + rect.width) * device_per_css), x0, long(width));
    const long y1 = std::clamp(std::lround((rect.y + rect.height) * device_per_css), y0, long(height));
    // The pointer moves to the first pixel of the cut, but the stride stays that of the whole
    // surface, since the rows still lie that far apart in memory.
    auto picture = raster::from_premultiplied_argb32(data + y0 * stride + x0 * 4, std::uint32_t(x1 - x0),
                                                     std::uint32_t(y1 - y0), std::uint32_t(stride));
    // In RGB24 the fourth byte is unused and has no defined value, so alpha is set to opaque, at
    // index 3 and every fourth byte after it.
    if (picture && format == CAIRO_FORMAT_RGB24)
        for (std::size_t i = 3; i < picture->rgba.size(); i += 4) picture->rgba[i] = 255;
    return picture;
}

// Finishes the capture started in snapshot(). The surface belongs to this callback and is
// destroyed only after its pixels have been read.
void snapshot_finished(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<SnapshotCall> call(static_cast<SnapshotCall*>(data));
    GError* error = nullptr;
    cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
    if (error) {
        std::string message = "WebKit could not take the snapshot: " + std::string(error->message ? error->message : "");
        g_error_free(error);
        if (surface) cairo_surface_destroy(surface);
        return call->reply(std::unexpected(message));
    }
    if (!surface) return call->reply(std::unexpected(std::string("WebKit returned no snapshot.")));
    auto pixels = surface_pixels(surface, call->rect, call->device_per_css);
    cairo_surface_destroy(surface);
    call->reply(std::move(pixels));
}

}  // namespace

// Captures the visible region only, so the rectangle has to lie within the size last set by
// resize() to come back whole.
std::expected<raster::Picture, std::string> ExportView::snapshot(Rect rect) {
    return call<raster::Picture>("Taking the snapshot", 60, [native = native_, rect](Reply<raster::Picture> reply) {
        if (!framework::is_main_thread()) return reply(std::unexpected(std::string("The snapshot ran off the main thread.")));
        WebKitWebView* view = web_view(native);
        if (!view) return reply(closed("Taking the snapshot"));
        webkit_web_view_get_snapshot(view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_TRANSPARENT_BACKGROUND,
                                     nullptr, snapshot_finished, new SnapshotCall{rect, native->device_per_css, std::move(reply)});
    });
}

namespace {

// State of one print job, used by both print signals. It lives until print_finished deletes it,
// whether or not the job failed.
struct PrintCall {
    std::string folder;
    std::string file;
    Reply<std::vector<std::uint8_t>> reply;
    bool failed = false;
};

// The file goes first because g_rmdir removes only empty folders. Results are ignored, as a failed
// job may have left no file.
void remove_print_files(const PrintCall& call) {
    g_remove(call.file.c_str());
    g_rmdir(call.folder.c_str());
}

// Answers with the error but leaves the record alone: WebKit emits "finished" after "failed" as
// well, and print_finished does the freeing.
void print_failed(WebKitPrintOperation*, GError* error, gpointer data) {
    auto* call = static_cast<PrintCall*>(data);
    call->failed = true;
    call->reply(std::unexpected("WebKit could not make the PDF: " + std::string(error && error->message ? error->message : "")));
}

void print_finished(WebKitPrintOperation* operation, gpointer data) {
    std::unique_ptr<PrintCall> call(static_cast<PrintCall*>(data));
    // After a failure the Reply has already been answered, so only the cleanup below is left.
    if (!call->failed) {
        std::ifstream in(call->file, std::ios::binary);
        // A file that could not be opened reads as zero bytes and so ends in the same error as an
        // empty one.
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (bytes.empty()) call->reply(std::unexpected(std::string("WebKit returned no PDF.")));
        else call->reply(std::move(bytes));
    }
    remove_print_files(*call);
    // Releases the reference from webkit_print_operation_new, which had kept the operation alive
    // since pdf() returned to the main loop.
    g_object_unref(operation);
}

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> ExportView::pdf(Rect rect) {
    // The page's print size is the frame's size with no margins, and backgrounds print as shown.
    // Printing breaks pages by where the frame sits on the canvas, before the view's transform
    // moves it to the corner: a frame far down would print shifted by its place modulo the page
    // height, so in print it sits at the corner itself.
    const std::string w = raster::number_text(rect.width), h = raster::number_text(rect.height);
    // The style element is found by its id, so a second export from the same page replaces the
    // rules instead of stacking another set with a different page size.
    auto styled = eval("Making the PDF", 10,
                       "let style = document.getElementById('plovik-export-page');\n"
                       "if (!style) { style = document.createElement('style'); style.id = 'plovik-export-page'; "
                       "document.head.appendChild(style); }\n"
                       "style.textContent = '@page { margin: 0; size: " + w + "px " + h + "px } "
                       "html, body { margin: 0 } * { print-color-adjust: exact; -webkit-print-color-adjust: exact } "
                       "@media print { [data-plovik-world] { transform: none !important } "
                       "[data-plovik-world] > :not(.plovik-out) { left: 0 !important; top: 0 !important } }';\n"
                       "return '';");
    if (!styled) return std::unexpected(styled.error());
    return call<std::vector<std::uint8_t>>("Making the PDF", 60, [native = native_, rect](Reply<std::vector<std::uint8_t>> reply) {
        if (!framework::is_main_thread()) return reply(std::unexpected(std::string("The PDF ran off the main thread.")));
        WebKitWebView* view = web_view(native);
        if (!view) return reply(closed("Making the PDF"));
        // g_mkdtemp_full replaces the X characters in place, so this string is both the template
        // and, afterwards, the folder's real name. Mode 0700 keeps other users out of it.
        std::string pattern = std::string(g_get_tmp_dir()) + "/plovik-pdf-XXXXXX";
        if (!g_mkdtemp_full(pattern.data(), 0700))
            return reply(std::unexpected("WebKit could not make the PDF: " + std::string(g_strerror(errno))));
        // From here the record is owned by the print signals, and print_finished deletes it.
        auto* call = new PrintCall{pattern, pattern + "/frame.pdf", std::move(reply)};
        char* uri = g_filename_to_uri(call->file.c_str(), nullptr, nullptr);

        GtkPrintSettings* settings = gtk_print_settings_new();
        gtk_print_settings_set_printer(settings, "Print to File");
        gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
        gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
        g_free(uri);
        // A CSS pixel is 1/96 inch and a point 1/72 inch, so the factor is 72/96 = 0.75: a frame
        // 800 pixels wide gets paper 600 points wide. This has to agree with the @page size set
        // above, or the frame would not fill the sheet.
        GtkPaperSize* paper = gtk_paper_size_new_custom("plovik-frame", "Frame", rect.width * 0.75, rect.height * 0.75, GTK_UNIT_POINTS);
        gtk_print_settings_set_paper_size(settings, paper);
        GtkPageSetup* setup = gtk_page_setup_new();
        gtk_page_setup_set_paper_size(setup, paper);
        gtk_page_setup_set_orientation(setup, GTK_PAGE_ORIENTATION_PORTRAIT);
        gtk_page_setup_set_top_margin(setup, 0, GTK_UNIT_POINTS);
        gtk_page_setup_set_bottom_margin(setup, 0, GTK_UNIT_POINTS);
        gtk_page_setup_set_left_margin(setup, 0, GTK_UNIT_POINTS);
        gtk_page_setup_set_right_margin(setup, 0, GTK_UNIT_POINTS);
        // The settings and the page setup have taken their own copies of the paper size.
        gtk_paper_size_free(paper);

        WebKitPrintOperation* operation = webkit_print_operation_new(view);
        webkit_print_operation_set_print_settings(operation, settings);
        webkit_print_operation_set_page_setup(operation, setup);
        g_object_unref(settings);
        g_object_unref(setup);
        // Both signals are connected before printing starts, so no outcome can go unnoticed.
        g_signal_connect(operation, "failed", G_CALLBACK(print_failed), call);
        g_signal_connect(operation, "finished", G_CALLBACK(print_finished), call);
        // Prints without a dialog and reports the outcome only through the two signals.
        webkit_print_operation_print(operation);
    });
}

}  // namespace snapshot::webkit
