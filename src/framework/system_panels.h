// The desktop's own font and colour choosers, opened beside a window and reporting each change
// while they stay open. Main thread only.
#pragma once

#include <functional>
#include <string>

#include "framework/window.h"

namespace framework {

struct ChosenFont {
    std::string family;
    double size = 0;  // points
};

// sRGB components from 0 to 1.
struct PanelRgba {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;
};

// Opens the one font chooser of the process, non-modal and transient for `parent`, on `font` (the
// desktop's font of that size when the family is not installed); every later change the user makes
// in it calls `on_change` with the new font. Any answer button hides it again. Gives the font it
// opened on.
ChosenFont show_font_chooser(const Window& parent, const ChosenFont& font, std::function<void(const ChosenFont&)> on_change);

// Opens the one colour chooser of the process (with opacity), non-modal and transient for
// `parent`, on `colour`; every later change calls `on_change`. Any answer button hides it again.
void show_colour_chooser(const Window& parent, const PanelRgba& colour, std::function<void(const PanelRgba&)> on_change);

// What the event being handled right now is, as far as a drag in a chooser goes.
enum class PointerStep {
    None,       // no event is being handled
    Press,      // the left button went down
    Drag,       // the pointer moved with the left button held
    Release,    // the left button came up
    Other,      // anything else: a key, another button, a scroll …
};
PointerStep current_pointer_step();

}  // namespace framework
