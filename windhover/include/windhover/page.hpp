#pragma once
// One load of a page in a web view. A reload or a navigation makes a new one; a number is never
// reused within a run, so a page that has gone cannot be mistaken for the one that replaced it.

#include <cstdint>

namespace windhover {

using PageId = std::uint64_t;

inline constexpr PageId no_page = 0;

}  // namespace windhover
