#pragma once

#include <functional>

typedef struct _GtkMenu GtkMenu;
typedef struct _GdkWindow GdkWindow;

namespace framework::gtk {

// Pops a menu up with `pop` and makes sure it shows. GTK drops a popup silently when its pointer and
// keyboard grab fails, which happens when another client holds the pointer or the press that asked
// for the menu has not been let go yet. A menu that did not show is popped up again, first once the
// input events already queued are handled, then every 50 ms, for up to `tries` tries in all; past
// that a warning is logged. A menu destroyed meanwhile is not tried again. Main thread only.
void popup_until_shown(GtkMenu* menu, std::function<void(GtkMenu*)> pop, int tries = 40);

// A menu asked for by a click, with its top left at `x`, `y` of `window` (held while a try may
// come) or at the pointer: it shows once no pointer button is down and the click's events have
// been handled, as a release reaching a menu popped up without its press closes it.
void popup_at_until_shown(GtkMenu* menu, GdkWindow* window, int x, int y, int tries = 40);
void popup_at_pointer_until_shown(GtkMenu* menu, int tries = 40);

}  // namespace framework::gtk
