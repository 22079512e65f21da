/*
 * Keeps shared resources under numeric ids so that later calls can find and close them. One mutex
 * guards both the map and the id counter, and each method holds it only for its own step.
 */
#include "resources.h"

namespace framework::plugins {

ResourceTable& ResourceTable::shared() {
    static ResourceTable table;
    return table;
}

// Ids come from a running counter, so closing a resource does not free its number for the next
// one.
std::uint32_t ResourceTable::add(std::shared_ptr<Resource> r) {
    std::lock_guard lock(mutex_);
    std::uint32_t rid = next_++;
    items_.emplace(rid, std::move(r));
    return rid;
}

// The caller gets its own share, so the object outlives a close that happens meanwhile. An unknown
// id gives null.
std::shared_ptr<Resource> ResourceTable::get(std::uint32_t rid) const {
    std::lock_guard lock(mutex_);
    auto it = items_.find(rid);
    return it == items_.end() ? nullptr : it->second;
}

// The entry is removed under the lock, so of two callers closing the same id only one gets true
// and runs the resource's close.
bool ResourceTable::close(std::uint32_t rid) {
    std::shared_ptr<Resource> r;
    {
        std::lock_guard lock(mutex_);
        auto it = items_.find(rid);
        if (it == items_.end()) return false;
        r = std::move(it->second);
        items_.erase(it);
    }
    // Closed outside the lock: a resource may call back into the table while it shuts down.
    r->close();
    return true;
}

std::size_t ResourceTable::size() const {
    std::lock_guard lock(mutex_);
    return items_.size();
}

}  // namespace framework::plugins

namespace framework::plugins {

// A copy taken under the lock; an id in it may already be closed when the caller uses it.
std::vector<std::uint32_t> ResourceTable::ids() const {
    std::lock_guard lock(mutex_);
    std::vector<std::uint32_t> out;
    for (const auto& [rid, r] : items_) out.push_back(rid);
    return out;
}

}  // namespace framework::plugins
