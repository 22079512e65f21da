#include "restore.h"

#include "window.h"

namespace restore {

void launch() { window::show_main_window(); }

}  // namespace restore
