#pragma once
// The application menu bar.

#include <expected>
#include <string>

namespace menu {

// Installs the application menu; a failure ends start-up. The built-in menu schema arrives with
// the menu feature; until then no menu bar is installed and nothing can fail.
std::expected<void, std::string> install_app_menu();

}  // namespace menu
