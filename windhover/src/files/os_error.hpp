#pragma once
// Error texts for a failed file operation: what was attempted, on which path, and why.

#include <string>
#include <string_view>

#include "windhover/error.hpp"

namespace windhover::files {

// Refusals that have no errno value of their own, carried where errno values go.
// A name Windows does not allow in a folder (":" would name a stream of the file instead).
inline constexpr int name_not_allowed = -1001;
// A name that is another spelling of an entry's own name (a Windows short name), which the
// scope could not tell apart from a different entry.
inline constexpr int name_is_alias = -1002;

// "failed to <action> <path>: <reason>", of the kind the reason is (a missing file is not
// found, a link or a way out of the directory refused, a full disk over a limit), e.g. "failed to
// read $APPDATA/a: No such file or directory". `path` is the path as page script gave it.
[[nodiscard]] Error os_failure(std::string_view action, std::string_view path, int error);

}  // namespace windhover::files
