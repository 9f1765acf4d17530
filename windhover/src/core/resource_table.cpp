#include <array>
#include <cstring>
#include <iterator>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "platform/system.hpp"
#include "windhover/error.hpp"
#include "windhover/resources.hpp"

namespace windhover {
namespace {

Expected<ResourceId> random_id() {
    for (;;) {
        std::array<unsigned char, sizeof(std::uint64_t)> bytes{};
        if (auto filled = system_random_bytes(bytes); !filled)
            return std::unexpected(filled.error());
        std::uint64_t bits = 0;
        std::memcpy(&bits, bytes.data(), sizeof bits);
        const ResourceId id = bits & (ResourceTable::id_limit - 1);
        if (id != 0) return id;
    }
}

}  // namespace

struct ResourceTable::Pages {
    struct Item {
        std::shared_ptr<void> object;
        std::type_index type;
        BudgetClaim claim;
    };
    using Items = std::unordered_map<ResourceId, Item>;

    std::mutex mutex;
    std::unordered_map<PageId, Items> by_page;
};

ResourceTable::ResourceTable(std::size_t per_page_limit)
    : per_page_limit_(per_page_limit), pages_(std::make_unique<Pages>()) {}

ResourceTable::~ResourceTable() = default;

Expected<ResourceId> ResourceTable::insert(PageId page, std::shared_ptr<void> object,
                                           std::type_index type, BudgetClaim claim) {
    std::scoped_lock lock(pages_->mutex);
    // Under the table's lock: a page closes its budget before its resources are dropped, so a
    // resource of a live page added now is dropped with it, and none comes after.
    if (claim.page() != page || !claim.live()) return refused(std::string("the page has gone"));
    auto& items = pages_->by_page[page];
    if (items.size() >= per_page_limit_) {
        if (items.empty()) pages_->by_page.erase(page);
        return over_limit("too many open resources (limit " + std::to_string(per_page_limit_) +
                          ")");
    }
    for (;;) {
        auto id = random_id();
        if (!id) {
            if (items.empty()) pages_->by_page.erase(page);
            return id;
        }
        // A repeat within one page is all but impossible; draw again rather than overwrite.
        if (items.contains(*id)) continue;
        items.emplace(*id, Pages::Item{std::move(object), type, std::move(claim)});
        return *id;
    }
}

std::shared_ptr<void> ResourceTable::find(PageId page, ResourceId id, std::type_index type) const {
    std::scoped_lock lock(pages_->mutex);
    const auto items = pages_->by_page.find(page);
    if (items == pages_->by_page.end()) return nullptr;
    const auto it = items->second.find(id);
    if (it == items->second.end() || it->second.type != type) return nullptr;
    return it->second.object;
}

bool ResourceTable::close(PageId page, ResourceId id) {
    std::shared_ptr<void> closed;  // let go of after the lock: closing may take a while
    std::scoped_lock lock(pages_->mutex);
    const auto items = pages_->by_page.find(page);
    if (items == pages_->by_page.end()) return false;
    const auto it = items->second.find(id);
    if (it == items->second.end()) return false;
    closed = std::move(it->second.object);
    items->second.erase(it);
    if (items->second.empty()) pages_->by_page.erase(items);
    return true;
}

void ResourceTable::drop_page(PageId page) {
    Pages::Items dropped;  // let go of after the lock
    std::scoped_lock lock(pages_->mutex);
    const auto items = pages_->by_page.find(page);
    if (items == pages_->by_page.end()) return;
    dropped = std::move(items->second);
    pages_->by_page.erase(items);
}

std::size_t ResourceTable::count(PageId page) const {
    std::scoped_lock lock(pages_->mutex);
    const auto items = pages_->by_page.find(page);
    return items == pages_->by_page.end() ? 0 : items->second.size();
}

}  // namespace windhover
