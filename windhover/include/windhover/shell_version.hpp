#pragma once
#include <string_view>

namespace windhover {

inline constexpr std::string_view shell_name = "Windhover";
inline constexpr std::string_view shell_version = "2.0.0";

}  // namespace windhover
