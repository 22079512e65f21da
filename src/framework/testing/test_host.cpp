// The test host: the whole host, with the bridge's test commands in the app table's place when
// PLOVIK_TEST_COMMANDS=1. The end-to-end tests drive it; build/plovik has no test commands.
#include "framework/testing/test_commands.h"
#include "lib/run.h"

int main(int argc, char** argv) {
    framework::testing::install_test_commands_if_asked();
    return lib::run(argc, argv);
}
