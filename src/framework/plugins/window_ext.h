// The `window` commands beyond the framework's own queries: geometry, monitors, states and the
// facilities a Linux desktop lacks (badge, activity names), which succeed without effect.
#pragma once

#include <gtk/gtk.h>

#include "common.h"

namespace framework::plugins::window_ext {

// A size or position value: {x, y} / {width, height}, optionally wrapped as {"Logical": …} or
// {"Physical": …}, or carrying "type". Logical pixels are the answer's unit.
std::expected<std::pair<double, double>, std::string> logical_pair(const json& value, const char* a, const char* b, int scale);

json monitor_json(GdkMonitor* monitor);

// Runs the window command `name` on `window`; unknown names fail.
Result run(const std::string& name, GtkWindow* window, const json& args);

// The names `run` answers.
const std::vector<std::string>& commands();

}  // namespace framework::plugins::window_ext
