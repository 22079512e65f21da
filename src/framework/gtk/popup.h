#pragma once

#include <functional>

typedef struct _GtkMenu GtkMenu;
typedef struct _GdkWindow GdkWindow;

namespace framework::gtk {

// Pops a menu up with `pop` and makes sure it shows. GTK drops a popup silently when its pointer and
// keyboard grab fails, which happens when another client holds the pointer or the press that asked
// for the menu has not been let go yet. A menu that did not show is popped up again every 50 ms for
// up to `tries` times; past that a warning is logged. A menu destroyed meanwhile is not tried again.
// Main thread only.
void popup_until_shown(GtkMenu* menu, std::function<void(GtkMenu*)> pop, int tries = 40);

// The same with the menu's top left at `x`, `y` of `window`, which is held while a retry may come;
// while a pointer button is down, the menu waits for its release.
void popup_at_until_shown(GtkMenu* menu, GdkWindow* window, int x, int y, int tries = 40);

}  // namespace framework::gtk
