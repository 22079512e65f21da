#pragma once

#include <functional>
#include <memory>

typedef struct _GtkMenu GtkMenu;
typedef struct _GdkWindow GdkWindow;

namespace framework::gtk {

// Pops a menu up with `pop` and makes sure it shows. GTK drops a popup silently when its pointer and
// keyboard grab fails, which happens when another client holds the pointer or the press that asked
// for the menu has not been let go yet. A menu that did not show is popped up again every 50 ms for
// up to `tries` times; past that a warning is logged. Main thread only; the menu is kept alive while
// it waits.
void popup_until_shown(GtkMenu* menu, std::function<void(GtkMenu*)> pop, int tries = 40);

// A window held for as long as a popup may still be retried over it.
std::shared_ptr<GdkWindow> held(GdkWindow* window);

}  // namespace framework::gtk
