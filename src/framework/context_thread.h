// Builds the application context once, on a short-lived thread with an 8 MiB stack.
#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <string>

namespace framework {

struct Context;

inline constexpr std::size_t kContextStackBytes = 8 * 1024 * 1024;
inline constexpr const char* kThreadStackError = "unable to create thread with 8MiB stack";

// Runs `job` on a new thread with the given stack size and joins it. Fails when the thread
// cannot be created, or with the text of an exception the job threw.
std::expected<void, std::string> run_on_thread_with_stack(std::size_t stack_bytes, const char* name,
                                                          std::function<void()> job);

// The generated context, built on its own thread. When the thread cannot be created or the
// build fails, prints one line to standard error and ends the process with status 101.
const Context& load_context();

}  // namespace framework
