#pragma once
#include <expected>
#include <string>

#include "windhover/error.hpp"

namespace windhover {

// 32 random bytes from the system's CSPRNG, as 64 hex digits.
[[nodiscard]] Expected<std::string> random_token();

// Compares without an early exit, so the time taken tells nothing about where a guess differs.
[[nodiscard]] bool tokens_equal(std::string_view a, std::string_view b) noexcept;

}  // namespace windhover
