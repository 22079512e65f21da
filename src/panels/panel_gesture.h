// Numbers that tie the changes of one drag in a system panel together, so the page can make one
// undo step of them, while every click or key change gets a number of its own.
#pragma once

#include <cstdint>

#include "framework/system_panels.h"

namespace panel_gesture {

struct Counter {
    std::uint64_t gesture = 0;
    bool dragging = false;
    // The number for a change made during `step`.
    std::uint64_t next(framework::PointerStep step);
};

// The process's counter (main thread), read against the event being handled now.
extern Counter GESTURE;
std::uint64_t current();

}  // namespace panel_gesture
