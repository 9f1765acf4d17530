#pragma once
// Objects a service keeps for a page between calls (a line reader, an image), addressed by a
// number the page holds. Each page has a table of its own: a page reaches only what it opened
// itself, what it opened goes when it goes (navigation, reload, its window closed), and it
// cannot hold more than a fixed number at once, nor more bytes than its budget allows, so no
// page can use up the process's descriptors or memory by opening and never finishing.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <typeindex>

#include "windhover/arguments.hpp"
#include "windhover/error.hpp"
#include "windhover/page.hpp"
#include "windhover/page_budget.hpp"

namespace windhover {

// Drawn at random from the system's secure source, below 2^53 so page script holds it exactly
// as a number: a page cannot guess another's ids or count its way to them.
using ResourceId = std::uint64_t;

// What a call may name as a resource id: ids lie in [1, 2^53).
inline constexpr Bounds resource_ids{.min = 1, .max = 9007199254740991.0};

class ResourceTable {
  public:
    // Open resources one page may hold. A page that reads files a line at a time needs a few;
    // each line reader holds a descriptor, and the process's soft limit is usually 1024, shared
    // with the web engine's own sockets and files.
    static constexpr std::size_t default_per_page_limit = 128;
    static constexpr ResourceId id_limit = ResourceId{1} << 53;  // ids lie in [1, id_limit)

    explicit ResourceTable(std::size_t per_page_limit = default_per_page_limit);
    ~ResourceTable();
    ResourceTable(const ResourceTable&) = delete;
    ResourceTable& operator=(const ResourceTable&) = delete;

    // Keeps `resource` for `page` under a fresh id, with `claim` on the page's budget for the
    // bytes it holds (the claim goes with it). "too many open resources (limit 128)" when the
    // page holds its limit already, and "the page has gone" when the claim's page has (a call it
    // made just before it went may still be running) or is another.
    template <class T>
    [[nodiscard]] Expected<ResourceId> add(PageId page, std::shared_ptr<T> resource,
                                           BudgetClaim claim) {
        return insert(page, std::move(resource), typeid(T), std::move(claim));
    }

    // The resource `page` added under `id` as a T; null for any other page, id or type, so a
    // page cannot make one service's object pass for another's.
    template <class T>
    [[nodiscard]] std::shared_ptr<T> get(PageId page, ResourceId id) const {
        return std::static_pointer_cast<T>(find(page, id, typeid(T)));
    }

    // Forgets `id` of `page`; false when the page holds no such id.
    bool close(PageId page, ResourceId id);
    // Forgets everything `page` holds: the page has gone, its budget closed first, so nothing
    // more can be added for it.
    void drop_page(PageId page);

    [[nodiscard]] std::size_t count(PageId page) const;

  private:
    struct Pages;  // the pages' items, behind the table's lock

    [[nodiscard]] Expected<ResourceId> insert(PageId page, std::shared_ptr<void> object,
                                              std::type_index type, BudgetClaim claim);
    [[nodiscard]] std::shared_ptr<void> find(PageId page, ResourceId id,
                                             std::type_index type) const;

    std::size_t per_page_limit_;
    std::unique_ptr<Pages> pages_;
};

}  // namespace windhover
