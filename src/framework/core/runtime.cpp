/*
 * Runs submitted functions on background threads through two process-wide pools, one of limited
 * size and one that grows for tasks that block. Submitting queues a task, starts a thread when too
 * few are idle, and wakes one. A single mutex per pool guards its queue, counters and stop flag,
 * and is released while a task runs. Once a pool is stopped, later submissions are silently
 * dropped.
 */
#include "framework/runtime.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace framework {
namespace {

// A queue served by threads; a growing pool starts a thread whenever every thread is busy, and
// lets idle ones end after a while.
class Pool {
public:
    // No thread starts here; they come with the tasks. `max` counts only when `grows` is true.
    Pool(std::size_t fixed, std::size_t max, bool grows) : fixed_(fixed), max_(max), grows_(grows) {}

    void submit(std::function<void()> task) {
        std::unique_lock lock(mutex_);
        if (stopping_) return;
        queue_.push_back(std::move(task));
        // Idle threads are compared with the queue length, not with zero, because a thread already
        // notified still counts as idle until it wakes. One idle thread and two queued tasks start
        // another thread.
        if (idle_ < queue_.size() && threads_ < (grows_ ? max_ : fixed_)) start_thread();
        lock.unlock();
        ready_.notify_one();
    }

    ~Pool() { stop(); }

    // Queued tasks that have not started are dropped; running ones are waited for.
    void stop() {
        std::unique_lock lock(mutex_);
        stopping_ = true;
        // The dropped tasks are destroyed when the function returns, after the unlock, so a
        // destructor among their captures can call submit without a deadlock.
        std::deque<std::function<void()>> dropped;
        dropped.swap(queue_);
        ready_.notify_all();
        // The threads are detached, so this wait takes the place of join. A task must not stop its
        // own pool: it would wait for itself.
        gone_.wait(lock, [this] { return threads_ == 0; });
        lock.unlock();
    }

private:
    void start_thread() {
        // Counted under the caller's lock, before the thread runs, so that a submit or stop right
        // after this already sees it.
        ++threads_;
        std::thread([this] { work(); }).detach();
    }

    void work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            ++idle_;
            bool woke = ready_.wait_for(lock, std::chrono::seconds(10), [this] { return stopping_ || !queue_.empty(); });
            --idle_;
            if (!queue_.empty() && !stopping_) {
                auto task = std::move(queue_.front());
                queue_.pop_front();
                lock.unlock();
                run_task(task);
                lock.lock();
                continue;
            }
            if (stopping_) break;
            // Idle too long: a growing pool gives back its extra threads.
            if (!woke && grows_ && threads_ > fixed_) break;
        }
        --threads_;
        // Notified with the lock held, so stop() cannot return, and the pool cannot be destroyed,
        // before this call is done with gone_.
        gone_.notify_all();
    }

    // An exception that left a thread's function would end the whole process, so it is reported
    // and swallowed here.
    static void run_task(std::function<void()>& task) {
        try {
            task();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "A background task failed: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "A background task failed.\n");
        }
    }

    std::size_t fixed_, max_;
    bool grows_;
    std::mutex mutex_;
    std::condition_variable ready_, gone_;
    std::deque<std::function<void()>> queue_;
    std::size_t threads_ = 0, idle_ = 0;
    bool stopping_ = false;
};

Pool& workers() {
    // hardware_concurrency may return 0 when the count is unknown; the maximum then still gives
    // two threads.
    static Pool pool(std::max(2u, std::thread::hardware_concurrency()), 0, false);
    return pool;
}
Pool& blocking() {
    // With a fixed size of 0 all threads may end when idle. Past 512 threads, tasks wait in the
    // queue.
    static Pool pool(0, 512, true);
    return pool;
}

}  // namespace

void spawn(std::function<void()> task) { workers().submit(std::move(task)); }
void spawn_blocking(std::function<void()> task) { blocking().submit(std::move(task)); }

void shutdown_runtime() {
    // A blocking task still running after this finds the worker pool closed, so what it spawns
    // there is dropped.
    workers().stop();
    blocking().stop();
}

}  // namespace framework
