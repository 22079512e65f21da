// The main thread: where windows, web views and synchronous commands live.
#pragma once

#include <expected>
#include <functional>
#include <future>
#include <string>
#include <type_traits>

namespace framework {

bool is_main_thread();

// Queues a closure for the main loop. Any thread; never runs it inline.
void post_to_main(std::function<void()> job);

// Text of the error when the main loop is gone and a closure can no longer run.
inline constexpr const char* kMainLoopStopped = "The application is shutting down.";

namespace detail {
// Posts `job` unless the loop has ended; false when it has (the job is dropped).
bool post_to_main_if_running(std::function<void()> job);
}

// Runs `job` on the main thread and waits for its one-shot answer. On the main thread itself it
// runs at once. Fails only when the main loop has ended.
template <class F>
auto run_on_main(F job) -> std::expected<std::invoke_result_t<F>, std::string> {
    using R = std::invoke_result_t<F>;
    if (is_main_thread()) {
        if constexpr (std::is_void_v<R>) {
            job();
            return {};
        } else {
            return job();
        }
    }
    auto promise = std::make_shared<std::promise<R>>();
    auto answer = promise->get_future();
    bool posted = detail::post_to_main_if_running([promise, job = std::move(job)]() mutable {
        if constexpr (std::is_void_v<R>) {
            job();
            promise->set_value();
        } else {
            promise->set_value(job());
        }
    });
    if (!posted) return std::unexpected(std::string(kMainLoopStopped));
    // A promise dropped unanswered (the loop ended first) surfaces as broken_promise.
    try {
        if constexpr (std::is_void_v<R>) {
            answer.get();
            return {};
        } else {
            return answer.get();
        }
    } catch (const std::future_error&) {
        return std::unexpected(std::string(kMainLoopStopped));
    }
}

}  // namespace framework
