#pragma once
// How many folders each page may make. A folder costs the disk a block and the file system an
// entry, and a page making thousands a second would fill both while holding nothing in memory:
// a page may make a fixed number, counted from the folders a call will create, and the count
// starts afresh with the next page.

#include <cstddef>
#include <expected>
#include <mutex>
#include <string>
#include <unordered_map>

#include <windhover/error.hpp>
#include <windhover/page.hpp>

namespace windhover::fs {

class DirectoryQuota {
  public:
    // Far more than an app's own data folders need, and a few megabytes of disk at most.
    static constexpr std::size_t default_limit = 4096;

    explicit DirectoryQuota(std::size_t limit = default_limit) : limit_(limit) {}

    // Counts `count` more folders for `page`, or says why not (then nothing is counted):
    // "the page has made as many folders as it may (limit 4096)".
    [[nodiscard]] Expected<void> take(PageId page, std::size_t count);
    // The page has gone: its count goes with it.
    void forget(PageId page);

  private:
    std::size_t limit_;
    std::mutex mutex_;
    std::unordered_map<PageId, std::size_t> made_;
};

}  // namespace windhover::fs
