// The async runtime: worker threads for asynchronous commands and a blocking pool for calls
// that wait on the system (keychain, login items, processes).
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <type_traits>

namespace framework {

// Runs `task` on one of the runtime's worker threads. Any thread.
void spawn(std::function<void()> task);

// Runs `task` on the blocking pool, which grows with demand so that waiting calls never starve
// the workers. Any thread.
void spawn_blocking(std::function<void()> task);

// The same, with the task's answer as a future.
template <class F>
auto spawn_with_result(F task) -> std::future<std::invoke_result_t<F>> {
    auto packaged = std::make_shared<std::packaged_task<std::invoke_result_t<F>()>>(std::move(task));
    auto answer = packaged->get_future();
    spawn([packaged] { (*packaged)(); });
    return answer;
}

template <class F>
auto spawn_blocking_with_result(F task) -> std::future<std::invoke_result_t<F>> {
    auto packaged = std::make_shared<std::packaged_task<std::invoke_result_t<F>()>>(std::move(task));
    auto answer = packaged->get_future();
    spawn_blocking([packaged] { (*packaged)(); });
    return answer;
}

// Stops taking tasks and joins the threads once their current tasks end. Called by `run` on exit.
void shutdown_runtime();

}  // namespace framework
