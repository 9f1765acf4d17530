#include "core/call_back.hpp"
#include "windhover/error.hpp"

namespace windhover {

Expected<void> SharedText::count_against(PageBudget& budget, PageId page) const {
    std::scoped_lock lock(mutex_);
    for (const auto& claim : claims_)
        if (claim.page() == page) return {};
    auto claim = budget.reserve(page, text_.size());
    if (!claim) return std::unexpected(std::move(claim.error()));
    claims_.push_back(std::move(*claim));
    return {};
}

Expected<CallBack> call_back_to(PageBudget& budget, PageId page, std::string head,
                                std::shared_ptr<const SharedText> tail) {
    if (auto counted = tail->count_against(budget, page); !counted)
        return std::unexpected(std::move(counted.error()));
    auto claim = budget.reserve(page, head.size() + call_back_overhead);
    if (!claim) return std::unexpected(std::move(claim.error()));
    return CallBack{.head = std::move(head), .tail = std::move(tail), .claim = std::move(*claim)};
}

}  // namespace windhover
