#pragma once
#include <string_view>

namespace windhover {

// Writes `text` and a line feed to standard error and ends the process at once, as an abort
// does: no destructors, no clean-up, no window. The one way out for a failed launch.
[[noreturn]] void fatal(std::string_view text) noexcept;

}  // namespace windhover
