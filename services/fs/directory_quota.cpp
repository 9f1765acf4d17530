#include "directory_quota.hpp"

namespace windhover::fs {

Expected<void> DirectoryQuota::take(PageId page, std::size_t count) {
    std::scoped_lock lock(mutex_);
    auto& made = made_[page];
    if (count > limit_ - made)
        return over_limit("the page has made as many folders as it may (limit " +
                          std::to_string(limit_) + ")");
    made += count;
    return {};
}

void DirectoryQuota::forget(PageId page) {
    std::scoped_lock lock(mutex_);
    made_.erase(page);
}

}  // namespace windhover::fs
