#include "menu.h"

namespace menu {

std::expected<void, std::string> install_app_menu() { return {}; }

}  // namespace menu
