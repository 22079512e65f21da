// Pinches and Control-scrolls in a real editor window under X. A touchpad pinch cannot be made
// with the X test extension, so the test hands GTK the touchpad events a real pinch produces; they
// go through GTK's own event delivery, WebKit's handlers included. The wheel goes through X.
// One run of the application per process, so the whole life is one scenario.
#include "framework/gtk/pinch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

#include <gtk/gtk.h>
#include <nlohmann/json.hpp>
#include <webkit2/webkit2.h>

#include "framework/application.h"
#include "framework/context.h"
#include "framework/context_thread.h"
#include "framework/main_thread.h"
#include "framework/runtime.h"
#include "framework/window.h"

using namespace framework;
using nlohmann::json;

namespace {

WebKitWebView* view_of(const std::string& label) {
    auto window = get_window(label);
    return window ? static_cast<WebKitWebView*>(window->native_web_view()) : nullptr;
}

// Runs `expression` in a window's page (from a worker) and answers its value as JSON, or null
// when the page did not answer.
json page_value(const std::string& label, const std::string& expression) {
    auto answer = std::make_shared<std::promise<std::string>>();
    auto got = answer->get_future();
    std::string script = "JSON.stringify(" + expression + ")";
    (void)run_on_main([&] {
        WebKitWebView* view = view_of(label);
        if (!view) return answer->set_value("null");
        webkit_web_view_evaluate_javascript(
            view, script.c_str(), -1, nullptr, nullptr, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                std::unique_ptr<std::shared_ptr<std::promise<std::string>>> answer(
                    static_cast<std::shared_ptr<std::promise<std::string>>*>(data));
                JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
                char* text = value && jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr;
                (*answer)->set_value(text ? text : "null");
                g_free(text);
                if (value) g_object_unref(value);
            },
            new std::shared_ptr<std::promise<std::string>>(answer));
    });
    if (got.wait_for(std::chrono::seconds(60)) != std::future_status::ready) return nullptr;
    return json::parse(got.get(), nullptr, false);
}

bool wait_for(const std::string& label, const std::string& expression) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end) {
        if (page_value(label, expression) == json(true)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// A page with a pad in its top-left corner that records what reaches the window.
const char* kRecorder = R"((() => {
  document.body.style.margin = "0";
  document.body.style.height = "100vh";
  document.body.innerHTML = '<div id="pad" style="position:absolute;left:0;top:0;width:150px;height:100px"></div>';
  window.seen = [];
  for (const name of ["gesturestart", "gesturechange", "gestureend"])
    window.addEventListener(name, (e) => seen.push({ type: e.type, scale: e.scale, x: e.clientX, y: e.clientY,
      target: e.target === document ? "document" : e.target.id || e.target.tagName, bubbles: e.bubbles,
      cancelable: e.cancelable }));
  window.addEventListener("wheel", (e) => seen.push({ type: "wheel", ctrl: e.ctrlKey, up: e.deltaY < 0 }));
  return true;
})())";

// The page's own zoom: WebKit's zoom level and the pinch scale of its visual viewport.
json zoom_of(const std::string& label) {
    json zoom = page_value(label, "visualViewport.scale");
    double level = *run_on_main([&] { return webkit_web_view_get_zoom_level(view_of(label)); });
    return {{"level", level}, {"pinch", zoom}};
}

// A touchpad pinch report as GDK makes it from the device, at a point of the web view.
void touchpad_pinch(const std::string& label, GdkTouchpadGesturePhase phase, double scale, double x, double y) {
    (void)run_on_main([&] {
        GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(view_of(label)));
        GdkEvent* event = gdk_event_new(GDK_TOUCHPAD_PINCH);
        event->touchpad_pinch.window = GDK_WINDOW(g_object_ref(window));
        event->touchpad_pinch.phase = phase;
        event->touchpad_pinch.n_fingers = 2;
        event->touchpad_pinch.time = GDK_CURRENT_TIME;
        event->touchpad_pinch.x = x;
        event->touchpad_pinch.y = y;
        event->touchpad_pinch.scale = scale;
        int origin_x = 0, origin_y = 0;
        gdk_window_get_origin(window, &origin_x, &origin_y);
        event->touchpad_pinch.x_root = origin_x + x;
        event->touchpad_pinch.y_root = origin_y + y;
        GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(window)));
        gdk_event_set_device(event, pointer);
        gdk_event_set_source_device(event, pointer);
        gtk_main_do_event(event);
        gdk_event_free(event);
    });
}

// Paced as a device reports, so that the loop runs between the reports as it does for a real pinch.
void pinch(const std::string& label, double x, double y, std::initializer_list<double> scales) {
    auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(100)); };
    touchpad_pinch(label, GDK_TOUCHPAD_GESTURE_PHASE_BEGIN, 1, x, y);
    for (double scale : scales) {
        pause();
        touchpad_pinch(label, GDK_TOUCHPAD_GESTURE_PHASE_UPDATE, scale, x, y);
    }
    pause();
    touchpad_pinch(label, GDK_TOUCHPAD_GESTURE_PHASE_END, *(scales.end() - 1), x, y);
}

bool xdotool(std::vector<std::string> args) {
    std::vector<const gchar*> argv = {"xdotool"};
    for (auto& arg : args) argv.push_back(arg.c_str());
    argv.push_back(nullptr);
    gint status = 0;
    GError* error = nullptr;
    bool ran = g_spawn_sync(nullptr, const_cast<gchar**>(argv.data()), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr,
                            nullptr, nullptr, &status, &error);
    if (error) g_error_free(error);
    return ran && g_spawn_check_wait_status(status, nullptr);
}

