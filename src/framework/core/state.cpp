/*
 * Holds one object per type for the whole process and hands out plain pointers to it. Registration
 * must come before lookup; a second registration or an unknown type aborts the process. Entries
 * are not removed, so a pointer stays valid until the map is destroyed at exit.
 */
#include "framework/state.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

namespace framework::detail {
namespace {
std::mutex& states_mutex() {
    static std::mutex m;
    return m;
}
std::unordered_map<std::type_index, std::shared_ptr<void>>& states() {
    // shared_ptr<void> keeps the deleter it was created with, so objects of different types can
    // share one map.
    static std::unordered_map<std::type_index, std::shared_ptr<void>> s;
    return s;
}
[[noreturn]] void programming_error(const char* what, const char* name) {
    std::fprintf(stderr, "programming error: %s %s\n", what, name);
    std::fflush(stderr);
    std::abort();
}
}  // namespace

void register_state(std::type_index type, const char* name, std::shared_ptr<void> object) {
    std::lock_guard lock(states_mutex());
    if (!states().emplace(type, std::move(object)).second)
        programming_error("state registered twice:", name);
}

void* find_state(std::type_index type, const char* name) {
    std::lock_guard lock(states_mutex());
    auto found = states().find(type);
    if (found == states().end()) programming_error("state requested but never registered:", name);
    // The lock covers the map only; threads that change the object itself need their own locking.
    return found->second.get();
}

}  // namespace framework::detail
