#pragma once
// Bytes from the operating system's cryptographically secure random source.

#include <expected>
#include <span>
#include <string>

#include "windhover/error.hpp"

namespace windhover {

// Fills all of `bytes`; the error says why the source gave nothing.
[[nodiscard]] Expected<void> system_random_bytes(std::span<unsigned char> bytes);

}  // namespace windhover
