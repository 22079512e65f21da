#pragma once
// The main editor window: shown when it exists, else built from the window entry "main".

namespace lib {

// Main thread. A failure is reported ("show_main_window") and otherwise ignored.
void show_main_window();

// Under a WebDriver session the driver asks for its own windows, so start-up opens none.
void set_driver_creates_windows(bool yes);
bool driver_creates_windows();

}  // namespace lib
