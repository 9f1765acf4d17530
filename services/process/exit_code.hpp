#pragma once
// The status page script asks the process to end with.

#include <cstdint>
#include <expected>
#include <string>

#include <nlohmann/json.hpp>

namespace windhover::process {

// `code` as an exit status, 0 to 255: the most a process status carries on the systems we run
// on, where anything else would wrap (256 to 0, reporting a failure as success). Anything
// else (missing, a fraction, a string, out of range) is an error naming the range.
[[nodiscard]] std::expected<std::uint8_t, std::string> exit_code(const nlohmann::json& args);

}  // namespace windhover::process
