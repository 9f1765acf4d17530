#pragma once
// One load of a page in a web view: a reload or a navigation makes a new one, never reused
// within a run; 0 = no page.

#include <cstdint>

namespace windhover {

using PageId = std::uint64_t;

}  // namespace windhover
