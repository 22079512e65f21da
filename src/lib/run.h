#pragma once
// The host's start-up: crash reporting, the command-line switches, the login shell's PATH, the
// application with its plugins, state, commands and handlers, then the event loop.

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "framework/events.h"
#include "reporting.h"

namespace lib {

// The process entry's whole work; returns the exit code when the event loop ends.
int run(int argc, char** argv);

// The same with the crash-report settings given (tests point them at a local listener).
int run_with(int argc, char** argv, const reporting::Settings& reporting_settings);

// Exact, case-sensitive equality with a whole argument, at any position.
bool has_switch(const std::vector<std::string>& args, std::string_view name);

// The host's reaction to run-loop events.
void handle_run_event(framework::RunEvent& event);
// What the run loop calls: frames of full-screen windows go back first on an exit request.
void on_run_event(framework::RunEvent& event);

// The set-up step, once, on the main thread when the loop is ready.
std::expected<void, std::string> setup(bool background, const std::vector<std::string>& args);

}  // namespace lib
