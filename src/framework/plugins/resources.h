// The table of things the page holds by number: open files, watchers, child processes, menus, tray items, images.
// `resources|close` and each plugin's own close commands drop entries from it.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace framework::plugins {

class Resource {
public:
    virtual ~Resource() = default;
    // Releases what the resource holds; called once, when it leaves the table.
    virtual void close() {}
    virtual const char* kind() const = 0;
};

class ResourceTable {
public:
    static ResourceTable& shared();

    std::uint32_t add(std::shared_ptr<Resource> r);
    std::shared_ptr<Resource> get(std::uint32_t rid) const;
    template <class T>
    std::expected<std::shared_ptr<T>, std::string> get_as(std::uint32_t rid, const char* what) const {
        auto r = std::dynamic_pointer_cast<T>(get(rid));
        if (!r) return std::unexpected("There is no " + std::string(what) + " with the id " + std::to_string(rid) + ".");
        return r;
    }
    // Closes and removes the entry; false when there was none.
    bool close(std::uint32_t rid);
    std::size_t size() const;
    std::vector<std::uint32_t> ids() const;

private:
    mutable std::mutex mutex_;
    std::map<std::uint32_t, std::shared_ptr<Resource>> items_;
    std::uint32_t next_ = 1;
};

}  // namespace framework::plugins