json event(const char* type, double scale, double x, double y, const char* target) {
    return {{"type", type}, {"scale", scale}, {"x", x}, {"y", y}, {"target", target}, {"bubbles", true}, {"cancelable", true}};
}

}  // namespace

TEST(PinchWindow, TouchpadPinchAndControlWheelReachThePageWhichKeepsItsZoom) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "this test needs a display (scripts/test starts Xvfb)";
    const Context& context = load_context();
    std::vector<std::string> problems;
    json seen_at_1, seen_at_2, zoom_after_1, zoom_after_2, other_seen, other_zoom, wheel_seen, wheel_zoom;

    on_setup([&]() -> std::expected<void, std::string> {
        const WindowEntry* entry = context.window("main");
        if (!entry) return std::unexpected(std::string("no main entry"));
        WindowOptions page;
        page.url = "about:blank";
        auto main = create_window(*entry, "main", page);
        if (!main) return std::unexpected(main.error());
        main->show();
        // Not an editor window: its pinches stay WebKit's.
        auto other = create_window(*entry, "settings", page);
        if (!other) return std::unexpected(other.error());
        other->show();

        spawn([&] {
            for (const char* label : {"main", "settings"}) {
                if (!wait_for(label, "document.readyState === 'complete' && !!document.body")) problems.push_back("page loads");
                if (page_value(label, kRecorder) != json(true)) problems.push_back("recorder installed");
            }
            auto mapped = [] {
                return gtk_widget_get_mapped(GTK_WIDGET(view_of("main"))) && gtk_widget_get_mapped(GTK_WIDGET(view_of("settings")));
            };
            for (int tries = 0; tries < 600 && !*run_on_main(mapped); ++tries)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));

            // Over the pad at zoom 1, then at zoom 2 where widget pixels are twice the page's.
            pinch("main", 40, 30, {1.5, 2});
            if (!wait_for("main", "seen.length >= 4")) problems.push_back("four pinch events at zoom 1");
            seen_at_1 = page_value("main", "seen.splice(0)");
            zoom_after_1 = zoom_of("main");
            (void)run_on_main([] { webkit_web_view_set_zoom_level(view_of("main"), 2); });
            pinch("main", 400, 240, {1.25, 1.5});
            if (!wait_for("main", "seen.length >= 4")) problems.push_back("four pinch events at zoom 2");
            seen_at_2 = page_value("main", "seen.splice(0)");
            zoom_after_2 = zoom_of("main");
            (void)run_on_main([] { webkit_web_view_set_zoom_level(view_of("main"), 1); });

            // Without the forwarding WebKit's own pinch scales the page, which is why it is claimed.
            pinch("settings", 40, 30, {1.5, 2});
            wait_for("settings", "visualViewport.scale !== 1");
            other_seen = page_value("settings", "seen");
            other_zoom = zoom_of("settings");
            (void)run_on_main([] { get_window("settings")->destroy(); });

            // Control and the wheel through X, at the pad's corner of the shown window.
            auto origin = *run_on_main([] {
                int x = 0, y = 0;
                gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(view_of("main"))), &x, &y);
                return std::pair{x, y};
            });
            bool sent = xdotool({"mousemove", "--sync", std::to_string(origin.first + 60), std::to_string(origin.second + 50)}) &&
                        xdotool({"keydown", "ctrl"}) && xdotool({"click", "4"}) && xdotool({"click", "5"}) &&
                        xdotool({"keyup", "ctrl"});
            if (!sent) problems.push_back("xdotool runs");
            if (!wait_for("main", "seen.length >= 2")) problems.push_back("two wheel events");
            wheel_seen = page_value("main", "seen");
            wheel_zoom = zoom_of("main");
            framework::exit(0);
        });
        return {};
    });

    EXPECT_EQ(run(context, AppOptions{}), 0);
    EXPECT_EQ(problems, std::vector<std::string>{});
    EXPECT_EQ(seen_at_1, json::array({event("gesturestart", 1, 40, 30, "pad"), event("gesturechange", 1.5, 40, 30, "pad"),
                                      event("gesturechange", 2, 40, 30, "pad"), event("gestureend", 2, 40, 30, "pad")}));
    EXPECT_EQ(zoom_after_1, (json{{"level", 1.0}, {"pinch", 1}}));
    // 400, 240 at zoom 2 is 200, 120 in the page: beyond the pad, on the body.
    EXPECT_EQ(seen_at_2, json::array({event("gesturestart", 1, 200, 120, "BODY"), event("gesturechange", 1.25, 200, 120, "BODY"),
                                      event("gesturechange", 1.5, 200, 120, "BODY"), event("gestureend", 1.5, 200, 120, "BODY")}));
    EXPECT_EQ(zoom_after_2, (json{{"level", 2.0}, {"pinch", 1}}));
    EXPECT_EQ(other_seen, json::array());
    EXPECT_EQ(other_zoom, (json{{"level", 1.0}, {"pinch", 2}})) << "WebKit scales a page whose pinches are not forwarded";
    EXPECT_EQ(wheel_seen, json::array({{{"type", "wheel"}, {"ctrl", true}, {"up", true}},
                                       {{"type", "wheel"}, {"ctrl", true}, {"up", false}}}));
    EXPECT_EQ(wheel_zoom, (json{{"level", 1.0}, {"pinch", 1}}));
}
