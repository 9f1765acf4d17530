#pragma once
// Error texts for a failed file operation: what was attempted, on which path, and why.

#include <string>
#include <string_view>

namespace windhover::fs {

// "failed to <action> <path>: <reason>", e.g. "failed to read $APPDATA/a: No such file or
// directory". `path` is the path as page script gave it.
[[nodiscard]] std::string os_failure(std::string_view action, std::string_view path, int error);

}  // namespace windhover::fs
