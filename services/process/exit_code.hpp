#pragma once
// The status page script asks the process to end with.

#include <cstdint>
#include <expected>
#include <string>

#include <nlohmann/json.hpp>

namespace windhover::process {

// `code` as a signed 32-bit status; anything else (missing, a fraction, a string, out of
// range) is an error rather than a silently truncated status.
[[nodiscard]] std::expected<std::int32_t, std::string> exit_code(const nlohmann::json& args);

}  // namespace windhover::process
