#include "restore.h"

#include "lib/main_window.h"

namespace restore {

void launch() { lib::show_main_window(); }

}  // namespace restore
