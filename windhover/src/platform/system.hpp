#pragma once
// Bytes from the operating system's cryptographically secure random source.

#include <expected>
#include <span>
#include <string>

namespace windhover {

// Fills all of `bytes`; the error says why the source gave nothing.
[[nodiscard]] std::expected<void, std::string> system_random_bytes(std::span<unsigned char> bytes);

}  // namespace windhover
