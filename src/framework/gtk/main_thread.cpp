#include "framework/main_thread.h"

#include <atomic>
#include <thread>

#include <glib.h>

#include "framework/gtk/loop.h"

namespace framework {
namespace {
// Static initialisation runs on the process's main thread.
const std::thread::id main_thread_id = std::this_thread::get_id();
std::atomic<bool> loop_ended{false};

gboolean run_job(gpointer data) {
    (*static_cast<std::function<void()>*>(data))();
    return G_SOURCE_REMOVE;
}
void free_job(gpointer data) { delete static_cast<std::function<void()>*>(data); }
}  // namespace

bool is_main_thread() { return std::this_thread::get_id() == main_thread_id; }

void post_to_main(std::function<void()> job) { detail::post_to_main_if_running(std::move(job)); }

namespace detail {
bool post_to_main_if_running(std::function<void()> job) {
    if (loop_ended.load()) return false;
    g_idle_add_full(G_PRIORITY_DEFAULT, run_job, new std::function<void()>(std::move(job)), free_job);
    return true;
}

void mark_main_loop_ended() {
    loop_ended.store(true);
    // Closures posted just before the end still run, so that nobody waits on them forever.
    for (int i = 0; i < 10000 && g_main_context_iteration(nullptr, FALSE); ++i) {
    }
}
}  // namespace detail

}  // namespace framework
