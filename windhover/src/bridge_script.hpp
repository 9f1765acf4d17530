#pragma once
#include <string>
#include <string_view>

namespace windhover {

// The shell's start-up script for the app's own pages: the only holder of this run's key.
[[nodiscard]] std::string bridge_script(std::string_view key);

}  // namespace windhover
