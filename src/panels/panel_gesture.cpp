#include "panels/panel_gesture.h"

namespace panel_gesture {

Counter GESTURE;

std::uint64_t Counter::next(framework::PointerStep step) {
    using enum framework::PointerStep;
    bool same = false;
    switch (step) {
    case Press:
        dragging = true;
        break;
    case Drag:
        same = dragging;
        dragging = true;
        break;
    case Release:
        // The release ends the drag it belongs to; a release without a press is a change of its own.
        same = dragging;
        dragging = false;
        break;
    case None:
    case Other:
        dragging = false;
        break;
    }
    if (!same) ++gesture;
    return gesture;
}

std::uint64_t current() { return GESTURE.next(framework::current_pointer_step()); }

}  // namespace panel_gesture
