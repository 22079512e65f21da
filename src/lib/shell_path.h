#pragma once
// The PATH of the user's login shell, so that programs found from a terminal are found here too.

#include <chrono>
#include <optional>
#include <string>

namespace lib {

// Runs the login shell and reads its PATH; nothing on any failure or when it takes too long.
std::optional<std::string> login_shell_path(const std::string& shell, std::chrono::milliseconds limit);

// Replaces this process's PATH with the login shell's; every failure leaves it as it is.
void import_login_shell_path(std::chrono::milliseconds limit = std::chrono::seconds(3));

}  // namespace lib
