#pragma once

namespace windhover {

// Starts a new instance of this executable, detached, with this process's environment and
// `restart_marker` set in it: the new instance then waits for this one to let go of the profile
// rather than handing over to it. False when it could not be started.
[[nodiscard]] bool relaunch_self() noexcept;

// Set in a restarted instance's environment only; it takes the variable out as it starts.
inline constexpr const char* restart_marker = "WINDHOVER_RESTARTED";

}  // namespace windhover
