/*
 * Runs a job on a thread with a chosen stack size and waits for it, and uses that to build the
 * process-wide context. The job's outcome travels in a Job on the caller's stack: an empty error
 * means success. The context is kept after the first build, and later calls return the same
 * object.
 */
#include "framework/context_thread.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>

#include "framework/context.h"

namespace framework {
namespace {
struct Job {
    std::function<void()> run;
    std::string error;
};

void* thread_main(void* data) {
    auto* job = static_cast<Job*>(data);
    // An exception that leaves a thread's start function ends the process, so each one is turned
    // into text here.
    try {
        job->run();
    } catch (const std::exception& e) {
        job->error = e.what();
        // An empty message would read as success to the caller.
        if (job->error.empty()) job->error = "the job failed";
    } catch (...) {
        job->error = "the job failed";
    }
    return nullptr;
}
}  // namespace

std::expected<void, std::string> run_on_thread_with_stack(std::size_t stack_bytes, const char* name,
                                                          std::function<void()> job) {
    Job state{std::move(job), {}};
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return std::unexpected(std::string(kThreadStackError));
    pthread_t thread;
    int failed = pthread_attr_setstacksize(&attributes, stack_bytes);
    if (failed == 0) failed = pthread_create(&thread, &attributes, thread_main, &state);
    pthread_attr_destroy(&attributes);
    if (failed != 0) return std::unexpected(std::string(kThreadStackError));
    // Linux takes at most 15 characters plus the terminator and refuses longer names, hence the
    // cut.
    if (name) pthread_setname_np(thread, std::string(name).substr(0, 15).c_str());
    // The thread uses `state` on this stack, so the join must come before the error is read and
    // before the function returns.
    pthread_join(thread, nullptr);
    if (!state.error.empty()) return std::unexpected(state.error);
    return {};
}

const Context& load_context() {
    static std::optional<Context> context;
    if (context) return *context;
    bool created = true;
    std::string failure;
    auto result = run_on_thread_with_stack(kContextStackBytes, "context-build", [&] { context.emplace(build_context()); });
    if (!result) {
        created = result.error() != kThreadStackError;
        failure = result.error();
    }
    if (!result || !context) {
        if (!created) std::fprintf(stderr, "%s\n", kThreadStackError);
        else std::fprintf(stderr, "Could not build the application context: %s\n", failure.empty() ? "no context" : failure.c_str());
        std::exit(101);
    }
    return *context;
}

}  // namespace framework
