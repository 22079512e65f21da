#include "text_menu.h"

namespace text_menu {

void prepare() {}

}  // namespace text_menu
