#pragma once
// Objects a service keeps for the page between calls (a line iterator, an image), addressed by
// a number the page holds. Closed by the page, or dropped when the process ends.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <typeindex>

namespace windhover {

using ResourceId = std::uint32_t;

class ResourceTable {
public:
    template <class T>
    ResourceId add(std::shared_ptr<T> resource) {
        std::scoped_lock lock(mutex_);
        const ResourceId id = next_++;
        items_.emplace(id, Item{std::move(resource), typeid(T)});
        return id;
    }

    // The resource under `id` if it exists and was added as a T; a page cannot make one
    // service's object pass for another's by guessing a number.
    template <class T>
    [[nodiscard]] std::shared_ptr<T> get(ResourceId id) const {
        std::scoped_lock lock(mutex_);
        const auto it = items_.find(id);
        if (it == items_.end() || it->second.type != std::type_index(typeid(T))) return nullptr;
        return std::static_pointer_cast<T>(it->second.object);
    }

    bool close(ResourceId id) {
        std::scoped_lock lock(mutex_);
        return items_.erase(id) > 0;
    }

private:
    struct Item {
        std::shared_ptr<void> object;
        std::type_index type;
    };

    mutable std::mutex mutex_;
    ResourceId next_ = 1;
    std::map<ResourceId, Item> items_;
};

}  // namespace windhover
