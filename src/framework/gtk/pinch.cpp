#include "framework/gtk/pinch.h"

#include <cmath>
#include <gtk/gtk.h>
#include <nlohmann/json.hpp>
#include <webkit2/webkit2.h>

namespace framework::detail {

std::optional<PinchEvent> PinchTracker::step(PinchPhase phase, double scale, std::optional<PinchPoint> point,
                                             double page_zoom) {
    if (!std::isfinite(page_zoom) || page_zoom <= 0) page_zoom = 1;
    auto take_point = [&] {
        if (!point || !std::isfinite(point->x) || !std::isfinite(point->y)) return;
        client_ = {point->x / page_zoom, point->y / page_zoom};
    };
    switch (phase) {
    case PinchPhase::Begin:
        active_ = true;
        scale_ = 1;
        take_point();
        return PinchEvent{"gesturestart", scale_, client_.x, client_.y};
    case PinchPhase::Change:
        if (!active_ || !std::isfinite(scale) || scale <= 0) return std::nullopt;
        scale_ = scale;
        take_point();
        return PinchEvent{"gesturechange", scale_, client_.x, client_.y};
    case PinchPhase::End:
        if (!active_) return std::nullopt;
        active_ = false;
        return PinchEvent{"gestureend", scale_, client_.x, client_.y};
    }
    return std::nullopt;
}

std::string pinch_event_script(const PinchEvent& event) {
    auto number = [](double value) { return nlohmann::json(value).dump(); };
    // The fields are own properties, as the page's own pinch events carry them; the script runs in
    // the page's world so that its listeners see them.
    return "(() => { const x = " + number(event.client_x) + ", y = " + number(event.client_y) +
           "; const target = document.elementFromPoint(x, y) || document;"
           " const event = new Event(" + nlohmann::json(std::string(event.type)).dump() +
           ", { bubbles: true, cancelable: true });"
           " Object.defineProperties(event, { scale: { value: " + number(event.scale) +
           " }, clientX: { value: x }, clientY: { value: y } });"
           " target.dispatchEvent(event); })();";
}

bool forwards_pinch(std::string_view label, bool offscreen) {
    return !offscreen && (label == "main" || label.starts_with("main-"));
}

namespace {

struct Forwarder {
    WebKitWebView* view;
    PinchTracker tracker;
};

void deliver(Forwarder* forwarder, GtkGesture* gesture, PinchPhase phase, double scale) {
    // A pinch cut short by the view going away has no page left to tell.
    if (gtk_widget_in_destruction(GTK_WIDGET(forwarder->view))) return;
    PinchPoint point;
    bool has_point = gtk_gesture_get_bounding_box_center(gesture, &point.x, &point.y);
    auto event = forwarder->tracker.step(phase, scale, has_point ? std::optional(point) : std::nullopt,
                                         webkit_web_view_get_zoom_level(forwarder->view));
    if (!event) return;
    auto script = pinch_event_script(*event);
    webkit_web_view_evaluate_javascript(forwarder->view, script.data(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
}

void on_begin(GtkGesture* gesture, GdkEventSequence* sequence, gpointer data) {
    // Touch screens keep WebKit's own handling: claiming their sequences here would leave the
    // page's touch events without an end.
    const GdkEvent* last = gtk_gesture_get_last_event(gesture, sequence);
    if (!last || last->type != GDK_TOUCHPAD_PINCH) {
        gtk_gesture_set_state(gesture, GTK_EVENT_SEQUENCE_DENIED);
        return;
    }
    // Claimed in the capture phase, the pinch never reaches WebKit, which would scale the page.
    gtk_gesture_set_state(gesture, GTK_EVENT_SEQUENCE_CLAIMED);
    deliver(static_cast<Forwarder*>(data), gesture, PinchPhase::Begin, 1);
}

void on_scale_changed(GtkGestureZoom* gesture, gdouble scale, gpointer data) {
    deliver(static_cast<Forwarder*>(data), GTK_GESTURE(gesture), PinchPhase::Change, scale);
}

void on_end(GtkGesture* gesture, GdkEventSequence*, gpointer data) {
    deliver(static_cast<Forwarder*>(data), gesture, PinchPhase::End, 1);
}

}  // namespace

void forward_pinch(WebKitWebView* view) {
    GtkGesture* gesture = gtk_gesture_zoom_new(GTK_WIDGET(view));
    gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(gesture), GTK_PHASE_CAPTURE);
    auto* forwarder = new Forwarder{view, {}};
    g_signal_connect(gesture, "begin", G_CALLBACK(on_begin), forwarder);
    g_signal_connect(gesture, "scale-changed", G_CALLBACK(on_scale_changed), forwarder);
    g_signal_connect(gesture, "end", G_CALLBACK(on_end), forwarder);
    // The state goes with the gesture, and the gesture with the web view.
    g_object_set_data_full(G_OBJECT(gesture), "plovik-pinch-state", forwarder,
                           [](gpointer data) { delete static_cast<Forwarder*>(data); });
    g_object_set_data_full(G_OBJECT(view), "plovik-pinch-gesture", gesture, g_object_unref);
}

}  // namespace framework::detail
