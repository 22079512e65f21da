// Test fixture: commands for the end-to-end tests of the bridge, linked only into the test host.
#pragma once

namespace framework::testing {

// Installs the test commands when PLOVIK_TEST_COMMANDS=1 and no command hook is installed yet.
// Returns whether it did.
bool install_test_commands_if_asked();

}  // namespace framework::testing
