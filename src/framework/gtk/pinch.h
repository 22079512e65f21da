// Touchpad pinches in editor web views reach the page as the engine's pinch events
// ("gesturestart", "gesturechange", "gestureend" with `scale`, `clientX`, `clientY`), which
// WebKitGTK does not fire itself. Left alone, WebKitGTK would scale the whole page instead.
#pragma once

#include <optional>
#include <string>
#include <string_view>

typedef struct _WebKitWebView WebKitWebView;

namespace framework::detail {

enum class PinchPhase { Begin, Change, End };

// A point in the web view's widget pixels.
struct PinchPoint {
    double x = 0;
    double y = 0;
};

// One pinch event as the page receives it.
struct PinchEvent {
    std::string_view type;
    double scale = 1;     // since the pinch began
    double client_x = 0;  // CSS pixels of the page's viewport
    double client_y = 0;
    bool operator==(const PinchEvent&) const = default;
};

// Follows one pinch from GTK's reports (widget pixels, the scale since the start) and says what
// the page gets. A change or end without a start, and a scale that is not a positive number, give
// nothing; the end repeats the last scale and point, which GTK no longer reports then.
class PinchTracker {
public:
    std::optional<PinchEvent> step(PinchPhase phase, double scale, std::optional<PinchPoint> point, double page_zoom);
    bool active() const { return active_; }

private:
    bool active_ = false;
    double scale_ = 1;
    PinchPoint client_{};
};

// The script that dispatches the event on the element at its point, else on the document.
std::string pinch_event_script(const PinchEvent& event);

// Whether a window's web view forwards pinches: editor windows only, never the offscreen export view.
bool forwards_pinch(std::string_view label, bool offscreen);

// Installs the forwarding on a web view for its life.
void forward_pinch(WebKitWebView* view);

}  // namespace framework::detail
